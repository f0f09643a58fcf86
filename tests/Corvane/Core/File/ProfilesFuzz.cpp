// libFuzzer target: the input is the player store "profiles.xml"; the player list and the current
// player's sections are loaded and read.
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/File/UserData.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The user-data folder as the game roots it, below the work folder.
    static const std::string folder = []
    {
        setenv("HOME", fuzz::Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", fuzz::Path("xdg").c_str(), 1);
        file::UserDataFileContainer::Instance()->SetRoot(L"Hollin/VM/");
        return std::string("xdg/Hollin/VM/");
    }();
    Prof& prof = *Prof::Instance();
    // As at start-up: no player chosen yet, so the file's current player is taken.
    prof.RenameProfile(L"");
    prof.Clear();
    // A file that cannot be used is moved aside; each input starts without one.
    std::remove(fuzz::Path(folder + "profiles.xml.bad").c_str());
    fuzz::WriteInput(folder + "profiles.xml", data, size);

    prof.Load();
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
