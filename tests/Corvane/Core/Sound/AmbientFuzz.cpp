// libFuzzer target: the input is the ambient theme file "res/ambient.xml"; it is read into a fresh
// ambient system, whose themes are then walked.
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput("res/ambient.xml", data, size);
    AmbientSoundSystem* ambient = AmbientSoundSystem::Instance();
    ambient->Load(fuzz::WidePath("res/ambient.xml"));
    size_t sounds = 0;
    for (const auto& [name, theme] : ambient->GetThemes())
        sounds += theme->sounds.size() + name.size();
    // A fresh system for every input, so the themes of earlier inputs do not pile up.
    delete ambient;
    return sounds == size_t(-1);
}
