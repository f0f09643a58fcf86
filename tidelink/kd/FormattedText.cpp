/*
 * Formats log messages into a fixed line before passing them to kdLogMessage, and turns floats
 * into text through the same formatter.
 */
#include "tidelink/kd/KDFormat.h"
#include "tidelink/kd/kd.h"

namespace
{
constexpr KDsize kLogLine = 4096;
} // namespace

KDint kdLogMessagefKHR(const KDchar* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const KDint result = kdLogMessagefvKHR(format, ap);
    va_end(ap);
    return result;
}

KDint kdLogMessagefvKHR(const KDchar* format, va_list ap)
{
    KDchar line[kLogLine];
    line[0] = '\0';
    const KDint result = kdVsnprintfKHR(line, sizeof line, format, ap);
    line[kLogLine - 1] = '\0';
    kdLogMessage(line);
    return result;
}

KDssize kdFtostr(KDchar* buffer, KDsize buflen, KDfloat32 number)
{
    // Nine significant digits are enough to read a 32-bit float back unchanged.
    return kdSnprintfKHR(buffer, buflen, "%.9g", static_cast<double>(number));
}
