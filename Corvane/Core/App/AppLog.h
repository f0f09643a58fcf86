#pragma once

// MINIMAL LOCAL LOG: stands in until base::MainLog lands; switch every caller over then.
#include "Corvane/Core/Base/StringConv.h"

#include <cstdio>
#include <string>

namespace app
{

inline void RegisterStandardOutputLog()
{
    std::fputs("log initialized\n\n", stdout);
}

inline void LogText(const std::wstring& text)
{
    std::fputs((base::WStringToString(text, 1) + "\n").c_str(), stdout);
    std::fflush(stdout);
}

} // namespace app
