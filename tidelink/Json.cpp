/*
 * Reads JSON one level deep without building a tree, and turns dates, tagged text and random bytes
 * into values. LoadJsonFile maps a file and hands the text from its first "{" to ParseJsonObject,
 * which lets ScanJson fill a table of offsets and lengths and then copies those slices into the
 * caller's map. Nested objects come out as raw text, so a caller goes deeper by parsing a value
 * again. ParseDate rests on the calendar arithmetic at the top and asks the platform only for the
 * local offset. Nothing is kept between calls.
 */
#include "tidelink/Json.h"

#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"

#include <cstring>
#include <vector>

namespace tidelink
{
namespace
{

// The longest text whose offsets and lengths still fit the table's 16-bit entries; with a higher
// limit the cast in ScanJson would cut them off.
constexpr KDsize kMaxJsonLength = 65535;
// 8191 pairs fill 32764 of the 32768 entries, so four zeros stay behind even a full table and end
// the loop in ParseJsonObject.
constexpr KDsize kMaxPairs = 8191;
// Key, key length, value, value length per pair, and zeros after the last.
constexpr KDsize kTableSize = 32768;

bool EndsLiteral(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ']' || c == '}';
}

// Bytes that must follow a UTF-8 lead byte, or -1 for a byte no string may hold.
int Continuations(unsigned char c)
{
    if (c >= 0xC0 && c <= 0xDF)
        return 1;
    if (c >= 0xE0 && c <= 0xEF)
        return 2;
    if (c >= 0xF0 && c <= 0xF7)
        return 3;
    return -1;
}

KDint64 DaysFromCivil(KDint64 year, KDint64 month, KDint64 day)
{
    // Months outside 1..12 carry into the year, as the C library's normalisation does.
    const KDint64 m0 = month - 1;
    // Rounds down below month 1 as well: month 0 gives m0 -1, carry -1 and m 12, December of the
    // year before; month 13 gives carry 1 and m 1.
    const KDint64 carry = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    year += carry;
    const KDint64 m = m0 - carry * 12 + 1;
    // Years run from March here, which puts the leap day last. For 1970/1/1 the year becomes 1969,
    // era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 is 0.
    year -= m <= 2;
    const KDint64 era = (year >= 0 ? year : year - 399) / 400;
    const KDint64 yoe = year - era * 400;
    const KDint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const KDint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

KDint64 CivilSeconds(KDint64 year, KDint64 month, KDint64 day, KDint64 hour, KDint64 minute, KDint64 second)
{
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// Local clock reading minus universal time at the moment t.
KDint64 LocalOffset(KDint64 t)
{
    KDTm tm{};
    const KDtime at = t;
    if (!kdLocaltime_r(&at, &tm))
        return 0;
    // A local clock two hours ahead of universal time gives 7200.
    return CivilSeconds(tm.tm_year + 1900LL, tm.tm_mon + 1LL, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec) - t;
}

} // namespace

// Only items directly inside the outermost bracket, at depth 1, are recorded: {"a":12} gives 2, 1,
// 5, 2. The order of the items is left to the caller, and empty text passes with nothing recorded.
bool ScanJson(const char* text, KDsize length, KDuint16* table, KDsize tableSize)
{
    if (length > kMaxJsonLength)
        return false;
    enum
    {
        kOutside,
        kString,
        kLiteral
    } state = kOutside;
    long depth = 0;
    KDsize used = 0;
    KDsize start = 0; // where the top-level item being read began
    const auto record = [&](KDsize value) {
        if (used >= tableSize)
            return false;
        table[used++] = static_cast<KDuint16>(value);
        return true;
    };
    for (KDsize i = 0; i < length; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (state == kString)
        {
            if (c == '"')
            {
                state = kOutside;
                if (depth == 1 && !record(i - start))
                    return false;
            }
            else if (c == '\\')
            {
                // The zero byte is tested apart because strchr also finds the terminator of its
                // list.
                if (i + 1 >= length || text[i + 1] == '\0' || !std::strchr("\"/\\bfnrtu", text[i + 1]))
                    return false;
                // Stepping over the escaped character keeps an escaped quote from ending the
                // string.
                ++i;
            }
            else if (c < 0x20 || c > 0x7E)
            {
                const int follow = Continuations(c);
                if (follow < 0 || i + static_cast<KDsize>(follow) >= length)
                    return false;
                for (int k = 1; k <= follow; ++k)
                {
                    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                        return false;
                }
                i += static_cast<KDsize>(follow);
            }
            continue;
        }
        if (state == kLiteral)
        {
            if (!EndsLiteral(c))
            {
                if (c <= 0x20 || c >= 0x7F)
                    return false;
                continue;
            }
            // The byte that ends a literal goes on to the switch below, since it may be the
            // bracket that closes the object.
            state = kOutside;
            if (depth == 1 && !record(i - start))
                return false;
        }
        switch (c)
        {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case ',':
        case ':':
            break;
        case '{':
        case '[':
            if (depth == 1)
            {
                start = i;
                if (!record(i))
                    return false;
            }
            ++depth;
            break;
        case '}':
        case ']':
            if (depth == 0)
                return false;
            // Nothing is recorded deeper than depth 1, so start still marks the nested item's
            // opening bracket; the + 1 takes in the closing one.
            if (--depth == 1 && !record(i - start + 1))
                return false;
            break;
        case '"':
            if (depth == 1)
            {
                start = i + 1;
                if (!record(start))
                    return false;
            }
            state = kString;
            break;
        default:
            if (c != '-' && !(c >= '0' && c <= '9') && c != 'f' && c != 'n' && c != 't')
                return false;
            if (depth == 1)
            {
                start = i;
                if (!record(i))
                    return false;
            }
            state = kLiteral;
            break;
        }
    }
    // A literal outside all brackets may run to the end of the text, but a string must have met
    // its closing quote.
    return depth == 0 && state != kString;
}

bool ParseJsonObject(const char* text, KDsize length, ConfigMap& map)
{
    if (length > kMaxJsonLength)
    {
        kdLogMessagefKHR("[tidelink] error: JSON text of %zu bytes refused\n", length);
        return false;
    }
    std::vector<KDuint16> table(kTableSize, 0);
    if (!ScanJson(text, length, table.data(), kMaxPairs * 4))
    {
        kdLogMessagefKHR("[tidelink] error: malformed JSON text\n");
        return false;
    }
    // Pairs gather here first, so a text refused halfway leaves the caller's map as it was.
    ConfigMap found;
    // Offset 0 can mark the end because a recorded item lies behind an opening bracket, so even an
    // empty key has an offset of at least 1.
    for (KDsize i = 0; i + 3 < kTableSize && table[i] != 0; i += 4)
    {
        // A key without its value: the scanner takes any order of tokens.
        if (table[i + 2] == 0)
        {
            kdLogMessagefKHR("[tidelink] error: malformed JSON text\n");
            return false;
        }
        // A key repeated in the text keeps its last value.
        found[std::string(text + table[i], table[i + 1])] = std::string(text + table[i + 2], table[i + 3]);
    }
    for (auto& [key, value] : found)
        map[key] = std::move(value);
    return true;
}

bool LoadJsonFile(const char* path, ConfigMap& map)
{
    KDFile* file = kdFopen(path, "r");
    if (!file)
    {
        kdLogMessagefKHR("[tidelink] can't read %s\n", path);
        return false;
    }
    KDsize size = 0;
    const auto* bytes = static_cast<const char*>(kdFmap(file, &size));
    bool ok = false;
    if (bytes)
    {
        const auto* brace = static_cast<const char*>(std::memchr(bytes, '{', size));
        ok = brace && ParseJsonObject(brace, size - static_cast<KDsize>(brace - bytes), map);
        if (!brace)
            kdLogMessagefKHR("[tidelink] error: %s holds no JSON object\n", path);
        // The map holds copies of the strings by now, so the mapping may go.
        kdFunmap(file, const_cast<char*>(bytes));
    }
    else
        kdLogMessagefKHR("[tidelink] error: %s has nothing to read\n", path);
    kdFclose(file);
    return ok;
}

TTime ParseDate(const char* text)
{
    KDuint fields[6] = {};
    // Fields are not range-checked: "2024/5" leaves the day 0 and so means 2024/4/30.
    kdSscanfKHR(text, "%u/%u/%u %u:%u:%u", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5]);
    const KDint64 clock = CivilSeconds(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    if (std::strstr(text, " GMT") || std::strstr(text, " UTC"))
        return clock;
    // The offset at the moment itself: twice, so a date across a daylight-saving change settles.
    const KDint64 first = clock - LocalOffset(clock);
    // With offset +1 h turning to +2 h at 01:00 universal time, a reading of 01:30 that day first
    // takes +2 h and lands on 23:30; the offset there is +1 h, which gives the right 00:30.
    return clock - LocalOffset(first);
}

bool ExtractTagSection(const char* buffer, KDsize length, std::string& output, const char* tag,
                       const char* attribute)
{
    // Emptied before the search, so output must not be the string that buffer points into.
    output.clear();
    char open[256];
    char close[256];
    if (attribute)
        kdSnprintfKHR(open, sizeof open, "<%s %s", tag, attribute);
    else
        kdSnprintfKHR(open, sizeof open, "<%s", tag);
    kdSnprintfKHR(close, sizeof close, "</%s>", tag);
    const char* end = buffer + length;
    // The opening is matched without its ">", so further attributes may follow; the text begins
    // after the next ">".
    const auto* start = static_cast<const char*>(kdMemmem(buffer, length, open, std::strlen(open)));
    if (!start)
        return false;
    const char* from = start + std::strlen(open);
    const auto* bracket = static_cast<const char*>(std::memchr(from, '>', static_cast<KDsize>(end - from)));
    if (!bracket)
        return false;
    const auto* finish = static_cast<const char*>(
        kdMemmem(bracket + 1, static_cast<KDsize>(end - bracket - 1), close, std::strlen(close)));
    if (!finish)
        return false;
    output = Trim(std::string(bracket + 1, finish), " \t\r\n");
    return true;
}

bool GenerateUuid(char (&output)[37])
{
    KDuint8 b[16];
    output[0] = '\0';
    if (kdCryptoRandom(b, sizeof b) != 0)
    {
        kdLogMessagefKHR("[tidelink] error: no random bytes for the device identifier\n");
        return false;
    }
    // The version and variant bits replace random ones: 0xAB in b[6] becomes 0x4B, and 0xFF in
    // b[8] becomes 0xBF.
    b[6] = static_cast<KDuint8>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<KDuint8>((b[8] & 0x3F) | 0x80);
    const KDuint timeLow = (KDuint(b[0]) << 24) | (KDuint(b[1]) << 16) | (KDuint(b[2]) << 8) | b[3];
    kdSnprintfKHR(output, sizeof output, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", timeLow,
                  (KDuint(b[4]) << 8) | b[5], (KDuint(b[6]) << 8) | b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return true;
}

} // namespace tidelink
