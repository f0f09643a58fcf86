/*
 * Checks the scanf-style readers kdSscanfKHR and kdFscanfKHR, mostly through tables of text,
 * format and expected outcome. The result counts the conversions that stored a value; it is
 * negative when the text is used up before the first one can begin, or when the format itself is
 * refused. Integers, floating-point numbers, characters, sets, pointers and positional arguments
 * are tried on strings first. The last test uses a memory stream to show where the reading
 * position stands between calls, which a string cannot show. No test depends on another.
 */
#include "tidelink/kd/KDFile.h"
#include "tidelink/kd/KDFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Copies the bytes because the callers pass temporary strings that are gone after the call. No
// closing zero is copied, so the length alone tells the stream where the text ends.
kd::KDMemoryStream* StreamOf(const std::string& text)
{
    void* data = kdMalloc(text.size());
    std::memcpy(data, text.data(), text.size());
    return new kd::KDMemoryStream(data, static_cast<KDuint32>(text.size()));
}

TEST(FormatInput, DateLine)
{
    unsigned v[6] = {};
    EXPECT_EQ(kdSscanfKHR("2013/5/30 15:44:13", "%u/%u/%u %u:%u:%u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 6);
    EXPECT_EQ(v[0], 2013u);
    EXPECT_EQ(v[1], 5u);
    EXPECT_EQ(v[2], 30u);
    EXPECT_EQ(v[3], 15u);
    EXPECT_EQ(v[4], 44u);
    EXPECT_EQ(v[5], 13u);
    EXPECT_EQ(kdSscanfKHR("2013/5/30 15:44", "%u/%u/%u %u:%u:%u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 5);
    // The first %u takes 2013, then '-' fails to match the '/' of the format and reading stops
    // with one value.
    EXPECT_EQ(kdSscanfKHR("2013-5-30", "%u/%u/%u %u:%u:%u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 1);
}

TEST(FormatInput, Counts)
{
    int a = -7;
    int b = -7;
    // Text that is empty or all skipped gives -1, while "x" or a lone "-" is a mismatch and gives
    // 0. Neither %n nor a conversion suppressed with '*' is counted, so "7 8" under "%*d %d" gives
    // 1. The count does not reveal a literal that failed after the last conversion: "5%" and "5 %"
    // both give 1. The last three formats are refused, whatever the text.
    const struct
    {
        const char* text;
        const char* format;
        int result;
    } rows[] = {
        {"", "%d", -1},
        {"", "%s", -1},
        {"   ", " %d", -1},
        {"x", "%d", 0},
        {"-", "%d", 0},
        {"12 x", "%d %d", 1},
        {"12", "%d %d", 1},
        {"1 2", "%d %d", 2},
        {"1x2", "%dx%d", 2},
        {"1y2", "%dx%d", 1},
        {"5%", "%d%%", 1},
        {"5 %", "%d%%", 1},
        {"7", "%*d", 0},
        {"7 8", "%*d %d", 1},
        {"", "%n", 0},
        {"abc", "%m", -1},
        {"abc", "%<t:x>", -1},
        {"abc", "%q", -1},
    };
    for (const auto& row : rows)
    {
        int n = 0;
        EXPECT_EQ(kdSscanfKHR(row.text, row.format, &a, &b, &n), row.result) << row.text << " / " << row.format;
    }
}

TEST(FormatInput, Integers)
{
    // A sign does not use up width: "%2d" reads -12 from "-123" and consumes 3 characters.
    // Prefixes are recognised only with '#', so %i reads "017" as 17 and stops at the 'x' of
    // "0x1f" with value 0. The number behind ".." is the base: "zz" in base 36 is 35 * 36 + 35 =
    // 1295.
    const struct
    {
        const char* text;
        const char* format;
        int64_t value;
        // The count that %n stores. A 0 marks a row whose conversion fails, so that %n is never
        // reached.
        int consumed;
    } rows[] = {
        {"123", "%2d%n", 12, 2},
        {"-123", "%2d%n", -12, 3},
        {"  +42", "%d%n", 42, 5},
        {"017", "%i%n", 17, 3},
        {"0x1f", "%i%n", 0, 1},
        {"ff", "%x%n", 255, 2},
        {"FFz", "%X%n", 255, 2},
        {"0x1f", "%#x%n", 31, 4},
        {"0X1F", "%#x%n", 31, 4},
        {"017", "%#o%n", 15, 3},
        {"0b101", "%#b%n", 5, 5},
        {"101", "%b%n", 5, 3},
        {"777", "%o%n", 511, 3},
        {"89", "%o%n", 0, 0},
        {"zz", "%..36d%n", 1295, 2},
        {"4294967295", "%u%n", UINT32_MAX, 10},
        {"-1", "%u%n", UINT32_MAX, 2},
    };
    for (const auto& row : rows)
    {
        int32_t value = 0;
        int consumed = 0;
        const int expected = row.consumed ? 1 : 0;
        EXPECT_EQ(kdSscanfKHR(row.text, row.format, &value, &consumed), expected) << row.format << " on " << row.text;
        if (expected)
        {
            // Compares the 32 stored bits: UINT32_MAX is cast to -1, the same pattern that %u
            // leaves in the signed variable.
            EXPECT_EQ(value, static_cast<int32_t>(row.value)) << row.format << " on " << row.text;
            EXPECT_EQ(consumed, row.consumed) << row.format << " on " << row.text;
        }
    }
    int value = 0;
    EXPECT_EQ(kdSscanfKHR("x1f", "%#x", &value), 0) << "'#' needs the leading 0";
}

TEST(FormatInput, WidthLeavesTheRest)
{
    int first = 0;
    int second = 0;
    EXPECT_EQ(kdSscanfKHR("123", "%2d%d", &first, &second), 2);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(second, 3);
}

TEST(FormatInput, IntegerSizes)
{
    // The guard lies directly behind the value, so a store wider than the size asked for would
    // change it. The byte pair below works the same way.
    struct
    {
        int16_t shortValue = 0;
        int16_t shortGuard = 0x5555;
    } s;
    struct
    {
        int8_t charValue = 0;
        int8_t charGuard = 0x55;
    } c;
    long long big = 0;
    long along = 0;
    size_t size = 0;
    // Values too large for their target keep the low bits: 70000 - 65536 = 4464 for the short and
    // 300 - 256 = 44 for the char. The last two numbers presume a 64-bit long and size_t.
    EXPECT_EQ(kdSscanfKHR("70000 300 9000000000 -9000000000 18446744073709551615", "%hd %hhu %lld %ld %zu", &s.shortValue,
                          &c.charValue, &big, &along, &size),
              5);
    EXPECT_EQ(s.shortValue, static_cast<int16_t>(70000));
    EXPECT_EQ(s.shortGuard, 0x5555);
    EXPECT_EQ(c.charValue, static_cast<int8_t>(300));
    EXPECT_EQ(c.charGuard, 0x55);
    EXPECT_EQ(big, 9000000000LL);
    EXPECT_EQ(along, -9000000000L);
    EXPECT_EQ(size, SIZE_MAX);
    // Starting from -1 sets all the bits, so the result can equal 2 only if %lln writes the full
    // 64 bits.
    int64_t n64 = -1;
    EXPECT_EQ(kdSscanfKHR("ab", "ab%lln", &n64), 0);
    EXPECT_EQ(n64, 2);
}

TEST(FormatInput, Grouping)
{
    int value = 0;
    EXPECT_EQ(kdSscanfKHR("1,234,567", "%'d", &value), 1);
    EXPECT_EQ(value, 1234567);
    // Without the apostrophe flag the comma ends the number, leaving 1.
    EXPECT_EQ(kdSscanfKHR("1,234", "%d", &value), 1);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(kdSscanfKHR(",5", "%'d", &value), 0) << "a separator only between digits";
}

TEST(FormatInput, Floating)
{
    // After "inf" a further 'i' commits the reader to "infinite", so "infinity" fails instead of
    // falling back to the short form. A sign is taken before "inf" but not before "nan". At least
    // one digit is needed, which rules out ".", "+" and "e5", yet "1e" still yields 1. The
    // hexadecimal row is 1.5 * 2 = 3.
    const struct
    {
        const char* text;
        const char* format;
        double value; // NaN: expect NaN
        int result;
    } rows[] = {
        {"inf", "%lf", INFINITY, 1},
        {"Infinite", "%lf", INFINITY, 1},
        {"-INF", "%lf", -INFINITY, 1},
        {"nan", "%lf", NAN, 1},
        {"NaN", "%lf", NAN, 1},
        {"-nan", "%lf", 0, 0},
        {"infinity", "%lf", 0, 0},
        {"1.5", "%lf", 1.5, 1},
        {"-2.5e3", "%le", -2500, 1},
        {"0x1.8p1", "%lg", 3, 1},
        {"12345", "%3lf", 123, 1},
        {".5", "%lf", 0.5, 1},
        {".", "%lf", 0, 0},
        {"+", "%lf", 0, 0},
        {"e5", "%lf", 0, 0},
        {"1e", "%lf", 1, 1},
    };
    for (const auto& row : rows)
    {
        double value = 0;
        EXPECT_EQ(kdSscanfKHR(row.text, row.format, &value), row.result) << row.text;
        if (row.result != 1)
            continue;
        // NaN compares unequal even to itself, so it needs a test of its own.
        if (std::isnan(row.value))
            EXPECT_TRUE(std::isnan(value)) << row.text;
        else
            EXPECT_EQ(value, row.value) << row.text;
    }
    float f = 0;
    long double ld = 0;
    // 0.1 has no exact binary form and is rounded differently for each type. Where long double is
    // wider than double, a value that passed through double would not equal 0.1L.
    EXPECT_EQ(kdSscanfKHR("0.1 0.1", "%f %Lf", &f, &ld), 2);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(ld, 0.1L);
    double grouped = 0;
    EXPECT_EQ(kdSscanfKHR("1,234.5", "%'lf", &grouped), 1);
    EXPECT_EQ(grouped, 1234.5);
}

TEST(FormatInput, CharactersAndStrings)
{
    // The dots show which places a conversion leaves alone. The zero in c[3] comes from this
    // initializer and keeps the array a valid string, since %c writes none.
    char c[4] = "...";
    char s[16] = {};
    char t[16] = {};
    EXPECT_EQ(kdSscanfKHR(" ab", "%c", c), 1);
    EXPECT_STREQ(c, " ..") << "no space skipped, no zero written";
    EXPECT_EQ(kdSscanfKHR("xyz", "%2c", c), 1);
    EXPECT_STREQ(c, "xy.");
    EXPECT_EQ(kdSscanfKHR("  hello world", "%s %s", s, t), 2);
    EXPECT_STREQ(s, "hello");
    EXPECT_STREQ(t, "world");
    EXPECT_EQ(kdSscanfKHR("abcdef", "%3s%s", s, t), 2);
    EXPECT_STREQ(s, "abc");
    EXPECT_STREQ(t, "def");
    EXPECT_EQ(kdSscanfKHR("a ", "%s%s", s, t), 2) << "an empty text after the space still counts";
    EXPECT_STREQ(t, "");
    // With '#', backslash escapes in the input are decoded. The text holds real backslashes, and
    // both \x41 and \101 become 'A'.
    EXPECT_EQ(kdSscanfKHR("a\\tb\\x41\\101\\\\", "%#s", s), 1);
    EXPECT_STREQ(s, "a\tbAA\\");
    EXPECT_EQ(kdSscanfKHR("\\n", "%#c", c), 1);
    EXPECT_EQ(c[0], '\n');
}

TEST(FormatInput, Sets)
{
    // A ']' right after the opening bracket is a member, so "%[]-]" stands for ']' and '-'. A '-'
    // at either end is literal too. Ranges respect case, which is why "3FA9" stops after the 3.
    const struct
    {
        const char* text;
        const char* format;
        const char* read; // null: the conversion fails
    } rows[] = {
        {"3fa9Gz", "%[[:digit:]a-f]", "3fa9"},
        {"3FA9", "%[[:digit:]a-f]", "3"},
        {"hello world", "%[^ ]", "hello"},
        {"]-]x", "%[]-]", "]-]"},
        {"-a-", "%[-a]", "-a-"},
        {"a-z", "%[a-]", "a-"},
        {"  \t x", "%[[:space:]]", "  \t "},
        {"ABcd", "%[[:upper:]]", "AB"},
        {"abcdef", "%3[a-z]", "abc"},
        {"xyz", "%[a-c]", nullptr},
        {"", "%[a-c]", nullptr},
        {"[[x", "%[[]", "[["},
        {"aab", "%[[=a=]]", "aa"},
        {"a.-", "%[[.-.]a.]", "a."}, // a collating symbol is skipped
        {"z9", "%[^[:alpha:]]", nullptr},
    };
    for (const auto& row : rows)
    {
        // A preset text proves that a failed conversion stores nothing, not even a closing zero.
        char out[32] = "unchanged";
        const int result = kdSscanfKHR(row.text, row.format, out);
        if (row.read)
        {
            EXPECT_EQ(result, 1) << row.format << " on " << row.text;
            EXPECT_STREQ(out, row.read) << row.format << " on " << row.text;
        }
        else
        {
            // Covers both kinds of failure: 0 for a character outside the set, and a negative
            // result for empty text.
            EXPECT_LE(result, 0) << row.format << " on " << row.text;
            EXPECT_STREQ(out, "unchanged") << row.format << " on " << row.text;
        }
    }
    // These formats are malformed: a reversed range, a missing bracket, an unknown class and an
    // unfinished class. They have to give a negative result, not the 0 of a mere mismatch.
    char out[8];
    for (const char* bad : {"%[z-a]", "%[abc", "%[[:nosuch:]]", "%[[:alpha:"})
        EXPECT_LT(kdSscanfKHR("abc", bad, out), 0) << bad;
}

TEST(FormatInput, Pointers)
{
    // Starts as non-null so that the null read from "(nil)" is seen to be stored.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(kdSscanfKHR("(nil)", "%p", &p), 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(kdSscanfKHR("0x1234abcd", "%p", &p), 1);
    EXPECT_EQ(p, reinterpret_cast<void*>(0x1234abcd));
    // Hexadecimal digits count as a pointer only behind "0x".
    EXPECT_EQ(kdSscanfKHR("1234", "%p", &p), 0);
    EXPECT_EQ(kdSscanfKHR("(nul)", "%p", &p), 0);
    // What the output side writes, the input side reads back.
    char text[32];
    kdSnprintfKHR(text, sizeof text, "%p %p", static_cast<void*>(text), static_cast<void*>(nullptr));
    void* back[2] = {};
    EXPECT_EQ(kdSscanfKHR(text, "%p %p", &back[0], &back[1]), 2);
    EXPECT_EQ(back[0], static_cast<void*>(text));
    EXPECT_EQ(back[1], nullptr);
}

TEST(FormatInput, Positional)
{
    int a = 0;
    int b = 0;
    // The number before '$' picks the argument, not the text: the first number read, 1, goes to
    // the second argument, b.
    EXPECT_EQ(kdSscanfKHR("1 2", "%2$d %1$d", &a, &b), 2);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    // Naming the same argument twice makes the format invalid, although the text would match.
    EXPECT_LT(kdSscanfKHR("1 2", "%1$d %1$d", &a), 0);
}

TEST(FormatInput, StreamStandsAfterTheLastCharacterUsed)
{
    kd::KDMemoryStream* stream = StreamOf("42abc 7");
    int value = 0;
    EXPECT_EQ(kdFscanfKHR(stream, "%d", &value), 1);
    EXPECT_EQ(value, 42);
    // The 'a' had to be read to find the end of the number, and is given back: the position is 2,
    // not 3.
    EXPECT_EQ(kdFtell(stream), 2);
    char word[8] = {};
    EXPECT_EQ(kdFscanfKHR(stream, "%s%d", word, &value), 2);
    EXPECT_STREQ(word, "abc");
    EXPECT_EQ(value, 7);
    EXPECT_EQ(kdFtell(stream), 7) << "the end read as -1 leaves nothing to give back";
    EXPECT_EQ(kdFscanfKHR(stream, "%d", &value), -1);
    kdFclose(stream);

    stream = StreamOf("12 x");
    EXPECT_EQ(kdFscanfKHR(stream, "%d %d", &value, &value), 1);
    // The 12 and the space are used up, at offsets 0 to 2. The space stays consumed although the
    // conversion after it fails.
    EXPECT_EQ(kdFtell(stream), 3) << "the mismatching x stays to be read";
    EXPECT_EQ(kdGetc(stream), 'x');
    kdFclose(stream);
}

} // namespace
