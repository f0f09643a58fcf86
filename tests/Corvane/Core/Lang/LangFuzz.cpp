// libFuzzer target: the input is a language file; every section and text it holds is looked up.
#include "Corvane/Core/Lang/Lang.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput("res/en_lang.xml", data, size);
    lang::Lang& lang = *lang::Lang::Instance();
    lang.createMissing = false;
    lang.Load(fuzz::WidePath("res/en_lang.xml"));
    for (const std::wstring& section : lang.GetSectionNames())
        for (const std::wstring& id : lang.GetTextIds(section))
        {
            lang.HasText(section, id);
            lang.GetText(section, id);
        }
    lang.GetText(L"Interface", L"game_title");
    lang.GetText(L"", L"");
    lang.Close();
    return 0;
}
