/*
 * Turns integers and doubles into text according to the base, width, alignment and flags in a
 * stateblock, and appends the result to the caller's string. Integers share one routine that
 * builds the digits backwards and does its own padding only for zero fill. Doubles are written
 * into a floatbuf by one of three form writers. Both otherwise end in print_aligned, which pads
 * with blanks. Doubles are rounded by adding half a unit of the last wanted digit and then cutting
 * off the rest, so the half must go in before digits are taken.
 */
#include "Corvane/Core/Base/FmtPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace base::detail::fmtprint
{
namespace
{

template <class Ch> void put_blanks(std::basic_string<Ch>& out, int32_t n)
{
    if (n > 0)
        out.append(static_cast<size_t>(n), static_cast<Ch>(' '));
}

// Integer text: the digits, base prefix and sign, built from the end of a local buffer.
template <class Ch> void print_integer(state_out_holder<Ch>& h, uint64_t raw, bool negative, bool signAllowed)
{
    const stateblock& s = h.state;
    // The longest content is 64 binary digits, so the buffer cannot overflow; padding is never
    // written into it.
    Ch buf[256];
    Ch* const end = buf + 256;
    Ch* p = end;
    const char* const digits = s.upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    switch (s.base)
    {
    case stateblock::BASE_HEX:
        // The do-while loops run at least once, so that zero still gives one digit.
        do
        {
            *--p = static_cast<Ch>(digits[raw & 15]);
            raw >>= 4;
        } while (raw);
        if (s.showBase)
        {
            *--p = static_cast<Ch>(s.upperCase ? 'X' : 'x');
            *--p = static_cast<Ch>('0');
        }
        break;
    case stateblock::BASE_OCT:
        do
        {
            *--p = static_cast<Ch>('0' + (raw & 7));
            raw >>= 3;
        } while (raw);
        if (s.showBase)
            *--p = static_cast<Ch>('0');
        break;
    case stateblock::BASE_BIN:
        do
        {
            *--p = static_cast<Ch>('0' + (raw & 1));
            raw >>= 1;
        } while (raw);
        break;
    default:
    {
        // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose magnitude
        // of 2^63 has no signed counterpart.
        uint64_t m = negative ? 0 - raw : raw;
        do
        {
            *--p = static_cast<Ch>('0' + m % 10);
            m /= 10;
        } while (m);
        // Only signed callers set signAllowed, so the plus and space flags have no effect on
        // unsigned values or on bases other than ten.
        if (negative)
            *--p = static_cast<Ch>('-');
        else if (signAllowed && s.plus)
            *--p = static_cast<Ch>('+');
        else if (signAllowed && s.space)
            *--p = static_cast<Ch>(' ');
        break;
    }
    }

    std::basic_string<Ch>& out = *h.out;
    const int32_t n = static_cast<int32_t>(end - p);
    // The width is capped to bound the padding. A zero or negative width means no padding, since
    // the text then already fills it.
    const int32_t w = std::min(s.width, kMaxFieldWidth);
    if (n >= w)
    {
        out.append(p, end);
        return;
    }
    if (!s.zeroFill)
    {
        print_aligned(h, p, static_cast<size_t>(n));
        return;
    }
    // Zeros go after a sign or a hexadecimal prefix; the prefix is always written "0x".
    Ch* rest = p;
    // With width 6, -42 becomes -00042; with width 8 and the base shown, hexadecimal 255 becomes
    // 0x0000ff.
    if (*p == '+' || *p == '-' || *p == ' ')
        out.push_back(*rest++);
    else if (n > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        out.push_back(static_cast<Ch>('0'));
        out.push_back(static_cast<Ch>('x'));
        rest += 2;
    }
    out.append(static_cast<size_t>(w - n), static_cast<Ch>('0'));
    out.append(rest, end);
}

// Writes the text for NaN or an infinity and returns true, which ends the caller's work. Infinity
// has its sign in either direction, whatever the flags say; NaN has none.
template <class Ch> bool test_for_fp_specials(floatbuf<Ch>& buf, const double* v, Ch)
{
    if (std::isnan(*v))
    {
        buf.put("NaN");
        return true;
    }
    if (std::isinf(*v))
    {
        buf.put(std::signbit(*v) ? "-INF" : "+INF");
        return true;
    }
    return false;
}

// The exact decimal digits of an integral double at or above 2^64.
template <class Ch> void print_big_integer(floatbuf<Ch>& buf, double x)
{
    int exp = 0;
    const double frac = std::frexp(x, &exp); // x = frac * 2^exp, frac in [0.5, 1)
    // A double has 53 significant bits, so this product is a whole number and the cast loses
    // nothing. From 2^64 upwards exp is at least 65, which keeps shift positive.
    uint64_t mant = static_cast<uint64_t>(std::ldexp(frac, 53));
    int shift = exp - 53;

    constexpr uint32_t kLimb = 1000000000u;
    uint32_t limbs[40] = {};
    int count = 0;
    while (mant)
    {
        limbs[count++] = static_cast<uint32_t>(mant % kLimb);
        mant /= kLimb;
    }
    while (shift > 0)
    {
        // A limb is below 2^30, so after a shift by 29 it stays below 2^59 and the carry still
        // fits in 64 bits.
        const int step = std::min(shift, 29);
        shift -= step;
        uint64_t carry = 0;
        for (int i = 0; i < count; ++i)
        {
            const uint64_t t = (static_cast<uint64_t>(limbs[i]) << step) + carry;
            limbs[i] = static_cast<uint32_t>(t % kLimb);
            carry = t / kLimb;
        }
        while (carry && count < 40)
        {
            limbs[count++] = static_cast<uint32_t>(carry % kLimb);
            carry /= kLimb;
        }
    }
    char digits[16];
    // The top limb is printed without leading zeros; each lower limb must give all nine digits, or
    // zeros inside the number would be lost.
    const int top = std::snprintf(digits, sizeof digits, "%u", limbs[count - 1]);
    for (int i = 0; i < top; ++i)
        buf.put(static_cast<Ch>(digits[i]));
    for (int i = count - 2; i >= 0; --i)
    {
        uint32_t limb = limbs[i];
        Ch nine[9];
        for (int d = 8; d >= 0; --d)
        {
            nine[d] = static_cast<Ch>('0' + limb % 10);
            limb /= 10;
        }
        for (Ch c : nine)
            buf.put(c);
    }
}

// Integer part, the point, and n fraction digits, truncated (callers round beforehand).
template <class Ch> void print_double_fixed(floatbuf<Ch>& buf, const double* v, int n, Ch)
{
    const double x = *v;
    // From 2^64 on the value does not fit in uint64_t, and a cast would be undefined.
    if (x >= 18446744073709551616.0)
        print_big_integer(buf, x);
    else
    {
        uint64_t ip = static_cast<uint64_t>(x);
        Ch tmp[24];
        int k = 0;
        do
        {
            tmp[k++] = static_cast<Ch>('0' + ip % 10);
            ip /= 10;
        } while (ip);
        while (k)
            buf.put(tmp[--k]);
    }
    buf.put(static_cast<Ch>('.'));
    double f = x - std::floor(x);
    // Each round moves one fraction digit in front of the point and takes it off: 0.25 gives 2,
    // leaves 0.5, then gives 5.
    for (int i = 0; i < n; ++i)
    {
        const double t = f * 10.0;
        int d = static_cast<int>(t);
        d = std::clamp(d, 0, 9);
        buf.put(static_cast<Ch>('0' + d));
        f = t - d;
    }
}

template <class Ch> void put_sign(floatbuf<Ch>& buf, const stateblock& s, double v)
{
    if (v < 0)
        buf.put(static_cast<Ch>('-'));
    else if (s.plus)
        buf.put(static_cast<Ch>('+'));
    else if (s.space)
        buf.put(static_cast<Ch>(' '));
}

template <class Ch> void put_exponent(floatbuf<Ch>& buf, const stateblock& s, int x)
{
    buf.put(static_cast<Ch>(s.upperCase ? 'E' : 'e'));
    buf.put(static_cast<Ch>(x < 0 ? '-' : '+'));
    int a = x < 0 ? -x : x;
    // The exponent has exactly three digits, so 5 is written as +005, and the cap keeps the first
    // one a digit.
    if (a > 999)
        a = 999;
    buf.put(static_cast<Ch>('0' + a / 100));
    buf.put(static_cast<Ch>('0' + a / 10 % 10));
    buf.put(static_cast<Ch>('0' + a % 10));
}

// Decimal exponent of a positive finite value, from its logarithm.
int decimal_exponent(double a)
{
    // For 0.05 the logarithm is about -1.3, which truncates to -1 and is lowered to -2. An exact
    // power below one comes out one too low, 0.001 giving -4, and the carry checks in the callers
    // raise it again.
    int e = static_cast<int>(std::log10(a)); // truncates toward zero
    if (a < 1)
        --e;
    return e;
}

// x * 0.1^n; split for the extremes of double that a float never reaches.
double times_tenth_pow(double x, int n)
{
    // For n = -320 the power alone would overflow to infinity, so the value is scaled by 10^300
    // first and then by 10^20.
    if (n < -300)
        return x * std::pow(0.1, -300) * std::pow(0.1, n + 300);
    return x * std::pow(0.1, n);
}

// x * 10^n, split likewise.
double times_ten_pow(double x, int n)
{
    if (n > 300)
        return x * std::pow(10.0, 300) * std::pow(10.0, n - 300);
    if (n < -300)
        return x * std::pow(10.0, -300) * std::pow(10.0, n + 300);
    return x * std::pow(10.0, n);
}

// Reaches 10^18, the largest index the shortest form can use after clamping its precision to 18.
constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull,
                               1000000000000000000ull};

} // namespace

// A precision of zero or less stands for the default of 6, so zero fraction digits cannot be asked
// for through this function.
int float_precision(int32_t precision)
{
    if (precision <= 0)
        return 6;
    return std::min(precision, 7);
}

int double_precision(int32_t precision)
{
    if (precision <= 0)
        return 6;
    return std::min(precision, 17);
}

template <class Ch> void print_aligned(state_out_holder<Ch>& h, const Ch* text, size_t n)
{
    std::basic_string<Ch>& out = *h.out;
    const size_t w = static_cast<size_t>(std::clamp(h.state.width, 0, kMaxFieldWidth));
    if (n >= w)
    {
        out.append(text, n);
        return;
    }
    // Centring puts an odd blank on the right: a padding of 5 is split into 2 before and 3 after.
    // Any alignment other than centre or left pads on the left.
    const int32_t p = static_cast<int32_t>(w - n);
    switch (h.state.align)
    {
    case stateblock::ALIGN_CENTER:
        put_blanks(out, p / 2);
        out.append(text, n);
        put_blanks(out, p - p / 2);
        break;
    case stateblock::ALIGN_LEFT:
        out.append(text, n);
        put_blanks(out, p);
        break;
    default:
        put_blanks(out, p);
        out.append(text, n);
        break;
    }
}

template <class Ch> void print_signed(state_out_holder<Ch>& h, const int32_t* v)
{
    const bool negative = *v < 0;
    // Decimal widens with the sign, while other bases take the 32-bit pattern: -1 in hexadecimal
    // is ffffffff, not sixteen digits.
    const uint64_t raw = h.state.base == stateblock::BASE_DEC
                             ? static_cast<uint64_t>(static_cast<int64_t>(*v))
                             : static_cast<uint32_t>(*v);
    print_integer(h, raw, negative && h.state.base == stateblock::BASE_DEC, true);
}

template <class Ch> void print_unsigned(state_out_holder<Ch>& h, const uint32_t* v)
{
    print_integer(h, *v, false, false);
}

template <class Ch> void print_signed64(state_out_holder<Ch>& h, const int64_t* v)
{
    // Outside decimal the value counts as its 64-bit pattern, so no minus is written.
    const bool negative = *v < 0 && h.state.base == stateblock::BASE_DEC;
    print_integer(h, static_cast<uint64_t>(*v), negative, true);
}

template <class Ch> void print_unsigned64(state_out_holder<Ch>& h, const uint64_t* v)
{
    print_integer(h, *v, false, false);
}

template <class Ch>
void print_double_in_fixed_form(floatbuf<Ch>& buf, const stateblock& s, const double* v, int p, Ch fill)
{
    if (test_for_fp_specials(buf, v, fill))
        return;
    // Zero, negative zero included, is written without a sign even when the plus or space flag is
    // set.
    if (*v == 0)
    {
        const double zero = 0;
        print_double_fixed(buf, &zero, p, fill);
        return;
    }
    put_sign(buf, s, *v);
    // With p = 2, 1.256 becomes 1.261 and is cut to 1.26.
    const double x = std::fabs(*v) + 0.5 * std::pow(0.1, p);
    print_double_fixed(buf, &x, p, fill);
}

template <class Ch>
void print_double_in_exp_form(floatbuf<Ch>& buf, const stateblock& s, const double* v, int p, Ch fill)
{
    if (test_for_fp_specials(buf, v, fill))
        return;
    if (*v == 0)
    {
        const double zero = 0;
        print_double_fixed(buf, &zero, p, fill);
        buf.put(static_cast<Ch>(s.upperCase ? 'E' : 'e'));
        buf.put("+000");
        return;
    }
    put_sign(buf, s, *v);
    const double h = std::fabs(*v);
    const double half = 0.5 * std::pow(0.1, p);
    int x = decimal_exponent(h);
    double m = times_tenth_pow(h, x) + half;
    // Rounding can carry into a second integer digit: 9.999 with p = 2 gives 10.004. The exponent
    // goes up and the original value is scaled again, so the half unit is added at the new scale,
    // giving 1.00e+001.
    if (m >= 10)
    {
        ++x;
        m = times_tenth_pow(h, x) + half;
    }
    print_double_fixed(buf, &m, p, fill);
    put_exponent(buf, s, x);
}

template <class Ch>
void print_double_in_shortest_form(floatbuf<Ch>& buf, const stateblock& s, const double* v, int p, Ch fill)
{
    if (test_for_fp_specials(buf, v, fill))
        return;
    if (*v == 0)
    {
        buf.put(static_cast<Ch>('0'));
        return;
    }
    const int P = std::clamp(p, 1, 18);
    put_sign(buf, s, *v);
    const double a = std::fabs(*v);
    int e = decimal_exponent(a);

    // Half a unit of the last digit is added before scaling; at the ends of the double range that
    // half unit under- or overflows, so there it is added after scaling.
    double scaled;
    if (P - e > 300 || P - e < -300)
        scaled = times_ten_pow(a, P - e - 1) + 0.5;
    else
        scaled = times_ten_pow(a + 5 * std::pow(0.1, P - e), P - e - 1);
    uint64_t sig = static_cast<uint64_t>(scaled);
    // A result with P + 1 digits means that rounding carried or that the exponent estimate was one
    // too low. For 999999.5 with P = 6, sig reaches 1000000 and becomes 100000 with e = 6.
    if (sig >= kPow10[P])
    {
        ++e;
        sig = kPow10[P - 1];
    }
    char digits[24];
    int m = 0;
    for (uint64_t t = sig; t; t /= 10)
        digits[m++] = static_cast<char>('0' + t % 10);
    if (m == 0)
        digits[m++] = '0';
    std::reverse(digits, digits + m);
    // The first digit is kept, so there is always something to print.
    while (m > 1 && digits[m - 1] == '0')
        --m;

    // Plain notation covers exponents from -4 to P - 1; with P = 6, 100000 stays plain and 1000000
    // becomes 1e+006.
    if (e > -5 && e < P)
    {
        if (e >= 0)
        {
            const int intDigits = e + 1;
            const int fromDigits = std::min(intDigits, m);
            for (int i = 0; i < fromDigits; ++i)
                buf.put(static_cast<Ch>(digits[i]));
            // Trailing zeros dropped above are put back where they belong to the integer part, as
            // in 1200, whose digits are only 12.
            for (int i = fromDigits; i < intDigits; ++i)
                buf.put(static_cast<Ch>('0'));
            if (m > intDigits)
            {
                buf.put(static_cast<Ch>('.'));
                for (int i = intDigits; i < m; ++i)
                    buf.put(static_cast<Ch>(digits[i]));
            }
        }
        else
        {
            buf.put(static_cast<Ch>('0'));
            buf.put(static_cast<Ch>('.'));
            // For 0.00012 e is -4, so three zeros stand between the point and the digits.
            for (int i = 0; i < -e - 1; ++i)
                buf.put(static_cast<Ch>('0'));
            for (int i = 0; i < m; ++i)
                buf.put(static_cast<Ch>(digits[i]));
        }
        return;
    }
    buf.put(static_cast<Ch>(digits[0]));
    if (m > 1)
    {
        buf.put(static_cast<Ch>('.'));
        for (int i = 1; i < m; ++i)
            buf.put(static_cast<Ch>(digits[i]));
    }
    put_exponent(buf, s, e);
}

template <class Ch> void print_double(state_out_holder<Ch>& h, const double* v, int precision, Ch fill)
{
    using Form = void (*)(floatbuf<Ch>&, const stateblock&, const double*, int, Ch);
    // Indexed by floatForm, so the order matters: 0 shortest, 1 exponent, 2 fixed. Values outside
    // that range are clamped to the nearest form.
    static constexpr Form funcs[3] = {print_double_in_shortest_form<Ch>, print_double_in_exp_form<Ch>,
                                      print_double_in_fixed_form<Ch>};
    floatbuf<Ch> buf;
    const int form = std::clamp(h.state.floatForm, 0, 2);
    funcs[form](buf, h.state, v, precision, fill);
    // Padding is added to the finished text and consists of blanks, as print_aligned does not look
    // at the zero-fill flag.
    print_aligned(h, buf.data, static_cast<size_t>(buf.count));
}

// The templates are defined in this source file, so other sources can link only to the character
// types instantiated here.
#define CORVANE_FMTPRINT_INSTANTIATE(Ch)                                                                     \
    template void print_aligned<Ch>(state_out_holder<Ch>&, const Ch*, size_t);                               \
    template void print_signed<Ch>(state_out_holder<Ch>&, const int32_t*);                                   \
    template void print_unsigned<Ch>(state_out_holder<Ch>&, const uint32_t*);                                \
    template void print_signed64<Ch>(state_out_holder<Ch>&, const int64_t*);                                 \
    template void print_unsigned64<Ch>(state_out_holder<Ch>&, const uint64_t*);                              \
    template void print_double<Ch>(state_out_holder<Ch>&, const double*, int, Ch);                           \
    template void print_double_in_shortest_form<Ch>(floatbuf<Ch>&, const stateblock&, const double*, int,    \
                                                    Ch);                                                     \
    template void print_double_in_exp_form<Ch>(floatbuf<Ch>&, const stateblock&, const double*, int, Ch);    \
    template void print_double_in_fixed_form<Ch>(floatbuf<Ch>&, const stateblock&, const double*, int, Ch);

CORVANE_FMTPRINT_INSTANTIATE(char)
CORVANE_FMTPRINT_INSTANTIATE(wchar_t)

} // namespace base::detail::fmtprint
