/*
 * Checks the text and the returned count of the formatter's output calls against fixed
 * expectations. Most tests build a table of rows whose calls run through the support helper
 * Format, and Check then compares each row; tests of refused formats call kdSnprintfKHR directly,
 * because they need to see that their own buffer stays untouched. The last error and the digit
 * grouping are settings that outlive a call, so the tests that change them end by putting the
 * error back to 0 and by leaving a grouping that separates nothing.
 */
#include "FormatTestSupport.h"

#include "tidelink/kd/kd.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using kdtest::Format;
using kdtest::Output;


namespace
{

// A row holds finished results, not a call to be made: all formatting of a table happens while its
// initializer is evaluated, before the first comparison. Pointers passed to %n are therefore
// already written when Check starts.
struct Row
{
    const char* what;
    Output actual;
    Output expected;
};

// Uses EXPECT so that one wrong row does not hide the rows after it. Text and count are compared
// apart, since a cut text can be right while the count is wrong, or the reverse.
void Check(const std::vector<Row>& rows)
{
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.actual.text, row.expected.text) << row.what;
        EXPECT_EQ(row.actual.result, row.expected.result) << row.what;
    }
}

TEST(FormatOutput, EdgeCases)
{
    // Typed null variables make the variadic call pass a full pointer; a plain 0 would travel as
    // an int.
    const char* nullText = nullptr;
    void* nullPointer = nullptr;
    // The count is the length of the whole text, even when it does not fit: size 4 keeps "abc" and
    // the terminator but still gives 6. With size 0 the helper passes a null buffer, so only the
    // count can be checked. In the base rows the number after the two dots is the base, so 35 in
    // base 36 is the single digit "z".
    Check({
        {"size 4 cuts", Format(4, "%s", "abcdef"), {"abc", 6}},
        {"size 0 counts", Format(0, "%s", "abcdef"), {"", 6}},
        {"zero padding after the sign", Format(64, "%05d", -42), {"-0042", 5}},
        {"left-aligned", Format(64, "%-5d|", 42), {"42   |", 6}},
        {"precision pads digits", Format(64, "%.3d", 7), {"007", 3}},
        {"zero with precision 0", Format(64, "%.0d", 0), {"", 0}},
        {"alternative hex", Format(64, "%#x", 255), {"0xff", 4}},
        {"alternative hex of 0", Format(64, "%#x", 0), {"0", 1}},
        {"alternative octal", Format(64, "%#o", 8), {"010", 3}},
        {"binary", Format(64, "%b", 5), {"101", 3}},
        {"upper hex", Format(64, "%X", 255), {"FF", 2}},
        {"zero-padded hex", Format(64, "%08x", 255), {"000000ff", 8}},
        {"fixed", Format(64, "%f", 1.5), {"1.500000", 8}},
        {"exponential", Format(64, "%e", 123.456), {"1.234560e+02", 12}},
        {"infinity", Format(64, "%f", INFINITY), {"inf", 3}},
        {"minus infinity", Format(64, "%f", -INFINITY), {"-inf", 4}},
        {"NaN", Format(64, "%f", NAN), {"nan", 3}},
        {"upper NaN", Format(64, "%F", NAN), {"NAN", 3}},
        {"upper infinity", Format(64, "%F", INFINITY), {"INF", 3}},
        {"null string", Format(64, "%s", nullText), {"(nil)", 5}},
        {"null string ignores width", Format(64, "%8s", nullText), {"(nil)", 5}},
        {"null pointer", Format(64, "%p", nullPointer), {"(nil)", 5}},
        {"positional", Format(64, "%2$s %1$s", "world", "hello"), {"hello world", 11}},
        {"general 9 digits", Format(64, "%.9g", 0.1f), {"0.100000001", 11}},
        {"base qualifier 16", Format(64, "%..16d", 255), {"ff", 2}},
        {"base qualifier 36", Format(64, "%..36u", 35u), {"z", 1}},
    });
}

TEST(FormatOutput, BadFormatsWriteNothing)
{
    std::string many;
    // Builds 65 conversions, one more than the 64 that the end of this test accepts.
    for (int i = 0; i < 65; ++i)
        many += "%d";
    // Each format must be refused as a whole before anything is written. The row "abc%" shows this
    // best: its first three characters are ordinary text, yet they must not reach the buffer.
    const struct
    {
        const char* what;
        std::string format;
    } rows[] = {
        {"repeated index", "%1$d %1$d"},
        {"index gap", "%1$d %3$d"},
        {"base 37", "%..37d"},
        {"base 1", "%..1d"},
        {"third h", "%hhhd"},
        {"third l", "%llld"},
        {"unknown letter", "%y"},
        {"I with another size", "%I12d"},
        {"unclosed user conversion", "%<t:abc"},
        {"too many parameters", many},
        {"format ends in a conversion", "abc%"},
    };
    for (const auto& row : rows)
    {
        // The buffer starts with a known text, so even a lone terminator written at its front
        // would show up below.
        char buffer[8] = "keep";
        int args[70] = {};
        // Four integers are passed whatever the format asks for. A refusal has to come before
        // arguments are fetched, as the 65-conversion format names far more than there are.
        const int result = kdSnprintfKHR(buffer, sizeof buffer, row.format.c_str(), args[0], args[1], args[2], 4);
        EXPECT_LT(result, 0) << row.what;
        EXPECT_STREQ(buffer, "keep") << row.what;
    }
    // 64 parameters are still fine.
    std::string sixtyFour;
    for (int i = 0; i < 64; ++i)
        sixtyFour += "%c";
    // Leaves room for the 64 characters and the terminator, so a cut cannot be mistaken for a
    // refused format.
    char buffer[80];
    const int result = kdSnprintfKHR(buffer, sizeof buffer, sixtyFour.c_str(), 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
                                     'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
                                     'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
                                     'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a',
                                     'a', 'a', 'a', 'a', 'a');
    EXPECT_EQ(result, 64);
    EXPECT_EQ(std::string(buffer), std::string(64, 'a'));
}

TEST(FormatOutput, BaseFromAnArgumentOutsideTheRangeIsAnError)
{
    char buffer[8] = "keep";
    const char* format = "%..*d";
    // The star takes the base from the arguments ahead of the value: 37 is the base, one above the
    // largest accepted, and 5 is the number. The base is known only once arguments are read, and
    // still nothing may be written.
    EXPECT_LT(kdSnprintfKHR(buffer, sizeof buffer, format, 37, 5), 0);
    EXPECT_STREQ(buffer, "keep");
    // The same format with base 2 works: 5 becomes "101".
    EXPECT_EQ(Format(64, "%..*d", 2, 5), (Output{"101", 3}));
}

TEST(FormatOutput, LastErrorText)
{
    // %m takes no argument; it prints the text of the error set here.
    kdSetError(24);
    EXPECT_EQ(Format(64, "%m"), (Output{"No such file or directory", 25}));
    // The precision cuts the error text as it would a string: seven characters give "No such", and
    // the two brackets make the count 9.
    EXPECT_EQ(Format(64, "[%.7m]"), (Output{"[No such]", 9}));
    // An error without a text of its own is shown as '#' and its number.
    kdSetError(34);
    EXPECT_EQ(Format(64, "%m"), (Output{"#34", 3}));
    // Clears the error so that it does not leak into later tests.
    kdSetError(0);
}

TEST(FormatOutput, Extensions)
{
    // The targets start at -1, a value no count can have, so a %n that stores nothing is noticed.
    int stored = -1;
    short storedShort = -1;
    long long storedLong = -1;
    // The second element is a guard: a count stored wider than one byte would overwrite the 77.
    signed char storedChar[2] = {-1, 77};
    // Some rows worked through: 70000 as a short is 70000 - 65536 = 4464, and 200 as a signed char
    // is 200 - 256 = -56. A pointer has at least eight digits, so 0xff takes ten characters and a
    // width of 12 adds two spaces. 1.96875 is 0x1.f8, a tie at one hexadecimal digit; it rounds to
    // even and carries into the leading digit, giving 0x2.0.
    Check({
        {"binary zero-padded by default", Format(64, "%8b", 5), {"00000101", 8}},
        {"binary left-aligned", Format(64, "%-8b|", 5), {"101     |", 9}},
        {"binary alternative", Format(64, "%#b %#B", 5, 5), {"0b101 0B101", 11}},
        {"upper binary digits", Format(64, "%B", 6), {"110", 3}},
        {"base 36 upper", Format(64, "%..36X", 35), {"Z", 1}},
        {"base 2 with a width", Format(64, "%4..2u", 3), {"  11", 4}},
        {"pointer", Format(64, "%p", reinterpret_cast<void*>(0x1234)), {"0x00001234", 10}},
        {"wide pointer", Format(64, "%p", reinterpret_cast<void*>(0x123456789abcULL)), {"0x123456789abc", 14}},
        {"pointer in a width", Format(64, "%12p|", reinterpret_cast<void*>(0xff)), {"  0x000000ff|", 13}},
        {"space on unsigned", Format(64, "% u", 7u), {" 7", 2}},
        {"plus not on unsigned", Format(64, "%+u", 7u), {"7", 1}},
        {"quoted string", Format(64, "%'s", "ab"), {"\"ab\"", 4}},
        {"quoted string in a width", Format(64, "%6'c|", 'x'), {"   \"x\"|", 7}},
        {"escaped string", Format(64, "%#s", "a\\b\n\x01\xff"), {"a\\\\b\\n\\x01\\xff", 14}},
        {"escaped controls", Format(64, "%#s", "\a\b\t\v\f\r"), {"\\a\\b\\t\\v\\f\\r", 12}},
        {"escaped character", Format(64, "%#c", '\t'), {"\\t", 2}},
        {"string precision", Format(64, "%.2s|%-4.1s|", "abc", "xyz"), {"ab|x   |", 8}},
        {"own digits of a double", Format(64, "%Rg", 0.1), {"0.1", 3}},
        {"own digits, the rest zeros", Format(64, "%Rf", 0.1), {"0.100000000000000", 17}},
        {"own digits of a float", Format(64, "%hRe", 2.0 / 3.0), {"6.666670e-01", 12}},
        {"own digits of a long double", Format(64, "%LRe", 2.0L / 3.0L), {"6.666666666666666670e-01", 24}},
        {"hexadecimal floating", Format(64, "%a", 1.0), {"0x1p+00", 7}},
        {"hexadecimal floating fraction", Format(64, "%a", 0.75), {"0x1.8p-01", 9}},
        {"hexadecimal floating upper", Format(64, "%A", -10.0), {"-0X1.4P+03", 10}},
        {"hexadecimal floating precision", Format(64, "%.1a", 1.96875), {"0x2.0p+00", 9}},
        {"floating in base 2", Format(64, "%..2f", 2.5), {"10.100000", 9}},
        {"fixed sizes", Format(64, "%I8d %I16d %I32d %I64d", 1, 2, 3, int64_t(1) << 40), {"1 2 3 1099511627776", 19}},
        {"short and char sized", Format(64, "%hd %hhd %hu %hhu", 70000, 200, -1, -1), {"4464 -56 65535 255", 18}},
        {"long is 64-bit", Format(64, "%ld %lu", LONG_MIN, ULONG_MAX), {"-9223372036854775808 18446744073709551615", 41}},
        {"size and pointer difference", Format(64, "%zu %td %jd", SIZE_MAX, PTRDIFF_MIN, INTMAX_MAX),
         {"18446744073709551615 -9223372036854775808 9223372036854775807", 61}},
        {"ignored qualifiers", Format(64, "%Zd %&d %wc", 1, 2, 'w'), {"1 2 w", 5}},
        {"set letter skipped in output", Format(64, "a%[b"), {"ab", 2}},
        {"percent", Format(64, "100%% %d%%", 5), {"100% 5%", 7}},
        {"width from an argument", Format(64, "%*d|%-*d|", 4, 1, 3, 2), {"   1|2  |", 9}},
        {"negative width argument aligns left", Format(64, "%*d|", -3, 1), {"1  |", 4}},
        {"width argument by index", Format(64, "%1$*2$d|", 7, 3), {"  7|", 4}},
        {"precision from an argument", Format(64, "%.*f", 2, 3.14159), {"3.14", 4}},
        {"negative precision argument is none", Format(64, "%.*f", -1, 0.5), {"0.500000", 8}},
        {"precision argument with '@'", Format(64, "%.@d", 4, 7), {"0007", 4}},
        {"count stores the committed count", Format(64, "abc%n", &stored), {"abc", 3}},
        {"count sizes", Format(64, "ab%hn%lln%hhn", &storedShort, &storedLong, &storedChar[0]), {"ab", 2}},
    });
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(storedShort, 2);
    EXPECT_EQ(storedLong, 2);
    EXPECT_EQ(storedChar[0], 2);
    EXPECT_EQ(storedChar[1], 77) << "an 'hh' count writes one byte";
    // A null target for %n is skipped without an error, and the text before it is still written.
    int* nullCount = nullptr;
    EXPECT_EQ(Format(64, "x%n", nullCount), (Output{"x", 1}));
    int cut = -1;
    // Size 3 stores "ab" and the terminator. The result counts all six characters offered, while
    // %n gets the two that were kept.
    EXPECT_EQ(Format(3, "abcdef%n", &cut), (Output{"ab", 6}));
    EXPECT_EQ(cut, 2) << "the count of characters stored, not offered";
}

TEST(FormatOutput, StickyParameters)
{
    Check({
        {"flags and width carry over", Format(64, "%!+5d|%d|%x|%s", 1, 2, 3, "s"), {"   +1|   +2|    3|s", 19}},
        {"own settings win", Format(64, "%!08.3f|%.1f", 1.0, 2.0), {"0001.000|000002.0", 17}},
        {"64-bit size carries over", Format(64, "%!lld %d", 1LL << 33, 1LL << 34), {"8589934592 17179869184", 22}},
        {"base carries over", Format(64, "%!..2u %u", 2u, 3u), {"10 11", 5}},
    });
}

TEST(FormatOutput, Grouping)
{
    // Has to run before any grouping is set, since the setting stays in force between calls.
    EXPECT_EQ(Format(64, "%'d", 1234567), (Output{"1234567", 7})) << "no grouping by default";
    // Group sizes are listed from the right; the closing 0 repeats the size before it.
    const unsigned char thousands[] = {3, 0};
    kdFormatSetGroupingKHR(",", thousands, 2);
    EXPECT_EQ(Format(64, "%'d|%'d|%'d", 1234567, -1234, 123), (Output{"1,234,567|-1,234|123", 20}));
    // The width includes the separators: "1,234,567" has nine characters, so three spaces fill it
    // to 12.
    EXPECT_EQ(Format(64, "%'12d|", 1234567), (Output{"   1,234,567|", 13}));
    // Without a closing 0 the last size repeats as well: 123456789 splits off 789, then 56, 34 and
    // 12.
    const unsigned char indian[] = {3, 2};
    kdFormatSetGroupingKHR(".", indian, 2);
    EXPECT_EQ(Format(64, "%'u", 123456789u), (Output{"12.34.56.789", 12})) << "the last group repeats";
    // A 127 ends the grouping: 789 is split off and the remaining digits stay together.
    const unsigned char once[] = {3, 127};
    kdFormatSetGroupingKHR(" ", once, 2);
    EXPECT_EQ(Format(64, "%'u", 123456789u), (Output{"123456 789", 10}));
    // With 127 as the first size no digit is separated. As the last setting made here, it also
    // leaves later %' conversions ungrouped.
    const unsigned char none[] = {127};
    kdFormatSetGroupingKHR(",", none, 1);
    EXPECT_EQ(Format(64, "%'u", 123456789u), (Output{"123456789", 9}));
}

// These formats mix several conversions, so the settings of one must not reach the next: in
// "res_%.2s/%s" the precision cuts "en_US" to "en" but leaves "a.png" whole.
TEST(FormatOutput, SystemFormats)
{
    // Formats the layer and the library write with.
    Check({
        {"date line", Format(64, "%04u-%02u-%02u %02u:%02u:%02u GMT", 2013u, 5u, 30u, 15u, 4u, 3u),
         {"2013-05-30 15:04:03 GMT", 23}},
        {"identifier", Format(64, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", 0xdeadbeefu, 0xabu, 0x4cdu, 1, 2, 3,
                              4, 5, 6, 7, 0xff),
         {"deadbeef-00ab-04cd-0102-0304050607ff", 36}},
        {"list line", Format(64, "%s %u %X\n", "file.png", 12u, 0xBEEFu), {"file.png 12 BEEF\n", 17}},
        {"localised path", Format(64, "res_%.2s/%s", "en_US", "a.png"), {"res_en/a.png", 12}},
        {"float text", Format(64, "%.9g", static_cast<double>(3.14159274f)), {"3.14159274", 10}},
        {"integer text", Format(64, "%i", -123), {"-123", 4}},
    });
}

} // namespace
