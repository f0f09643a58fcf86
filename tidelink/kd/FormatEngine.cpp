// Index of this file:
// [SECTION] Settings shared by every format (grouping, user conversions)
// [SECTION] Parser
// [SECTION] Argument fetch
// [SECTION] Integer and text writers
// [SECTION] Floating writer
// [SECTION] Emitting a parsed format
// [SECTION] Public output functions and the callback accessors

#include "tidelink/kd/FormatEngine.h"

#include "tidelink/kd/kd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Formats printf-style text in three steps: the parser turns the format into a list of parameters
// with argument slots, the fetch reads the arguments in slot order, and the emitter copies literal
// text and writes each parameter to a sink. Parsing and fetching finish before output starts, so a
// bad format writes nothing. Grouping and registered user conversions are shared by all threads,
// each under its own mutex. A user conversion gets a reference through which its callback writes
// to the same sink with the same integer, text and floating writers.
struct KDFormatHandleKHR
{
    KDFormatCallbackKHR callback = nullptr;
    char name[tidelink::kd::format::kMaxNamespace] = {};
    // Set only for handles that entered g_registry. Nameless ones are passed as arguments instead
    // and need no removal from the list.
    bool listed = false;
};

// What a user conversion's callback receives. It lives on EmitParam's stack, so it must not be
// kept after the callback returns. The conversion is a copy, so the setters below affect only
// later writes made through this reference.
struct KDFormatRefKHR
{
    tidelink::kd::format::Sink* sink;
    tidelink::kd::format::Conversion conv;
    void* argument;
    const char* data;
};

namespace tidelink::kd::format
{

//-----------------------------------------------------------------------------
// [SECTION] Settings shared by every format (grouping, user conversions)
//-----------------------------------------------------------------------------

namespace
{

constexpr size_t kMaxSeparator = 7;
constexpr size_t kMaxGroups = 16;
constexpr unsigned char kNoMoreGroups = 127;

// Group sizes count from the right. The last size repeats, a 0 entry repeats the one before it,
// and kNoMoreGroups stops grouping. The default therefore has a separator but puts it nowhere
// until groups are set.
struct Grouping
{
    char separator[kMaxSeparator + 1] = ",";
    unsigned char groups[kMaxGroups] = {kNoMoreGroups};
    size_t count = 1;
};

std::mutex g_groupingMutex;
Grouping g_grouping;

// Returns a copy, so one number is grouped by one consistent setting even if another thread
// changes it meanwhile.
Grouping CurrentGrouping()
{
    std::lock_guard lock(g_groupingMutex);
    return g_grouping;
}

// The registration list; the hooks let a host wrap every change or search in its own lock.
std::mutex g_registryMutex;
std::vector<KDFormatHandleKHR*> g_registry;
KDFormatCallbackKHR g_enterHook = nullptr;
KDFormatCallbackKHR g_leaveHook = nullptr;

// Runs fn under the registry mutex, between the two hooks. The mutex is not recursive, so fn must
// not register, search or unregister. The hooks are read together, so the leave hook belongs to
// the enter hook that was called.
template <typename Fn>
auto WithRegistry(Fn fn)
{
    KDFormatCallbackKHR enter, leave;
    {
        std::lock_guard lock(g_registryMutex);
        enter = g_enterHook;
        leave = g_leaveHook;
    }
    if (enter)
        enter(nullptr);
    // The inner lambda's scope releases the mutex before the leave hook runs, so a hook is free to
    // use the registry itself.
    auto result = [&] {
        std::lock_guard lock(g_registryMutex);
        return fn();
    }();
    if (leave)
        leave(nullptr);
    return result;
}

// The lock is gone when the pointer is returned, so a handle must stay registered until each
// format that names it has been written.
KDFormatHandleKHR* FindRegistered(const char* name)
{
    return WithRegistry([&]() -> KDFormatHandleKHR* {
        for (KDFormatHandleKHR* handle : g_registry)
            if (std::strcmp(handle->name, name) == 0)
                return handle;
        return nullptr;
    });
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

void GroupingSeparator(char* out, size_t size)
{
    const Grouping grouping = CurrentGrouping();
    if (size == 0)
        return;
    // strncpy adds no terminator when the separator fills the space, hence the explicit one. A
    // size of 1 yields an empty string.
    std::strncpy(out, grouping.separator, size - 1);
    out[size - 1] = '\0';
}

//-----------------------------------------------------------------------------
// [SECTION] Parser
//-----------------------------------------------------------------------------

namespace
{

// Qualifier flags a sticky parameter hands on to later ones of its kind.
constexpr uint32_t kStickyFlags = kSpace | kPlus | kLeft | kAlt | kShort | kChar | kLong | k64 |
                                  kLongDouble | kSize | kPtrdiff | kLargest | kZero | kQuote |
                                  kWide | kOwnDigits | kFixedSize;
// Relies on Skip being the last Kind; it sizes the table of sticky parameters.
constexpr int kKindCount = static_cast<int>(Kind::Skip) + 1;

// Reads decimal digits; false when the number does not fit an int.
bool ReadNumber(const char*& p, int& value)
{
    // The limit is checked after each digit, so n is at most INT32_MAX before the multiplication
    // and cannot overflow 64 bits. No digits at all count as 0, which is why a bare '.' means
    // precision 0.
    int64_t n = 0;
    while (IsDigit(*p))
    {
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX)
            return false;
        ++p;
    }
    value = static_cast<int>(n);
    return true;
}

// "n$" after a '*' or at the start of a conversion; 0 when the text is no index.
int ReadIndex(const char*& p)
{
    // p moves only when the '$' is found, so other digits are read again as a width: "%2$5d" gives
    // index 2 and then width 5, while "%12d" gives 0 here and width 12 later. A leading 0 is left
    // for the flag.
    if (!IsDigit(*p) || *p == '0')
        return 0;
    const char* q = p;
    int n = 0;
    if (!ReadNumber(q, n) || *q != '$')
        return 0;
    p = q + 1;
    return n;
}

// Reads a format once from left to right and fills a Parsed. The input flag selects the reading
// dialect, in which '*' suppresses storing, sets are allowed, and values are pointers to store
// through.
class Parser
{
public:
    Parser(bool input, Parsed& out) : m_input(input), m_out(out) {}

    int Run(const char* format)
    {
        m_out.count = 0;
        m_out.argCount = 0;
        for (const char* p = format; *p;)
        {
            if (*p != '%')
            {
                ++p;
                continue;
            }
            // "%%" makes no parameter; Emit writes it as one '%' when it copies the literal text.
            if (p[1] == '%')
            {
                p += 2;
                continue;
            }
            if (m_out.count == kMaxParams)
                return kParseError;
            Param& param = m_out.params[m_out.count++];
            param = Param{};
            // Emit recognises a parameter by this address and resumes at its end, so the format
            // text must stay in place until it has been written.
            param.begin = p;
            if (!ParseOne(++p, param))
                return kParseError;
            param.end = p;
        }
        // Each slot up to the highest must be claimed, because va_arg cannot step over an argument
        // of unknown type. "%1$d %3$d" fails since slot 2 has no type.
        return CheckIndexes() ? 0 : kParseError;
    }

private:
    // Claims an argument slot: the named index, or the next one.
    bool Claim(int explicitIndex, ArgType type, int& slot)
    {
        // A slot may be claimed once. In "%1$d %d" the second conversion takes the next free
        // number, which is still 1, and the format is refused. The bound is tested first, so a
        // huge index does not reach m_uses.
        const int index = explicitIndex ? explicitIndex : m_next++;
        if (index > kMaxArgs || m_uses[index]++ != 0)
            return false;
        m_out.types[index] = type;
        slot = index;
        if (index > m_out.argCount)
            m_out.argCount = index;
        return true;
    }

    bool CheckIndexes() const
    {
        for (int i = 1; i <= m_out.argCount; ++i)
            if (m_uses[i] != 1)
                return false;
        return true;
    }

    bool ParseQualifiers(const char*& p, Param& param)
    {
        Conversion& conv = param.conv;
        int hCount = 0;
        int lCount = 0;
        int dots = 0;
        // Qualifiers may come in any order. Cases that have already moved p use continue; the
        // others break to the increment at the bottom. The first character that is no qualifier
        // ends the loop and stays for ParseConversion.
        for (;;)
        {
            const char c = *p;
            switch (c)
            {
            case ' ': conv.flags |= kSpace; break;
            case '+': conv.flags |= kPlus; break;
            case '-': conv.flags |= kLeft; break;
            case '0': conv.flags |= kZero; break;
            case '#': conv.flags |= kAlt; break;
            case '!': conv.flags |= kSticky; break;
            case '\'': conv.flags |= kQuote; break;
            case 'L': conv.flags |= kLongDouble; break;
            case 'q': conv.flags |= k64; break;
            case 'j': conv.flags |= kLargest | k64; break;
            case 'z': conv.flags |= kSize; break;
            case 't': conv.flags |= kPtrdiff; break;
            case 'w': conv.flags |= kWide; break;
            case 'R': conv.flags |= kOwnDigits; break;
            case 'Z': break;
            case '&': conv.flags |= kAmpersand; break;
            case 'h':
                if (++hCount > 2)
                    return false;
                // "hh" leaves both kShort and kChar set, so code that reads the flags must test
                // kChar first, as Sized and StoreCount do.
                conv.flags |= hCount == 1 ? kShort : kChar;
                break;
            case 'l':
                if (++lCount > 2)
                    return false;
                conv.flags |= lCount == 1 ? kLong : k64;
                break;
            case 'I':
            {
                ++p;
                int bits = 0;
                if (!ReadNumber(p, bits) || (bits != 8 && bits != 16 && bits != 32 && bits != 64))
                    return false;
                // Only 64 needs a wider argument; the smaller sizes arrive as an int after the
                // usual promotion.
                conv.flags |= kFixedSize | (bits == 64 ? uint32_t(k64) : 0u);
                continue;
            }
            case '*':
            case '@':
                ++p;
                if (m_input)
                {
                    if (c == '@')
                        return false;
                    conv.flags |= kIgnore;
                    continue;
                }
                conv.flags |= kWidthArg;
                // Slots are claimed in reading order, so width, precision and base arguments come
                // before the value they apply to: "%*.*f" takes two ints and then the double.
                if (!Claim(ReadIndex(p), ArgType::Int, param.widthIndex))
                    return false;
                continue;
            case '.':
                ++p;
                // The first dot introduces the precision and the second the base, so "%.3.16d"
                // asks for at least three digits in base 16.
                if (++dots > 2)
                    return false;
                if (*p == '*' || (*p == '@' && dots == 1))
                {
                    ++p;
                    conv.flags |= dots == 1 ? kPrecision | kPrecisionArg : kBase | kBaseArg;
                    if (!Claim(ReadIndex(p), ArgType::Int, dots == 1 ? param.precisionIndex : param.baseIndex))
                        return false;
                    continue;
                }
                if (dots == 1 && *p == '.')
                    continue; // "%..16d": a base without a precision
                if (dots == 1)
                {
                    conv.flags |= kPrecision;
                    if (!ReadNumber(p, conv.precision))
                        return false;
                    continue;
                }
                if (!IsDigit(*p) || !ReadNumber(p, conv.base) || conv.base < 2 || conv.base > 36)
                    return false;
                conv.flags |= kBase;
                continue;
            default:
                // A width starts with 1 to 9 because a 0 in this place is the flag. Zeros inside
                // the number are consumed by ReadNumber.
                if (c >= '1' && c <= '9')
                {
                    if (!ReadNumber(p, conv.width))
                        return false;
                    continue;
                }
                return true;
            }
            ++p;
        }
    }

    // Everything after the '%'; leaves p after the conversion.
    bool ParseOne(const char*& p, Param& param)
    {
        const int index = ReadIndex(p);
        if (!ParseQualifiers(p, param))
            return false;
        Conversion& conv = param.conv;
        conv.conversion = *p;
        if (!ParseConversion(p, param))
            return false;

        const int kind = static_cast<int>(param.kind);
        // Inherits before the value type is chosen, since size flags decide how the argument is
        // read: in "%!ld %d" the second value is fetched as 64 bits too. Numbers such as the width
        // are inherited later, in Fetch.
        if (m_sticky[kind] >= 0)
        {
            const Param& from = m_out.params[m_sticky[kind]];
            conv.flags |= from.conv.flags & kStickyFlags;
            param.stickyFrom = m_sticky[kind];
        }
        // Done after inheriting, so a new sticky parameter also carries on the flags of the one it
        // replaces. Only later parameters of the same kind see it.
        if (conv.flags & kSticky)
            m_sticky[kind] = m_out.count - 1;
        if (conv.flags & kLeft)
            conv.flags &= ~kZero;

        // Without a name, the handle argument comes just before the conversion's own value.
        if (conv.flags & kUserArg)
            if (!Claim(0, ArgType::Pointer, param.handleIndex))
                return false;
        param.valueType = ValueType(param);
        if (param.valueType != ArgType::None && !Claim(index, param.valueType, param.valueIndex))
            return false;
        // An index such as "2$" on a conversion that takes no value would leave its slot
        // unclaimed, so it is refused here.
        if (index && param.valueType == ArgType::None)
            return false;
        return true;
    }

    // Output types follow the promotions of variable arguments: short and char values arrive as
    // int, and float as double. For input each stored conversion takes a pointer.
    ArgType ValueType(const Param& param) const
    {
        const uint32_t f = param.conv.flags;
        if (m_input)
            return (f & kIgnore) || param.kind == Kind::Skip ? ArgType::None : ArgType::Pointer;
        switch (param.kind)
        {
        case Kind::Integer:
            return f & (kLong | k64 | kSize | kPtrdiff | kLargest) ? ArgType::Int64 : ArgType::Int;
        case Kind::Floating:
            return f & kLongDouble ? ArgType::LongDouble : ArgType::Double;
        case Kind::Character:
            return ArgType::Int;
        case Kind::String:
        case Kind::Pointer:
        case Kind::Count:
        case Kind::User:
            return ArgType::Pointer;
        case Kind::LastError:
        case Kind::Skip:
        case Kind::Set:
            return ArgType::None;
        }
        return ArgType::None;
    }

    bool ParseConversion(const char*& p, Param& param)
    {
        Conversion& conv = param.conv;
        const char c = *p++;
        int letterBase = 10;
        switch (c)
        {
        case 'd':
        case 'i':
            param.kind = Kind::Integer;
            break;
        case 'u':
            param.kind = Kind::Integer;
            conv.flags |= kUnsigned;
            break;
        case 'o':
            param.kind = Kind::Integer;
            conv.flags |= kUnsigned;
            letterBase = 8;
            break;
        case 'X':
            conv.flags |= kUpper;
            [[fallthrough]];
        case 'x':
            param.kind = Kind::Integer;
            conv.flags |= kUnsigned;
            letterBase = 16;
            break;
        case 'B':
            conv.flags |= kUpper;
            [[fallthrough]];
        case 'b':
            param.kind = Kind::Integer;
            // Binary output is zero-filled by default, so "%8b" writes 5 as 00000101. A left flag
            // or a precision turns this off again.
            conv.flags |= kUnsigned | (m_input ? 0u : uint32_t(kZero));
            letterBase = 2;
            break;
        case 'F':
        case 'E':
        case 'G':
        case 'A':
            conv.flags |= kUpper;
            [[fallthrough]];
        case 'f':
        case 'e':
        case 'g':
        case 'a':
        {
            param.kind = Kind::Floating;
            const char lower = static_cast<char>(c | 0x20);
            if (lower == 'e')
                conv.flags |= kExponential;
            else if (lower == 'g')
                conv.flags |= kGeneral;
            else if (lower == 'a')
                conv.flags |= kHex | kExponential;
            letterBase = lower == 'a' ? 16 : 10;
            break;
        }
        case 'c':
        case 'C':
            param.kind = Kind::Character;
            break;
        case 's':
        case 'S':
            param.kind = Kind::String;
            break;
        case 'p':
            param.kind = Kind::Pointer;
            letterBase = 16;
            break;
        case 'n':
            param.kind = Kind::Count;
            break;
        case 'm':
            if (m_input)
                return false;
            param.kind = Kind::LastError;
            // The error is captured while parsing, so nothing done during output, such as a user
            // callback, can change what is reported.
            param.errorCode = kdGetError();
            param.errorText = kdStrerror(param.errorCode);
            break;
        case '[':
            if (!m_input)
            {
                param.kind = Kind::Skip;
                break;
            }
            param.kind = Kind::Set;
            return ParseSet(p, param);
        case '<':
            return !m_input && ParseUser(p, param);
        default:
            return false;
        }
        // A base from the text beats the one implied by the letter: "%..2d" writes a signed number
        // in binary. Hexadecimal floating output always keeps 16.
        if (!(conv.flags & kBase) || (conv.flags & kHex))
            conv.base = letterBase;
        return true;
    }

    // Checks the set text of an input '[' conversion; p is after the '['.
    bool ParseSet(const char*& p, Param& param)
    {
        // A ']' or '-' right at the start belongs to the set instead of ending it or making a
        // range: "[^]a]" excludes ']' and 'a'. The stored text starts after the '^'.
        if (*p == '^')
            ++p;
        param.set = p;
        if (*p == ']')
            ++p;
        if (*p == '-')
            ++p;
        while (*p != ']')
        {
            if (*p == '\0')
                return false;
            // A bracketed class is skipped as a unit, so the ']' inside "[:digit:]" does not end
            // the set. A class name that ClassTest does not accept fails the format.
            if (*p == '[' && (p[1] == ':' || p[1] == '=' || p[1] == '.'))
            {
                const char close = p[1];
                const char* q = p + 2;
                while (*q && !(q[0] == close && q[1] == ']'))
                    ++q;
                if (*q == '\0' || (close == ':' && !ClassTest(p + 2, q - (p + 2))))
                    return false;
                p = q + 2;
                continue;
            }
            // Only a '-' with a member on both sides makes a range; one before the closing ']' is
            // an ordinary character. Bytes are compared unsigned, so a range may reach above 127,
            // and "z-a" is refused.
            if (p[1] == '-' && p[2] != ']' && p[2] != '\0')
            {
                if (static_cast<unsigned char>(p[2]) < static_cast<unsigned char>(p[0]))
                    return false;
                p += 3;
                continue;
            }
            ++p;
        }
        // Marks the closing ']' itself, while p moves past it.
        param.setEnd = p++;
        return true;
    }

    // "<ns:data>" or "<data>" with the handle from the arguments; p is after the '<'.
    bool ParseUser(const char*& p, Param& param)
    {
        param.kind = Kind::User;
        const char* close = std::strchr(p, '>');
        if (!close)
            return false;
        // For "<money:2|price>" the name is "money" and the data is "2"; the text after '|' is a
        // note that is not kept.
        const char* colon = static_cast<const char*>(std::memchr(p, ':', close - p));
        const char* dataBegin = p;
        if (colon)
        {
            if (colon - p > kMaxNamespace)
                return false;
            std::memcpy(param.ns, p, colon - p);
            dataBegin = colon + 1;
        }
        else
        {
            param.conv.flags |= kUserArg;
        }
        const char* bar = static_cast<const char*>(std::memchr(dataBegin, '|', close - dataBegin));
        const char* dataEnd = bar ? bar : close;
        if (dataEnd - dataBegin > kMaxData)
            return false;
        // memcpy adds no terminator, so the buffers must start out zeroed; Run resets the whole
        // Param before each conversion.
        std::memcpy(param.data, dataBegin, dataEnd - dataBegin);
        // An unknown name leaves the handle null, which is no parse error: EmitParam then writes
        // nothing for it.
        if (colon)
            param.handle = FindRegistered(param.ns);
        p = close + 1;
        return true;
    }

    bool m_input;
    Parsed& m_out;
    // Numbering starts at 1 because slot 0 stands for no argument, which is also why the slot
    // arrays have one element more than kMaxArgs.
    int m_next = 1;
    unsigned char m_uses[kMaxArgs + 1] = {};
    // The latest sticky parameter of each kind, or -1. Every kind needs its own -1 here: an
    // element left out would be 0, which is a real parameter.
    int m_sticky[kKindCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

} // namespace


//-----------------------------------------------------------------------------
// [SECTION] Argument fetch
//-----------------------------------------------------------------------------

namespace
{

// Only the member that fits the slot's ArgType is filled; the others keep their zeros.
struct ArgValue
{
    uint64_t integer = 0;
    long double floating = 0;
    void* pointer = nullptr;
};

// Works in two passes, since a va_list can only be read forwards while "%2$s %1$d" uses its
// arguments out of order. The first pass reads each slot by type, the second hands the values to
// the parameters.
int Fetch(Parsed& parsed, va_list* args)
{
    const ArgType* types = parsed.types;
    ArgValue values[kMaxArgs + 1];
    for (int i = 1; i <= parsed.argCount; ++i)
    {
        switch (types[i])
        {
        // An int is sign-extended here even for unsigned conversions; Sized later cuts it back to
        // the wanted width.
        case ArgType::Int: values[i].integer = static_cast<uint64_t>(static_cast<int64_t>(va_arg(*args, int))); break;
        case ArgType::Int64: values[i].integer = static_cast<uint64_t>(va_arg(*args, long long)); break;
        case ArgType::Double: values[i].floating = va_arg(*args, double); break;
        case ArgType::LongDouble: values[i].floating = va_arg(*args, long double); break;
        case ArgType::Pointer: values[i].pointer = va_arg(*args, void*); break;
        case ArgType::None: break;
        }
    }

    for (int i = 0; i < parsed.count; ++i)
    {
        Param& param = parsed.params[i];
        Conversion& conv = param.conv;
        if (param.widthIndex)
        {
            const int64_t width = static_cast<int32_t>(values[param.widthIndex].integer);
            if (width < 0)
            {
                // A negative width means left alignment, so -8 acts like "-8" in the text.
                // INT32_MIN has no positive int counterpart and becomes INT32_MAX.
                conv.flags = (conv.flags | kLeft) & ~kZero;
                conv.width = width == INT32_MIN ? INT32_MAX : static_cast<int>(-width);
            }
            else
            {
                conv.width = static_cast<int>(width);
            }
        }
        if (param.precisionIndex)
        {
            const int precision = static_cast<int32_t>(values[param.precisionIndex].integer);
            // A negative precision counts as none given. Clearing the flag also lets a sticky
            // parameter supply one below.
            conv.precision = precision < 0 ? -1 : precision;
            if (precision < 0)
                conv.flags &= ~kPrecision;
        }
        if (param.baseIndex)
        {
            const int base = static_cast<int32_t>(values[param.baseIndex].integer);
            // Refused before any output, like a bad base written in the text itself.
            if (base < 2 || base > 36)
                return kParseError;
            conv.base = base;
        }
        // The sticky parameter always comes earlier in the list, so its own '*' values are already
        // filled in. In "%!8.2f %f" the second number also gets width 8 and precision 2.
        if (param.stickyFrom >= 0)
        {
            const Conversion& from = parsed.params[param.stickyFrom].conv;
            // A width given by argument counts as given even when it is 0, so it is not replaced.
            if (conv.width == 0 && !param.widthIndex)
                conv.width = from.width;
            if (!(conv.flags & kPrecision) && (from.flags & kPrecision))
            {
                conv.precision = from.precision;
                conv.flags |= kPrecision;
            }
            if (!(conv.flags & kBase) && (from.flags & kBase))
            {
                conv.base = from.base;
                conv.flags |= kBase;
            }
            if (conv.flags & kLeft)
                conv.flags &= ~kZero;
        }
        if (param.handleIndex)
            param.handle = static_cast<KDFormatHandleKHR*>(values[param.handleIndex].pointer);
        if (param.valueIndex)
        {
            const ArgValue& value = values[param.valueIndex];
            param.integer = value.integer;
            param.floating = value.floating;
            param.pointer = value.pointer;
        }
    }
    return 0;
}

} // namespace

int Prepare(const char* format, bool input, va_list args, Parsed& parsed)
{
    if (!format)
        return kParseError;
    Parser parser(input, parsed);
    if (parser.Run(format) != 0)
        return kParseError;
    va_list copy;
    // Reading from a copy leaves the caller's list where it was. The copy is also a true va_list
    // object whose address can be passed on; a parameter may have decayed to a pointer where
    // va_list is an array.
    va_copy(copy, args);
    const int fetched = Fetch(parsed, &copy);
    va_end(copy);
    return fetched;
}

//-----------------------------------------------------------------------------
// [SECTION] Integer and text writers
//-----------------------------------------------------------------------------

namespace
{

const char kLowerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpperDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Writes sign, prefix and body with the width: spaces or zeros before, spaces after.
void WritePadded(Sink& sink, const Conversion& conv, const char* sign, const char* prefix, const char* body,
                 size_t bodyLength, int64_t zeros)
{
    const size_t signLength = std::strlen(sign);
    const size_t prefixLength = std::strlen(prefix);
    int64_t length = static_cast<int64_t>(signLength + prefixLength + bodyLength) + zeros;
    // Zero filling goes between the prefix and the body, so the sign stays in front. With width 8,
    // "-" and "42" need five zeros and give -0000042; "0x" and "ff" give 0x0000ff. No spaces
    // remain to be written then.
    if ((conv.flags & kZero) && !(conv.flags & kLeft) && conv.width > length)
    {
        zeros += conv.width - length;
        length = conv.width;
    }
    const int64_t spaces = conv.width > length ? conv.width - length : 0;
    if (!(conv.flags & kLeft))
        sink.Fill(' ', spaces);
    sink.Write(sign, signLength);
    sink.Write(prefix, prefixLength);
    sink.Fill('0', zeros);
    sink.Write(body, bodyLength);
    if (conv.flags & kLeft)
        sink.Fill(' ', spaces);
}

// A minus sign beats '+', and '+' beats the space flag. The '+' flag has no effect on unsigned
// conversions.
const char* SignOf(const Conversion& conv, bool negative, bool isSigned)
{
    if (negative)
        return "-";
    if ((conv.flags & kPlus) && isSigned)
        return "+";
    if (conv.flags & kSpace)
        return " ";
    return "";
}

// Inserts the separator between groups counted from the right; digits hold length characters.
size_t Group(const char* digits, size_t length, char* out)
{
    const Grouping grouping = CurrentGrouping();
    const size_t separatorLength = std::strlen(grouping.separator);
    // Mark where separators go, from the right.
    bool before[65] = {};
    size_t position = length;
    int group = 0;
    // With groups {3}, "1234567" is marked before digits 4 and 1 and becomes 1,234,567. With {3,
    // 2}, "12345678" becomes 1,23,45,678. Past the given entries, 0 repeats the last size; the 64
    // extra rounds cover groups of one digit in the longest number.
    for (size_t i = 0; i < grouping.count + 64 && position > 0; ++i)
    {
        const unsigned char entry = i < grouping.count ? grouping.groups[i] : 0;
        if (entry == kNoMoreGroups)
            break;
        if (entry != 0)
            group = entry;
        if (group <= 0)
            break;
        // Stops when the remaining digits fit in one group, so no separator is put before the
        // first digit.
        if (position <= static_cast<size_t>(group))
            break;
        position -= group;
        before[position] = true;
    }
    size_t n = 0;
    for (size_t i = 0; i < length; ++i)
    {
        if (before[i])
        {
            std::memcpy(out + n, grouping.separator, separatorLength);
            n += separatorLength;
        }
        out[n++] = digits[i];
    }
    return n;
}

} // namespace

void WriteInteger(Sink& sink, const Conversion& conv, uint64_t magnitude, bool negative)
{
    const int base = conv.base >= 2 && conv.base <= 36 ? conv.base : 10;
    const char* alphabet = conv.flags & kUpper ? kUpperDigits : kLowerDigits;
    // Binary is the longest form: 64 digits for a 64-bit value.
    char reversed[64];
    size_t count = 0;
    // A zero value with precision 0 writes no digits, as C requires. In other cases the do loop
    // gives zero its single digit.
    if (magnitude != 0 || conv.precision != 0)
    {
        do
        {
            reversed[count++] = alphabet[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
    }
    char digits[65];
    for (size_t i = 0; i < count; ++i)
        digits[i] = reversed[count - 1 - i];
    const bool zeroValue = count == 0 || (count == 1 && digits[0] == '0');

    const char c = conv.conversion;
    const bool isSigned = c == 'd' || c == 'i';
    const char* prefix = "";
    // The precision is a minimum number of digits: "%.5d" of 42 adds three zeros and gives 00042.
    int64_t zeros = conv.precision > static_cast<int>(count) ? conv.precision - count : 0;
    // The alternative octal form needs a leading 0 but not a second one, so it is added only when
    // the precision has not already supplied it: "%#o" of 8 gives 010.
    if ((conv.flags & kAlt) && c == 'o' && zeros == 0 && (count == 0 || digits[0] != '0'))
        zeros = 1;
    if ((conv.flags & kAlt) && !zeroValue)
    {
        if (c == 'x' || c == 'X')
            prefix = c == 'x' ? "0x" : "0X";
        else if (c == 'b' || c == 'B')
            prefix = c == 'b' ? "0b" : "0B";
    }

    Conversion padding = conv;
    // As in C, a precision switches off zero filling for integers, so the rest of the width is
    // written as spaces.
    if (conv.precision >= 0)
        padding.flags &= ~kZero;
    if (conv.flags & kQuote)
    {
        // Room for a full separator in front of every digit. The zeros added for precision are
        // written outside this buffer and are not grouped.
        char grouped[65 * (kMaxSeparator + 1)];
        const size_t length = Group(digits, count, grouped);
        WritePadded(sink, padding, SignOf(conv, negative, isSigned), prefix, grouped, length, zeros);
        return;
    }
    WritePadded(sink, padding, SignOf(conv, negative, isSigned), prefix, digits, count, zeros);
}

namespace
{

// The escaped form of one character; returns its length.
size_t Escape(unsigned char c, char out[4])
{
    static const char kControls[] = "abtnvfr";
    if (c == '\\')
    {
        out[0] = out[1] = '\\';
        return 2;
    }
    if (c >= 32 && c <= 126)
    {
        out[0] = static_cast<char>(c);
        return 1;
    }
    // Codes 7 to 13 have letter escapes in table order: a newline is 10, and entry 3 is 'n'. Other
    // bytes outside 32 to 126 become \x and two digits, so each byte of a multibyte character is
    // escaped by itself.
    if (c >= 7 && c <= 13)
    {
        out[0] = '\\';
        out[1] = kControls[c - 7];
        return 2;
    }
    out[0] = '\\';
    out[1] = 'x';
    out[2] = kLowerDigits[c >> 4];
    out[3] = kLowerDigits[c & 15];
    return 4;
}

} // namespace

// The caller has already cut the text to the precision, so length counts source bytes and not
// their escaped forms. Zero filling is not applied to text.
void WriteText(Sink& sink, const Conversion& conv, const char* text, size_t length)
{
    const bool escaped = conv.flags & kAlt;
    const bool quoted = conv.flags & kQuote;
    int64_t shown = static_cast<int64_t>(length);
    // The escaped length must be known before the left padding is written, so the text is gone
    // through twice. For "a" and a newline it is 3, and a width of 6 leaves three spaces.
    if (escaped)
    {
        shown = 0;
        char buffer[4];
        for (size_t i = 0; i < length; ++i)
            shown += Escape(static_cast<unsigned char>(text[i]), buffer);
    }
    if (quoted)
        shown += 2;
    const int64_t spaces = conv.width > shown ? conv.width - shown : 0;
    if (!(conv.flags & kLeft))
        sink.Fill(' ', spaces);
    if (quoted)
        sink.Put('"');
    if (escaped)
    {
        char buffer[4];
        for (size_t i = 0; i < length; ++i)
            sink.Write(buffer, Escape(static_cast<unsigned char>(text[i]), buffer));
    }
    else
    {
        sink.Write(text, length);
    }
    if (quoted)
        sink.Put('"');
    if (conv.flags & kLeft)
        sink.Fill(' ', spaces);
}

//-----------------------------------------------------------------------------
// [SECTION] Floating writer
//-----------------------------------------------------------------------------

namespace
{

// The exact digits of a finite, non-negative long double in a base from 2 to 36. The value is
// mantissa × 2^exponent with a 64-bit mantissa, so big integers give every digit without error.
class DigitSource
{
public:
    DigitSource(long double value, int base) : m_base(base)
    {
        int exponent = 0;
        const long double fraction = std::frexp(value, &exponent);
        // frexp gives a fraction from 0.5 up to 1, so scaling by 2^64 turns the whole long double
        // mantissa into an integer. For 10.5 the fraction is 0.65625 and the exponent 4, so 60
        // bits lie behind the point and mantissa >> 60 is 10.
        const uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
        const int shift = exponent - 64; // value = mantissa × 2^shift
        if (shift >= 0)
        {
            IntegerDigits(Shifted(mantissa, shift));
            return;
        }
        const int fractionBits = -shift;
        // Shifting a 64-bit value by 64 or more is undefined, so values that small are handled
        // apart: the integer part is 0 and the whole mantissa is fraction.
        const uint64_t integer = fractionBits >= 64 ? 0 : mantissa >> fractionBits;
        const uint64_t rest = fractionBits >= 64 ? mantissa : mantissa & ((uint64_t(1) << fractionBits) - 1);
        IntegerDigits({static_cast<uint32_t>(integer), static_cast<uint32_t>(integer >> 32)});
        // Left-align the fraction in whole words: fraction = m_fraction / 2^(32 × words).
        const int words = (fractionBits + 31) / 32;
        // For 60 fraction bits there are two words and the shift is 4, which puts the first
        // fraction bit at the top of the last word. NextFraction depends on that to get its digit
        // as the final carry.
        const int align = words * 32 - fractionBits;
        m_fraction.assign(words + 1, 0);
        const std::vector<uint32_t> aligned = Shifted(rest, align);
        for (size_t i = 0; i < aligned.size() && i < m_fraction.size(); ++i)
            m_fraction[i] = aligned[i];
        m_fraction.resize(words);
    }

    // The integer part's digits, most significant first; empty for 0.
    const std::string& Integer() const { return m_integer; }

    // The next fraction digit.
    int NextFraction()
    {
        // Multiplies the whole fraction by the base; what spills over the top word is the next
        // digit. For one half in base 10, 0x80000000 × 10 is 5 × 2^32, so the digit is 5 and zeros
        // remain. Words run from least to most significant, and each call uses up one digit.
        uint64_t carry = 0;
        for (uint32_t& word : m_fraction)
        {
            const uint64_t t = static_cast<uint64_t>(word) * m_base + carry;
            word = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        return static_cast<int>(carry);
    }

    // Tells rounding whether anything follows the digits already taken, which separates an exact
    // tie from a value just above it.
    bool FractionLeft() const
    {
        for (uint32_t word : m_fraction)
            if (word != 0)
                return true;
        return false;
    }

private:
    static std::vector<uint32_t> Shifted(uint64_t value, int shift)
    {
        // A 64-bit value moved by up to 31 bits covers at most 95, hence three words above the
        // whole-word offset.
        std::vector<uint32_t> words(shift / 32 + 3, 0);
        const int bit = shift % 32;
        const size_t at = shift / 32;
        const unsigned __int128 wide = static_cast<unsigned __int128>(value) << bit;
        words[at] = static_cast<uint32_t>(wide);
        words[at + 1] = static_cast<uint32_t>(wide >> 32);
        words[at + 2] = static_cast<uint32_t>(wide >> 64);
        return words;
    }

    // Divides the number by the base again and again. The remainders are the digits from the last
    // to the first, so they are reversed at the end. They are stored as values, not characters.
    void IntegerDigits(std::vector<uint32_t> number)
    {
        while (!number.empty() && number.back() == 0)
            number.pop_back();
        while (!number.empty())
        {
            uint64_t remainder = 0;
            for (size_t i = number.size(); i-- > 0;)
            {
                const uint64_t t = (remainder << 32) | number[i];
                number[i] = static_cast<uint32_t>(t / m_base);
                remainder = t % m_base;
            }
            m_integer.push_back(static_cast<char>(remainder));
            while (!number.empty() && number.back() == 0)
                number.pop_back();
        }
        std::reverse(m_integer.begin(), m_integer.end());
    }

    int m_base;
    std::string m_integer;
    std::vector<uint32_t> m_fraction;
};

// Digits (values 0-35, no leading zeros; empty for zero) with the position of the first one:
// value ≈ 0.d1d2… × base^(top + 1).
struct Rounded
{
    std::string digits;
    // The power of the base that the first digit stands for: 0 is the units place and -1 the first
    // place after the point. For 10.5 the digits are 1, 0, 5 and top is 1.
    int top = 0;
};

// Rounds to nearest (ties to even) either after `count` fraction digits (fixed) or after `count`
// significant digits.
Rounded Generate(long double value, int base, bool fixed, int count)
{
    Rounded r;
    if (value == 0)
        return r;
    DigitSource source(value, base);
    std::string digits = source.Integer();
    int top = digits.empty() ? -1 : static_cast<int>(digits.size()) - 1;
    // Zeros right after the point are not significant, so they are skipped and only lower top. The
    // loop ends because zero itself returned above.
    if (!fixed && digits.empty())
    {
        int d = 0;
        while ((d = source.NextFraction()) == 0)
            --top;
        digits.push_back(static_cast<char>(d));
    }
    // The number of leading digits to keep. For 0.0625 with three fraction digits, top is -1 and
    // keep is 3: the digits are 0, 6, 2, 5, and the 5 decides the rounding. It is an exact tie
    // after an even 2, so the result is 0.062.
    const int64_t keep = fixed ? static_cast<int64_t>(top) + count + 1 : count;
    if (keep < 0)
    {
        r.top = top;
        return r; // far below the last written digit
    }
    // Takes one digit more than is kept, so digits[keep] below always exists.
    while (static_cast<int64_t>(digits.size()) <= keep)
        digits.push_back(static_cast<char>(source.NextFraction()));
    const int roundDigit = digits[keep];
    bool sticky = source.FractionLeft();
    for (size_t i = keep + 1; i < digits.size() && !sticky; ++i)
        sticky = digits[i] != 0;
    digits.resize(keep);

    bool up;
    if (base % 2 == 0)
        up = roundDigit > base / 2 || (roundDigit == base / 2 && (sticky || (!digits.empty() && digits.back() % 2 == 1)));
    else
        up = roundDigit * 2 >= base;
    if (up)
    {
        size_t i = digits.size();
        // A carry runs left through the highest digits. Rounding 9.96 to one fraction digit turns
        // 9, 9 into 0, 0 with a 1 in front, so top grows and the text is 10.0. With a fixed count
        // of significant digits, the extra last one is dropped again.
        while (i > 0 && digits[i - 1] == base - 1)
            digits[--i] = 0;
        if (i > 0)
        {
            ++digits[i - 1];
        }
        else
        {
            digits.insert(digits.begin(), 1);
            ++top;
            if (!fixed)
                digits.pop_back();
        }
    }
    // Restores the rule that the first digit is not zero. If everything rounded away the digits
    // end up empty, which the layout functions treat as zero.
    size_t leading = 0;
    while (leading < digits.size() && digits[leading] == 0)
        ++leading;
    digits.erase(0, leading);
    r.digits = std::move(digits);
    r.top = top - static_cast<int>(leading);
    return r;
}

// Position is a power of the base. Places before the first digit or after the last one read as
// '0', which is how a long precision gets its trailing zeros.
char DigitAt(const Rounded& r, int position, const char* alphabet)
{
    const int64_t index = static_cast<int64_t>(r.top) - position;
    if (index < 0 || index >= static_cast<int64_t>(r.digits.size()))
        return '0';
    return alphabet[static_cast<int>(r.digits[index])];
}

void AppendExponent(std::string& body, char letter, int exponent)
{
    body.push_back(letter);
    body.push_back(exponent < 0 ? '-' : '+');
    // Widened before negation so that the smallest int has a positive counterpart too. One-digit
    // exponents get a leading zero, as in 1e+05.
    const std::string digits = std::to_string(exponent < 0 ? -static_cast<int64_t>(exponent) : exponent);
    if (digits.size() < 2)
        body.push_back('0');
    body += digits;
}

void LayOutFixed(std::string& body, const Rounded& r, int precision, const char* alphabet, bool point)
{
    // Starting no lower than the units place gives values below 1 their 0 in front of the point.
    const int top = r.digits.empty() ? 0 : std::max(r.top, 0);
    for (int position = top; position >= 0; --position)
        body.push_back(DigitAt(r, position, alphabet));
    if (precision > 0 || point)
        body.push_back('.');
    for (int i = 1; i <= precision; ++i)
        body.push_back(DigitAt(r, -i, alphabet));
}

void LayOutExponential(std::string& body, const Rounded& r, int precision, const char* alphabet, bool point,
                       char letter)
{
    // Zero has no first digit, so its exponent is written as 0.
    const int top = r.digits.empty() ? 0 : r.top;
    body.push_back(DigitAt(r, top, alphabet));
    if (precision > 0 || point)
        body.push_back('.');
    for (int i = 1; i <= precision; ++i)
        body.push_back(DigitAt(r, top - i, alphabet));
    AppendExponent(body, letter, top);
}

// Looks only at the part before to, so the zeros of an exponent are kept. The point goes too when
// no digit is left behind it, and text without a point is unchanged, so 100 keeps its zeros.
void StripZeros(std::string& body, size_t from, size_t to)
{
    const size_t point = body.find('.', from);
    if (point == std::string::npos || point >= to)
        return;
    size_t end = to;
    while (end > point + 1 && body[end - 1] == '0')
        --end;
    if (end == point + 1)
        --end;
    body.erase(end, to - end);
}

// Hexadecimal notation with a power-of-two exponent: 1.xxx × 2^e.
void LayOutHex(std::string& body, long double value, const Conversion& conv, const char* alphabet)
{
    int exponent = 0;
    int lead = 0;
    std::string digits;
    if (value != 0)
    {
        // Doubling the fraction brings it to between 1 and 2, so the leading digit is 1. For 12,
        // frexp gives 0.75 and 4, which becomes 1.5 with exponent 3 and the single digit 8.
        long double m = std::frexp(value, &exponent) * 2;
        --exponent;
        lead = 1;
        m -= 1;
        const int wanted = conv.precision >= 0 ? conv.precision : 24;
        // Without a precision the loop ends when the mantissa is used up; with one it continues
        // with zeros to the requested length.
        while (static_cast<int>(digits.size()) < wanted && (m != 0 || conv.precision >= 0))
        {
            m *= 16;
            const int d = static_cast<int>(m);
            m -= d;
            digits.push_back(static_cast<char>(d));
        }
        m *= 16;
        const int next = static_cast<int>(m);
        m -= next;
        // Rounds to nearest with ties to the even digit. When no fraction digits are kept, the
        // leading digit takes that role and may become 2, leaving the exponent unchanged.
        const bool odd = digits.empty() ? lead % 2 == 1 : digits.back() % 2 == 1;
        if (next > 8 || (next == 8 && (m != 0 || odd)))
        {
            size_t i = digits.size();
            while (i > 0 && digits[i - 1] == 15)
                digits[--i] = 0;
            if (i > 0)
                ++digits[i - 1];
            else
                ++lead;
        }
    }
    else if (conv.precision > 0)
    {
        digits.assign(conv.precision, 0);
    }
    body.push_back(alphabet[lead]);
    if (!digits.empty() || (conv.flags & kAlt))
        body.push_back('.');
    for (char d : digits)
        body.push_back(alphabet[static_cast<int>(d)]);
    AppendExponent(body, conv.flags & kUpper ? 'P' : 'p', exponent);
}

} // namespace

void WriteFloating(Sink& sink, const Conversion& conv, long double value)
{
    const bool upper = conv.flags & kUpper;
    // Written as text, so "0" flags pad with spaces instead of zeros. The cleared flags would
    // otherwise add quotes or escapes.
    if (std::isnan(value) || std::isinf(value))
    {
        Conversion text = conv;
        text.flags &= ~(kAlt | kQuote);
        text.precision = -1;
        const char* word = std::isnan(value) ? (upper ? "NAN" : "nan")
                           : std::signbit(value) ? (upper ? "-INF" : "-inf")
                                                 : (upper ? "INF" : "inf");
        WriteText(sink, text, word, std::strlen(word));
        return;
    }
    // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so it is
    // written with its minus.
    const bool negative = std::signbit(value);
    const long double magnitude = negative ? -value : value;
    const char* alphabet = upper ? kUpperDigits : kLowerDigits;
    const bool point = conv.flags & kAlt;
    std::string body;
    if (conv.flags & kHex)
    {
        LayOutHex(body, magnitude, conv, alphabet);
        WritePadded(sink, conv, SignOf(conv, negative, true), upper ? "0X" : "0x", body.data(), body.size(), 0);
        return;
    }

    const int base = conv.base >= 2 && conv.base <= 36 ? conv.base : 10;
    // In base 16 'e' is a digit, so the exponent needs another letter.
    const char letter = base == 16 ? (upper ? 'P' : 'p') : (upper ? 'E' : 'e');
    // 'R': the type's own significant digits, the rest written as zeros.
    const int ownDigits = conv.flags & kLongDouble ? 18 : conv.flags & kShort ? 6 : 15;
    const bool own = conv.flags & kOwnDigits;
    // The own-digits flag overrides a precision given in the text.
    int precision = own ? ownDigits : conv.precision >= 0 ? conv.precision : 6;

    if (conv.flags & kGeneral)
    {
        const int significant = precision == 0 ? 1 : precision;
        const Rounded r = Generate(magnitude, base, false, own ? std::min(significant, ownDigits) : significant);
        // The notation is chosen from the rounded value: 999999.5 to six significant digits
        // becomes 1 with top 6, which no longer fits in six places, so it is written as 1e+06.
        const int top = r.digits.empty() ? 0 : r.top;
        if (top < significant && top >= -4)
            LayOutFixed(body, r, significant - 1 - top, alphabet, point);
        else
            LayOutExponential(body, r, significant - 1, alphabet, point, letter);
        if (!point)
            StripZeros(body, 0, body.find(letter) == std::string::npos ? body.size() : body.find(letter));
    }
    else if (conv.flags & kExponential)
    {
        const int significant = precision + 1;
        const Rounded r = Generate(magnitude, base, false, own ? std::min(significant, ownDigits) : significant);
        LayOutExponential(body, r, precision, alphabet, point, letter);
    }
    else
    {
        // If the fixed form would show more digits than the type holds, the value is rounded again
        // to that many significant digits, and DigitAt fills the places behind them with zeros.
        Rounded r = Generate(magnitude, base, true, precision);
        if (own && !r.digits.empty() && static_cast<int>(r.digits.size()) > ownDigits)
            r = Generate(magnitude, base, false, ownDigits);
        LayOutFixed(body, r, precision, alphabet, point);
    }
    // The zero flag stays in force beside a precision, unlike for integers: "%08.2f" of -3.14159
    // gives -0003.14.
    WritePadded(sink, conv, SignOf(conv, negative, true), "", body.data(), body.size(), 0);
}

//-----------------------------------------------------------------------------
// [SECTION] Emitting a parsed format
//-----------------------------------------------------------------------------

namespace
{

// Cuts the raw argument to the size the flags name and returns its magnitude, with the sign apart.
// For 200, "%hhd" yields 56 and negative, while "%hhu" yields 200. A -1 read as a plain unsigned
// int becomes 4294967295.
uint64_t Sized(uint64_t raw, uint32_t flags, ArgType type, bool isSigned, bool& negative)
{
    // Each branch picks its own type: a ?: of a signed and an unsigned one would lose the sign.
    int64_t value;
    if (flags & kChar)
        value = isSigned ? int64_t{static_cast<int8_t>(raw)} : int64_t{static_cast<uint8_t>(raw)};
    else if (flags & kShort)
        value = isSigned ? int64_t{static_cast<int16_t>(raw)} : int64_t{static_cast<uint16_t>(raw)};
    else if (type != ArgType::Int64)
        value = isSigned ? int64_t{static_cast<int32_t>(raw)} : int64_t{static_cast<uint32_t>(raw)};
    else
        return isSigned && static_cast<int64_t>(raw) < 0 ? (negative = true, 0 - raw) : (negative = false, raw);
    negative = isSigned && value < 0;
    // Negated as unsigned, because the most negative value has no positive counterpart in a signed
    // type.
    return negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// The flags must match the type the caller's pointer really has, since they decide how many bytes
// are written. A null target is skipped.
void StoreCount(void* target, uint32_t flags, int64_t count)
{
    if (!target)
        return;
    if (flags & kChar)
        *static_cast<signed char*>(target) = static_cast<signed char>(count);
    else if (flags & kShort)
        *static_cast<int16_t*>(target) = static_cast<int16_t>(count);
    else if (flags & (kLong | k64 | kSize | kPtrdiff | kLargest))
        *static_cast<int64_t*>(target) = count;
    else
        *static_cast<int32_t*>(target) = static_cast<int32_t>(count);
}

void EmitParam(Sink& sink, Param& param)
{
    Conversion& conv = param.conv;
    switch (param.kind)
    {
    case Kind::Integer:
    {
        const bool isSigned = !(conv.flags & kUnsigned);
        bool negative = false;
        const uint64_t magnitude = Sized(param.integer, conv.flags, param.valueType, isSigned, negative);
        WriteInteger(sink, conv, magnitude, negative);
        break;
    }
    case Kind::Floating:
        WriteFloating(sink, conv, param.floating);
        break;
    case Kind::Character:
    {
        // The length is passed as 1, so a zero byte is written like any other character.
        const char c = static_cast<char>(param.integer);
        Conversion text = conv;
        text.precision = -1;
        WriteText(sink, text, &c, 1);
        break;
    }
    case Kind::String:
    {
        const char* text = static_cast<const char*>(param.pointer);
        if (!text)
        {
            // Written as it is, without width or precision, unlike the null pointer case below,
            // which keeps its width and left alignment.
            sink.Write("(nil)", 5);
            break;
        }
        // strnlen stops at the precision, so a text with a precision needs no terminator within
        // that many bytes.
        const size_t length = conv.precision >= 0 ? strnlen(text, conv.precision) : std::strlen(text);
        WriteText(sink, conv, text, length);
        break;
    }
    case Kind::Pointer:
    {
        if (!param.pointer)
        {
            Conversion text = conv;
            text.flags &= kLeft;
            text.precision = -1;
            WriteText(sink, text, "(nil)", 5);
            break;
        }
        Conversion hex = conv;
        hex.conversion = 'x';
        hex.base = 16;
        hex.flags = (conv.flags & kLeft) | kAlt;
        // At least eight digits are written, so 0x1234 appears as 0x00001234. Only the left flag
        // is carried over, so no sign or grouping can appear.
        hex.precision = std::max(conv.precision, 8);
        WriteInteger(sink, hex, reinterpret_cast<uintptr_t>(param.pointer), false);
        break;
    }
    case Kind::Count:
        StoreCount(param.pointer, conv.flags, sink.committed);
        break;
    case Kind::LastError:
    {
        // Used when the code has no text: code 5 is written as "#5". The '#', a 32-bit number with
        // its sign and a terminator need at most 13 bytes.
        char number[16];
        const char* text = param.errorText;
        if (!text)
        {
            BufferSink numberSink(number, sizeof number);
            numberSink.Put('#');
            Conversion plain;
            plain.conversion = 'd';
            WriteInteger(numberSink, plain, param.errorCode < 0 ? 0 - static_cast<uint64_t>(param.errorCode) : param.errorCode,
                         param.errorCode < 0);
            numberSink.Finish();
            text = number;
        }
        const size_t length = conv.precision >= 0 ? strnlen(text, conv.precision) : std::strlen(text);
        WriteText(sink, conv, text, length);
        break;
    }
    case Kind::User:
        if (param.handle && param.handle->callback)
        {
            KDFormatRefKHR ref{&sink, conv, param.pointer, param.data};
            param.handle->callback(&ref);
        }
        break;
    case Kind::Set:
    case Kind::Skip:
        break;
    }
}

} // namespace

void Emit(Sink& sink, const char* format, Parsed& parsed)
{
    const char* p = format;
    int next = 0;
    while (*p)
    {
        // Parameters are stored in the order of the text, so comparing p with the next one's begin
        // is enough. This works only with the same format pointer that was parsed.
        if (next < parsed.count && p == parsed.params[next].begin)
        {
            EmitParam(sink, parsed.params[next]);
            p = parsed.params[next].end;
            ++next;
            continue;
        }
        // Skips the first of the two signs and writes the second.
        if (p[0] == '%' && p[1] == '%')
            ++p;
        sink.Put(*p++);
    }
}

int Run(Sink& sink, const char* format, va_list args)
{
    Parsed parsed;
    if (Prepare(format, false, args, parsed) != 0)
        return kParseError;
    Emit(sink, format, parsed);
    return sink.Result();
}

} // namespace tidelink::kd::format

//-----------------------------------------------------------------------------
// [SECTION] Public output functions and the callback accessors
//-----------------------------------------------------------------------------

using namespace tidelink::kd::format;

int kdVsnprintfKHR(char* buffer, size_t size, const char* format, va_list args)
{
    // A null buffer is allowed with size 0, which measures the text without storing it.
    if (!buffer && size != 0)
        return kParseError;
    BufferSink sink(buffer, size);
    const int result = Run(sink, format, args);
    // When the format is refused, nothing has been processed and the buffer is left as it was.
    if (result >= 0 || sink.processed > 0)
        sink.Finish();
    return result;
}

int kdSnprintfKHR(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = kdVsnprintfKHR(buffer, size, format, args);
    va_end(args);
    return result;
}

int kdVsprintfKHR(char* buffer, const char* format, va_list args)
{
    // There is no real limit here: the caller must provide room for the whole text and its
    // terminator.
    return kdVsnprintfKHR(buffer, INT32_MAX, format, args);
}

int kdSprintfKHR(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = kdVsprintfKHR(buffer, format, args);
    va_end(args);
    return result;
}

KDFormatHandleKHR* kdFormatRegister(KDFormatCallbackKHR callback, const char* name)
{
    // Names that start with ':' are reserved for the hooks and never yield a handle. A null
    // callback removes the hook.
    if (name && name[0] == ':')
    {
        std::lock_guard lock(g_registryMutex);
        if (std::strcmp(name, ":enter") == 0)
            g_enterHook = callback;
        else if (std::strcmp(name, ":leave") == 0)
            g_leaveHook = callback;
        return nullptr;
    }
    if (name && std::strlen(name) >= kMaxNamespace)
        return nullptr;
    auto* handle = new KDFormatHandleKHR;
    handle->callback = callback;
    // A handle without a name cannot be found by the parser; it is used by passing it as an
    // argument to a "<data>" conversion.
    if (!name)
        return handle;
    std::strcpy(handle->name, name);
    // The search for a duplicate and the insertion share one lock, so two threads cannot both
    // register the same name. The first one keeps it, and the second gets null.
    const bool added = WithRegistry([&] {
        for (KDFormatHandleKHR* other : g_registry)
            if (std::strcmp(other->name, name) == 0)
                return false;
        g_registry.push_back(handle);
        handle->listed = true;
        return true;
    });
    if (!added)
    {
        delete handle;
        return nullptr;
    }
    return handle;
}

void kdFormatUnregister(KDFormatHandleKHR* handle)
{
    if (!handle)
        return;
    // The handle leaves the list before it is deleted, so no later search returns a freed one. No
    // format still being written may use it.
    if (handle->listed)
    {
        WithRegistry([&] {
            std::erase(g_registry, handle);
            return true;
        });
    }
    delete handle;
}

void kdFormatSetGroupingKHR(const char* separator, const unsigned char* groups, size_t count)
{
    // Starts from the defaults, so each call replaces the whole setting: a null separator brings
    // back the comma, and null groups switch grouping off. Separators are cut to 7 bytes and the
    // list to 16 entries.
    Grouping grouping;
    if (separator)
    {
        std::strncpy(grouping.separator, separator, kMaxSeparator);
        grouping.separator[kMaxSeparator] = '\0';
    }
    if (groups && count > 0)
    {
        grouping.count = std::min(count, kMaxGroups);
        std::memcpy(grouping.groups, groups, grouping.count);
    }
    std::lock_guard lock(g_groupingMutex);
    g_grouping = grouping;
}

namespace
{

uint32_t FlagBit(KDFormatFlagKHR flag)
{
    // Indexed by the public enumeration, so the order must follow its values. A value outside the
    // table maps to 0, which reads as not set and changes nothing when set.
    static const uint32_t kBits[] = {kLong, k64,    kLongDouble, kShort,  kChar,   kAlt,     kLeft, kSpace,
                                     kPlus, kZero,  kQuote,      kUpper,  kLargest, kPtrdiff, kSize};
    const auto index = static_cast<size_t>(flag);
    return index < sizeof kBits / sizeof kBits[0] ? kBits[index] : 0;
}

} // namespace

void* kdFormatRefArgument(const KDFormatRefKHR* ref) { return ref->argument; }
const char* kdFormatRefData(const KDFormatRefKHR* ref) { return ref->data; }
int kdFormatRefGetWidth(const KDFormatRefKHR* ref) { return ref->conv.width; }
void kdFormatRefSetWidth(KDFormatRefKHR* ref, int width) { ref->conv.width = width < 0 ? 0 : width; }
int kdFormatRefGetPrecision(const KDFormatRefKHR* ref) { return ref->conv.precision; }
void kdFormatRefSetPrecision(KDFormatRefKHR* ref, int precision) { ref->conv.precision = precision < 0 ? -1 : precision; }
int kdFormatRefGetBase(const KDFormatRefKHR* ref) { return ref->conv.base; }

void kdFormatRefSetBase(KDFormatRefKHR* ref, int base)
{
    // An invalid base is ignored and the previous one stays, so the writers do not receive a
    // divisor of 0 or 1 from here.
    if (base >= 2 && base <= 36)
        ref->conv.base = base;
}

int kdFormatRefGetFlag(const KDFormatRefKHR* ref, KDFormatFlagKHR flag)
{
    return (ref->conv.flags & FlagBit(flag)) != 0;
}

void kdFormatRefSetFlag(KDFormatRefKHR* ref, KDFormatFlagKHR flag, int on)
{
    if (on)
        ref->conv.flags |= FlagBit(flag);
    else
        ref->conv.flags &= ~FlagBit(flag);
}

namespace
{

// The letter matters to WriteInteger, which takes signedness and the prefix from it: with 'd' a
// '+' flag works and the alternative flag adds no 0x. A callback may have set both left and zero,
// so the parser's rule that left wins is applied again.
Conversion RefSpec(const KDFormatRefKHR* ref, char conversion, uint32_t add)
{
    Conversion conv = ref->conv;
    conv.conversion = conversion;
    conv.flags |= add;
    if (conv.flags & kLeft)
        conv.flags &= ~kZero;
    return conv;
}

} // namespace

void kdFormatRefWriteInt(KDFormatRefKHR* ref, int64_t value)
{
    // Negated as unsigned, so the smallest 64-bit value gives 2^63 instead of overflowing.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    WriteInteger(*ref->sink, RefSpec(ref, 'd', 0), magnitude, value < 0);
}

void kdFormatRefWriteUint(KDFormatRefKHR* ref, uint64_t value)
{
    WriteInteger(*ref->sink, RefSpec(ref, 'u', kUnsigned), value, false);
}

void kdFormatRefWriteDouble(KDFormatRefKHR* ref, double value)
{
    // The general form wins if both flags are set. WriteFloating picks the notation from these
    // flags, not from the letter.
    const uint32_t form = ref->conv.flags & (kExponential | kGeneral);
    WriteFloating(*ref->sink, RefSpec(ref, form & kGeneral ? 'g' : form ? 'e' : 'f', 0), value);
}

void kdFormatRefWriteString(KDFormatRefKHR* ref, const char* text)
{
    if (!text)
    {
        ref->sink->Write("(nil)", 5);
        return;
    }
    const Conversion conv = RefSpec(ref, 's', 0);
    WriteText(*ref->sink, conv, text, conv.precision >= 0 ? strnlen(text, conv.precision) : std::strlen(text));
}

int kdFormatRefVprintf(KDFormatRefKHR* ref, const char* format, va_list args)
{
    // The sink already holds the outer format's output, so the result is the difference: only what
    // this call processed. A refused format returns before the sink is touched.
    const int64_t before = ref->sink->processed;
    Parsed parsed;
    if (Prepare(format, false, args, parsed) != 0)
        return kParseError;
    Emit(*ref->sink, format, parsed);
    return static_cast<int>(ref->sink->processed - before);
}

int kdFormatRefPrintf(KDFormatRefKHR* ref, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = kdFormatRefVprintf(ref, format, args);
    va_end(args);
    return result;
}
