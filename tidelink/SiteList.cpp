/*
 * Reads, checks and writes a site's list of files, and holds the checksum and folder helpers that
 * go with it. Load opens the list and hands the stream to Read, which passes each name through
 * IsPlainSiteName before storing it and discards everything on one bad line. Save writes the line
 * form that Read parses, but only the file entries, not the wipe mark.
 */
#include "tidelink/SiteList.h"

#include "tidelink/Config.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tidelink
{

bool IsPlainSiteName(const std::string& name, KDsize maxName)
{
    if (name.empty() || name.size() > maxName || name[0] == '/')
        return false;
    for (const char c : name)
    {
        // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as control bytes
        // where char is signed.
        if (c == ':' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    // The bound includes the size itself so that a trailing slash shows up as an empty part: for
    // "a/" the second round starts at 2, finds nothing and refuses the name. For "a/b" the
    // position ends at 4 and the loop stops.
    for (KDsize at = 0; at <= name.size();)
    {
        const KDsize end = std::min(name.find('/', at), name.size());
        const std::string part = name.substr(at, end - at);
        if (part.empty() || part == "." || part == "..")
            return false;
        at = end + 1;
    }
    return true;
}

bool CSiteList::Load(const char* site, const char* listName, KDsize maxName)
{
    m_entries.clear();
    m_wipe = false;
    const std::string path = m_basePath + listName;
    KDFile* file = kdFopen(path.c_str(), "r");
    if (!file)
        return false;
    const bool loaded = Read(file, site, path.c_str(), maxName);
    kdFclose(file);
    return loaded;
}

bool CSiteList::Read(KDFile* file, const char* site, const char* where, KDsize maxName)
{
    m_entries.clear();
    m_wipe = false;
    char line[256];
    bool valid = true;
    while (valid && kdFgets(line, sizeof line, file))
    {
        const std::vector<std::string> pieces = Split(line, " \r\n");
        if (pieces.size() < 3)
        {
            valid = false;
            break;
        }
        const auto revision = static_cast<KDuint32>(kdStrtoul(pieces[1].c_str(), nullptr, 10));
        const auto crc = static_cast<KDuint32>(kdStrtoul(pieces[2].c_str(), nullptr, 16));
        // The order matters: a wipe line needs a CRC other than 0 too, but its name is neither
        // checked nor stored. A list with nothing but a wipe line therefore makes Read return
        // false, and only IsWipe tells it from a failed one.
        if (revision == 0 || crc == 0)
            valid = false;
        else if (revision == kWipe)
            m_wipe = true;
        else if (!IsPlainSiteName(pieces[0], maxName))
            valid = false;
        else
            m_entries.emplace(pieces[0], SSiteEntry{revision, crc, this});
    }
    // A read error ends the loop just as the end of the file does; without this test a list cut
    // short would pass as complete.
    valid = valid && kdFerror(file) == 0;
    if (!valid)
    {
        kdLogMessagefKHR("[%s] error: invalid site list %s\n", site, where);
        m_entries.clear();
        m_wipe = false;
    }
    return !m_entries.empty();
}

bool CSiteList::Save(const char* listName) const
{
    std::string text;
    for (const auto& [name, entry] : m_entries)
    {
        // A name taken from Read's 256-byte line has at most 251 characters; with two spaces, ten
        // digits, eight hexadecimal digits and the line feed that makes 272, which fits.
        char line[300];
        kdSnprintfKHR(line, sizeof line, "%s %u %X\n", name.c_str(), entry.revision, entry.crc);
        text += line;
    }
    return WriteFileThroughTemp((m_basePath + listName).c_str(), text);
}

KDuint32 CSiteList::Revision() const
{
    // The wipe revision is never stored by Read as an entry, so it does not count as the highest
    // here.
    KDuint32 highest = 0;
    for (const auto& [name, entry] : m_entries)
        highest = std::max(highest, entry.revision);
    return highest;
}

KDuint32 Crc32(KDuint32 crc, const void* data, KDsize size)
{
    const auto* bytes = static_cast<const Bytef*>(data);
    uLong value = crc;
    // zlib takes at most an unsigned int at a time.
    while (size > 0)
    {
        // Each result seeds the next call, so the pieces give the CRC of the whole: 2.5 GiB goes
        // in as 1, 1 and 0.5 GiB. Casting the full size instead would lose its upper bits.
        const auto piece = static_cast<uInt>(std::min<KDsize>(size, 1u << 30));
        value = crc32(value, bytes, piece);
        bytes += piece;
        size -= piece;
    }
    return static_cast<KDuint32>(value);
}

namespace
{

std::string WithoutTrailingSlash(const std::string& path)
{
    // On POSIX systems a link's path with a trailing slash names the folder behind it, so
    // RemoveTree needs the slash gone to act on the link itself.
    return !path.empty() && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
}

} // namespace

bool PathExists(const std::string& path)
{
    KDStat st{};
    return kdStat(WithoutTrailingSlash(path).c_str(), &st) == 0;
}

bool MakeDirectories(const std::string& path)
{
    for (auto slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string prefix = path.substr(0, slash);
        if (prefix == "cache" || prefix.empty())
            continue;
        // The result is ignored because making a folder that already exists fails too; the check
        // after it decides. For "cache/a/b.txt" only "cache/a" is made.
        kdMkdir(prefix.c_str());
        if (!PathExists(prefix))
            return false;
    }
    return true;
}

bool RemoveTree(const std::string& path)
{
    const std::string folder = WithoutTrailingSlash(path);
    KDStat st{};
    if (kdStat(folder.c_str(), &st) != 0)
        return true;
    // A link (or a file, or an empty folder) goes with one delete, before anything could follow it.
    if (kdDelete(folder.c_str()) == 0)
        return true;
    // The folder itself goes last, and only if clearing the tree succeeded, since a folder that
    // still holds something cannot be removed this way.
    return kdDeleteTree(folder.c_str()) == 0 && kdRmdir(folder.c_str()) == 0;
}

} // namespace tidelink
