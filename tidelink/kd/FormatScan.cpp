// The input half of the format engine: the parsed format (input mode) drives the reading of a
// text or a stream. Character classes are the system's, not the layer's own table.

#include "tidelink/kd/FormatScan.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace tidelink::kd::format
{

namespace
{

struct NamedClass
{
    const char* name;
    ClassTestFn test;
};

// These wrappers give each library test a plain int(int) address that fits ClassTestFn, without
// relying on the address of a standard library function.
int IsAlnum(int c) { return std::isalnum(c); }
int IsAlpha(int c) { return std::isalpha(c); }
int IsCntrl(int c) { return std::iscntrl(c); }
int IsDigitClass(int c) { return std::isdigit(c); }
int IsGraph(int c) { return std::isgraph(c); }
int IsLower(int c) { return std::islower(c); }
int IsPrint(int c) { return std::isprint(c); }
int IsPunct(int c) { return std::ispunct(c); }
int IsSpace(int c) { return std::isspace(c); }
int IsUpper(int c) { return std::isupper(c); }
int IsXdigit(int c) { return std::isxdigit(c); }

const NamedClass kClasses[] = {
    {"alnum", IsAlnum}, {"alpha", IsAlpha}, {"cntrl", IsCntrl}, {"digit", IsDigitClass},
    {"graph", IsGraph}, {"lower", IsLower}, {"print", IsPrint}, {"punct", IsPunct},
    {"space", IsSpace}, {"upper", IsUpper}, {"xdigit", IsXdigit},
};

// The end of input (-1) counts as no space, so loops that skip or collect by this test stop there.
bool Space(int c) { return c >= 0 && std::isspace(c); }

// Digit value in bases up to 36, -1 for anything else.
int DigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // The look-ahead value -1 also ends up here, so digit loops need no separate test for the end
    // of input.
    return -1;
}

// All these length flags store eight bytes, so the target of such a conversion must be a 64-bit
// object.
bool Is64(uint32_t flags) { return flags & (kLong | k64 | kSize | kPtrdiff | kLargest); }

// Keeps only the low bits that fit the target. Signed and unsigned conversions share this path
// because negative values arrive in two's complement: -5 under kChar stores 0xFB. The flags select
// how many bytes are written, so they must match the caller's object.
void StoreInteger(void* target, uint32_t flags, uint64_t value)
{
    if (flags & kChar)
        *static_cast<uint8_t*>(target) = static_cast<uint8_t>(value);
    else if (flags & kShort)
        *static_cast<uint16_t*>(target) = static_cast<uint16_t>(value);
    else if (Is64(flags))
        *static_cast<uint64_t*>(target) = value;
    else
        *static_cast<uint32_t*>(target) = static_cast<uint32_t>(value);
}

// Holds the state of one scan. Each conversion method works on the look-ahead character and
// advances past what it accepts; it returns false to end the scan. With a single character of
// look-ahead, anything already advanced over cannot be given back when a conversion fails later
// on.
class Scanner
{
public:
    explicit Scanner(Source& in) : m_in(in) {}

    // Walks the format and the parsed parameters side by side. A parameter is recognised by
    // comparing addresses, so the format must be the very string given to Prepare, not a copy of
    // it.
    int Run(const char* format, Parsed& parsed)
    {
        // Current() reports the end until the first character has been read, so this has to come
        // before any test of the input.
        m_in.Start();
        GroupingSeparator(m_separator, sizeof m_separator);
        int next = 0;
        const char* p = format;
        while (*p)
        {
            if (next < parsed.count && p == parsed.params[next].begin)
            {
                Param& param = parsed.params[next++];
                p = param.end;
                // A count conversion needs no input and still runs at the end. For the others, -1
                // means that nothing was assigned before the input ran out; suppressed conversions
                // do not count, so "%*d%d" on "5" gives -1.
                if (m_in.Current() < 0 && param.kind != Kind::Count)
                    return m_assigned ? m_assigned : -1;
                if (!Convert(param))
                    return m_assigned;
                continue;
            }
            const auto c = static_cast<unsigned char>(*p);
            if (std::isspace(c))
            {
                // White space in the format matches any run of white space in the input, including
                // none.
                SkipSpace();
                ++p;
                continue;
            }
            // A '%' that does not begin a parameter is the first of a pair; stepping over it
            // leaves the second one to be compared as a literal.
            if (c == '%')
                ++p; // "%%"
            // The end of input, -1, equals no literal and so stops here too, with the count
            // reached so far.
            if (m_in.Current() != c)
                return m_assigned;
            m_in.Advance();
            ++p;
        }
        return m_assigned;
    }

private:
    void SkipSpace()
    {
        while (Space(m_in.Current()))
            m_in.Advance();
    }

    void Assigned(const Param& param)
    {
        // Only the ignore flag matters here: a conversion with a null target stores nothing but is
        // still counted.
        if (!(param.conv.flags & kIgnore))
            ++m_assigned;
    }

    bool Convert(Param& param)
    {
        switch (param.kind)
        {
        case Kind::Integer: return Integer(param);
        case Kind::Floating: return Floating(param);
        case Kind::Character: return Characters(param);
        case Kind::String: return String(param);
        case Kind::Set: return Set(param);
        case Kind::Pointer: return Pointer(param);
        case Kind::Count:
            // The look-ahead character is not part of the number stored, and the conversion does
            // not add to the assigned count.
            if (!(param.conv.flags & kIgnore) && param.pointer)
                StoreInteger(param.pointer, param.conv.flags, static_cast<uint64_t>(m_in.Consumed()));
            return true;
        default: return false;
        }
    }

    bool Separator() const
    {
        // With an empty separator this is false for every character, so the quote flag then
        // changes nothing.
        return m_separator[0] != '\0' && m_in.Current() == static_cast<unsigned char>(m_separator[0]);
    }

    // Reads an optional sign, an optional prefix under '#', then digits of the base. The width
    // limits only the digits of the loop: "%3d" on "-1234" uses "-123" and leaves "4" as
    // look-ahead.
    bool Integer(Param& param)
    {
        const Conversion& conv = param.conv;
        SkipSpace();
        bool negative = false;
        if (m_in.Current() == '-' || m_in.Current() == '+')
        {
            negative = m_in.Current() == '-';
            m_in.Advance();
        }
        const int base = conv.base;
        bool digits = false;
        if ((conv.flags & kAlt) && (base == 2 || base == 8 || base == 16))
        {
            // Under '#' a leading '0' is required in these three bases, while the letter after it
            // is optional. The zero counts as a digit, so "0" alone converts to 0 in base 16.
            // Bases other than 2, 8 and 16 take no prefix.
            if (m_in.Current() != '0')
                return false;
            m_in.Advance();
            digits = true;
            const int letter = base == 16 ? 'x' : base == 2 ? 'b' : 0;
            if (letter && (m_in.Current() | 0x20) == letter)
                m_in.Advance();
        }
        uint64_t value = 0;
        int count = 0;
        for (;;)
        {
            if (conv.width > 0 && count >= conv.width)
                break;
            // Separators are accepted only after a first digit and do not use up the width: with
            // ',' as separator, "1,234" under a width of 4 gives 1234.
            if ((conv.flags & kQuote) && count > 0 && Separator())
            {
                m_in.Advance();
                continue;
            }
            const int d = DigitValue(m_in.Current());
            // The first character outside the base ends the number and stays unread for the rest
            // of the format, such as '9' in base 8.
            if (d < 0 || d >= base)
                break;
            // In base 16, "ff" gives 15 and then 15 * 16 + 15 = 255. The arithmetic is unsigned,
            // so a number too large wraps modulo 2^64.
            value = value * base + d;
            ++count;
            digits = true;
            m_in.Advance();
        }
        if (!digits)
            return false;
        // Negating in unsigned arithmetic is defined for every value: 12 becomes 2^64 - 12, whose
        // low 32 bits are -12 for an int target.
        if (negative)
            value = 0 - value;
        if (!(conv.flags & kIgnore) && param.pointer)
            StoreInteger(param.pointer, conv.flags, value);
        Assigned(param);
        return true;
    }

    // Copies the characters that can form a number into a local text and lets the C library
    // convert it. Unlike in Integer, the width covers everything copied, including sign, point and
    // exponent.
    bool Floating(Param& param)
    {
        const Conversion& conv = param.conv;
        SkipSpace();
        constexpr int kLimit = 511;
        // At most 511 characters are taken even for a larger width, which leaves the last byte of
        // the text for the terminating zero.
        const int limit = conv.width > 0 && conv.width < kLimit ? conv.width : kLimit;
        char text[kLimit + 1];
        int n = 0;
        auto take = [&] {
            text[n++] = static_cast<char>(m_in.Current());
            m_in.Advance();
        };
        // Every take() must follow a successful room(), which keeps n within the limit and the end
        // marker out of the text.
        auto room = [&] { return n < limit && m_in.Current() >= 0; };

        bool sign = false;
        bool negative = false;
        if (room() && (m_in.Current() == '-' || m_in.Current() == '+'))
        {
            sign = true;
            negative = m_in.Current() == '-';
            take();
        }
        const int first = m_in.Current() | 0x20;
        if (room() && (first == 'i' || first == 'n'))
        {
            const int start = n;
            // The whole run of letters is taken before comparing, so "inf" followed directly by
            // another letter is not accepted as "inf". Case is ignored, and "nan" matches only
            // without a sign.
            while (room() && std::isalpha(m_in.Current()))
                take();
            text[n] = '\0';
            const char* word = text + start;
            long double value;
            if (strcasecmp(word, "INF") == 0 || strcasecmp(word, "INFINITE") == 0)
                value = negative ? -HUGE_VALL : HUGE_VALL;
            else if (!sign && strcasecmp(word, "NAN") == 0)
                value = NAN;
            else
                return false;
            StoreFloating(param, value);
            return true;
        }

        bool hex = false;
        int digits = 0;
        // Used for the whole part, the fraction and the exponent. The digit count runs on across
        // them, and the hex flag, captured by reference, selects which digits are accepted.
        auto takeDigits = [&] {
            for (;;)
            {
                if ((conv.flags & kQuote) && digits > 0 && Separator() && room())
                {
                    m_in.Advance(); // the separator is read but not converted
                    continue;
                }
                if (!room())
                    return;
                const int c = m_in.Current();
                if (!(hex ? std::isxdigit(c) : std::isdigit(c)))
                    return;
                take();
                ++digits;
            }
        };
        // A leading zero has to be taken first, because only the character after it tells a
        // hexadecimal number from a decimal one. It already counts as a digit.
        if (room() && m_in.Current() == '0')
        {
            take();
            ++digits;
            if (room() && (m_in.Current() | 0x20) == 'x')
            {
                take();
                hex = true;
            }
        }
        takeDigits();
        if (room() && m_in.Current() == '.')
        {
            take();
            takeDigits();
        }
        // Digits on either side of the point are enough: "5." and ".5" pass, while "." or a lone
        // sign fails.
        if (digits == 0)
            return false;
        // Hexadecimal numbers mark the exponent with 'p', since 'e' is one of their digits.
        if (room() && (m_in.Current() | 0x20) == (hex ? 'p' : 'e'))
        {
            take();
            if (room() && (m_in.Current() == '-' || m_in.Current() == '+'))
                take();
            const bool wasHex = hex;
            // Exponent digits are decimal even in a hexadecimal number: "0x1p10" is 1 * 2^10 =
            // 1024.
            hex = false;
            takeDigits();
            hex = wasHex;
        }
        text[n] = '\0';
        long double value;
        // Converting with the function of the target's own type rounds once. Going through a wider
        // type first could round a float twice.
        if (conv.flags & kLongDouble)
            value = std::strtold(text, nullptr);
        else if (conv.flags & kLong)
            value = std::strtod(text, nullptr);
        else
            value = std::strtof(text, nullptr);
        StoreFloating(param, value);
        return true;
    }

    // Tests the flags in the same order as the conversion in Floating, so narrowing the value here
    // changes nothing for a number read from digits.
    void StoreFloating(Param& param, long double value)
    {
        const uint32_t flags = param.conv.flags;
        if (!(flags & kIgnore) && param.pointer)
        {
            if (flags & kLongDouble)
                *static_cast<long double*>(param.pointer) = value;
            else if (flags & kLong)
                *static_cast<double*>(param.pointer) = static_cast<double>(value);
            else
                *static_cast<float*>(param.pointer) = static_cast<float>(value);
        }
        Assigned(param);
    }

    // The next character of a "%c" or "%s" read, unescaped under '#'.
    int ReadChar(bool unescape)
    {
        // The callers check that the input has not ended, so this character is a real one.
        const int c = m_in.Current();
        m_in.Advance();
        // A backslash that is the last character of the input stands for itself.
        if (!unescape || c != '\\' || m_in.Current() < 0)
            return c;
        const int e = m_in.Current();
        m_in.Advance();
        static const char kLetters[] = "abfnrtv";
        static const char kControls[] = "\a\b\f\n\r\t\v";
        // The two tables run in parallel: 'n' is at index 3 and so is the newline. strchr would
        // also find the terminating zero, so a zero byte is kept out of the search.
        if (const char* at = e ? std::strchr(kLetters, e) : nullptr)
            return static_cast<unsigned char>(kControls[at - kLetters]);
        if (e >= '0' && e <= '7')
        {
            // Takes up to three octal digits: "\101" gives 65. Three digits can reach 511, so only
            // the low eight bits are kept and "\777" gives 255.
            int value = e - '0';
            for (int i = 1; i < 3 && m_in.Current() >= '0' && m_in.Current() <= '7'; ++i)
            {
                value = value * 8 + (m_in.Current() - '0');
                m_in.Advance();
            }
            return value & 0xFF;
        }
        if ((e | 0x20) == 'x')
        {
            // Takes up to two hexadecimal digits, so "\x41" gives 65; with none after the 'x' the
            // result is 0.
            int value = 0;
            for (int i = 0; i < 2 && std::isxdigit(m_in.Current()); ++i)
            {
                value = value * 16 + DigitValue(m_in.Current());
                m_in.Advance();
            }
            return value;
        }
        return e;
    }

    // Leading white space is data here and is not skipped, and no zero byte is written after the
    // characters. The width, 1 by default, counts results: under '#' an escape uses several input
    // characters but fills one place. Input that ends early still succeeds with at least one
    // character.
    bool Characters(Param& param)
    {
        const Conversion& conv = param.conv;
        const int width = conv.width > 0 ? conv.width : 1;
        const bool store = !(conv.flags & kIgnore) && param.pointer;
        char* out = static_cast<char*>(param.pointer);
        int n = 0;
        while (n < width && m_in.Current() >= 0)
        {
            const int c = ReadChar(conv.flags & kAlt);
            if (store)
                out[n] = static_cast<char>(c);
            ++n;
        }
        if (n == 0)
            return false;
        Assigned(param);
        return true;
    }

    bool String(Param& param)
    {
        const Conversion& conv = param.conv;
        SkipSpace();
        const bool store = !(conv.flags & kIgnore) && param.pointer;
        char* out = static_cast<char*>(param.pointer);
        int n = 0;
        while ((conv.width <= 0 || n < conv.width) && m_in.Current() >= 0 && !Space(m_in.Current()))
        {
            const int c = ReadChar(conv.flags & kAlt);
            if (store)
                out[n] = static_cast<char>(c);
            ++n;
        }
        // The zero byte comes on top of the width, so the target must hold width + 1 characters.
        if (store)
            out[n] = '\0';
        Assigned(param);
        return true;
    }

    // Expands the text of a set into a table indexed by byte value, so that Set needs one lookup
    // for each input character.
    static void Members(const Param& param, bool member[256])
    {
        const char* q = param.set;
        const char* end = param.setEnd;
        auto add = [&](int c) { member[static_cast<unsigned char>(c)] = true; };
        // A ']' in first place is a member, not the end of the set. A '-' that is first, or
        // follows that ']', is a member as well and starts no range.
        if (q < end && *q == ']')
            add(*q++);
        if (q < end && *q == '-')
            add(*q++);
        while (q < end)
        {
            if (*q == '[' && (q[1] == ':' || q[1] == '=' || q[1] == '.'))
            {
                const char close = q[1];
                const char* name = q + 2;
                const char* nameEnd = name;
                // The search has no bound of its own, so the set must already be known to contain
                // the closing pair. Likewise a class name must be one that ClassTest knows.
                while (!(nameEnd[0] == close && nameEnd[1] == ']'))
                    ++nameEnd;
                if (close == ':')
                {
                    const ClassTestFn test = ClassTest(name, nameEnd - name);
                    for (int c = 0; c < 256; ++c)
                        if (test(c))
                            member[c] = true;
                }
                else if (close == '=' && nameEnd > name)
                {
                    // An equivalence class takes in every character that collates equal to the
                    // named one in the current locale. strcoll compares strings, hence the
                    // one-character texts; zero is left out because it would make an empty text.
                    const char one[2] = {*name, '\0'};
                    for (int c = 1; c < 256; ++c)
                    {
                        const char other[2] = {static_cast<char>(c), '\0'};
                        if (std::strcoll(one, other) == 0)
                            member[c] = true;
                    }
                }
                q = nameEnd + 2;
                continue;
            }
            // A '-' that is last in the set has no upper end, so it falls through and is added as
            // a plain character.
            if (q + 2 < end && q[1] == '-')
            {
                // Both ends are included and compared as unsigned bytes. The counter is an int, so
                // a range up to 255 still ends; a reversed range adds nothing.
                for (int c = static_cast<unsigned char>(q[0]); c <= static_cast<unsigned char>(q[2]); ++c)
                    member[c] = true;
                q += 3;
                continue;
            }
            add(*q++);
        }
        // The set text starts after the '^' when there is one, so the character before it tells
        // whether the table must be inverted. This has to come last, once all members are in.
        if (param.set[-1] == '^')
            for (int c = 0; c < 256; ++c)
                member[c] = !member[c];
    }

    bool Set(Param& param)
    {
        const Conversion& conv = param.conv;
        bool member[256] = {};
        Members(param, member);
        const bool store = !(conv.flags & kIgnore) && param.pointer;
        char* out = static_cast<char*>(param.pointer);
        int n = 0;
        // The end test must come before the table lookup, since -1 is no valid index.
        while ((conv.width <= 0 || n < conv.width) && m_in.Current() >= 0 && member[m_in.Current()])
        {
            if (store)
                out[n] = static_cast<char>(m_in.Current());
            ++n;
            m_in.Advance();
        }
        // Without a single matching character the conversion fails and the target is left
        // untouched, with no empty string written.
        if (n == 0)
            return false;
        if (store)
            out[n] = '\0';
        Assigned(param);
        return true;
    }

    // Accepts "0x" followed by hexadecimal digits, or the text "(nil)" for a null pointer: "0x1f"
    // gives 1 * 16 + 15 = 31. The width is not consulted.
    bool Pointer(Param& param)
    {
        SkipSpace();
        void* value = nullptr;
        if (m_in.Current() == '0')
        {
            m_in.Advance();
            if ((m_in.Current() | 0x20) != 'x')
                return false;
            m_in.Advance();
            uintptr_t number = 0;
            while (std::isxdigit(m_in.Current()))
            {
                number = number * 16 + DigitValue(m_in.Current());
                m_in.Advance();
            }
            value = reinterpret_cast<void*>(number);
        }
        else
        {
            static const char kNil[] = "(nil)";
            for (int i = 0; i < 5; ++i)
            {
                if (m_in.Current() != kNil[i])
                    return false;
                m_in.Advance();
            }
        }
        if (!(param.conv.flags & kIgnore) && param.pointer)
            *static_cast<void**>(param.pointer) = value;
        Assigned(param);
        return true;
    }

    Source& m_in;
    int m_assigned = 0;
    char m_separator[8] = {};
};

} // namespace

ClassTestFn ClassTest(const char* name, size_t length)
{
    // The name lies inside the format and is not zero-terminated, so the length is compared before
    // the bytes.
    for (const NamedClass& c : kClasses)
        if (std::strlen(c.name) == length && std::memcmp(c.name, name, length) == 0)
            return c.test;
    return nullptr;
}

int Scan(Source& in, const char* format, va_list args)
{
    // Large for a stack object: the two text fields of each of the 64 parameters alone take 64 *
    // 322 = 20608 bytes.
    Parsed parsed;
    // The arguments are all fetched before the source is started, so a bad format uses up no
    // input.
    if (Prepare(format, true, args, parsed) != 0)
        return kParseError;
    return Scanner(in).Run(format, parsed);
}

} // namespace tidelink::kd::format

using namespace tidelink::kd::format;

namespace
{

class TextSource final : public Source
{
public:
    explicit TextSource(const char* text) : m_at(text) {}

protected:
    int Read() override
    {
        // A null text reads as an empty one. The position stays on the zero byte, so further reads
        // keep returning -1.
        if (!m_at || *m_at == '\0')
            return -1;
        // Without the cast, bytes above 127 could turn negative where char is signed and be taken
        // for the end of input.
        return static_cast<unsigned char>(*m_at++);
    }

private:
    const char* m_at;
};

} // namespace

int kdVsscanfKHR(const char* text, const char* format, va_list args)
{
    TextSource source(text);
    return Scan(source, format, args);
}

int kdSscanfKHR(const char* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = kdVsscanfKHR(text, format, args);
    va_end(args);
    return result;
}
