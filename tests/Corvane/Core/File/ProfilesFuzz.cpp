// libFuzzer target: the input is the player store "profiles.xml"; the player list and the current
// player's sections are loaded and read.
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/Profiles.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::LoadPlayerStore(data, size);
    Prof& prof = *Prof::Instance();
    for (const std::wstring& name : prof.GetProfileNames())
        file::Profiles::Instance()->FindProfile(name);
    file::Profiles::Instance()->GetCurrentProfileName();
    const char* const sections[] = {"Main", "Scenes", ""};
    const char* const keys[] = {"LastScene", "HintTime", "Music", "hold", ""};
    for (const char* section : sections)
        for (const char* key : keys)
        {
            prof.HasValue(section, key);
            prof.GetString(section, key);
            prof.GetFloat(section, key);
            auto list = prof.GetList(section, key);
            std::string item;
            while (list.get(&item))
            {
            }
        }
    return 0;
}
