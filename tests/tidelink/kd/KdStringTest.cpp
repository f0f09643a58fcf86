/*
 * Fixes the exact results of the string, number, character and KDString functions, largely through
 * tables of inputs and expected outputs. Buffers are often filled with 'x' before a call, so that
 * bytes it left alone can be told from bytes it wrote. The KDString tests follow a string from
 * wrapping or allocation through sealing and retaining to release, with the refs field showing its
 * state. A null KDString pointer stands for the empty string throughout.
 */
#include "tidelink/kd/kd.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

TEST(KdStringCopy, BoundedCopies)
{
    char buf[16];
    struct CopyRow
    {
        // The size passed to the function, not the real one: buf has 16 bytes, so buf[size] can be
        // inspected for a write past the limit.
        size_t size;
        const char* src;
        KDint result;
        const char* after;
    };
    // The size includes the terminating zero, so "abc" needs 4. With 3 the copy fails and leaves
    // an empty string, not a cut one.
    const CopyRow copies[] = {
        {3, "abc", KD_EINVAL, ""}, {4, "abc", 0, "abc"}, {1, "", 0, ""}, {8, "abcdefg", 0, "abcdefg"},
        {2, "abc", KD_EINVAL, ""},
    };
    for (const CopyRow& row : copies)
    {
        SCOPED_TRACE(std::to_string(row.size) + " " + row.src);
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(kdStrcpy_s(buf, row.size, row.src), row.result);
        EXPECT_STREQ(buf, row.after);
        if (row.result)
        {
            EXPECT_EQ(kdGetError(), row.result);
        }
        EXPECT_EQ(buf[row.size], 'x') << "nothing past the size";
    }
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(kdStrcpy_s(buf, 0, "a"), KD_EINVAL);
    EXPECT_EQ(buf[0], 'x') << "a size of 0 writes nothing";

    struct NcpyRow
    {
        size_t size;
        const char* src;
        size_t n;
        KDint result;
        const char* after;
    };
    // At most n characters are taken, and they must fit together with a zero. Taking 3 of "abcdef"
    // into 4 bytes is a success, though the text is cut; taking 4 would need 5 bytes, so it fails
    // and empties the buffer. A source shorter than n ends the copy early.
    const NcpyRow ncopies[] = {
        {4, "abcdef", 3, 0, "abc"}, {4, "abcdef", 4, KD_EINVAL, ""}, {4, "ab", 10, 0, "ab"},
        {1, "abc", 0, 0, ""},       {3, "abc", 3, KD_EINVAL, ""},
    };
    for (const NcpyRow& row : ncopies)
    {
        SCOPED_TRACE(std::to_string(row.size) + " " + row.src + " " + std::to_string(row.n));
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(kdStrncpy_s(buf, row.size, row.src, row.n), row.result);
        EXPECT_STREQ(buf, row.after);
        EXPECT_EQ(buf[row.size], 'x');
    }
    EXPECT_EQ(kdStrncpy_s(buf, 0, "a", 1), KD_EINVAL);

    struct CatRow
    {
        size_t size;
        const char* start;
        const char* src;
        size_t n;
        KDint result;
        const char* after;
    };
    // The size covers the whole buffer, including the text already there: "ab" plus "cd" plus the
    // zero needs 5. Unlike the copies above, a failed append reports KD_ERANGE and keeps the old
    // text.
    const CatRow cats[] = {
        {5, "ab", "cd", 10, 0, "abcd"}, {4, "ab", "cd", 10, KD_ERANGE, "ab"}, {4, "ab", "cd", 1, 0, "abc"},
        {3, "ab", "", 5, 0, "ab"},      {1, "", "a", 1, KD_ERANGE, ""},
    };
    for (const CatRow& row : cats)
    {
        SCOPED_TRACE(std::to_string(row.size) + " " + row.start + "+" + row.src);
        std::memset(buf, 'x', sizeof buf);
        std::strcpy(buf, row.start);
        EXPECT_EQ(kdStrncat_s(buf, row.size, row.src, row.n), row.result);
        EXPECT_STREQ(buf, row.after);
    }
    // A buffer with no zero byte within its size cannot be appended to.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(kdStrncat_s(buf, 4, "a", 1), KD_ERANGE);
    EXPECT_EQ(buf[3], 'x');
}

TEST(KdStringSearch, MemmemStrstrAndCaseCompare)
{
    const char* abbb = "abbb";
    // The pattern occurs at 1 and at 2, and the first match is the one returned.
    EXPECT_EQ(kdMemmem(abbb, 4, "bb", 2), abbb + 1);
    EXPECT_EQ(kdMemmem(abbb, 4, "bbbb", 4), nullptr);
    EXPECT_EQ(kdMemmem(abbb, 4, "", 0), nullptr);
    EXPECT_EQ(kdMemmem(abbb, 0, "a", 1), nullptr);
    EXPECT_EQ(kdMemmem(abbb, 4, "abbbb", 5), nullptr);
    const char* abc = "abc";
    // Standard strstr returns the start of the text for an empty pattern, so code ported from it
    // must not expect that here.
    EXPECT_EQ(kdStrstr(abc, ""), nullptr) << "an empty pattern never matches";
    EXPECT_EQ(kdStrstr(abc, "c"), abc + 2);
    EXPECT_EQ(kdStrstr(abc, "abcd"), nullptr);

    struct Row
    {
        const char* a;
        const char* b;
        int sign;
    };
    const Row rows[] = {
        {"ABC", "abd", -1}, {"ABC", "abc", 0}, {"abc", "ABB", 1}, {"", "", 0}, {"a", "", 1}, {"", "a", -1},
        {"\xC0", "\xE0", 0}, // Latin-1 capital and small A with grave
        {"a\xE9", "a", -1},  // 0xE9 as a signed byte is negative
    };
    for (const Row& row : rows)
    {
        const int r = kdStrcasecmp(row.a, row.b);
        // The size of the result is not fixed, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ((r > 0) - (r < 0), row.sign) << row.a << " vs " << row.b;
    }
    // A count of 2 stops before the differing third character; a count of 3 reaches it, and 'x'
    // sorts before 'y'.
    EXPECT_EQ(kdStrncasecmp("abX", "ABY", 2), 0);
    EXPECT_LT(kdStrncasecmp("abX", "ABY", 3), 0);
    EXPECT_EQ(kdStrncasecmp("x", "y", 0), 0);
}

TEST(KdStringNumbers, IntegerTexts)
{
    char buf[16];
    struct Row
    {
        KDint value;
        size_t size;
        KDssize result;
        const char* text;
    };
    // The result is the text's length without its zero, or -1 when it does not fit. "-123" needs 5
    // bytes; with 4 the call fails but still leaves the cut text "-12". INT_MIN is included
    // because its positive value does not fit in a KDint, so plain negation would overflow.
    const Row rows[] = {
        {-123, 4, -1, "-12"}, {-123, 5, 4, "-123"}, {0, 2, 1, "0"}, {INT_MIN, 16, 11, "-2147483648"},
        {INT_MAX, 11, 10, "2147483647"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(kdLtostr(buf, row.size, row.value), row.result);
        EXPECT_STREQ(buf, row.text);
    }
    EXPECT_EQ(kdLtostr(buf, 0, 5), -1);

    struct URow
    {
        KDuint value;
        KDint base;
        KDssize result;
        const char* text;
    };
    // Base 16 gives lower-case digits. Base 2 is not honoured and falls back to decimal, so 255
    // comes out as "255" and not as eight ones.
    const URow urows[] = {
        {255, 16, 2, "ff"}, {8, 8, 2, "10"}, {255, 10, 3, "255"}, {255, 2, 3, "255"}, {4294967295u, 10, 10, "4294967295"},
        {4294967295u, 16, 8, "ffffffff"},
    };
    for (const URow& row : urows)
    {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(kdUltostr(buf, sizeof buf, row.value, row.base), row.result);
        EXPECT_STREQ(buf, row.text);
    }
}

TEST(KdStringNumbers, FloatTexts)
{
    char buf[32];
    struct Row
    {
        float value;
        const char* text;
    };
    // Up to nine significant digits are written, enough to read a float back exactly, and trailing
    // zeros are dropped. The nearest float to 1e20 is slightly larger, hence the 2 at the end of
    // its digits.
    for (const Row& row : {Row{0.5f, "0.5"}, {1.0f / 3.0f, "0.333333343"}, {-2.0f, "-2"}, {1e20f, "1.00000002e+20"}})
    {
        EXPECT_EQ(kdFtostr(buf, sizeof buf, row.value), static_cast<KDssize>(std::strlen(row.text))) << row.text;
        EXPECT_STREQ(buf, row.text);
    }
}

TEST(KdStringNumbers, RoundingAndFloats)
{
    struct Row
    {
        float in, out;
    };
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The comparison treats -0.0
    // and 0.0 as equal, so the sign of a zero result is not checked.
    for (const Row& row : {Row{2.5f, 3.0f}, {-2.5f, -3.0f}, {2.4f, 2.0f}, {-0.4f, -0.0f}, {0.5f, 1.0f}})
        EXPECT_EQ(kdRoundf(row.in), row.out) << row.in;
    // NaN is unequal even to itself, so the table's comparison could not be used for it.
    EXPECT_TRUE(std::isnan(kdRoundf(NAN)));
    EXPECT_EQ(kdRoundf(kdInfinity()), kdInfinity());
    EXPECT_TRUE(std::isinf(kdInfinity()) && kdInfinity() > 0);
    EXPECT_FLOAT_EQ(kdInvsqrtf(4.0f), 0.5f);
    // The swapped bytes are what a little-endian host gives; a big-endian one would return both
    // values unchanged.
    EXPECT_EQ(kdHtonl(0x11223344u), 0x44332211u);
    EXPECT_EQ(kdNtohs(0x1122), 0x2211);
    EXPECT_EQ(kdAbs(-4), 4);
    char* end = nullptr;
    EXPECT_FLOAT_EQ(kdStrtof("1.25x", &end), 1.25f);
    // The end pointer stops at the first character that is not part of the number.
    EXPECT_STREQ(end, "x");
    EXPECT_EQ(kdStrtol("-0x10", nullptr, 16), -16);
}

TEST(KdCharacters, ClassTableRows)
{
    struct Row
    {
        int c;
        bool space, print, punct, upper, lower, cntrl, xdigit;
    };
    // The rows sit at the edges of the classes: 'F' is the last hexadecimal letter and 'g' the
    // first letter after it. Code 8 counts as a space here, which the C locale's isspace does not
    // do. Above 127 the table follows Latin-1: 160 is a printable space, and 215, the
    // multiplication sign, is punctuation among capital letters.
    const Row rows[] = {
        {8, true, false, false, false, false, true, false},
        {13, true, false, false, false, false, true, false},
        {' ', true, true, false, false, false, false, false},
        {'F', false, true, false, true, false, false, true},
        {'g', false, true, false, false, true, false, false},
        {127, false, false, false, false, false, true, false},
        {160, true, true, false, false, false, false, false},
        {215, false, true, true, false, false, false, false},
        {223, false, true, false, false, true, false, false},
        {255, false, true, false, false, true, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.c);
        // The predicates promise no more than zero or non-zero, so each answer is reduced to a
        // bool first.
        EXPECT_EQ(kdIsspace(row.c) != 0, row.space);
        EXPECT_EQ(kdIsprint(row.c) != 0, row.print);
        EXPECT_EQ(kdIspunct(row.c) != 0, row.punct);
        EXPECT_EQ(kdIsupper(row.c) != 0, row.upper);
        EXPECT_EQ(kdIslower(row.c) != 0, row.lower);
        EXPECT_EQ(kdIscntrl(row.c) != 0, row.cntrl);
        EXPECT_EQ(kdIsxdigit(row.c) != 0, row.xdigit);
    }
    EXPECT_EQ(kdToupper('a'), 'A');
    // Codes classed as lower case move down by 32 whether or not a capital is found there, so 223
    // gives 191 and 255 gives 223.
    EXPECT_EQ(kdToupper(223), 191);
    EXPECT_EQ(kdToupper(255), 223);
    EXPECT_EQ(kdTolower('Q'), 'q');
    EXPECT_EQ(kdTolower(192), 224);
    EXPECT_TRUE(kdIsblank('\t'));
    EXPECT_FALSE(kdIsblank('\n'));
    EXPECT_TRUE(kdIsgraph('!'));
    EXPECT_FALSE(kdIsgraph(' '));
    // Codes outside 0 to 255 belong to no class and convert to themselves, so the functions must
    // check the range before any table lookup. A signed char can produce values such as -128.
    for (int outside : {-1, 256, INT_MIN, INT_MAX, -128})
    {
        SCOPED_TRACE(outside);
        // The answers are joined with OR, so the result is 0 only if all five are.
        EXPECT_EQ(kdIsalnum(outside) | kdIsspace(outside) | kdIsprint(outside) | kdIscntrl(outside) | kdIsdigit(outside),
                  0);
        EXPECT_EQ(kdToupper(outside), outside);
        EXPECT_EQ(kdTolower(outside), outside);
    }
}

TEST(KdStringObject, WrapRetainRelease)
{
    const char text[] = "hello";
    KDString storage;
    KDString* wrapped = nullptr;
    // The wrapper lives in the caller's storage and points at the caller's text, so nothing is
    // allocated and there is nothing to free.
    ASSERT_EQ(kdStringWrap(text, 5, &storage, &wrapped), 0);
    EXPECT_EQ(wrapped, &storage);
    EXPECT_EQ(kdStringRelease(wrapped), 0) << "a wrapper's release does nothing";
    EXPECT_EQ(storage.chars, text);

    KDString* copy = nullptr;
    // Retaining a wrapper has to copy, since the caller's storage and text may go away first. The
    // copy starts with one reference of its own.
    ASSERT_EQ(kdStringRetain(wrapped, &copy), 0);
    ASSERT_NE(copy, wrapped);
    EXPECT_EQ(copy->refs, 1);
    EXPECT_NE(copy->chars, text);
    EXPECT_STREQ(kdStringChars(copy, nullptr), "hello");

    KDString* again = nullptr;
    // The copy is already counted, so retaining it again returns the same object with one more
    // reference. Both references must be released.
    ASSERT_EQ(kdStringRetain(copy, &again), 0);
    EXPECT_EQ(again, copy);
    EXPECT_EQ(copy->refs, 2);
    kdStringRelease(again);
    EXPECT_EQ(copy->refs, 1);
    kdStringRelease(copy); // freed: the sanitizer checks there is no leak or double free

    EXPECT_EQ(kdStringWrap(nullptr, 3, &storage, &wrapped), KD_EINVAL);
    EXPECT_EQ(kdStringWrap(text, 3, nullptr, &wrapped), KD_EINVAL);
    EXPECT_EQ(kdStringRetain(wrapped, nullptr), KD_EINVAL);
}

TEST(KdStringObject, AllocSealCreateAndQueries)
{
    KDchar* chars = nullptr;
    KDString* string = nullptr;
    ASSERT_EQ(kdStringAlloc(3, &chars, &string), 0);
    // A count of -1 marks a string still being filled; sealing turns it into a counted one. The
    // zero after the requested three characters is already in place.
    EXPECT_EQ(string->refs, -1);
    EXPECT_EQ(chars[3], '\0');
    // memcpy with a length, because a string copy would stop at the zero in the middle.
    std::memcpy(chars, "a\0b", 3);
    KDString* sealed = nullptr;
    ASSERT_EQ(kdStringSeal(string, &sealed), 0);
    EXPECT_EQ(sealed->refs, 1);
    // Starts at a value that is neither answer, so a call that wrote nothing would be noticed.
    KDint hasZero = -1;
    EXPECT_EQ(kdStringHasZero(sealed, &hasZero), 0);
    EXPECT_EQ(hasZero, 1);
    // The length is the stored one, so it counts past the inner zero.
    EXPECT_EQ(kdStringLength(sealed), 3u);

    // Zero characters is a success that yields two null pointers, so callers must not take null
    // for a failed allocation.
    ASSERT_EQ(kdStringAlloc(0, &chars, &string), 0);
    EXPECT_EQ(chars, nullptr);
    EXPECT_EQ(string, nullptr) << "the empty string is null";
    EXPECT_EQ(kdStringAlloc(1, nullptr, &string), KD_EINVAL);

    KDString* created = nullptr;
    EXPECT_EQ(kdStringCreate(nullptr, 2, &created), KD_EINVAL);
    ASSERT_EQ(kdStringCreate("abd", 3, &created), 0);
    KDint order = 0;
    EXPECT_EQ(kdStringCompare(sealed, created, &order), 0);
    EXPECT_LT(order, 0) << "the comparison stops at the zero byte: \"a\" < \"abd\"";
    // Null compares as the empty string: equal to another null and less than "abd".
    EXPECT_EQ(kdStringCompare(nullptr, nullptr, &order), 0);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(kdStringCompare(created, nullptr, &order), 0);
    EXPECT_GT(order, 0);

    // A wrapper without a zero byte after its length is compared within its length.
    const char unterminated[3] = {'a', 'b', 'd'};
    KDString storage;
    KDString* wrapped = nullptr;
    kdStringWrap(unterminated, 3, &storage, &wrapped);
    EXPECT_EQ(kdStringCompare(wrapped, created, &order), 0);
    EXPECT_EQ(order, 0);

    EXPECT_EQ(kdStringIsEmpty(nullptr), 1);
    EXPECT_EQ(kdStringIsEmpty(created), 0);
    // Set to 9 so that the 0 written for a null string can be seen.
    KDsize length = 9;
    EXPECT_EQ(kdStringChars(nullptr, &length), nullptr);
    EXPECT_EQ(length, 0u);
    kdStringRelease(created);
    kdStringFree(sealed);
}

TEST(KdStringObject, CopyOut)
{
    KDString* string = nullptr;
    ASSERT_EQ(kdStringCreate("abcd", 4, &string), 0);
    char buf[8];
    struct Row
    {
        KDsize size;
        KDint result;
        KDsize after;
        const char* text; // null: nothing written
    };
    // The size goes in as the buffer's capacity and comes back as the bytes used, with the zero:
    // "abcd" takes 5. A capacity of 0 asks for that number and writes nothing. A capacity of 4 is
    // one short, so the call fails, leaves an empty string and does not change the size.
    const Row rows[] = {
        {0, 0, 5, nullptr}, {8, 0, 5, "abcd"}, {5, 0, 5, "abcd"}, {4, KD_EINVAL, 4, ""}, {1, KD_EINVAL, 1, ""},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.size);
        std::memset(buf, 'x', sizeof buf);
        // A fresh copy for each row, because the call writes its answer into it.
        KDsize size = row.size;
        EXPECT_EQ(kdStringCopyOut(string, buf, &size), row.result);
        EXPECT_EQ(size, row.after);
        if (row.text)
            EXPECT_STREQ(buf, row.text);
        else
            EXPECT_EQ(buf[0], 'x');
    }
    kdStringRelease(string);
}

} // namespace
