#pragma once

// The layer's own formatted output and input. Output is the same on every platform and goes to a
// bounded buffer, a stream or the log; every format is parsed completely (at most 64 conversions)
// before any argument is read or any character written, so a bad format writes nothing.
//
// Rule for callers: a format is always a constant of the program; outside text is only ever an
// argument of "%s". The input side's "%s" and "%[" without a width write without bound, so they
// never scan untrusted text.

#include "tidelink/kd/kd.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct KDFile;

// Bounded output: at most size - 1 characters stored, a zero byte after them when size is not 0.
// The result is the length of the whole output, or negative for a bad format.
KDint kdSnprintfKHR(KDchar* buffer, KDsize size, const KDchar* format, ...)
    __attribute__((format(printf, 3, 4)));
KDint kdVsnprintfKHR(KDchar* buffer, KDsize size, const KDchar* format, va_list args);
// Kept for the interface's sake with a size of 2147483647; nothing in the layer calls them.
KDint kdSprintfKHR(KDchar* buffer, const KDchar* format, ...);
KDint kdVsprintfKHR(KDchar* buffer, const KDchar* format, va_list args);
// Every character through the stream's Putc; -1 when any Putc failed.
KDint kdFprintfKHR(KDFile* file, const KDchar* format, ...);
KDint kdVfprintfKHR(KDFile* file, const KDchar* format, va_list args);

// Input: the count of values assigned; -1 when the input ended before the first conversion.
KDint kdSscanfKHR(const KDchar* text, const KDchar* format, ...);
KDint kdVsscanfKHR(const KDchar* text, const KDchar* format, va_list args);
// Leaves the stream right after the last character the scan used.
KDint kdFscanfKHR(KDFile* file, const KDchar* format, ...);
KDint kdVfscanfKHR(KDFile* file, const KDchar* format, va_list args);

// User-defined conversions "%<name:data>" (or "%<data>" with the handle as an argument).
struct KDFormatHandleKHR;
struct KDFormatRefKHR;
// Called with the current output and parameter; the ":enter" and ":leave" hooks get a null ref.
typedef void (*KDFormatCallbackKHR)(KDFormatRefKHR* ref);

// A handle, or null for a hook (":enter", ":leave"), a name of 64 characters or more, or a name
// already registered. A null name gives an anonymous handle that is passed as an argument; free it
// with kdFormatUnregister as well.
KDFormatHandleKHR* kdFormatRegister(KDFormatCallbackKHR callback, const char* name);
void kdFormatUnregister(KDFormatHandleKHR* handle);

// Flags a callback may read and change.
enum KDFormatFlagKHR
{
    KD_FORMAT_LONG_KHR,
    KD_FORMAT_64BIT_KHR,
    KD_FORMAT_LONG_DOUBLE_KHR,
    KD_FORMAT_SHORT_KHR,
    KD_FORMAT_CHAR_KHR,
    KD_FORMAT_ALTERNATIVE_KHR,
    KD_FORMAT_LEFT_KHR,
    KD_FORMAT_SPACE_KHR,
    KD_FORMAT_PLUS_KHR,
    KD_FORMAT_ZERO_KHR,
    KD_FORMAT_QUOTE_KHR,
    KD_FORMAT_UPPER_KHR,
    KD_FORMAT_LARGEST_KHR,
    KD_FORMAT_PTRDIFF_KHR,
    KD_FORMAT_SIZE_KHR,
};

void* kdFormatRefArgument(const KDFormatRefKHR* ref);
const char* kdFormatRefData(const KDFormatRefKHR* ref);
int kdFormatRefGetWidth(const KDFormatRefKHR* ref);
void kdFormatRefSetWidth(KDFormatRefKHR* ref, int width);
// -1 when no precision is set.
int kdFormatRefGetPrecision(const KDFormatRefKHR* ref);
void kdFormatRefSetPrecision(KDFormatRefKHR* ref, int precision);
int kdFormatRefGetBase(const KDFormatRefKHR* ref);
// 2 to 36; anything else is ignored.
void kdFormatRefSetBase(KDFormatRefKHR* ref, int base);
int kdFormatRefGetFlag(const KDFormatRefKHR* ref, KDFormatFlagKHR flag);
void kdFormatRefSetFlag(KDFormatRefKHR* ref, KDFormatFlagKHR flag, int on);
// Write into the same output with the ref's current width, precision, base and flags.
void kdFormatRefWriteInt(KDFormatRefKHR* ref, int64_t value);
void kdFormatRefWriteUint(KDFormatRefKHR* ref, uint64_t value);
void kdFormatRefWriteDouble(KDFormatRefKHR* ref, double value);
void kdFormatRefWriteString(KDFormatRefKHR* ref, const char* text);
// A whole nested format into the same output; its result as kdVsnprintfKHR's.
int kdFormatRefVprintf(KDFormatRefKHR* ref, const char* format, va_list args);
int kdFormatRefPrintf(KDFormatRefKHR* ref, const char* format, ...);

// Digit grouping of the quote flag ("%'d"): the separator and the group sizes counted from the
// right, a 0 entry repeating the previous group and 127 ending the grouping. The default, {127},
// groups nothing. Process-wide; the input side accepts the separator between digits.
void kdFormatSetGroupingKHR(const char* separator, const unsigned char* groups, size_t count);
