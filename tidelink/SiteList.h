#pragma once

// A site's list of files, "site-" + game id + ".txt" in the site's folder: one "name revision CRC"
// line per file, the CRC-32 in upper-case hexadecimal. Every copy of a site (remote, packaged,
// active, pending) carries one; and the folder tools the update service works with.

#include "tidelink/kd/kd.h"

#include <map>
#include <string>

struct KDFile;

namespace tidelink
{

class CSiteList;

struct SSiteEntry
{
    KDuint32 revision = 0;
    KDuint32 crc = 0;
    const CSiteList* source = nullptr; // the list the entry was read from
};

class CSiteList
{
public:
    // The revision that marks a list as a wipe of the copies below it.
    static constexpr KDuint32 kWipe = 0xFFFFFFFFu;

    CSiteList(std::string basePath, bool trusted) : m_basePath(std::move(basePath)), m_trusted(trusted) {}

    // Reads basePath + listName. Any bad line empties the whole list: fewer than three pieces (a
    // blank line too), a revision or CRC of 0, or a name that is not a plain relative path inside
    // the site or longer than maxName. The first line of a name counts. True when the list holds
    // a file; site names the messages.
    bool Load(const char* site, const char* listName, KDsize maxName);
    // The same from an open stream, which stays open; where names the list in messages.
    bool Read(KDFile* file, const char* site, const char* where, KDsize maxName);
    // Writes the list through a temporary file.
    bool Save(const char* listName) const;

    // The highest revision, 0 for an empty list.
    KDuint32 Revision() const;
    // A list on the service: its copies are checked against their CRCs.
    bool IsRemote() const { return m_basePath.compare(0, 4, "http") == 0; }

    const std::string& BasePath() const { return m_basePath; }
    bool IsTrusted() const { return m_trusted; }
    void SetTrusted(bool trusted) { m_trusted = trusted; }
    bool IsWipe() const { return m_wipe; }
    std::map<std::string, SSiteEntry>& Entries() { return m_entries; }
    const std::map<std::string, SSiteEntry>& Entries() const { return m_entries; }

private:
    std::map<std::string, SSiteEntry> m_entries;
    std::string m_basePath;
    bool m_trusted;
    bool m_wipe = false;
};

// Whether the name is a plain relative path inside a site: no leading "/", no ":" or "\", no
// empty, "." or ".." component, no control byte, at most maxName bytes.
bool IsPlainSiteName(const std::string& name, KDsize maxName);

// The standard CRC-32, continued from crc (0 to start).
KDuint32 Crc32(KDuint32 crc, const void* data, KDsize size);

// Folder tools over the layer's paths, whole strings throughout.
bool PathExists(const std::string& path);
// Makes every folder of the path before its last "/" ("cache" itself exists already).
bool MakeDirectories(const std::string& path);
// Removes the folder and everything in it; a link is removed itself, never followed. A missing
// path is no failure.
bool RemoveTree(const std::string& path);

} // namespace tidelink
