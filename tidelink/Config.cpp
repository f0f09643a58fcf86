/*
 * Reads key=value files into a map, writes them back, and holds the string helpers this needs. A
 * load passes each line that fits the buffer to SReader, which decides by section whether to keep
 * it, then trims, expands and unescapes the value before storing it. The settings functions work
 * on the shared context's map: LockConfig first, then changes, then CommitConfig, which every path
 * must reach because it releases the lock.
 */
#include "tidelink/Config.h"

#include "tidelink/Context.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"

#include <cstring>
#include <functional>

namespace tidelink
{
namespace
{

constexpr int kMaxReplacements = 32;
constexpr KDsize kLineSize = 4096;
constexpr KDsize kMaxSectionName = 15;
const char* const kBlanks = " \t\r\n";

// The names a downloaded file may read besides its own keys: what the service knows anyway.
bool PublicName(const std::string& name)
{
    for (const char* allowed : {"KD_APP_ID", "KD_APP_NAME", "KD_LOCALE", "KD_ATTRIB_PLATFORM"})
    {
        if (name == allowed)
            return true;
    }
    return false;
}

// A key in the map wins over the environment, even with an empty value. On null, ExpandVariables
// leaves the reference as text.
const char* LookUp(const std::string& name, const ConfigMap& map, EConfigSource source)
{
    const auto found = map.find(name);
    if (found != map.end())
        return found->second.c_str();
    if (source == EConfigSource::Downloaded && !PublicName(name))
        return nullptr;
    return kdGetenv(name.c_str());
}

struct SReader
{
    ConfigMap& map;
    const char* locale;
    EConfigSource source;
    bool inSection = false;
    bool sectionRead = false;

    void Line(const char* line)
    {
        if (line[0] == '[')
        {
            if (const char* close = std::strchr(line, ']'))
            {
                const KDsize length = static_cast<KDsize>(close - line - 1);
                const std::string name = length <= kMaxSectionName ? std::string(line + 1, length) : std::string();
                inSection = true;
                // Compares as many characters as the section name has: [en] matches "en_US" on
                // two. An empty name compares none, so locale[0] is tested to keep an empty locale
                // from matching it.
                sectionRead = locale[0] && std::strncmp(locale, name.c_str(), name.size()) == 0;
                return;
            }
        }
        if (inSection && !sectionRead)
            return;
        const char* equals = std::strchr(line, '=');
        if (!equals)
            return;
        // The order counts: trimming comes first, so blanks brought in by a reference stay, and
        // the line-feed step comes last, so a "\n" sequence in expanded text is converted too.
        std::string value = Trim(equals + 1, kBlanks);
        ExpandVariables(value, map, source);
        ReplaceAll(value, "\\n", "\n");
        map[std::string(line, equals)] = value;
    }
};

// What is left of a line after a full buffer: only its line break, or more.
bool LineGoesOn(KDFile* file)
{
    char rest[kLineSize];
    bool more = false;
    while (kdFgets(rest, sizeof rest, file))
    {
        const KDsize length = std::strlen(rest);
        // After a full buffer, a rest of "\n" or "\r\n" means the line fitted exactly and is kept.
        // Reading goes on to the line break either way, so the next read starts at a fresh line.
        if (rest[0] != '\r' && rest[0] != '\n')
            more = true;
        if (length > 0 && rest[length - 1] == '\n')
            break;
    }
    return more;
}

} // namespace

bool ReadStreamLines(KDFile* file, const std::function<void(const char* line)>& take)
{
    char line[kLineSize];
    bool whole = true;
    while (kdFgets(line, sizeof line, file))
    {
        const KDsize length = std::strlen(line);
        // A cut line read as two would let its tail pass for an entry of its own.
        if (length == sizeof line - 1 && line[length - 1] != '\n' && LineGoesOn(file))
        {
            whole = false;
            continue;
        }
        take(line);
    }
    return whole;
}

bool ReadConfigStream(KDFile* file, ConfigMap& map, const char* locale, EConfigSource source)
{
    SReader reader{map, locale ? locale : "", source};
    return ReadStreamLines(file, [&reader](const char* line) { reader.Line(line); });
}

bool LoadConfigFileForLocale(const char* path, ConfigMap& map, const char* locale, EConfigSource source)
{
    KDFile* file = kdFopen(path, "r");
    if (!file)
    {
        kdLogMessagefKHR("[tidelink] can't read %s\n", path);
        return false;
    }
    if (!ReadConfigStream(file, map, locale, source))
        kdLogMessagefKHR("[tidelink] warning: %s: lines over 4095 bytes skipped\n", path);
    kdFclose(file);
    return true;
}

bool LoadConfigFile(const char* path, ConfigMap& map, EConfigSource source)
{
    return LoadConfigFileForLocale(path, map, kdGetLocale(), source);
}

bool ReadWholeFile(const char* path, std::string& bytes)
{
    bytes.clear();
    KDFile* file = kdFopen(path, "r");
    if (!file)
        return false;
    char chunk[4096];
    for (KDsize n; (n = kdFread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, n);
    // kdFread gives 0 at the end and on an error alike, so the error flag decides. On failure
    // bytes may hold the part read so far.
    const bool ok = kdFerror(file) == 0;
    kdFclose(file);
    return ok;
}

bool WriteFileThroughTemp(const char* path, const std::string& bytes)
{
    const std::string temp = std::string(path) + ".tmp";
    KDFile* file = kdFopen(temp.c_str(), "w");
    if (!file)
        return false;
    // The sync comes before the rename; otherwise the new name could reach the disk ahead of the
    // data.
    bool ok = kdFwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && kdFerror(file) == 0 &&
              kdFsync(file) == 0;
    // The close stands first so that it runs even when ok is already false; a failing close also
    // blocks the rename.
    ok = kdFclose(file) == 0 && ok;
    ok = ok && kdRename(temp.c_str(), path) == 0;
    if (!ok)
        kdDelete(temp.c_str());
    return ok;
}

bool SaveConfigFile(const char* path, const ConfigMap& map)
{
    std::string text;
    for (const auto& [key, raw] : map)
    {
        std::string value = raw;
        ReplaceAll(value, "\r", "");
        ReplaceAll(value, "\n", "\\n");
        text += key + "=" + value + "\n";
    }
    if (WriteFileThroughTemp(path, text))
        return true;
    kdLogMessagefKHR("[tidelink] warning: can't save %s\n", path);
    return false;
}

void LockConfig()
{
    if (Context().settingsLock)
        kdThreadMutexLock(Context().settingsLock);
}

void SetConfigValue(bool& changed, const char* key, const char* value)
{
    // A missing key is created empty, so setting a new key to "" does not count as a change. The
    // flag is only ever raised, which lets one flag gather several calls.
    std::string& slot = Context().settings[key];
    if (slot != value)
    {
        slot = value;
        changed = true;
    }
}

void CommitConfig(bool changed)
{
    SContext& c = Context();
    if (changed)
        SaveConfigFile("data/tidelink.cfg", c.settings);
    if (c.settingsLock)
        kdThreadMutexUnlock(c.settingsLock);
}

int ExpandVariables(std::string& text, const ConfigMap& map, EConfigSource source)
{
    int count = 0;
    std::string::size_type at = 0;
    while (count < kMaxReplacements)
    {
        const auto open = text.find("${", at);
        if (open == std::string::npos)
            break;
        const auto close = text.find('}', open + 2);
        if (close == std::string::npos)
        {
            at = open + 2;
            continue;
        }
        const char* value = LookUp(text.substr(open + 2, close - open - 2), map, source);
        const KDsize reference = close + 1 - open;
        // The length after replacement is checked first: in a text of 4000 bytes "${ab}" takes 5,
        // so a value of 100 fits at 4095 and one of 101 does not.
        if (!value || text.size() - reference + std::strlen(value) > kLineSize - 1)
        {
            // The search resumes just behind the "${" left as text, so an inner reference still
            // gets its turn: with y=1 and no other match, "${x${y}" becomes "${x1".
            at = open + 2;
            continue;
        }
        text.replace(open, reference, value);
        ++count;
        // Stays at the insertion so that references inside the value expand as well; the count
        // ends a value that names itself.
        at = open;
    }
    return count;
}

void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty())
        return;
    for (auto at = text.find(search); at != std::string::npos; at = text.find(search, at))
    {
        text.replace(at, search.size(), replacement);
        at += replacement.size();
    }
}

std::vector<std::string> Split(const std::string& text, const char* delimiters)
{
    std::vector<std::string> pieces;
    std::string::size_type at = text.find_first_not_of(delimiters);
    while (at != std::string::npos)
    {
        const auto end = text.find_first_of(delimiters, at);
        pieces.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

std::string Trim(const std::string& text, const char* set)
{
    const auto first = text.find_first_not_of(set);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

void UrlEncode(char* destination, const char* source, KDsize size)
{
    if (size == 0)
        return;
    static const char kHex[] = "0123456789ABCDEF";
    KDsize out = 0;
    // One byte is held back for the zero. A source of n bytes may need 3n + 1; what does not fit
    // is cut off.
    for (const char* p = source; *p && out + 1 < size; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        // The range test keeps bytes from 0x80 up away from kdIsalnum, so UTF-8 text is escaped
        // byte by byte.
        if ((c < 0x80 && kdIsalnum(c)) || c == '-' || c == '.' || c == '_' || c == '~')
        {
            destination[out++] = static_cast<char>(c);
            continue;
        }
        const char escape[3] = {'%', kHex[c >> 4], kHex[c & 15]};
        for (int i = 0; i < 3 && out + 1 < size; ++i)
            destination[out++] = escape[i];
    }
    destination[out] = '\0';
}

const char* ScaledImageName(const char* name, int scale)
{
    if (scale < 2)
        return name;
    // The next scaled name overwrites this one, so copy it to keep it; below scale 2 the caller's
    // own pointer comes back instead.
    static char buffer[1024];
    const char* extension = kdFindExtension(name);
    const std::string base(name, extension);
    kdSnprintfKHR(buffer, sizeof buffer, "%s@%dx%s", base.c_str(), scale, extension);
    return buffer;
}

} // namespace tidelink
