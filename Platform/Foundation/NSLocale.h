#pragma once

#include <string>
#include <vector>

class NSLocale
{
public:
    // The user's languages, most preferred first; never empty. Taken from the first of LANGUAGE
    // (its first entry), LC_ALL, LC_MESSAGES and LANG that is set: the language part in lower
    // case ("de_DE.UTF-8" gives "de"); "C", "POSIX" or nothing give "en".
    static std::vector<std::string> preferredLanguages();

    // The user's locale with its region, from the first of LC_ALL, LC_MESSAGES and LANG that is
    // set, cut at the codeset and modifier ("de_DE.UTF-8" gives "de_DE"); "C", "POSIX" or
    // nothing give "en".
    static std::string currentLocaleIdentifier();
};
