#pragma once

// The input side of the format engine: a source of characters with one character of look-ahead.

#include "tidelink/kd/FormatEngine.h"

namespace tidelink::kd::format
{

class Source
{
public:
    virtual ~Source() = default;
    // Reads the first character as look-ahead.
    void Start() { m_current = Read(); }
    // The look-ahead character, -1 at the end.
    int Current() const { return m_current; }
    // Uses the look-ahead character and reads the next one.
    void Advance()
    {
        if (m_current < 0)
            return;
        ++m_consumed;
        m_current = Read();
    }
    // Characters used so far (not counting the look-ahead).
    int64_t Consumed() const { return m_consumed; }
    // A character was read but not used.
    bool Pending() const { return m_current >= 0; }

protected:
    // The next character as 0-255, or -1.
    virtual int Read() = 0;

private:
    int m_current = -1;
    int64_t m_consumed = 0;
};

// Scans the source under the format: the count of values assigned, -1 when the input ended
// before the first conversion, or kParseError for a bad format or one with "%m" or "%<...>".
int Scan(Source& in, const char* format, va_list args);

} // namespace tidelink::kd::format
