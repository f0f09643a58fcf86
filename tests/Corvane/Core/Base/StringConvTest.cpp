/*
 * Checks conversion between byte strings and wide strings under numbered modes. Modes 1 and 2 use
 * UTF-8 here, modes 0 and 3 map one byte to one wide unit, and the other numbers tried give an
 * empty string. The wide side holds UTF-16 units even though wchar_t is 32 bits wide in these
 * expectations, so a character beyond U+FFFF takes two elements. Malformed text never fails a
 * conversion; it leaves U+FFFD in its place.
 */
#include "Corvane/Core/Base/StringConv.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using base::ConvertString;
using base::StringToWString;
using base::WStringToString;

// Builds the string unit by unit, because a wide literal would store a character beyond U+FFFF as
// one 32-bit element, not as a pair.
std::wstring W(std::initializer_list<unsigned int> units)
{
    std::wstring s;
    for (unsigned int u : units)
        s.push_back(static_cast<wchar_t>(u));
    return s;
}

TEST(StringConv, ToWide)
{
    struct Case
    {
        const char* what;
        // Cases with an embedded nul pass a length, since a plain literal would stop there. A
        // letter that is also a hex digit needs a split literal, or the escape before it would
        // swallow it.
        std::string bytes;
        int mode;
        // F0 9F 98 80 is U+1F600; less 0x10000 that is 0xF600, whose upper and lower ten bits give
        // D83D and DE00.
        std::wstring wide;
    } cases[] = {
        {"ascii utf-8", "abc", 1, L"abc"},
        {"e acute utf-8", "\xC3\xA9", 1, W({0xE9})},
        {"beyond U+FFFF is a surrogate pair", "\xF0\x9F\x98\x80", 1, W({0xD83D, 0xDE00})},
        {"mode 0 sign-extends", "\xE9", 0, W({0xFFFFFFE9})},
        {"mode 3 as mode 0", "a\x80", 3, W({'a', 0xFFFFFF80})},
        {"mode 4 is empty", "abc", 4, L""},
        {"negative mode is empty", "abc", -1, L""},
        {"mode 2 is utf-8 here", "\xC3\xA9", 2, W({0xE9})},
        {"embedded nul kept in mode 0", std::string("a\0b", 3), 0, W({'a', 0, 'b'})},
        {"embedded nul kept in mode 1", std::string("a\0b", 3), 1, W({'a', 0, 'b'})},
        {"embedded nul kept in mode 3", std::string("a\0b", 3), 3, W({'a', 0, 'b'})},
        {"embedded nul cuts mode 2", std::string("a\0b", 3), 2, L"a"},
        {"empty", "", 1, L""},
        // Malformed UTF-8: one replacement per bad sequence, the good text around it kept.
        {"stray continuation byte", "a\x80z", 1, W({'a', 0xFFFD, 'z'})},
        {"invalid lead byte", "a\xFFz", 1, W({'a', 0xFFFD, 'z'})},
        {"truncated sequence at the end", "ab\xE2\x82", 1, W({'a', 'b', 0xFFFD})},
        {"truncated sequence mid-text", "\xE2\x82z", 1, W({0xFFFD, 'z'})},
        {"overlong encoding", "\xC0\xAFz", 1, W({0xFFFD, 'z'})},
        {"encoded surrogate", "\xED\xA0\x80z", 1, W({0xFFFD, 'z'})},
        {"two bad sequences",
         "\xFF"
         "a\xFE",
         1, W({0xFFFD, 'a', 0xFFFD})},
        {"malformed in mode 2", "\xFFz", 2, W({0xFFFD, 'z'})},
    };
    // The byte that breaks a sequence is not consumed: E2 82 followed by z gives one U+FFFD and
    // then z.
    for (const Case& c : cases)
        EXPECT_EQ(StringToWString(c.bytes, c.mode), c.wide) << c.what;
}

TEST(StringConv, ToBytes)
{
    struct Case
    {
        const char* what;
        std::wstring wide;
        int mode;
        // Narrowing can lose data: mode 0 turns 0x141 into 0x41, and mode 1 drops everything above
        // 16 bits before encoding.
        std::string bytes;
    } cases[] = {
        {"e acute utf-8", W({0xE9}), 1, "\xC3\xA9"},
        {"surrogate pair to one 4-byte sequence", W({0xD83D, 0xDE00}), 1, "\xF0\x9F\x98\x80"},
        {"only the low 16 bits count in mode 1", W({0x100E9}), 1, "\xC3\xA9"},
        {"mode 0 takes the low byte", W({0xFFFFFFE9, 0x141}), 0, "\xE9\x41"},
        {"mode 3 as mode 0", W({0xFFFFFFE9}), 3, "\xE9"},
        {"mode 4 is empty", L"abc", 4, ""},
        {"embedded nul kept in mode 1", W({'a', 0, 'b'}), 1, std::string("a\0b", 3)},
        {"embedded nul cuts mode 2", W({'a', 0, 'b'}), 2, "a"},
        {"mode 2 is utf-8 here", W({0xE9}), 2, "\xC3\xA9"},
        // Lone or reversed surrogates: each becomes U+FFFD (EF BF BD).
        {"lone lead at the end", W({'a', 0xD83D}), 1, "a\xEF\xBF\xBD"},
        {"lone lead before a letter", W({0xD83D, 'z'}), 1, "\xEF\xBF\xBDz"},
        {"lone trail", W({0xDE00, 'z'}), 1, "\xEF\xBF\xBDz"},
        {"reversed pair", W({0xDE00, 0xD83D}), 1, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"good pair after a bad one", W({0xDE00, 0xD83D, 0xDE00}), 1, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    // A lead surrogate without a trail is replaced alone and the next unit is read afresh, so in
    // DE00 D83D DE00 only the first unit is lost.
    for (const Case& c : cases)
        EXPECT_EQ(WStringToString(c.wide, c.mode), c.bytes) << c.what;
}

TEST(StringConv, RoundTrips)
{
    // Holds characters of one, two, three and four bytes.
    const std::string utf8 = "Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 end";
    EXPECT_EQ(WStringToString(StringToWString(utf8, 1), 1), utf8);
    std::string allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes.push_back(static_cast<char>(b));
    // Mode 0 is lossless for any byte, including nul: 0xE9 widens to 0xFFFFFFE9 and its low byte
    // is 0xE9 again.
    EXPECT_EQ(WStringToString(StringToWString(allBytes, 0), 0), allBytes);
}

TEST(StringConv, ConvertString)
{
    struct Case
    {
        const char* what;
        std::string in;
        // With equal modes, or mode 0 on either side, the input is returned as it is, even if
        // malformed: 0xFF stays 0xFF. Modes 2 and 3 also copy between each other and so keep a nul
        // that mode 2 to 1 cuts at.
        int from, to;
        std::string out;
    } cases[] = {
        {"from mode 0 copies", "\xC3\xA9", 0, 1, "\xC3\xA9"},
        {"to mode 0 copies", "\xC3\xA9", 1, 0, "\xC3\xA9"},
        {"equal modes copy", "\xFF", 1, 1, "\xFF"},
        {"utf-8 to bytes", "\xC3\xA9", 1, 3, "\xE9"},
        {"bytes to utf-8", "abc", 3, 1, "abc"},
        // Bytes are sign-extended on the way to wide: 0xE9 becomes U+FFE9, not U+00E9.
        {"high byte to utf-8 keeps the sign extension", "\xE9", 3, 1, "\xEF\xBF\xA9"},
        {"utf-8 to system", "\xC3\xA9", 1, 2, "\xC3\xA9"},
        {"system to utf-8 cuts at nul", std::string("a\0b", 3), 2, 1, "a"},
        {"between 2 and 3 copies", std::string("a\0b", 3), 2, 3, std::string("a\0b", 3)},
        {"unknown pair is empty", "abc", 1, 7, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertString(c.in, c.from, c.to), c.out) << c.what;
}

TEST(StringConv, PlatformStrings)
{
    EXPECT_EQ(base::NSStringToString("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(base::StringToNSString("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    // Both sides are byte strings here, but the text is still checked as UTF-8 and the bad byte is
    // replaced.
    EXPECT_EQ(base::StringToNSString("a\xFFz"), "a\xEF\xBF\xBDz");
}

} // namespace
