#pragma once

// Readers of the small formats the service sends: a JSON object read one level deep, dates, tag
// sections of HTML files; and the device's random identifier.

#include "tidelink/Config.h"

namespace tidelink
{

// Walks the text once and records, for the top level of an object, the offset and length of each
// key and value into table (tableSize entries, zeroed by the caller): key, key length, value, value
// length. False for text that is no JSON in the scanner's eyes, or holds more pairs than fit.
bool ScanJson(const char* text, KDsize length, KDuint16* table, KDsize tableSize);
// The top level of an object as raw texts: strings without quotes (escapes as written), literals
// as written, nested objects and arrays whole with their brackets. Text over 65,535 bytes, or
// with over 8,191 pairs, is refused; so is any text that fails the scan, with nothing added.
bool ParseJsonObject(const char* text, KDsize length, ConfigMap& map);
// The file mapped whole and read from its first "{".
bool LoadJsonFile(const char* path, ConfigMap& map);

// "year/month/day hour:minute:second", universal time when the text holds " GMT" or " UTC",
// local time otherwise; unread fields count as 0. Callers take 0 and below as no date.
TTime ParseDate(const char* text);

// The text between "<tag ...>" (or "<tag attribute...>") and "</tag>", trimmed; false when any
// part is missing.
bool ExtractTagSection(const char* buffer, KDsize length, std::string& output, const char* tag,
                       const char* attribute);

// A version-4 UUID as 36 lower-case characters and a zero byte; false (and empty) when the
// platform has no random bytes.
bool GenerateUuid(char (&output)[37]);

} // namespace tidelink
