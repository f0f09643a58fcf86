// libFuzzer target: the input is the game's configuration file; it is loaded and queried in every
// form, changed and written back into its document.
#include "Corvane/Core/File/IniXml.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput("res/game.xml", data, size);
    IniXml ini;
    ini.Load(fuzz::WidePath("res/game.xml"));
    const char* const sections[] = {"Main", "Game", "Scenes", "Lists", ""};
    const char* const keys[] = {"StartScene", "HintTime", "Width", "Clusters", "Gaps", ""};
    for (const char* section : sections)
        for (const char* key : keys)
        {
            ini.HasValue(section, key);
            ini.GetFloat(section, key, 1.5f);
            ini.GetInt(section, key, 7);
            ini.GetString(section, key, "default");
            std::vector<std::string> list;
            ini.GetList(list, section, key);
            ini.GetIntPair(section, key);
            auto chain = ini.GetValueChain(section, key);
            std::string item;
            while (chain.get(&item))
            {
            }
        }
    ini.SetValue("Main", "StartScene", "deck");
    ini.SetValue("New", "Key", "value");
    ini.UpdateDocument();
    return 0;
}
