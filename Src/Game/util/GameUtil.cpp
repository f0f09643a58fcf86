#include "Src/Game/util/GameUtil.h"

#include "Corvane/Core/Base/Format.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Corvane/Core/Math/Scalar.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Sexy
{
namespace
{

// The value's text fed as a text argument: only width and alignment of the conversion apply.
std::string PutInFormat(const std::string& format, const std::string& text)
{
    return (base::str_fmt(format) % text).str();
}

} // namespace

bool Approach(float& value, float step, float target)
{
    return math::Approach(value, step, target);
}

bool Approach(double& value, double step, double target)
{
    return math::Approach(value, step, target);
}

void NormalizeAngle(float& angle)
{
    constexpr float kTwoPi = 6.2831855f;
    if (!std::isfinite(angle))
    {
        angle = 0;
        return;
    }
    // Far from one turn the loops below would take long, or never move the value at all.
    if (std::fabs(angle) > 1024 * kTwoPi)
        angle = std::fmod(angle, kTwoPi);
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    while (angle < 0)
        angle += kTwoPi;
    // A tiny negative angle plus one turn rounds to a full turn.
    if (angle >= kTwoPi)
        angle = 0;
}

int TextToInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

float TextToFloat(const char* text)
{
    if (!text)
        return 0.0f;
    const double value = std::strtod(text, nullptr);
    // Converting a finite double beyond the float range is undefined; the float reader's answer is
    // the infinity of the sign.
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return float(value);
}

bool TextToHex(const char* text, unsigned& out)
{
    if (!text)
        return false;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2])))
        p += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*p)))
        return false;
    unsigned long long magnitude = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); ++p)
    {
        const int c = static_cast<unsigned char>(*p);
        const unsigned digit = std::isdigit(c) ? unsigned(c - '0') : unsigned(std::tolower(c) - 'a' + 10);
        if (magnitude <= 0xFFFFFFFFull)
            magnitude = magnitude * 16 + digit;
    }
    if (magnitude > 0xFFFFFFFFull)
        magnitude = 0xFFFFFFFFull;
    const unsigned value = unsigned(magnitude);
    out = negative ? 0u - value : value;
    return true;
}

void ParseIntList(const std::string& text, std::vector<int>& list)
{
    base::val_chain chain(text, ',');
    std::string item;
    while (chain.get(&item))
        if (!item.empty())
            list.push_back(TextToInt(item.c_str()));
}

std::string Format(const std::string& format, float value)
{
    return PutInFormat(format, base::StrFormat("%g", value));
}

std::string FormatInt(const std::string& format, int value)
{
    return PutInFormat(format, base::StrFormat("%d", value));
}

std::string FormatColor(const std::string& format, int value)
{
    return base::StrFormat(format, value);
}

float GetTextShowTime(const std::wstring& text)
{
    return 0.1f * static_cast<float>(text.size()) + 0.1f;
}

void ForEachTableEntry(const std::string& text,
                       const std::function<void(const std::string& name, const std::string& value)>& entry)
{
    base::basic_val_chain<char> lines(text, '\n', true);
    std::string line;
    while (lines.get(&line))
    {
        // Names and values hold no spaces: every one goes, and the CR of a CRLF line end.
        line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        if (line.empty())
            continue;
        base::basic_val_chain<char> parts(line, '=');
        std::string name, value;
        parts.get(&name);
        parts.get(&value);
        if (!name.starts_with('#'))
            entry(name, value);
    }
}

} // namespace Sexy
