#include "Platform/Foundation/NSLocale.h"

#include <cctype>
#include <cstdlib>

namespace
{

const char* FirstSetVariable()
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return nullptr;
}

} // namespace

std::vector<std::string> NSLocale::preferredLanguages()
{
    std::string language;
    if (const char* value = FirstSetVariable())
    {
        // "de_DE.UTF-8@euro:fr" -> "de": up to the first separator of list, territory, codeset
        // or modifier.
        for (const char* p = value; *p && *p != ':' && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
            language += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    if (language.empty() || language == "c" || language == "posix")
        language = "en";
    return {language};
}
