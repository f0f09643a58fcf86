#pragma once

// The library's key=value files and the small text tools its parts share.
//
// File form: one "key=value" per line. The key is the text before the first "=" as written; the
// value is trimmed, its ${name} references expanded and its two-character "\n" sequences turned
// into line feeds. A line "[name]" starts a section read only when the locale begins with name
// (an empty name matches every locale); lines before the first section are always read. A line of
// more than 4095 bytes is skipped whole.

#include "tidelink/kd/kd.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

struct KDFile;

namespace tidelink
{

typedef std::map<std::string, std::string> ConfigMap;

// Calendar seconds; 0 means no date.
typedef KDint64 TTime;

// Where a file came from decides what its references may read: a file the service sent may use
// its own keys and the application's public names only, never other local values.
enum class EConfigSource
{
    Local,
    Downloaded
};

// False when the path does not open; keys already in the map stay unless the file sets them.
bool LoadConfigFile(const char* path, ConfigMap& map, EConfigSource source = EConfigSource::Local);
// The same under a locale of the caller's choice; empty reads no section at all.
bool LoadConfigFileForLocale(const char* path, ConfigMap& map, const char* locale, EConfigSource source);
// The lines of an open stream, which stays open; false when a line had to be skipped.
bool ReadConfigStream(KDFile* file, ConfigMap& map, const char* locale, EConfigSource source);
// Each line of at most 4095 bytes (with its line break) to take; a longer line is skipped whole
// and the answer is then false.
bool ReadStreamLines(KDFile* file, const std::function<void(const char* line)>& take);
// Writes through a temporary file that replaces the old one only once it is whole on the disk; a
// line feed in a value is written as "\n", so the file reads back as the same map.
bool SaveConfigFile(const char* path, const ConfigMap& map);

// The whole file; false when it does not open or reading it failed (as a failed request does).
bool ReadWholeFile(const char* path, std::string& bytes);
// Writes path + ".tmp", syncs it and renames it over path, so a crash or a full disk leaves the
// old file whole; on failure the temporary file goes and the old file stays.
bool WriteFileThroughTemp(const char* path, const std::string& bytes);

// The settings rule: take the lock, change values through SetConfigValue with a changed flag of
// one's own, end with CommitConfig, which saves "data/tidelink.cfg" only when something changed
// and always releases the lock.
void LockConfig();
void SetConfigValue(bool& changed, const char* key, const char* value);
void CommitConfig(bool changed);

// Replaces ${name} references: the map's value first, then the environment. At most 32 per text,
// and never past 4095 bytes, so a reference to itself ends.
int ExpandVariables(std::string& text, const ConfigMap& map, EConfigSource source = EConfigSource::Local);

// Each occurrence once; the inserted text is not searched again.
void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement);
// The runs of characters not in the delimiter set; never an empty piece.
std::vector<std::string> Split(const std::string& text, const char* delimiters);
std::string Trim(const std::string& text, const char* set);
// Percent-encoding of everything but A-Z a-z 0-9 - . _ ~; output always ends with a zero byte.
void UrlEncode(char* destination, const char* source, KDsize size);
// "name@2x.png" for scale 2 and more; the text lives in one static buffer of the owner thread.
const char* ScaledImageName(const char* name, int scale);

} // namespace tidelink
