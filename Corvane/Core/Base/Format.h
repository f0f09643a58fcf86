#pragma once

// The engine's printf-like formatter. Arguments are fed one at a time with operator%; the argument's
// own type chooses the printer, the conversion letter and flags only set the base, the float form,
// the letter case, width and alignment. Extensions: "=" centres, "b" prints binary; "*" is rejected.
// Arguments: integers (32-bit printers for int, short, unsigned; 64-bit for long and long long),
// float (at most 7 digits of precision) and double (at most 17), the format's character type
// (appended as is), and texts of either character type (the narrow side is UTF-8).
//
//     std::string name = (base::basic_str_format<char>("item%d") % 12).str();
//     std::string line = base::StrFormat("%-8s|%5.2f", "speed", 2.5f);

#include "Corvane/Core/Base/FmtPrint.h"
#include "Corvane/Core/Base/StringConv.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace base
{
namespace detail
{

// Scratch state of the conversion being read.
template <class Ch> struct parcer_state
{
    int32_t level = 0;
    bool numberStarted = false;
    int32_t width = 0;
    bool inPrecision = false;
    int32_t precision = 0;
    Ch current = 0;
    bool showBase = false;
};

// Handler levels: the groups of a specification, which must come in this order.
enum : int32_t
{
    FMT_REJECT = 0,
    FMT_FLAG = 1,
    FMT_NUMBER = 2,
    FMT_LENGTH = 4,
    FMT_CONVERSION = 5,
};

template <class Ch> using fmt_handler = int32_t (*)(stateblock&, parcer_state<Ch>&);

template <class Ch> int32_t FmtNone(stateblock&, parcer_state<Ch>&)
{
    return FMT_REJECT;
}

template <class Ch> int32_t WidthDigit(stateblock&, parcer_state<Ch>& ps)
{
    ps.numberStarted = true;
    int32_t& value = ps.inPrecision ? ps.precision : ps.width;
    const int32_t digit = static_cast<int32_t>(ps.current - '0');
    value = value >= kMaxFieldWidth ? kMaxFieldWidth : value * 10 + digit;
    if (value > kMaxFieldWidth)
        value = kMaxFieldWidth;
    return FMT_NUMBER;
}

template <class Ch> int32_t CharZero(stateblock& s, parcer_state<Ch>& ps)
{
    if (ps.numberStarted)
        return WidthDigit(s, ps);
    s.zeroFill = true;
    return FMT_FLAG;
}

template <class Ch> int32_t FlagLeft(stateblock& s, parcer_state<Ch>&)
{
    s.align = stateblock::ALIGN_LEFT;
    return FMT_FLAG;
}

template <class Ch> int32_t FlagCenter(stateblock& s, parcer_state<Ch>&)
{
    s.align = stateblock::ALIGN_CENTER;
    return FMT_FLAG;
}

template <class Ch> int32_t FlagSign(stateblock& s, parcer_state<Ch>&)
{
    s.plus = true;
    return FMT_FLAG;
}

template <class Ch> int32_t FlagSpace(stateblock& s, parcer_state<Ch>&)
{
    s.space = true;
    return FMT_FLAG;
}

template <class Ch> int32_t FlagShowBase(stateblock&, parcer_state<Ch>& ps)
{
    ps.showBase = true;
    return FMT_FLAG;
}

template <class Ch> int32_t WidthStar(stateblock&, parcer_state<Ch>&)
{
    return FMT_REJECT;
}

template <class Ch> int32_t WidthDot(stateblock&, parcer_state<Ch>& ps)
{
    if (ps.inPrecision)
        return FMT_REJECT;
    ps.numberStarted = true;
    ps.inPrecision = true;
    return FMT_NUMBER;
}

template <class Ch> int32_t Length(stateblock&, parcer_state<Ch>&)
{
    return FMT_LENGTH;
}

template <class Ch> int32_t SpecPlain(stateblock&, parcer_state<Ch>&)
{
    return FMT_CONVERSION;
}

template <class Ch, int32_t Form, bool Upper> int32_t SpecFloat(stateblock& s, parcer_state<Ch>&)
{
    s.floatForm = Form;
    if (Upper)
        s.upperCase = true;
    return FMT_CONVERSION;
}

template <class Ch, int32_t Base, bool Upper> int32_t SpecBase(stateblock& s, parcer_state<Ch>&)
{
    s.base = Base;
    if (Upper)
        s.upperCase = true;
    return FMT_CONVERSION;
}

// One handler per character code below 128, built at compile time (so no first-use race).
template <class Ch> constexpr std::array<fmt_handler<Ch>, 128> MakeFmtHandlers()
{
    std::array<fmt_handler<Ch>, 128> t{};
    for (auto& f : t)
        f = FmtNone<Ch>;
    t['0'] = CharZero<Ch>;
    for (int c = '1'; c <= '9'; ++c)
        t[c] = WidthDigit<Ch>;
    t['-'] = FlagLeft<Ch>;
    t['='] = FlagCenter<Ch>;
    t['+'] = FlagSign<Ch>;
    t[' '] = FlagSpace<Ch>;
    t['#'] = FlagShowBase<Ch>;
    t['*'] = WidthStar<Ch>;
    t['.'] = WidthDot<Ch>;
    t['h'] = t['l'] = t['L'] = Length<Ch>;
    for (char c : {'c', 'd', 'i', 's', 'u', 'p', 'n'})
        t[static_cast<unsigned char>(c)] = SpecPlain<Ch>;
    t['e'] = SpecFloat<Ch, stateblock::FORM_EXP, false>;
    t['E'] = SpecFloat<Ch, stateblock::FORM_EXP, true>;
    t['f'] = SpecFloat<Ch, stateblock::FORM_FIXED, false>;
    t['g'] = SpecFloat<Ch, stateblock::FORM_SHORTEST, false>;
    t['G'] = SpecFloat<Ch, stateblock::FORM_SHORTEST, true>;
    t['o'] = SpecBase<Ch, stateblock::BASE_OCT, false>;
    t['b'] = SpecBase<Ch, stateblock::BASE_BIN, false>;
    t['x'] = SpecBase<Ch, stateblock::BASE_HEX, false>;
    t['X'] = SpecBase<Ch, stateblock::BASE_HEX, true>;
    return t;
}

template <class Ch> inline constexpr std::array<fmt_handler<Ch>, 128> kFmtHandlers = MakeFmtHandlers<Ch>();

// Prints one argument by its type under the holder's state block.
template <class Ch> struct print_arg
{
    using holder = state_out_holder<Ch>;
    using string_type = std::basic_string<Ch>;
    using other_char = std::conditional_t<std::is_same_v<Ch, char>, wchar_t, char>;

    static void put(holder& h, int v)
    {
        const int32_t x = v;
        fmtprint::print_signed(h, &x);
    }
    static void put(holder& h, short v) { put(h, static_cast<int>(v)); }
    static void put(holder& h, unsigned int v)
    {
        const uint32_t x = v;
        fmtprint::print_unsigned(h, &x);
    }
    static void put(holder& h, long v) { PutSigned64(h, v); }
    static void put(holder& h, long long v) { PutSigned64(h, v); }
    static void put(holder& h, unsigned long v) { PutUnsigned64(h, v); }
    static void put(holder& h, unsigned long long v) { PutUnsigned64(h, v); }
    static void put(holder& h, float v)
    {
        const double x = v;
        fmtprint::print_double(h, &x, fmtprint::float_precision(h.state.precision), Ch(0));
    }
    static void put(holder& h, double v)
    {
        fmtprint::print_double(h, &v, fmtprint::double_precision(h.state.precision), Ch(0));
    }
    static void put(holder& h, Ch c) { h.out->push_back(c); }
    static void put(holder& h, const Ch* s)
    {
        const std::basic_string_view<Ch> v = s ? std::basic_string_view<Ch>(s) : std::basic_string_view<Ch>();
        put(h, v);
    }
    static void put(holder& h, const string_type& s) { fmtprint::print_aligned(h, s.data(), s.size()); }
    static void put(holder& h, std::basic_string_view<Ch> s)
    {
        fmtprint::print_aligned(h, s.data(), s.size());
    }
    // Text of the other character type is UTF-8 on the narrow side.
    static void put(holder& h, const other_char* s)
    {
        put(h, std::basic_string<other_char>(s ? s : EmptyOther()));
    }
    static void put(holder& h, std::basic_string_view<other_char> s)
    {
        put(h, std::basic_string<other_char>(s));
    }
    static void put(holder& h, const std::basic_string<other_char>& s)
    {
        if constexpr (std::is_same_v<Ch, wchar_t>)
            put(h, StringToWString(s, STRING_MODE_UTF8));
        else
            put(h, WStringToString(s, STRING_MODE_UTF8));
    }

    static void PutSigned64(holder& h, int64_t v) { fmtprint::print_signed64(h, &v); }
    static void PutUnsigned64(holder& h, uint64_t v) { fmtprint::print_unsigned64(h, &v); }
    static const other_char* EmptyOther()
    {
        static const other_char empty[1] = {0};
        return empty;
    }
};

// The incremental parser over a copy of the format, printing into the holder's output.
template <class Ch> class basic_format : public state_out_holder<Ch>
{
public:
    using string_type = std::basic_string<Ch>;

    // Copies literal text to the output up to the next specification. Returns false when it stopped
    // after a conversion (an argument is awaited), true when the format is exhausted.
    bool parce();
    // Copies the rest of the format literally.
    void print_end();

    // The output pointer refers into the owning object.
    basic_format(const basic_format&) = delete;
    basic_format& operator=(const basic_format&) = delete;

    bool IsFinished() const { return m_finished; }
    bool IsBadSpec() const { return m_badSpec; }

    // Prints one argument with the waiting specification, then reads on to the next one.
    template <class T> void Feed(const T& value)
    {
        if (m_finished)
            return;
        print_arg<Ch>::put(*this, value);
        m_finished = parce();
    }

protected:
    basic_format(string_type format, string_type* out) : m_format(std::move(format)) { this->out = out; }
    ~basic_format() = default;

    // Derived classes run this once their output string exists.
    void Start() { m_finished = parce(); }

private:
    string_type m_format;
    size_t m_pos = 0;
    bool m_badSpec = false;
    bool m_finished = false;
};

template <class Ch> bool basic_format<Ch>::parce()
{
    const auto& handlers = kFmtHandlers<Ch>;
    string_type& out = *this->out;
    const size_t size = m_format.size();
    this->state = stateblock();
    while (m_pos < size)
    {
        const Ch c = m_format[m_pos];
        if (c != '%')
        {
            // Literal runs are copied in one piece.
            size_t next = m_format.find(static_cast<Ch>('%'), m_pos);
            if (next == string_type::npos)
                next = size;
            out.append(m_format, m_pos, next - m_pos);
            m_pos = next;
            continue;
        }
        ++m_pos;
        parcer_state<Ch> ps;
        if (m_pos >= size)
        {
            out.push_back(c);
            ++m_pos;
            return true;
        }
        Ch d;
        for (;;)
        {
            d = m_format[m_pos];
            ps.current = d;
            const auto code = static_cast<std::make_unsigned_t<Ch>>(d);
            const int32_t level = code >= 1 && code <= 127 ? handlers[code](this->state, ps) : FMT_REJECT;
            if (level == FMT_REJECT || level < ps.level)
            {
                if (d != '%')
                    m_badSpec = true;
                break;
            }
            ++m_pos;
            if (level == FMT_CONVERSION)
            {
                this->state.width = ps.width;
                this->state.precision = ps.precision;
                this->state.showBase = ps.showBase;
                return false;
            }
            ps.level = level;
            if (m_pos >= size)
                break;
        }
        // The character that ended a rejected or cut-short specification is printed.
        out.push_back(d);
        ++m_pos;
    }
    return true;
}

template <class Ch> void basic_format<Ch>::print_end()
{
    if (m_pos < m_format.size())
        this->out->append(m_format, m_pos, string_type::npos);
    m_pos = m_format.size();
}

} // namespace detail

// String formatting: the result accumulates in the object; take it with str() after the last argument.
template <class Ch> class basic_str_format : public detail::basic_format<Ch>
{
    using base_type = detail::basic_format<Ch>;

public:
    using string_type = std::basic_string<Ch>;

    explicit basic_str_format(const Ch* format)
        : base_type(format ? string_type(format) : string_type(), &m_result)
    {
        this->Start();
    }
    explicit basic_str_format(string_type format) : base_type(std::move(format), &m_result) { this->Start(); }
    explicit basic_str_format(std::basic_string_view<Ch> format) : base_type(string_type(format), &m_result)
    {
        this->Start();
    }

    template <class T> basic_str_format& operator%(const T& value)
    {
        this->Feed(value);
        return *this;
    }

    string_type str()
    {
        this->print_end();
        return m_result;
    }

private:
    string_type m_result;
};

using str_fmt = basic_str_format<char>;
using wstr_fmt = basic_str_format<wchar_t>;

// The text StrFormat("%g", value) gives for a float, written NUL-ended into the caller's buffer, so
// a writer of many values builds no strings for them.
using FloatText = fixedbuf<char, detail::fmtprint::kFloatBufSize + 1>;
inline const char* FormatFloatG(float value, FloatText& out)
{
    detail::fmtprint::floatbuf<char> buf;
    const double x = value;
    detail::fmtprint::print_double_in_shortest_form(buf, detail::stateblock(), &x,
                                                    detail::fmtprint::float_precision(0), char(0));
    out.clear();
    for (int32_t i = 0; i < buf.count; ++i)
        out.put(buf.data[i]);
    out.data[out.count] = '\0';
    return out.data;
}

// One-call forms of the above.
template <class... Args> std::string StrFormat(std::string_view format, const Args&... args)
{
    basic_str_format<char> f(format);
    ((f % args), ...);
    return f.str();
}

template <class... Args> std::wstring WStrFormat(std::wstring_view format, const Args&... args)
{
    basic_str_format<wchar_t> f(format);
    ((f % args), ...);
    return f.str();
}

} // namespace base
