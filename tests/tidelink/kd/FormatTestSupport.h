#pragma once

#include "tidelink/kd/KDFormat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace kdtest
{

// The text and result of one bounded output call.
struct Output
{
    std::string text;
    int result;
    bool operator==(const Output&) const = default;
};

inline void PrintTo(const Output& output, std::ostream* os)
{
    *os << '"' << output.text << "\" (" << output.result << ')';
}

inline Output Format(size_t size, const char* format, ...)
{
    char buffer[512];
    std::memset(buffer, '#', sizeof buffer - 1);
    buffer[sizeof buffer - 1] = '\0';
    va_list args;
    va_start(args, format);
    const int result = kdVsnprintfKHR(size ? buffer : nullptr, size, format, args);
    va_end(args);
    return {size ? std::string(buffer) : std::string(), result};
}

// glibc's output of the same call, the peer of the differential tables.
inline Output Peer(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int result = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return {buffer, result};
}

} // namespace kdtest
