// Formatted output and input over KDFile streams.

#include "tidelink/kd/FormatScan.h"
#include "tidelink/kd/KDFile.h"
#include "tidelink/kd/KDFormat.h"

using namespace tidelink::kd::format;

namespace
{

// Every character through Putc; a failed Putc sets the error but the output goes on.
class StreamSink final : public Sink
{
public:
    explicit StreamSink(KDFile* file) : m_file(file) {}

protected:
    bool Store(char c) override
    {
        if (kdPutc(static_cast<unsigned char>(c), m_file) >= 0)
            return true;
        error = -1;
        return false;
    }

private:
    KDFile* m_file;
};

class StreamSource final : public Source
{
public:
    explicit StreamSource(KDFile* file) : m_file(file) {}

protected:
    int Read() override { return kdGetc(m_file); }

private:
    KDFile* m_file;
};

} // namespace

KDint kdVfprintfKHR(KDFile* file, const KDchar* format, va_list args)
{
    if (!file)
        return kParseError;
    StreamSink sink(file);
    return Run(sink, format, args);
}

KDint kdFprintfKHR(KDFile* file, const KDchar* format, ...)
{
    va_list args;
    va_start(args, format);
    const KDint result = kdVfprintfKHR(file, format, args);
    va_end(args);
    return result;
}

KDint kdVfscanfKHR(KDFile* file, const KDchar* format, va_list args)
{
    if (!file)
        return kParseError;
    StreamSource source(file);
    const KDint result = Scan(source, format, args);
    // The look-ahead character goes back, so the stream stands after the last one used.
    if (source.Pending())
        kdFseek(file, -1, KD_SEEK_CUR);
    return result;
}

KDint kdFscanfKHR(KDFile* file, const KDchar* format, ...)
{
    va_list args;
    va_start(args, format);
    const KDint result = kdVfscanfKHR(file, format, args);
    va_end(args);
    return result;
}
