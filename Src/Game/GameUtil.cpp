#include "Src/Game/GameUtil.h"

#include "Corvane/Core/Base/Format.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Corvane/Core/Math/Scalar.h"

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

void ParseIntList(const std::string& text, std::vector<int>& list)
{
    base::val_chain chain(text, ',');
    std::string item;
    while (chain.get(&item))
        if (!item.empty())
            list.push_back(std::atoi(item.c_str()));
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

} // namespace Sexy
