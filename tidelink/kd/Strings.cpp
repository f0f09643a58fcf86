/*
 * Supplies character tests, bounded copies, string and memory routines, number conversion, sorting
 * and maths under kd names, many of them thin calls into the C library. The character tests mainly
 * read one 256-entry table, built at compile time and laid out like Latin-1, so the locale does
 * not affect them. The bounded copies report failure through one helper that both records and
 * returns the code. The integer formatters write digits backwards into a local buffer, then share
 * one routine that stores the text and detects cutting.
 */
#include "tidelink/kd/kd.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace
{

// One bit for each class, so a single mask can ask for several classes at once.
enum : KDuint8
{
    U = 0x01, // upper
    L = 0x02, // lower
    D = 0x04, // digit
    X = 0x08, // hexadecimal
    S = 0x10, // space
    P = 0x20, // printable
    N = 0x40, // punctuation
    C = 0x80, // control
};

struct ClassTable
{
    KDuint8 bits[256];

    constexpr ClassTable() : bits()
    {
        // Assigns rather than adds bits, so each call must give the full set for its range, and a
        // later overlapping range would replace an earlier one.
        auto mark = [this](int from, int to, KDuint8 b) {
            for (int i = from; i <= to; ++i)
                bits[i] = b;
        };
        mark(0, 7, C);
        // Backspace, 8, lies in this range and therefore counts as space as well as control.
        mark(8, 13, C | S);
        mark(14, 31, C);
        mark(127, 159, C);
        mark(32, 32, P | S);
        // The no-break space is treated like 32: printable and space, but not punctuation, so
        // kdIsgraph rejects both.
        mark(160, 160, P | S);
        for (auto [from, to] : {std::pair{33, 47}, {58, 64}, {91, 96}, {123, 126}, {161, 191}, {215, 215}, {247, 247}})
            mark(from, to, P | N);
        mark('0', '9', P | X | D);
        mark('A', 'F', P | X | U);
        mark('G', 'Z', P | U);
        mark(192, 214, P | U);
        mark(216, 222, P | U);
        mark('a', 'f', P | X | L);
        mark('g', 'z', P | L);
        mark(223, 246, P | L);
        mark(248, 255, P | L);
    }
};

constexpr ClassTable kClasses;

KDint Has(KDint c, KDuint8 bits)
{
    // Codes outside the table, such as -1 for end of file or a negative plain char, belong to no
    // class instead of indexing out of bounds.
    if (c < 0 || c > 255)
        return 0;
    return (kClasses.bits[c] & bits) != 0 ? 1 : 0;
}

KDint Fail(KDint code)
{
    kdSetError(code);
    return code;
}

// The digits of value in base 8, 10 or 16, written backwards from end; returns the first.
KDchar* Digits(KDchar* end, unsigned long value, unsigned base)
{
    // The body runs before the test so that 0 yields "0". For 255 in base 16 it writes f twice and
    // returns the first. No ending zero is written; callers take the length from end minus the
    // returned pointer.
    do
    {
        *--end = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0);
    return end;
}

// As the formatter does it: at most size - 1 characters stored, always ended; -1 when cut.
KDssize StoreNumber(KDchar* buffer, KDsize buflen, const KDchar* text, KDsize length)
{
    if (buflen == 0 || !buffer)
        return -1;
    // At most 12 bytes are used however large the buffer is. That is enough for the 11 characters
    // of -2147483648 plus the zero.
    if (buflen > 12)
        buflen = 12;
    // With "12345" and a buflen of 3, two characters are stored, giving "12" and a result of -1.
    const KDsize stored = length < buflen ? length : buflen - 1;
    std::memcpy(buffer, text, stored);
    buffer[stored] = '\0';
    return stored == length ? static_cast<KDssize>(length) : -1;
}

} // namespace

// ---- Characters ----

KDint kdIsalnum(KDint c) { return Has(c, U | L | D); }
KDint kdIsalpha(KDint c) { return Has(c, U | L); }
KDint kdIsdigit(KDint c) { return c >= '0' && c <= '9' ? 1 : 0; }
KDint kdIsxdigit(KDint c) { return Has(c, X); }
KDint kdIsupper(KDint c) { return Has(c, U); }
KDint kdIslower(KDint c) { return Has(c, L); }
KDint kdIsspace(KDint c) { return Has(c, S); }
// Narrower than kdIsspace, which also accepts line breaks and the no-break space.
KDint kdIsblank(KDint c) { return c == ' ' || c == '\t' ? 1 : 0; }
KDint kdIscntrl(KDint c) { return Has(c, C); }
KDint kdIsprint(KDint c) { return Has(c, P); }
KDint kdIspunct(KDint c) { return Has(c, N); }
KDint kdIsgraph(KDint c) { return Has(c, U | L | D | N); }
KDint kdIsascii(KDint c) { return c >= 0 && c < 128 ? 1 : 0; }
// 32 down: the same as clearing bit 0x20 for every small letter that has it, and 223 (sharp s,
// which has no capital) lands on 191 as it always has.
KDint kdToupper(KDint c) { return kdIslower(c) ? c - 0x20 : c; }
// The capitals in the table lack bit 0x20, so setting it adds 32: 0xC4 becomes 0xE4.
KDint kdTolower(KDint c) { return kdIsupper(c) ? (c | 0x20) : c; }

// ---- Bounded copies ----

KDint kdStrcpy_s(KDchar* buf, KDsize buflen, const KDchar* src)
{
    if (!buf || buflen == 0 || !src)
        return Fail(KD_EINVAL);
    const KDsize length = std::strlen(src);
    // Nothing is truncated: "abc" needs 4 bytes, and with a buflen of 3 the buffer is left empty
    // and KD_EINVAL returned.
    if (length + 1 > buflen)
    {
        buf[0] = '\0';
        return Fail(KD_EINVAL);
    }
    std::memcpy(buf, src, length + 1);
    return 0;
}

KDint kdStrncpy_s(KDchar* buf, KDsize buflen, const KDchar* src, KDsize srclen)
{
    if (!buf || buflen == 0)
        return Fail(KD_EINVAL);
    // The scan stops at srclen, so src needs no ending zero within that length.
    const KDsize length = src ? strnlen(src, srclen) : 0;
    if (!src || length + 1 > buflen)
    {
        buf[0] = '\0';
        return Fail(KD_EINVAL);
    }
    std::memcpy(buf, src, length);
    buf[length] = '\0';
    return 0;
}

KDint kdStrncat_s(KDchar* buf, KDsize buflen, const KDchar* src, KDsize srcmaxlen)
{
    if (!buf || !src)
        return Fail(KD_EINVAL);
    const KDsize have = strnlen(buf, buflen);
    const KDsize add = strnlen(src, srcmaxlen);
    // When have equals buflen, no ending zero was found in the buffer. With buflen 8 and 5
    // characters present, 2 more fit and 3 give KD_ERANGE; failure leaves the buffer unchanged,
    // unlike the copies above.
    if (have == buflen || add + 1 > buflen - have)
        return Fail(KD_ERANGE);
    std::memcpy(buf + have, src, add);
    buf[have + add] = '\0';
    return 0;
}

KDint kdCopyOut(KDchar* buf, KDsize* buflen, const KDchar* text, KDsize textlen)
{
    if (!buflen)
        return Fail(KD_EINVAL);
    const KDsize size = *buflen;
    const KDsize needed = textlen + 1;
    // A size of zero is a query: the caller gets the bytes needed, ending zero included, and buf
    // is not touched.
    if (size == 0)
    {
        *buflen = needed;
        return 0;
    }
    *buflen = needed < size ? needed : size;
    // Missing text is not an error: it gives an empty string and success.
    if (!text)
    {
        if (buf)
            buf[0] = '\0';
        return 0;
    }
    // For 5 characters, a buffer of 16 reports 6 and is filled; one of 4 still reports 4, is
    // emptied and returns KD_EINVAL.
    return kdStrncpy_s(buf, size, text, textlen);
}

// ---- Strings and memory ----

KDsize kdStrlen(const KDchar* str) { return std::strlen(str); }
KDsize kdStrnlen(const KDchar* str, KDsize maxlen) { return strnlen(str, maxlen); }
KDint kdStrcmp(const KDchar* str1, const KDchar* str2) { return std::strcmp(str1, str2); }
KDint kdStrncmp(const KDchar* str1, const KDchar* str2, KDsize maxlen) { return std::strncmp(str1, str2, maxlen); }
// The result points into the argument itself; the cast drops const as the C function does.
KDchar* kdStrchr(const KDchar* str, KDint ch) { return const_cast<KDchar*>(std::strchr(str, ch)); }
KDchar* kdStrpbrk(const KDchar* str, const KDchar* accept) { return const_cast<KDchar*>(std::strpbrk(str, accept)); }
// The C library remembers the place between calls, so null continues the previous string. The
// string is modified, with zeros written over delimiters.
KDchar* kdStrtok(KDchar* str, const KDchar* delim) { return std::strtok(str, delim); }

void* kdMemchr(const void* src, KDint byte, KDsize len) { return const_cast<void*>(std::memchr(src, byte, len)); }
KDint kdMemcmp(const void* src1, const void* src2, KDsize len) { return std::memcmp(src1, src2, len); }
// A zero length returns before the library call, so the pointers may then be null. The next two
// functions do the same.
void* kdMemcpy(void* buf, const void* src, KDsize len) { return len ? std::memcpy(buf, src, len) : buf; }
void* kdMemmove(void* buf, const void* src, KDsize len) { return len ? std::memmove(buf, src, len) : buf; }
void* kdMemset(void* buf, KDint byte, KDsize len) { return len ? std::memset(buf, byte & 0xff, len) : buf; }

void kdMemswap(void* a, void* b, KDsize len)
{
    auto* x = static_cast<KDuint8*>(a);
    auto* y = static_cast<KDuint8*>(b);
    // Swapping byte by byte needs no extra buffer and no alignment, but the blocks must not partly
    // overlap. Passing the same block twice changes nothing.
    for (KDsize i = 0; i < len; ++i)
    {
        const KDuint8 t = x[i];
        x[i] = y[i];
        y[i] = t;
    }
}

void* kdMemmem(const void* haystack, KDsize haystacklen, const void* needle, KDsize needlelen)
{
    if (!haystack || !needle || haystacklen == 0 || needlelen == 0 || needlelen > haystacklen)
        return nullptr;
    const auto* h = static_cast<const KDuint8*>(haystack);
    const auto* n = static_cast<const KDuint8*>(needle);
    // The last start tried is haystacklen minus needlelen: for 5 and 3, offsets 0 to 2. The check
    // above ensures that at least one fits.
    for (KDsize i = 0; i + needlelen <= haystacklen; ++i)
    {
        if (h[i] == n[0] && std::memcmp(h + i, n, needlelen) == 0)
            return const_cast<KDuint8*>(h + i);
    }
    return nullptr;
}

KDchar* kdStrstr(const KDchar* str, const KDchar* pattern)
{
    if (!str || !pattern)
        return nullptr;
    // An empty pattern finds nothing and gives null, because kdMemmem rejects a zero needle
    // length; C's strstr would return str.
    return static_cast<KDchar*>(kdMemmem(str, std::strlen(str), pattern, std::strlen(pattern)));
}

KDint kdStrncasecmp(const KDchar* str1, const KDchar* str2, KDsize maxlen)
{
    for (KDsize i = 0; i < maxlen; ++i)
    {
        // The unsigned cast lets bytes above 127 reach their table entries and be folded too.
        const KDint a = kdTolower(static_cast<KDuint8>(str1[i]));
        const KDint b = kdTolower(static_cast<KDuint8>(str2[i]));
        if (a != b || a == 0)
            return static_cast<KDint8>(a) - static_cast<KDint8>(b);
    }
    return 0;
}

KDint kdStrcasecmp(const KDchar* str1, const KDchar* str2)
{
    // The largest KDsize works as no limit; the ending zero stops the loop.
    return kdStrncasecmp(str1, str2, static_cast<KDsize>(-1));
}

// ---- Numbers ----

long kdStrtol(const KDchar* s, KDchar** endptr, KDint base) { return std::strtol(s, endptr, base); }
unsigned long kdStrtoul(const KDchar* s, KDchar** endptr, KDint base) { return std::strtoul(s, endptr, base); }
KDfloat32 kdStrtof(const KDchar* s, KDchar** endptr) { return static_cast<KDfloat32>(std::strtod(s, endptr)); }

KDssize kdLtostr(KDchar* buffer, KDsize buflen, KDint number)
{
    KDchar text[16];
    KDchar* end = text + sizeof text;
    const bool negative = number < 0;
    // Negating in unsigned arithmetic avoids signed overflow for the smallest value: -2147483648
    // gives a magnitude of 2147483648.
    const unsigned long magnitude = negative ? 0ul - static_cast<unsigned long>(static_cast<long>(number))
                                             : static_cast<unsigned long>(number);
    KDchar* first = Digits(end, magnitude, 10);
    // The sign comes last because the text is built from right to left.
    if (negative)
        *--first = '-';
    return StoreNumber(buffer, buflen, first, static_cast<KDsize>(end - first));
}

KDssize kdUltostr(KDchar* buffer, KDsize buflen, KDuint number, KDint base)
{
    KDchar text[16];
    KDchar* end = text + sizeof text;
    // Any base other than 16 or 8 is treated as 10.
    const unsigned radix = base == 16 ? 16u : base == 8 ? 8u : 10u;
    KDchar* first = Digits(end, number, radix);
    return StoreNumber(buffer, buflen, first, static_cast<KDsize>(end - first));
}

KDint kdAbs(KDint i) { return i < 0 ? -i : i; }

KDint kdRand(void)
{
    static std::once_flag seeded;
    // The seed is set once, even if several threads make the first call together.
    std::call_once(seeded, [] {
        std::srand(static_cast<unsigned>(static_cast<KDuint64>(kdTime(nullptr)) % 4294967295u));
    });
    return std::rand();
}

void kdQsort(void* base, KDsize nmemb, KDsize size, KDint (*compar)(const void*, const void*))
{
    // Fewer than two elements need no sorting, so compar is not called for them.
    if (base && nmemb > 1 && size > 0)
        std::qsort(base, nmemb, size, compar);
}

// These calls pick the float overloads from cmath, so the work is not widened to double.
KDfloat32 kdAcosf(KDfloat32 x) { return std::acos(x); }
KDfloat32 kdAsinf(KDfloat32 x) { return std::asin(x); }
KDfloat32 kdAtanf(KDfloat32 x) { return std::atan(x); }
KDfloat32 kdAtan2f(KDfloat32 y, KDfloat32 x) { return std::atan2(y, x); }
KDfloat32 kdCosf(KDfloat32 x) { return std::cos(x); }
KDfloat32 kdSinf(KDfloat32 x) { return std::sin(x); }
KDfloat32 kdTanf(KDfloat32 x) { return std::tan(x); }
KDfloat32 kdExpf(KDfloat32 x) { return std::exp(x); }
KDfloat32 kdLogf(KDfloat32 x) { return std::log(x); }
KDfloat32 kdPowf(KDfloat32 x, KDfloat32 y) { return std::pow(x, y); }
KDfloat32 kdSqrtf(KDfloat32 x) { return std::sqrt(x); }
KDfloat32 kdCeilf(KDfloat32 x) { return std::ceil(x); }
KDfloat32 kdFloorf(KDfloat32 x) { return std::floor(x); }
KDfloat32 kdFmodf(KDfloat32 x, KDfloat32 y) { return std::fmod(x, y); }
KDfloat32 kdFabsf(KDfloat32 x) { return std::fabs(x); }
KDfloat32 kdInvsqrtf(KDfloat32 x) { return 1.0f / std::sqrt(x); }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
KDfloat32 kdRoundf(KDfloat32 x) { return std::round(x); }
KDfloat32 kdInfinity(void) { return HUGE_VALF; }

KDuint32 kdHtonl(KDuint32 v)
{
    // The bytes are reversed unconditionally, which suits a little-endian host: 0x11223344 becomes
    // 0x44332211. Reversing twice restores the value, so kdNtohl can reuse this.
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}
// The shift is done in int, so the cast removes the excess: 0x1234 gives 0x123412, cut to 0x3412.
KDuint16 kdHtons(KDuint16 v) { return static_cast<KDuint16>((v >> 8) | (v << 8)); }
KDuint32 kdNtohl(KDuint32 v) { return kdHtonl(v); }
KDuint16 kdNtohs(KDuint16 v) { return kdHtons(v); }
