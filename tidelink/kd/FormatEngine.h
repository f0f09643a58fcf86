#pragma once

// The format engine shared by the output and input sides: the parser that turns a whole format
// into at most 64 parameters, the argument fetch, the output sinks and the writers of each kind.

#include "tidelink/kd/KDFormat.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace tidelink::kd::format
{

constexpr int kMaxParams = 64;
constexpr int kMaxNamespace = 64;
constexpr int kMaxData = 256;
constexpr int kParseError = -1;

enum Flag : uint32_t
{
    kSticky = 1u << 0,
    kSpace = 1u << 1,
    kPlus = 1u << 2,
    kLeft = 1u << 3,
    kAlt = 1u << 4,
    kShort = 1u << 5,
    kChar = 1u << 6,
    kLong = 1u << 7,
    k64 = 1u << 8,
    kLongDouble = 1u << 9,
    kSize = 1u << 10,
    kPtrdiff = 1u << 11,
    kLargest = 1u << 12,
    kZero = 1u << 13,
    kUnsigned = 1u << 14,
    kUpper = 1u << 15,
    kQuote = 1u << 16,
    kWide = 1u << 17,
    kIgnore = 1u << 18,
    // markers
    kWidthArg = 1u << 19,
    kPrecision = 1u << 20,
    kPrecisionArg = 1u << 21,
    kBase = 1u << 22,
    kBaseArg = 1u << 23,
    kExponential = 1u << 24,
    kGeneral = 1u << 25,
    kUserArg = 1u << 26,
    kFixedSize = 1u << 27,
    kAmpersand = 1u << 28,
    kOwnDigits = 1u << 29, // 'R'
    kHex = 1u << 30,        // 'a', 'A'
};

enum class Kind : uint8_t
{
    Integer,
    Floating,
    Character,
    String,
    Pointer,
    Count,
    Set,
    LastError,
    User,
    Skip, // '[' in output
};

// How one argument is taken from the list.
enum class ArgType : uint8_t
{
    None,
    Int,
    Int64,
    Double,
    LongDouble,
    Pointer,
};

// The settings the writers use; a user callback sees and changes them.
struct Conversion
{
    uint32_t flags = 0;
    int width = 0;
    int precision = -1; // -1: none
    int base = 10;
    char conversion = 0;
};

struct Param
{
    Kind kind = Kind::Integer;
    Conversion conv;
    const char* begin = nullptr; // the '%' in the format
    const char* end = nullptr;   // after the conversion
    const char* set = nullptr;   // input sets: after the '['
    const char* setEnd = nullptr; // the closing ']'
    // Argument indexes, 1-based, 0 when not taken from the list.
    int widthIndex = 0;
    int precisionIndex = 0;
    int baseIndex = 0;
    int handleIndex = 0;
    int valueIndex = 0;
    ArgType valueType = ArgType::None;
    int stickyFrom = -1; // the sticky parameter whose settings this one takes over
    // The fetched value.
    uint64_t integer = 0;
    long double floating = 0;
    void* pointer = nullptr;
    // User conversions and the last-error text.
    KDFormatHandleKHR* handle = nullptr;
    char ns[kMaxNamespace + 1] = {};
    char data[kMaxData + 1] = {};
    const char* errorText = nullptr;
    int errorCode = 0;
};

constexpr int kMaxArgs = kMaxParams * 5;

struct Parsed
{
    Param params[kMaxParams];
    ArgType types[kMaxArgs + 1];
    int count = 0;
    int argCount = 0;
};

// Parses the whole format, then takes every argument in index order and resolves widths,
// precisions, bases and sticky settings; 0, or kParseError with nothing read from the input or
// written (a bad format, or a base argument outside 2-36).
int Prepare(const char* format, bool input, va_list args, Parsed& parsed);

// A destination of characters.
class Sink
{
public:
    virtual ~Sink() = default;
    void Put(char c)
    {
        ++processed;
        if (Store(c))
            ++committed;
    }
    void Write(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            Put(text[i]);
    }
    void Fill(char c, int64_t count)
    {
        for (int64_t i = 0; i < count; ++i)
            Put(c);
    }
    // The result of the whole output: the error when one was set, else the processed count.
    int Result() const
    {
        if (error != 0)
            return error;
        return processed > INT32_MAX ? -1 : static_cast<int>(processed);
    }

    int64_t processed = 0;
    int64_t committed = 0;
    int error = 0;

protected:
    virtual bool Store(char c) = 0;
};

class BufferSink final : public Sink
{
public:
    BufferSink(char* buffer, size_t size) : m_buffer(buffer), m_size(size) {}
    // Writes the zero byte after what was stored.
    void Finish()
    {
        if (m_size != 0)
            m_buffer[committed] = '\0';
    }

protected:
    bool Store(char c) override
    {
        if (m_size == 0 || static_cast<uint64_t>(committed) >= m_size - 1)
            return false;
        m_buffer[committed] = c;
        return true;
    }

private:
    char* m_buffer;
    size_t m_size;
};

// Runs a parsed and fetched format into the sink.
void Emit(Sink& sink, const char* format, Parsed& parsed);
// Parse, fetch and emit: the result of the sink, or the parse error.
int Run(Sink& sink, const char* format, va_list args);

// Writers of the kinds, with the settings of the conversion.
void WriteInteger(Sink& sink, const Conversion& conv, uint64_t magnitude, bool negative);
void WriteFloating(Sink& sink, const Conversion& conv, long double value);
void WriteText(Sink& sink, const Conversion& conv, const char* text, size_t length);

// The system's test of a "[:name:]" class of an input set, or null for an unknown name.
using ClassTestFn = int (*)(int);
ClassTestFn ClassTest(const char* name, size_t length);

// The thousands separator of the quote flag (empty text when none is set).
void GroupingSeparator(char* out, size_t size);

} // namespace tidelink::kd::format
