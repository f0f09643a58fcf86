/*
 * Checks the numeric and text helpers in Sexy by value: moving a number to a target, wrapping
 * angles, splitting integer lists, reading numbers out of text, formatting them and timing a text.
 * Several tests walk a table of inputs and expected results, so a new rule is mostly a new row.
 * The tests share no state, and the one helper, ApproachSteps, records a run of calls so that each
 * step can be checked afterwards.
 */
#include "Src/Game/util/GameUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

struct Step
{
    float value;
    bool atTarget;
};

// Approach changes its first argument in place, so each call goes on from the last one and entry i
// holds the state after call i + 1. The run does not stop at the target, which lets a test look at
// the calls after arrival.
std::vector<Step> ApproachSteps(float value, float step, float target, int calls)
{
    std::vector<Step> steps;
    for (int i = 0; i < calls; ++i)
    {
        const bool done = Sexy::Approach(value, step, target);
        steps.push_back({value, done});
    }
    return steps;
}

TEST(Approach, StepsTowardTheTarget)
{
    const auto up = ApproachSteps(0, 0.3f, 1, 4);
    // The steps before arrival are sums of 0.3f and are compared with a tolerance. The fourth
    // would pass 1, so the value must be the target itself, and that one is compared exactly.
    EXPECT_FLOAT_EQ(up[0].value, 0.3f);
    EXPECT_FLOAT_EQ(up[1].value, 0.6f);
    EXPECT_FLOAT_EQ(up[2].value, 0.9f);
    EXPECT_FALSE(up[0].atTarget || up[1].atTarget || up[2].atTarget);
    EXPECT_EQ(up[3].value, 1.0f);
    EXPECT_TRUE(up[3].atTarget);

    // A step equal to the distance lands on the target but answers false once.
    const auto exact = ApproachSteps(0, 0.5f, 1, 3);
    EXPECT_EQ(exact[0].value, 0.5f);
    EXPECT_FALSE(exact[0].atTarget);
    EXPECT_EQ(exact[1].value, 1.0f);
    EXPECT_FALSE(exact[1].atTarget);
    EXPECT_EQ(exact[2].value, 1.0f);
    EXPECT_TRUE(exact[2].atTarget);

    // The step stays positive on the way down; the direction comes from the side the target lies
    // on.
    const auto down = ApproachSteps(1, 0.25f, -1, 2);
    EXPECT_EQ(down[0].value, 0.75f);
    EXPECT_EQ(down[1].value, 0.5f);

    double d = 0;
    EXPECT_FALSE(Sexy::Approach(d, 0.5, 1.0));
    EXPECT_FALSE(Sexy::Approach(d, 0.5, 1.0));
    EXPECT_TRUE(Sexy::Approach(d, 0.5, 1.0));
    EXPECT_EQ(d, 1.0);
}

TEST(NormalizeAngle, IntoOneTurn)
{
    // Results lie in [0, twoPi), so a full turn becomes 0. For 13 two turns come off, leaving
    // about 0.434; -13 needs three added, giving about 5.85. In the last row -1e-8f plus a turn
    // rounds to twoPi itself, which is outside the range, so 0 is expected.
    const float twoPi = 6.2831855f;
    struct Case
    {
        float in, out;
    } cases[] = {
        {-0.5f, twoPi - 0.5f},
        {13.0f, 13.0f - twoPi - twoPi},
        {0.0f, 0.0f},
        {twoPi, 0.0f},
        {1.0f, 1.0f},
        {-13.0f, -13.0f + twoPi + twoPi + twoPi},
        {-1e-8f, 0.0f},
    };
    for (const Case& c : cases)
    {
        float a = c.in;
        Sexy::NormalizeAngle(a);
        EXPECT_FLOAT_EQ(a, c.out) << "angle " << c.in;
    }
}

TEST(NormalizeAngle, NonFiniteAndHugeValuesEnd)
{
    // Adding or subtracting turns never brings these values into range, so they are pinned to 0.
    for (float in : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity()})
    {
        float a = in;
        Sexy::NormalizeAngle(a);
        EXPECT_EQ(a, 0.0f) << in;
    }
    // Near 1e30 neighbouring floats are much further apart than a turn, so taking off one turn at
    // a time would change nothing and never end. Only the range is checked here.
    for (float in : {1e30f, -1e30f, 3.4e38f, 123456.0f, -98765.4f})
    {
        float a = in;
        Sexy::NormalizeAngle(a);
        EXPECT_GE(a, 0.0f) << in;
        EXPECT_LT(a, 6.2831855f) << in;
    }
}

TEST(ParseIntList, AppendsNonEmptyItems)
{
    // The 9 shows that items are added behind what the list holds. The blank item is skipped,
    // while "x" is an item without digits and counts as 0.
    std::vector<int> list{9};
    Sexy::ParseIntList(" 3,4 , ,x,  7 ", list);
    EXPECT_EQ(list, std::vector<int>({9, 3, 4, 0, 7}));

    list.clear();
    Sexy::ParseIntList("", list);
    Sexy::ParseIntList(" , ", list);
    EXPECT_TRUE(list.empty());

    Sexy::ParseIntList("-12,+5,8px", list);
    EXPECT_EQ(list, std::vector<int>({-12, 5, 8}));
}

TEST(GameDataNumbers, ReadLikeTheCReadersAndSaturate)
{
    // Reading stops at the first character that does not fit, so "7.9" gives 7. One past either
    // limit already gives the limit instead of wrapping round.
    struct IntCase
    {
        const char* text;
        int expected;
    } ints[] = {
        {"12", 12}, {"  -7", -7}, {"+5", 5}, {"12ab", 12}, {"7.9", 7}, {"abc", 0}, {"", 0},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX}, {"-99999999999999999999999", INT_MIN},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(Sexy::TextToInt(c.text), c.expected) << c.text;
    EXPECT_EQ(Sexy::TextToInt(nullptr), 0);

    // 1e300 fits a double but not a float, and 1e999 fits neither; both must end as infinity with
    // the sign kept.
    struct FloatCase
    {
        const char* text;
        float expected;
    } floats[] = {
        {"0.5", 0.5f}, {" -2.25x", -2.25f}, {"1e-05", 1e-05f}, {"abc", 0.0f}, {"3", 3.0f},
        {"1e300", HUGE_VALF}, {"-1e300", -HUGE_VALF}, {"1e999", HUGE_VALF},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(Sexy::TextToFloat(c.text), c.expected) << c.text;
    EXPECT_EQ(Sexy::TextToFloat(nullptr), 0.0f);

    // "-1" wraps to all bits set, while nine digits saturate to the same value. "0x" counts as
    // parsed because its 0 is a digit.
    struct HexCase
    {
        const char* text;
        bool parsed;
        unsigned expected;
    } hexes[] = {
        {"FF", true, 0xFFu},          {"80ffffff", true, 0x80FFFFFFu}, {" 0x1A", true, 0x1Au},
        {"12zz", true, 0x12u},        {"-1", true, 0xFFFFFFFFu},       {"123456789", true, 0xFFFFFFFFu},
        {"zz", false, 0xABCDu},       {"", false, 0xABCDu},            {"0x", true, 0u},
    };
    for (const HexCase& c : hexes)
    {
        // The marker value shows that a failed read leaves the output as it was.
        unsigned out = 0xABCDu;
        EXPECT_EQ(Sexy::TextToHex(c.text, out), c.parsed) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(FormatUtil, Formats)
{
    // The rows pin where the result differs from printf: "%05d" pads with blanks, "%x" prints
    // decimal, ".2" does not shorten the number, and the exponent has three digits. "%=7g"
    // centres: "2.5" takes 3 of 7 places, leaving 2 on each side. FormatColor does print
    // hexadecimal, with zero padding and the letter case of the conversion.
    struct Case
    {
        std::string got, expected;
    } cases[] = {
        {Sexy::FormatInt("item%d", 12), "item12"},
        {Sexy::FormatInt("state%d", 2), "state2"},
        {Sexy::FormatInt("%5d", 12), "   12"},
        {Sexy::FormatInt("%-5d|", 12), "12   |"},
        {Sexy::FormatInt("%05d", 12), "   12"},
        {Sexy::FormatInt("%x", 255), "255"},
        {Sexy::FormatInt("%d", -7), "-7"},
        {Sexy::FormatInt("no conversion", 1), "no conversion"},
        {Sexy::Format("%g", 0.5f), "0.5"},
        {Sexy::Format("%g", 1234567.0f), "1.23457e+006"},
        {Sexy::Format("v=%.2f!", 3.14159f), "v=3.14159!"},
        {Sexy::Format("%8g|", 2.5f), "     2.5|"},
        {Sexy::Format("%=7g", 2.5f), "  2.5  "},
        {Sexy::FormatColor("%08X", 0x00FF00FF), "00FF00FF"},
        {Sexy::FormatColor("%08x", static_cast<int>(0xFF00FF00u)), "ff00ff00"},
        {Sexy::FormatColor("#%06X", 0xABC), "#000ABC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(GetTextShowTime, TenthPerUnit)
{
    // The time is 0.1 for each unit plus 0.1, so 20 units give 2.1 and an empty text still gets
    // 0.1.
    EXPECT_FLOAT_EQ(Sexy::GetTextShowTime(L""), 0.1f);
    EXPECT_FLOAT_EQ(Sexy::GetTextShowTime(std::wstring(20, L'a')), 2.1f);
    // Counted in UTF-16 units: a surrogate pair counts twice.
    EXPECT_FLOAT_EQ(Sexy::GetTextShowTime(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), 0.3f);
}

} // namespace
