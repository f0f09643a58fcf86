/*
 * Pins the exact text the base formatters give for integers, floats, texts and malformed formats,
 * including where it differs from printf. Rows of format, value and expected text go through Check
 * to Both, which formats each value narrow and wide and hands the narrow result back for
 * comparison. Cases that mix argument types, leave ASCII or ask for parser state call the
 * formatters directly. A table of float bit patterns drives the last two tests, the second of
 * which compares the buffer form with the string form.
 */
#include "Corvane/Core/Base/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Copies each char into a wchar_t without decoding, which is right for ASCII only. Rows that pass
// through Both therefore stay in ASCII, and the UTF-8 cases spell out their wide text themselves.
std::wstring Widen(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Formats one argument narrow and wide; both must give the same characters.
template <class T> std::string Both(const char* format, const T& value)
{
    const std::string narrow = base::StrFormat(format, value);
    const std::wstring wide = base::WStrFormat(Widen(format), value);
    EXPECT_EQ(Widen(narrow), wide) << "narrow and wide differ for '" << format << "'";
    return narrow;
}

// T is the exact argument type under test, since the formatter goes by type more than by letter.
// The value may be a null pointer, but expected must not be, as it is compared with a std::string.
template <class T> struct Case
{
    const char* format;
    T value;
    const char* expected;
};

// Callers name T because it can't be deduced from nested braces. A failed row does not stop the
// loop, so one run reports them all.
template <class T> void Check(std::initializer_list<Case<T>> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(Both(c.format, c.value), c.expected) << "format '" << c.format << "'";
}

TEST(FormatInt, Signed)
{
    // The '+' and space flags act on signed decimals only, so "%+x" of 5 stays "5". Width counts
    // sign and prefix: "%05d" of -42 is '-', two zeros and 42, and "%#06x" of 255 is "0x" plus
    // "00ff". '0' wins over '-' and '='. Centring puts the odd space on the right: 42 in width 5
    // leaves three, one before and two after. The letter 'c' doesn't turn 65 into a character.
    Check<int>({
        {"%d", -2147483647 - 1, "-2147483648"},
        {"%d", 0, "0"},
        {"%i", 7, "7"},
        {"%x", -1, "ffffffff"},
        {"%o", -1, "37777777777"},
        {"%b", -1, "11111111111111111111111111111111"},
        {"%b", 0, "0"},
        {"%b", 5, "101"},
        {"%+d", 5, "+5"},
        {"% d", 5, " 5"},
        {"%+d", -5, "-5"},
        {"%+x", 5, "5"},
        {"% o", 8, "10"},
        {"%05d", -42, "-0042"},
        {"%05d", 42, "00042"},
        {"% 05d", 42, " 0042"},
        {"%+05d", 42, "+0042"},
        {"%-05d", 42, "00042"},
        {"%=05d", 42, "00042"},
        {"%50d", 1, "                                                 1"},
        {"%#06x", 255, "0x00ff"},
        {"%#06X", 255, "0x00FF"},
        {"%#6X", 255, "  0XFF"},
        {"%#x", 255, "0xff"},
        {"%#x", 0, "0x0"},
        {"%x", 255, "ff"},
        {"%X", 255, "FF"},
        {"%o", 8, "10"},
        {"%#o", 8, "010"},
        {"%#06o", 8, "000010"},
        {"%=6d", 42, "  42  "},
        {"%=5d", 42, " 42  "},
        {"%-5d|", 42, "42   |"},
        {"%5d|", 42, "   42|"},
        {"%2d", 12345, "12345"},
        {"%s", 12, "12"},
        {"%c", 65, "65"},
        {"%hd", 3, "3"},
        {"%ld", 3, "3"},
        {"%lld", 3, "3"},
        {"%f", 3, "3"},
        {"%d%%", 42, "42%"},
    });
}

TEST(FormatInt, OtherIntegerTypes)
{
    Check<unsigned>({
        {"%u", 4294967295u, "4294967295"},
        {"%+u", 5u, "5"},
        {"% u", 5u, "5"},
        {"%x", 4294967295u, "ffffffff"},
        {"%05u", 42u, "00042"},
    });
    // A short is widened to int first, so -1 in hex shows eight digits, not four.
    Check<short>({
        {"%d", short(-5), "-5"},
        {"%x", short(-1), "ffffffff"},
    });
    // The argument's type sets the size: a plain "%d" prints all 64 bits with no "ll" in the
    // format.
    Check<long long>({
        {"%d", -9223372036854775807ll - 1, "-9223372036854775808"},
        {"%x", -1ll, "ffffffffffffffff"},
        {"%+d", 5ll, "+5"},
    });
    Check<unsigned long>({
        {"%u", 18446744073709551615ul, "18446744073709551615"},
        {"%d", 3ul, "3"},
    });
    Check<bool>({{"%d", true, "1"}});
}

TEST(FormatFloat, FixedForm)
{
    // A precision of 0 acts like none given and yields six decimals, and a float stops at seven,
    // so .9 and .7 agree. Zero loses its sign, yet -0.04 rounded to one decimal keeps it as
    // "-0.0". The '0' flag pads floats with spaces. 0.125 is an exact tie and rounds up to 0.13,
    // where half-to-even would give 0.12.
    Check<float>({
        {"%f", 2.5f, "2.500000"},           {"%.3f", 2.5f, "2.500"},
        {"%.0f", 2.5f, "2.500000"},         {"%.9f", 2.5f, "2.5000000"},
        {"%.7f", 2.5f, "2.5000000"},        {"%.1f", 2.5f, "2.5"},
        {"%.2f", -2.5f, "-2.50"},           {"%.1f", -0.04f, "-0.0"},
        {"%f", 0.0f, "0.000000"},           {"%f", -0.0f, "0.000000"},
        {"%+f", 0.0f, "0.000000"},          {"%+.2f", 1.5f, "+1.50"},
        {"% .2f", 1.5f, " 1.50"},           {"%08.2f", 3.14159f, "    3.14"},
        {"%-8.2f|", 3.14159f, "3.14    |"}, {"%=8.2f", 3.14159f, "  3.14  "},
        {"%.2f", 0.125f, "0.13"},           {"%.2f", 1e20f, "100000002004087734272.00"},
        {"%Lf", 2.5f, "2.500000"},          {"%lf", 2.5f, "2.500000"},
    });
}

TEST(FormatFloat, ExpForm)
{
    // The exponent has at least three digits. Rounding may carry into it: 9.999999 to five
    // decimals becomes 10.00000, which is written as 1.00000e+001.
    Check<float>({
        {"%e", 0.0f, "0.000000e+000"},
        {"%E", 0.0f, "0.000000E+000"},
        {"%e", 12345.678f, "1.234568e+004"},
        {"%E", 12345.678f, "1.234568E+004"},
        {"%.5e", 9.999999f, "1.00000e+001"},
        {"%e", 1.0f, "1.000000e+000"},
        {"%e", -0.5f, "-5.000000e-001"},
        {"%.2e", 0.1f, "1.00e-001"},
        {"%+.1e", 3e38f, "+3.0e+038"},
        {"%.1e", 1e-45f, "1.4e-045"},
    });
}

TEST(FormatFloat, ShortestForm)
{
    // Six significant digits by default, with trailing zeros dropped. Exponent form starts when
    // the exponent is below -4 or reaches the precision: 123456 has exponent 5 and stays plain,
    // 1234567 has 6 and becomes 1.23457e+006, and "%.2g" of 123 has 2 and becomes 1.2e+002. "%s"
    // and "%d" on a float give this form too.
    Check<float>({
        {"%g", 0.0f, "0"},
        {"%g", -0.0f, "0"},
        {"%g", 1234567.0f, "1.23457e+006"},
        {"%g", 123456.0f, "123456"},
        {"%g", 0.0001234f, "0.0001234"},
        {"%g", 0.00001234f, "1.234e-005"},
        {"%g", 100.0f, "100"},
        {"%g", 0.5f, "0.5"},
        {"%g", 1000000.0f, "1e+006"},
        {"%g", 9.999999f, "10"},
        {"%G", 0.00001f, "1E-005"},
        {"%g", -1.5f, "-1.5"},
        {"%+g", 1.5f, "+1.5"},
        {"% g", 1.5f, " 1.5"},
        {"%.2g", 123.0f, "1.2e+002"},
        {"%.3g", 123.0f, "123"},
        {"%.1g", 0.26f, "0.3"},
        {"%s", 2.5f, "2.5"},
        {"%d", 2.5f, "2.5"},
        {"%6g|", 2.5f, "   2.5|"},
        {"%06g", 2.5f, "   2.5"},
    });
}

TEST(FormatFloat, Specials)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Infinity carries its sign even without '+', and NaN never shows one. The letter's case
    // changes nothing, while width still applies: "+INF" in width 8 gets four spaces.
    Check<float>({
        {"%f", inf, "+INF"},
        {"%g", inf, "+INF"},
        {"%e", inf, "+INF"},
        {"%+f", inf, "+INF"},
        {"%f", -inf, "-INF"},
        {"%G", -inf, "-INF"},
        {"%f", nan, "NaN"},
        {"%+g", nan, "NaN"},
        {"%8f", inf, "    +INF"},
        {"%-6f|", nan, "NaN   |"},
    });
}

TEST(FormatFloat, Doubles)
{
    // Large values print every digit exactly, as 2 to the power 100 shows, and the subnormal rows
    // must keep their digits. "%.20f" gives fewer than twenty decimals because precision is capped
    // for double as well.
    Check<double>({
        {"%g", 0.1, "0.1"},
        {"%.12f", 0.1, "0.100000000000"},
        {"%.20f", 1.0, "1.00000000000000000"},
        {"%.1f", 0x1p100, "1267650600228229401496703205376.0"},
        {"%e", 1e-310, "1.000000e-310"},
        {"%g", 5e-324, "4.94066e-324"},
        {"%g", 1.7976931348623157e308, "1.79769e+308"},
    });
}

TEST(FormatText, Texts)
{
    // Any letter prints a text whole: precision does not cut it, '0' pads with spaces, and a null
    // pointer counts as empty but is still padded.
    Check<const char*>({
        {"%=7s", "ab", "  ab   "},
        {"%-5s|", "ab", "ab   |"},
        {"%5s|", "ab", "   ab|"},
        {"%05s", "ab", "   ab"},
        {"%.2s", "abcdef", "abcdef"},
        {"%d", "x", "x"},
        {"%x", "text", "text"},
        {"[%s]", "", "[]"},
        {"[%3s]", static_cast<const char*>(nullptr), "[   ]"},
    });
    EXPECT_EQ(base::StrFormat("%s|%s", std::string("a"), std::string_view("b")), "a|b");
    EXPECT_EQ(base::WStrFormat(L"%s|%s", std::wstring(L"a"), L"b"), L"a|b");
}

TEST(FormatText, Characters)
{
    EXPECT_EQ(base::StrFormat("%c", 'A'), "A");
    // Width is ignored for a single character of the format's own type.
    EXPECT_EQ(base::StrFormat("%5c|", 'A'), "A|");
    EXPECT_EQ(base::WStrFormat(L"%5s|", L'A'), L"A|");
    // A narrow char in a wide format is a number, as any promoted integer.
    EXPECT_EQ(base::WStrFormat(L"%c", 'A'), L"65");
}

TEST(FormatText, OtherCharacterTypeIsUtf8)
{
    EXPECT_EQ(base::WStrFormat(L"<%s>", "caf\xC3\xA9"), L"<caf\u00E9>");
    EXPECT_EQ(base::WStrFormat(L"<%s>", std::string("\xE2\x82\xAC")), L"<\u20AC>");
    EXPECT_EQ(base::StrFormat("<%s>", L"caf\u00E9"), "<caf\xC3\xA9>");
    // The view covers only the two bytes of the accented letter, so the 'x' behind it must not
    // appear.
    EXPECT_EQ(base::WStrFormat(L"<%s>", std::string_view("\xC3\xA9x", 2)), L"<\u00E9>");
    // Width counts units of the output after conversion: the euro sign takes three bytes, so width
    // 4 adds one space.
    EXPECT_EQ(base::StrFormat("<%4s>", std::wstring(L"\u20AC")), "< \xE2\x82\xAC>");
}

// The parser: literal text, rejected and cut-short specifications, arguments and specifications
// that run out.
TEST(FormatParse, Specifications)
{
    struct ParseCase
    {
        const char* format;
        // Fed in order, one per specification. Surplus arguments are dropped; with too few, "%d
        // and %d" given 1 ends after "and ".
        std::vector<int> args;
        const char* expected;
        // Set by a character that can't continue a specification, not by a format that ends early.
        // The '%' is dropped and the text goes on from that character: "%..2d" prints ".2d". Some
        // flags carry over to the next specification: "%-q%5d" left-aligns the 3, whereas the
        // width in "%5q%d" is forgotten.
        bool bad;
    } cases[] = {
        {"abc", {}, "abc", false},
        {"abc", {1, 2}, "abc", false},
        {"abc%", {}, "abc%", false},
        {"abc%5", {}, "abc5", false},
        {"abc%-", {}, "abc-", false},
        {"100%", {}, "100%", false},
        {"%%", {}, "%", false},
        {"a%%b%d", {3}, "a%b3", false},
        {"%*d", {7}, "*d", true},
        {"%5-d", {3}, "-d", true},
        {"%..2d", {3}, ".2d", true},
        {"%l5d", {3}, "5d", true},
        {"%q %5d", {3}, "q     3", true},
        {"%-q%5d", {3}, "q3    ", true},
        {"%+q%d", {3}, "q+3", true},
        {"%#q%x", {255}, "qff", true},
        {"%5q%d", {3}, "q3", true},
        {"%d and %d", {1}, "1 and ", false},
        {"%d and %d", {1, 2, 3}, "1 and 2", false},
        {"%d%d", {}, "%d", false},
        {"x%dy%dz", {1}, "x1yz", false},
        {"%hhd|%Ld|%lld", {1, 2, 3}, "1|2|3", false},
        {"%p %n %u %i", {1, 2, 3, 4}, "1 2 3 4", false},
        {"%99999999999d|", {1}, nullptr, false},
    };
    for (const ParseCase& c : cases)
    {
        base::str_fmt f(c.format);
        for (int a : c.args)
            f % a;
        const std::string got = f.str();
        // A null expected text marks the row with the huge width. Its result is built from
        // kMaxFieldWidth: that many columns less one as spaces, then the digit.
        if (c.expected)
            EXPECT_EQ(got, c.expected) << "format '" << c.format << "'";
        else
            EXPECT_EQ(got, std::string(base::detail::kMaxFieldWidth - 1, ' ') + "1|") << "width is capped";
        EXPECT_EQ(f.IsBadSpec(), c.bad) << "format '" << c.format << "'";
    }
}

TEST(FormatParse, CharacterOutsideAsciiEndsTheSpecification)
{
    base::str_fmt narrow("%\xE9x%d");
    narrow % 1;
    EXPECT_EQ(narrow.str(), "\xE9x1");
    EXPECT_TRUE(narrow.IsBadSpec());

    base::wstr_fmt wide(L"%\u00E9x%d");
    wide % 1;
    EXPECT_EQ(wide.str(), L"\u00E9x1");
    EXPECT_TRUE(wide.IsBadSpec());
}

TEST(FormatParse, StrTakesTheResultOnce)
{
    // The second str() must not add the tail again, and the unfilled "%d" leaves nothing between
    // 'b' and 'c'.
    base::str_fmt f("a%db%dc");
    f % 1;
    EXPECT_EQ(f.str(), "a1bc");
    EXPECT_EQ(f.str(), "a1bc");
    EXPECT_TRUE(base::str_fmt(static_cast<const char*>(nullptr)).str().empty());
}

} // namespace

namespace
{

// Expected strings from an exact decimal reference (tools/gen_float_format_table.py).
struct FloatRow
{
    // The value is kept as its bit pattern, so no decimal parsing can alter it before the test.
    uint32_t bits;
    const char* g;
    const char* e;
    const char* f;
    const char* g3;
    const char* f2;
};

const FloatRow kFloatRows[] = {
#include "FloatFormatTable.inc"
};

TEST(FormatFloat, ReferenceTable)
{
    // Guards against a cut or empty table, with which the loop below would pass without checking
    // much.
    ASSERT_GE(std::size(kFloatRows), 200u);
    for (const FloatRow& row : kFloatRows)
    {
        float v;
        // memcpy reinterprets the bits without breaking the aliasing rules, as a pointer cast
        // would.
        std::memcpy(&v, &row.bits, sizeof v);
        const struct
        {
            const char* format;
            const char* expected;
        } columns[] = {{"%g", row.g}, {"%e", row.e}, {"%f", row.f}, {"%.3g", row.g3}, {"%.2f", row.f2}};
        for (const auto& c : columns)
            EXPECT_EQ(Both(c.format, v), c.expected)
                << c.format << " of " << v << " (bits " << std::hex << row.bits << std::dec << ")";
    }
}

} // namespace

// The buffer form of "%g" is what the savers write in place of the string form: the same bytes.
TEST(FormatFloat, BufferFormMatchesTheStringForm)
{
    std::vector<float> values;
    for (const FloatRow& row : kFloatRows)
    {
        float v;
        std::memcpy(&v, &row.bits, sizeof v);
        values.push_back(v);
    }
    // Adds both signs of infinity and NaN, the limits and negative zero explicitly, so these are
    // compared whatever the table holds.
    for (float v : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest(),
                    std::numeric_limits<float>::denorm_min(), -0.0f})
        values.push_back(v);
    for (float v : values)
    {
        base::FloatText text;
        EXPECT_EQ(std::string(base::FormatFloatG(v, text)), base::StrFormat("%g", v)) << v;
    }
}
