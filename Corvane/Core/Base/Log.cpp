/*
 * Fans one log record out to the outputs registered with a Log, and supplies the sinks, page
 * headers, footers and HTML wrappers that go with it. A record object builds one entry per
 * registered log in its constructor, with HTML and plain text in separate vectors, and releases
 * them in a fixed order in its destructor. An output added in between gets nothing from that
 * record. The sinks take wide text and write it as UTF-8.
 */
#include "Corvane/Core/Base/Log.h"

#include "Corvane/Core/Base/StringConv.h"

#include "Platform/Foundation/ProcessOutput.h"

#include <iostream>

namespace base
{
namespace
{

// Widens byte by byte, so it suits 7-bit literals only; it lets one narrow literal serve both
// character types of DIV and BR. The pointer must not be null.
template <class Ch> std::basic_string<Ch> Ascii(const char* s)
{
    std::basic_string<Ch> out;
    while (*s)
        out.push_back(static_cast<Ch>(*s++));
    return out;
}

template <class Entry, class Wrapper>
void Wrap(std::vector<std::unique_ptr<Entry>>& entries, const Wrapper& w)
{
    for (auto& e : entries)
        e->LogFormatMult(w);
}

// Entries are written in order: HTML first, each vector front to back.
template <class A, class B> void EmitInOrder(std::vector<A>& html, std::vector<B>& plain)
{
    // Resetting by hand fixes the order, because std::vector does not specify the order in which
    // it destroys its elements. The vectors are left holding null pointers, so this belongs in
    // destructors.
    for (auto& e : html)
        e.reset();
    for (auto& e : plain)
        e.reset();
}

} // namespace

LogNSLog::LogNSLog(bool useNSLog) : mUseNSLog(useNSLog)
{
    // On POSIX systems a write to a pipe whose reader has gone raises SIGPIPE, which ends the
    // process by default, so this comes before any Write on the object.
    IgnoreBrokenPipes();
}

void LogNSLog::Write(const std::wstring& text)
{
    // Asked again on each call, so output moves to standard error if standard output is closed
    // during the run.
    const bool haveStdout = !mUseNSLog && StandardOutputIsOpen();
    if (!haveStdout)
    {
        // The system log path: the text ends its own line.
        std::string bytes = WStringToString(text, STRING_MODE_UTF8);
        // "a" and "a\n" both go out as one line, and empty text becomes a bare newline.
        if (bytes.empty() || bytes.back() != '\n')
            bytes.push_back('\n');
        WriteToStandardError(bytes);
        return;
    }
    std::string bytes = WStringToString(text, STRING_MODE_UTF8);
    bytes.push_back('\n');
    WriteToStandardOutput(bytes);
}

void LogCOut::Write(const std::wstring& text)
{
    const std::string bytes = WStringToString(text, STRING_MODE_UTF8);
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing each time keeps text from being lost in the stream's buffer if the process ends
    // abnormally.
    std::cout.flush();
}

const std::wstring& PlainTextWriter::GetHeader()
{
    static const std::wstring header = L"log initialized\n";
    return header;
}

const std::wstring& PlainTextWriter::GetFooter()
{
    static const std::wstring footer = L"log terminated\n";
    return footer;
}

const std::wstring& HTMLWriter::GetHeader()
{
    static const std::wstring header =
        L"<html><head><meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">"
        L"<meta http-equiv=Content-Language content=ru><style>\n"
        L"body {font-family:verdana;}\n"
        L"hr { size:1px;color:000000 }\n"
        L"div.error { border-width:0 0 0 0px;border-style:solid;border-color:FF0000;color:AA0000;"
        L"background:#CCCCCC;font-weight:bold;padding-bottom:0px; }\n"
        L"span.info { color:000000; }\n"
        L"div.block { border-width:1px;border-style:solid;border-color:000000;padding:3px;margin-bottom:5px; "
        L"}\n"
        L"div.blockhead { border-width:0px;padding:3px; font-weight:bold ;color:000000;background:#DDDDDD;}\n"
        L"</style></head>\n"
        L"<body>\n";
    return header;
}

const std::wstring& HTMLWriter::GetFooter()
{
    static const std::wstring footer = L"</body></html>";
    return footer;
}

Log::~Log()
{
    EmitInOrder(m_htmlLogs, m_plainLogs);
}

void Log::AddPlainTextLog(LogOutput* output)
{
    // A null output is ignored, so no BasicLog is built around one.
    if (output)
        m_plainLogs.push_back(std::make_unique<BasicLog<PlainTextWriter>>(output));
}

void Log::AddHTMLLog(LogOutput* output)
{
    if (output)
        m_htmlLogs.push_back(std::make_unique<BasicLog<HTMLWriter>>(output));
}

MainLog::MainLog()
{
    SingletoneBase::SetDestroyedLast(this);
}

MainLog::~MainLog()
{
    // Set before the members and the base are torn down, so code logging from then on gets null
    // from Get().
    sm_destroyed = true;
}

MainLog* MainLog::Get()
{
    // The flag is tested first, so Instance() is not reached once the object has been destroyed.
    // Callers must handle null during shutdown.
    return sm_destroyed ? nullptr : Instance();
}

template <class Ch>
DIV<Ch>::DIV(const Ch* className) : start(Ascii<Ch>("<div class=\"")), end(Ascii<Ch>("</div>"))
{
    // The class name goes in unescaped between the quotes; null leaves the class attribute empty.
    if (className)
        start += className;
    start += Ascii<Ch>("\">");
}

template <class Ch> BR<Ch>::BR() : start(Ascii<Ch>("<div class=\"block\">")), end(Ascii<Ch>("</div>")) {}

// The constructors are defined in this source file, so these instantiations are what other files
// link against; another character type needs its own line here.
template struct DIV<char>;
template struct DIV<wchar_t>;
template struct BR<char>;
template struct BR<wchar_t>;

LogMultiFormat::LogMultiFormat(Log& log, const std::wstring& format, const char* file, const char* timeStamp,
                               const char* function, int line)
{
    m_html.reserve(log.GetHTMLLogCount());
    for (size_t i = 0; i < log.GetHTMLLogCount(); ++i)
        m_html.push_back(std::make_unique<LogFormat<HTMLWriter>>(log.GetHTMLLog(i), format, file, timeStamp,
                                                                 function, line));
    m_plain.reserve(log.GetPlainTextLogCount());
    for (size_t i = 0; i < log.GetPlainTextLogCount(); ++i)
        m_plain.push_back(std::make_unique<LogFormat<PlainTextWriter>>(log.GetPlainTextLog(i), format, file,
                                                                       timeStamp, function, line));
}

// Null becomes an empty format, since building a std::wstring from a null pointer is undefined.
LogMultiFormat::LogMultiFormat(Log& log, const wchar_t* format, const char* file, const char* timeStamp,
                               const char* function, int line)
    : LogMultiFormat(log, std::wstring(format ? format : L""), file, timeStamp, function, line)
{
}

// Narrow formats are read as UTF-8 and converted once, before the entries are built.
LogMultiFormat::LogMultiFormat(Log& log, const char* format, const char* file, const char* timeStamp,
                               const char* function, int line)
    : LogMultiFormat(log, StringToWString(format ? format : "", STRING_MODE_UTF8), file, timeStamp, function,
                     line)
{
}

LogMultiFormat::LogMultiFormat(Log& log, const std::string& format, const char* file, const char* timeStamp,
                               const char* function, int line)
    : LogMultiFormat(log, StringToWString(format, STRING_MODE_UTF8), file, timeStamp, function, line)
{
}

// For an unnamed temporary this runs at the end of the full expression, after every % in the chain
// has been applied.
LogMultiFormat::~LogMultiFormat()
{
    EmitInOrder(m_html, m_plain);
}

// Plain text entries are passed over, so the markup stays out of them.
LogMultiFormat& LogMultiFormat::operator%(const DIV<wchar_t>& wrapper)
{
    Wrap(m_html, wrapper);
    return *this;
}

LogMultiFormat& LogMultiFormat::operator%(const BR<wchar_t>& wrapper)
{
    Wrap(m_html, wrapper);
    return *this;
}

// Pairs entries with logs as LogMultiFormat does, but with no format: the content arrives through
// <<.
LogMultiStream::LogMultiStream(Log& log, const char* file, const char* timeStamp, const char* function,
                               int line)
{
    for (size_t i = 0; i < log.GetHTMLLogCount(); ++i)
        m_html.push_back(
            std::make_unique<LogStream<HTMLWriter>>(log.GetHTMLLog(i), file, timeStamp, function, line));
    for (size_t i = 0; i < log.GetPlainTextLogCount(); ++i)
        m_plain.push_back(std::make_unique<LogStream<PlainTextWriter>>(log.GetPlainTextLog(i), file,
                                                                       timeStamp, function, line));
}

LogMultiStream::~LogMultiStream()
{
    EmitInOrder(m_html, m_plain);
}

LogMultiStream& LogMultiStream::operator<<(const DIV<wchar_t>& wrapper)
{
    Wrap(m_html, wrapper);
    return *this;
}

LogMultiStream& LogMultiStream::operator<<(const BR<wchar_t>& wrapper)
{
    Wrap(m_html, wrapper);
    return *this;
}

} // namespace base
