// The engine beside glibc's printf and scanf for the POSIX subset: every difference is either a
// fault or a row of the differences tables below.

#include "FormatTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using kdtest::Format;
using kdtest::Output;
using kdtest::Peer;

namespace
{

// Includes pairs in which one flag overrides the other, such as '-' with '0' and '+' with a space,
// and a last entry with all five flags at once.
const char* const kFlagSets[] = {"", "-", "+", " ", "0", "#", "-+", "- ", "-#", "+0", " 0", "#0", "-0", "+ ", "+#",
                                 "-+ 0#"};
// The empty entry means no precision at all, which differs from ".0": with ".0" an integer 0
// prints no digits.
const char* const kPrecisions[] = {"", ".0", ".1", ".6", ".17"};
// Wide enough to pad short values, yet shorter than many of the tested texts, so both padded and
// overflowing fields occur.
constexpr int kMaxWidth = 12;

// Every format of the grid for one conversion letter.
template <typename Each>
void Grid(char conversion, Each each)
{
    // Calls each once for every combination: 16 flag sets, 13 widths and 5 precisions make 1040
    // formats per letter.
    for (const char* flags : kFlagSets)
        for (int width = 0; width <= kMaxWidth; ++width)
            for (const char* precision : kPrecisions)
            {
                // Width 0 is left out of the format, because a written 0 would be read as the zero
                // flag. Flags "-", width 5, precision ".1" and letter 'd' give "%-5.1d".
                std::string format = std::string("%") + flags + (width ? std::to_string(width) : "") + precision + conversion;
                // The flags go along separately so that a callback can skip a set without parsing
                // the format again.
                each(format, std::string(flags));
            }
}

// Collects differences, naming the first few.
struct Differences
{
    // Counts every difference, while first describes no more than eight of them. The tests check
    // this number, so a long list of failures still gives a short message.
    int count = 0;
    std::string first;
    void Add(const std::string& format, const std::string& value, const Output& ours, const Output& peer)
    {
        // The count rises before it is tested, so the ninth difference is counted but no longer
        // described.
        if (++count <= 8)
            first += "  " + format + " of " + value + ": \"" + ours.text + "\" vs \"" + peer.text + "\"\n";
    }
};

TEST(FormatPeer, IntegersMatchThePeer)
{
    // The values are passed as int to the unsigned letters too, which read the same bits: -1
    // becomes 4294967295 under %u.
    const int values[] = {0, 1, -1, INT_MIN, INT_MAX, static_cast<int>(UINT_MAX), 42, -42, 255};
    Differences differences;
    int compared = 0;
    for (char conversion : {'d', 'i', 'u', 'o', 'x', 'X'})
        Grid(conversion, [&](const std::string& format, const std::string& flags) {
            // A space before unsigned numbers is the engine's own (see the differences table).
            if (conversion != 'd' && conversion != 'i' && flags.find(' ') != std::string::npos)
                return;
            for (int value : values)
            {
                // Format gets the size that Peer's own buffer has, so both sides would be cut at
                // the same place.
                const Output ours = Format(512, format.c_str(), value);
                const Output peer = Peer(format.c_str(), value);
                ++compared;
                if (!(ours == peer))
                    differences.Add(format, std::to_string(value), ours, peer);
            }
        });
    EXPECT_EQ(differences.count, 0) << differences.first;
    // Guards against a grid that skips nearly everything and then passes with nothing compared. As
    // it stands, d and i give 9360 comparisons each and the four unsigned letters 6435 each, 44460
    // in all.
    EXPECT_GT(compared, 20000);
}

TEST(FormatPeer, FloatingMatchesThePeer)
{
    // Infinities and NaN: zero padding and width as glibc; signs in the differences table.
    const double values[] = {INFINITY, -INFINITY, NAN, 0.0, -0.0, 1.0, -1.0, INT_MIN, INT_MAX, UINT_MAX, 0.5, 1e-5, 123.456, -123.456,
                             1e300, DBL_MIN, 2.5, 0.125, 9.9999995, 1e15, 5e-324};
    Differences differences;
    for (char conversion : {'f', 'e', 'g', 'E', 'G'})
        Grid(conversion, [&](const std::string& format, const std::string& flags) {
            // Marks the sets with '+' or a space, the flags that put a sign before positive
            // numbers.
            const bool signFlag = flags.find_first_of("+ ") != std::string::npos;
            for (double value : values)
            {
                // The engine prints no sign for a positive infinity under these flags, which is a
                // listed difference. Plain -INFINITY is still compared in the sets without them.
                if (!std::isfinite(value) && signFlag)
                    continue;
                // The longest text still fits: 1e300 with %f and precision 17 has 301 digits, a
                // point and 17 decimals, 319 characters.
                const Output ours = Format(512, format.c_str(), value);
                const Output peer = Peer(format.c_str(), value);
                if (!(ours == peer))
                    differences.Add(format, std::to_string(value), ours, peer);
            }
        });
    EXPECT_EQ(differences.count, 0) << differences.first;
}

TEST(FormatPeer, LongDoubleMatchesThePeer)
{
    // Thirds have no exact binary form, so the 25 and 30 digit formats show whether the whole
    // stored value is converted. 1e4000L and the limits of the type check that a value is not
    // narrowed to double on the way.
    const long double values[] = {0.0L, 1.0L / 3.0L, -2.0L / 3.0L, 1e4000L, LDBL_MIN, LDBL_MAX, 123.456L};
    Differences differences;
    for (const char* format : {"%Lf", "%.30Le", "%.25Lg", "%.0Le", "%#.3Lg", "%.20Lf"})
        for (long double value : values)
        {
            if (std::string(format) == "%Lf" && value > 1e100L)
                continue; // thousands of digits: the buffer of the helpers is smaller
            const Output ours = Format(512, format, value);
            const Output peer = Peer(format, value);
            // Only the label of a difference is narrowed to double, so 1e4000L may be shown there
            // as infinity although the comparison used the full value.
            if (!(ours == peer))
                differences.Add(format, std::to_string(static_cast<double>(value)), ours, peer);
        }
    EXPECT_EQ(differences.count, 0) << differences.first;
}

TEST(FormatPeer, CharactersAndStringsMatchThePeer)
{
    // The last text has 22 characters, more than the largest width and the largest precision, so
    // it is both overflowing and cut.
    const char* const texts[] = {"", "a", "hello", "a longer text of words"};
    Differences differences;
    Grid('s', [&](const std::string& format, const std::string& flags) {
        // '#' escapes texts here (see the differences table).
        if (flags.find('#') != std::string::npos)
            return;
        for (const char* text : texts)
        {
            const Output ours = Format(512, format.c_str(), text);
            const Output peer = Peer(format.c_str(), text);
            if (!(ours == peer))
                differences.Add(format, text, ours, peer);
        }
    });
    Grid('c', [&](const std::string& format, const std::string& flags) {
        // '#' escapes single characters as well as texts, so these sets are left out here too.
        if (flags.find('#') != std::string::npos)
            return;
        // The '%' is a value here and must come out as plain text, not start another conversion.
        for (int c : {'a', ' ', '%'})
        {
            const Output ours = Format(512, format.c_str(), c);
            const Output peer = Peer(format.c_str(), c);
            if (!(ours == peer))
                differences.Add(format, std::string(1, static_cast<char>(c)), ours, peer);
        }
    });
    EXPECT_EQ(differences.count, 0) << differences.first;
}

// Where the engine means to differ from glibc: the engine's text, and glibc's beside it.
TEST(FormatPeer, OutputDifferences)
{
    // Each row makes two promises: the engine gives exactly the expected text, and glibc gives
    // something else.
    const struct
    {
        const char* what;
        Output ours;
        Output expected;
        // Computed by glibc when the test runs, except in the null string row, where its text is
        // written out as a constant.
        Output peer;
    } rows[] = {
        {"space before unsigned numbers", Format(64, "% u", 5u), {" 5", 2}, Peer("% u", 5u)},
        {"space before hexadecimal", Format(64, "% x", 255u), {" ff", 3}, Peer("% x", 255u)},
        {"'#' escapes a text", Format(64, "%#s", "a\n"), {"a\\n", 3}, Peer("%#s", "a\n")},
        {"infinity ignores '+'", Format(64, "%+f", INFINITY), {"inf", 3}, Peer("%+f", INFINITY)},
        {"infinity ignores ' '", Format(64, "% f", INFINITY), {"inf", 3}, Peer("% f", INFINITY)},
        {"NaN has no sign", Format(64, "%f", -NAN), {"nan", 3}, Peer("%f", -NAN)},
        {"pointer digits padded to 8", Format(64, "%p", reinterpret_cast<void*>(0x10)), {"0x00000010", 10},
         Peer("%p", reinterpret_cast<void*>(0x10))},
        {"hexadecimal exponent of two digits", Format(64, "%a", 1.0), {"0x1p+00", 7}, Peer("%a", 1.0)},
        {"null string ignores the width", Format(64, "%7s", static_cast<const char*>(nullptr)), {"(nil)", 5},
         {"  (nil)", 7}},
    };
    for (const auto& row : rows)
    {
        // Checks the engine against its fixed text, separately from glibc, so a failure here
        // points to the engine alone.
        EXPECT_EQ(row.ours, row.expected) << row.what;
        // Still a difference; when glibc changes, this row is no longer needed.
        EXPECT_FALSE(row.ours == row.peer) << row.what << " (glibc now agrees)";
    }
}

} // namespace

namespace
{

// One scan: the result, what was stored (as text) and the characters used.
struct Scanned
{
    // The number of values converted, or a negative number when the input ended before the first.
    int result;
    std::string value;
    // Taken from the %n that ScanWith appends; -1 when no value was converted.
    int consumed;
    bool operator==(const Scanned&) const = default;
};

// Runs one conversion through either scanner. The letter selects the type of the target, so the
// conversion must carry the matching size: "ll" for integers and "l" for floating numbers, or the
// scanner would store through a pointer to the wrong type.
template <typename Scanner>
Scanned ScanWith(Scanner scanner, const char* text, const std::string& conversion, char letter)
{
    // %n stores how many characters were used and does not add to the result, so one successful
    // conversion still returns 1.
    const std::string format = conversion + "%n";
    int consumed = -1;
    // Zeroed because %c stores no terminator: "%3c" on "word and more" stores "wor", and the zero
    // after it ends the string.
    char buffer[64] = {};
    long long integer = 0;
    double floating = 0;
    int result;
    std::string value;
    switch (letter)
    {
    case 's':
    case 'c':
        result = scanner(text, format.c_str(), buffer, &consumed);
        value = buffer;
        break;
    case 'f':
    case 'e':
    case 'g':
        result = scanner(text, format.c_str(), &floating, &consumed);
        value = std::to_string(floating);
        break;
    default:
        // Unsigned conversions store into the same signed variable. Both scanners are treated
        // alike, so the comparison stays fair.
        result = scanner(text, format.c_str(), &integer, &consumed);
        value = std::to_string(integer);
        break;
    }
    // Without a converted value the targets say nothing, so both sides are reduced to an empty
    // text and -1, and only the result counts.
    return {result, result > 0 ? value : "", result > 0 ? consumed : -1};
}

// Widths keep clear of signs and prefixes: the engine counts digits only there.
TEST(FormatPeer, InputMatchesThePeer)
{
    const char* const texts[] = {"0",    "7",     "123456", "  42 rest", "\t-17", "+5", "ff", "777",
                                 "1.5",  "-2.25e2", "1e-3x", "0.000001", "word and more", "x", "12abc"};
    const struct
    {
        std::string conversion;
        char letter;
    } conversions[] = {
        {"%lld", 'd'},  {"%3lld", 'd'}, {"%1lld", 'd'}, {"%llu", 'u'}, {"%4llu", 'u'}, {"%llx", 'x'}, {"%2llx", 'x'},
        {"%llo", 'o'},  {"%2llo", 'o'}, {"%lf", 'f'},  {"%3lf", 'f'}, {"%le", 'e'},  {"%5le", 'e'}, {"%lg", 'g'},
        {"%s", 's'},    {"%3s", 's'},   {"%1s", 's'},  {"%c", 'c'},   {"%3c", 'c'},
    };
    // A generic lambda wraps each variadic function, letting ScanWith call it with a different
    // pointer type in each branch.
    auto ours = [](const char* text, const char* format, auto... args) { return kdSscanfKHR(text, format, args...); };
    auto peer = [](const char* text, const char* format, auto... args) { return sscanf(text, format, args...); };
    int compared = 0;
    std::string differences;
    for (const auto& conversion : conversions)
        for (const char* text : texts)
        {
            // A width over a sign counts the sign in glibc (see the differences table).
            const bool signed_ = text[std::strspn(text, " \t")] == '-' || text[std::strspn(text, " \t")] == '+';
            // A digit straight after '%' means the conversion has a width. Texts and characters
            // are exempt, because a sign is an ordinary character to them.
            if (signed_ && conversion.conversion.size() > 1 && std::isdigit(static_cast<unsigned char>(conversion.conversion[1])) &&
                conversion.letter != 's' && conversion.letter != 'c')
                continue;
            const Scanned a = ScanWith(ours, text, conversion.conversion, conversion.letter);
            const Scanned b = ScanWith(peer, text, conversion.conversion, conversion.letter);
            ++compared;
            if (!(a == b))
                differences += "  " + conversion.conversion + " on \"" + text + "\": " + std::to_string(a.result) + " " +
                               a.value + " " + std::to_string(a.consumed) + " vs " + std::to_string(b.result) + " " +
                               b.value + " " + std::to_string(b.consumed) + "\n";
        }
    EXPECT_EQ(differences, "");
    // Of 19 conversions on 15 texts, 285 pairs, the skip above removes 7 conversions on 3 signed
    // texts, leaving 264. The bound fails if the skip grows much wider.
    EXPECT_GT(compared, 250);
}

} // namespace

namespace
{

// Where the engine's input means to differ from glibc's sscanf.
TEST(FormatPeer, InputDifferences)
{
    auto ours = [](const char* text, const char* format, auto... args) { return kdSscanfKHR(text, format, args...); };
    auto peer = [](const char* text, const char* format, auto... args) { return sscanf(text, format, args...); };
    const struct
    {
        const char* what;
        const char* text;
        const char* conversion;
        char letter;
        // For the width row, "%2lld" on "-123" takes the sign and then two digits: the value is
        // -12 and three characters are used.
        Scanned expected;
    } rows[] = {
        {"%i reads decimal", "017", "%lli", 'd', {1, "17", 3}},
        {"%i takes no prefix", "0x1f", "%lli", 'd', {1, "0", 1}},
        {"%x takes no prefix", "0x1f", "%llx", 'x', {1, "0", 1}},
        {"the width counts digits, not the sign", "-123", "%2lld", 'd', {1, "-12", 3}},
        {"\"Infinite\" is a word of its own", "Infinite", "%lf", 'f', {1, std::to_string(INFINITY), 8}},
        {"\"infinity\" is no word", "infinity", "%lf", 'f', {0, "", -1}},
        {"space only: no value, but input was there", "   ", "%lld", 'd', {0, "", -1}},
    };
    for (const auto& row : rows)
    {
        const Scanned a = ScanWith(ours, row.text, row.conversion, row.letter);
        EXPECT_EQ(a, row.expected) << row.what;
        // Runs glibc on the same input, so a row whose difference has gone is reported.
        EXPECT_FALSE(a == ScanWith(peer, row.text, row.conversion, row.letter)) << row.what << " (glibc now agrees)";
    }
    char first[8];
    char second[8] = "keep";
    EXPECT_EQ(kdSscanfKHR("a ", "%s%s", first, second), 2) << "an empty text after the space counts";
    // glibc needs at least one character for %s, so it stops at the end of the text and counts
    // only the first.
    EXPECT_EQ(sscanf("a ", "%s%s", first, second), 1);
}

} // namespace
