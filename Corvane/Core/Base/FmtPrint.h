#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace base
{
namespace detail
{

// What one conversion specification asks of the next printer.
struct stateblock
{
    enum FloatForm : int32_t
    {
        FORM_SHORTEST = 0,
        FORM_EXP = 1,
        FORM_FIXED = 2,
    };
    enum Align : int32_t
    {
        ALIGN_RIGHT = 0,
        ALIGN_LEFT = 1,
        ALIGN_CENTER = 2,
    };
    enum Base : int32_t
    {
        BASE_DEC = 0,
        BASE_HEX = 1,
        BASE_OCT = 2,
        BASE_BIN = 3,
    };

    int32_t width = 0;
    int32_t precision = 0; // 0: not given
    bool zeroFill = false;
    bool plus = false;
    bool space = false;
    bool upperCase = false;
    bool showBase = false;
    int32_t floatForm = FORM_SHORTEST;
    int32_t align = ALIGN_RIGHT;
    int32_t base = BASE_DEC;
};

// Widths and precisions beyond this are clamped: a bad format must not allocate without bound.
constexpr int32_t kMaxFieldWidth = 4096;

// A state block and the string that receives the printers' output.
template <class Ch> struct state_out_holder
{
    stateblock state;
    std::basic_string<Ch>* out = nullptr;
};

} // namespace detail

// A small fixed character buffer for one printed floating-point value.
template <class Ch, int N> struct fixedbuf
{
    Ch data[N];
    int32_t count = 0;

    void clear() { count = 0; }
    void put(Ch c)
    {
        if (count < N)
            data[count++] = c;
    }
    void put(const char* s)
    {
        while (*s)
            put(static_cast<Ch>(*s++));
    }
};

namespace detail::fmtprint
{

// Large enough for the integer part of the largest double in fixed form.
constexpr int kFloatBufSize = 400;
template <class Ch> using floatbuf = fixedbuf<Ch, kFloatBufSize>;

// Precision rules: 0 (not given) prints 6 digits; floats give at most 7, doubles at most 17.
int float_precision(int32_t precision);
int double_precision(int32_t precision);

// A text filled with blanks to the holder's width by its alignment; never cut.
template <class Ch> void print_aligned(state_out_holder<Ch>& h, const Ch* text, size_t n);

template <class Ch> void print_signed(state_out_holder<Ch>& h, const int32_t* v);
template <class Ch> void print_unsigned(state_out_holder<Ch>& h, const uint32_t* v);
// 64-bit arguments: the same rules over 64 bits.
template <class Ch> void print_signed64(state_out_holder<Ch>& h, const int64_t* v);
template <class Ch> void print_unsigned64(state_out_holder<Ch>& h, const uint64_t* v);

// One floating-point value in the holder's float form, then blank-filled to its width.
template <class Ch> void print_double(state_out_holder<Ch>& h, const double* v, int precision, Ch fill);

template <class Ch>
void print_double_in_shortest_form(floatbuf<Ch>& buf, const stateblock& s, const double* v, int precision,
                                   Ch fill);
template <class Ch>
void print_double_in_exp_form(floatbuf<Ch>& buf, const stateblock& s, const double* v, int precision,
                              Ch fill);
template <class Ch>
void print_double_in_fixed_form(floatbuf<Ch>& buf, const stateblock& s, const double* v, int precision,
                                Ch fill);

} // namespace detail::fmtprint
} // namespace base
