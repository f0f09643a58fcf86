/*
 * Cuts the first usable locale variable of the environment down to a language or a locale name.
 * The environment is read anew on each call, so later changes to it show. Both functions share one
 * search order, but only the language lookup starts with LANGUAGE.
 */
#include "Platform/Foundation/NSLocale.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{

const char* FirstSetVariable(bool languageFirst)
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
    {
        if (!languageFirst && std::strcmp(name, "LANGUAGE") == 0)
            continue;
        const char* value = std::getenv(name);
        // A variable set to an empty text counts as unset, and the search goes on to the next.
        if (value && *value)
            return value;
    }
    return nullptr;
}

} // namespace

std::vector<std::string> NSLocale::preferredLanguages()
{
    std::string language;
    if (const char* value = FirstSetVariable(true))
    {
        // "de_DE.UTF-8@euro:fr" -> "de": up to the first separator of list, territory, codeset
        // or modifier.
        for (const char* p = value; *p && *p != ':' && *p != '_' && *p != '.' && *p != '@' && *p != '-'; ++p)
            language += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    // Already in lower case here, so "C.UTF-8" arrives as "c". A value that begins with a
    // separator, such as ":fr", leaves nothing and also gives "en".
    if (language.empty() || language == "c" || language == "posix")
        language = "en";
    return {language};
}

std::string NSLocale::currentLocaleIdentifier()
{
    std::string identifier;
    if (const char* value = FirstSetVariable(false))
    {
        for (const char* p = value; *p && *p != '.' && *p != '@'; ++p)
            identifier += *p;
    }
    if (identifier.empty() || identifier == "C" || identifier == "POSIX")
        identifier = "en";
    return identifier;
}
