#pragma once

// The engine's diagnostic log. The main log holds any number of plain-text and HTML logs, each over
// a sink it owns; a statement formats its arguments once per registered log and writes every entry
// when the statement ends:
//
//     CV_LOG(L"Data path: %s", path);               // a div of an empty class in HTML logs
//     CV_LOG_ERROR("Cannot open '%s'\n", name);      // a div of class "error"
//     CV_LOG_BLOCK(L"Trying to Load already loaded resource '%s'.\n", name); // the "block" div
//
// Plain-text logs write the entry unchanged; the standard-output sink adds one line feed.

#include "Corvane/Core/Base/Format.h"
#include "Corvane/Core/Base/NoCopy.h"
#include "Corvane/Core/Base/Singletone.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace base
{

// Where finished pieces of log text go.
class LogOutput
{
public:
    virtual ~LogOutput() = default;
    virtual void Write(const std::wstring& text) = 0;
};

// The program's sink: the text and one line feed, as UTF-8, to the standard output; with useNSLog
// (or when the standard output is closed) the text alone, line-ended, to the standard error.
// A reader that went away (EPIPE) loses the text but never kills the process.
class LogNSLog : public LogOutput
{
public:
    explicit LogNSLog(bool useNSLog);
    void Write(const std::wstring& text) override;

private:
    bool mUseNSLog;
};

// The text as UTF-8 to std::cout, nothing added.
class LogCOut : public LogOutput
{
public:
    void Write(const std::wstring& text) override;
};

struct PlainTextWriter
{
    static const std::wstring& GetHeader();
    static const std::wstring& GetFooter();
};

struct HTMLWriter
{
    static const std::wstring& GetHeader();
    static const std::wstring& GetFooter();
};

// One log: writes its writer's header when made and its footer when destroyed.
template <class Writer> class BasicLog : public NoCopy
{
public:
    explicit BasicLog(LogOutput* output) : m_output(output) { m_output->Write(Writer::GetHeader()); }
    ~BasicLog() { m_output->Write(Writer::GetFooter()); }

    void Write(const std::wstring& text) { m_output->Write(text); }

private:
    std::unique_ptr<LogOutput> m_output;
};

// The registered logs, HTML and plain text, each kind in registration order.
class Log : public NoCopy
{
public:
    Log() = default;
    virtual ~Log();

    // Take ownership of the sink (a null sink is ignored) and register a log over it.
    void AddPlainTextLog(LogOutput* output);
    void AddHTMLLog(LogOutput* output);

    size_t GetHTMLLogCount() const { return m_htmlLogs.size(); }
    size_t GetPlainTextLogCount() const { return m_plainLogs.size(); }
    // Null for an index at or beyond the count.
    BasicLog<HTMLWriter>* GetHTMLLog(size_t index) const
    {
        return index < m_htmlLogs.size() ? m_htmlLogs[index].get() : nullptr;
    }
    BasicLog<PlainTextWriter>* GetPlainTextLog(size_t index) const
    {
        return index < m_plainLogs.size() ? m_plainLogs[index].get() : nullptr;
    }
    bool IsEmpty() const { return m_htmlLogs.empty() && m_plainLogs.empty(); }

private:
    std::vector<std::unique_ptr<BasicLog<HTMLWriter>>> m_htmlLogs;
    std::vector<std::unique_ptr<BasicLog<PlainTextWriter>>> m_plainLogs;
};

// The process-wide log. It is destroyed after every other singleton, so destructors can still log;
// statements made after that are dropped.
// Main thread only (CV_LOG and the other log macros); nothing writes to it from another thread.
class MainLog : public Singletone<MainLog>, public Log
{
public:
    MainLog();
    ~MainLog() override;

    // The main log, made on first use; null once it has been destroyed at exit.
    static MainLog* Get();

private:
    static inline bool sm_destroyed = false;
};

// HTML wrappers of an entry: a div of the given class, and the "block" div.
template <class Ch> struct DIV
{
    explicit DIV(const Ch* className);
    std::basic_string<Ch> start;
    std::basic_string<Ch> end;
};

template <class Ch> struct BR
{
    BR();
    std::basic_string<Ch> start;
    std::basic_string<Ch> end;
};

// What an entry keeps besides its body: its log, the wrapper texts and the statement's source position.
template <class Writer> class LogFmtStrmBase
{
public:
    LogFmtStrmBase(BasicLog<Writer>* log, const char* file, const char* timeStamp, const char* function,
                   int line)
        : m_log(log), m_file(file ? file : ""), m_timeStamp(timeStamp ? timeStamp : ""),
          m_function(function ? function : ""), m_line(line)
    {
    }

    // Wrappers nest: the first applied is outermost.
    void AddStartEndStrings(const std::pair<std::wstring, std::wstring>& startEnd)
    {
        m_start = m_start + startEnd.first;
        m_end = startEnd.second + m_end;
    }

    const std::string& GetSourceFile() const { return m_file; }
    const std::string& GetTimeStamp() const { return m_timeStamp; }
    const std::string& GetFunction() const { return m_function; }
    int GetLine() const { return m_line; }

protected:
    void Emit(const std::wstring& body) { m_log->Write(m_start + body + m_end); }

    BasicLog<Writer>* m_log;
    std::wstring m_start;
    std::wstring m_end;
    std::string m_file;
    std::string m_timeStamp;
    std::string m_function;
    int m_line;
};

// One format-style entry for one log; written when destroyed.
template <class Writer> class LogFormat : public detail::basic_format<wchar_t>, public LogFmtStrmBase<Writer>
{
public:
    LogFormat(BasicLog<Writer>* log, const std::wstring& format, const char* file, const char* timeStamp,
              const char* function, int line)
        : detail::basic_format<wchar_t>(format, &m_body), LogFmtStrmBase<Writer>(log, file, timeStamp,
                                                                                 function, line)
    {
        Start();
    }

    ~LogFormat()
    {
        print_end();
        this->Emit(m_body);
    }

    template <class Wrapper> void LogFormatMult(const Wrapper& w)
    {
        this->AddStartEndStrings({w.start, w.end});
    }

private:
    std::wstring m_body;
};

// One log statement: an entry per registered log, HTML first. Arguments chain with operator%.
class LogMultiFormat : public NoCopy
{
public:
    LogMultiFormat(Log& log, const wchar_t* format, const char* file, const char* timeStamp,
                   const char* function, int line);
    LogMultiFormat(Log& log, const std::wstring& format, const char* file, const char* timeStamp,
                   const char* function, int line);
    // Narrow formats are UTF-8.
    LogMultiFormat(Log& log, const char* format, const char* file, const char* timeStamp,
                   const char* function, int line);
    LogMultiFormat(Log& log, const std::string& format, const char* file, const char* timeStamp,
                   const char* function, int line);
    ~LogMultiFormat();

    template <class T> LogMultiFormat& operator%(const T& value)
    {
        for (auto& e : m_html)
            e->Feed(value);
        for (auto& e : m_plain)
            e->Feed(value);
        return *this;
    }

    // Wrappers apply to HTML entries only and consume no specification.
    LogMultiFormat& operator%(const DIV<wchar_t>& wrapper);
    LogMultiFormat& operator%(const BR<wchar_t>& wrapper);

private:
    std::vector<std::unique_ptr<LogFormat<HTMLWriter>>> m_html;
    std::vector<std::unique_ptr<LogFormat<PlainTextWriter>>> m_plain;
};

// The stream-style entry: arguments printed one after another with default settings.
template <class Writer>
class LogStream : public detail::state_out_holder<wchar_t>, public LogFmtStrmBase<Writer>
{
public:
    LogStream(BasicLog<Writer>* log, const char* file, const char* timeStamp, const char* function, int line)
        : LogFmtStrmBase<Writer>(log, file, timeStamp, function, line)
    {
        out = &m_body;
    }
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;
    ~LogStream() { this->Emit(m_body); }

    template <class T> void Feed(const T& value)
    {
        state = detail::stateblock();
        detail::print_arg<wchar_t>::put(*this, value);
    }
    template <class Wrapper> void LogFormatMult(const Wrapper& w)
    {
        this->AddStartEndStrings({w.start, w.end});
    }

private:
    std::wstring m_body;
};

class LogMultiStream : public NoCopy
{
public:
    LogMultiStream(Log& log, const char* file, const char* timeStamp, const char* function, int line);
    ~LogMultiStream();

    template <class T> LogMultiStream& operator<<(const T& value)
    {
        for (auto& e : m_html)
            e->Feed(value);
        for (auto& e : m_plain)
            e->Feed(value);
        return *this;
    }
    LogMultiStream& operator<<(const DIV<wchar_t>& wrapper);
    LogMultiStream& operator<<(const BR<wchar_t>& wrapper);

private:
    std::vector<std::unique_ptr<LogStream<HTMLWriter>>> m_html;
    std::vector<std::unique_ptr<LogStream<PlainTextWriter>>> m_plain;
};

namespace detail
{

// The body of the CV_LOG macros. divClass null means the "block" wrapper.
template <class Format, class... Args>
void LogStatement(const wchar_t* divClass, const char* file, const char* timeStamp, int line,
                  const Format& format, const Args&... args)
{
    MainLog* log = MainLog::Get();
    if (!log || log->IsEmpty())
        return;
    LogMultiFormat statement(*log, format, file, timeStamp, nullptr, line);
    if (log->GetHTMLLogCount())
    {
        if (divClass)
            statement % DIV<wchar_t>(divClass);
        else
            statement % BR<wchar_t>();
    }
    ((statement % args), ...);
}

} // namespace detail
} // namespace base

#define CV_LOG_BUILD_STAMP __DATE__ " " __TIME__

// Log statements: a printf-style format (wide or UTF-8) and its arguments.
#define CV_LOG(...) ::base::detail::LogStatement(L"", __FILE__, CV_LOG_BUILD_STAMP, __LINE__, __VA_ARGS__)
#define CV_LOG_ERROR(...)                                                                                    \
    ::base::detail::LogStatement(L"error", __FILE__, CV_LOG_BUILD_STAMP, __LINE__, __VA_ARGS__)
#define CV_LOG_WARNING(...)                                                                                  \
    ::base::detail::LogStatement(L"warning", __FILE__, CV_LOG_BUILD_STAMP, __LINE__, __VA_ARGS__)
#define CV_LOG_BLOCK(...)                                                                                    \
    ::base::detail::LogStatement(nullptr, __FILE__, CV_LOG_BUILD_STAMP, __LINE__, __VA_ARGS__)
