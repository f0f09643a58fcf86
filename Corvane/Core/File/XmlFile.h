#pragma once

#include "Corvane/Core/Base/Result.h"

#include <map>
#include <string>

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

// Reading XML documents through a container, and writing files so that a crash or a full disk
// never leaves a half-written file behind.
namespace file
{

class Container;

enum class EXmlLoad
{
    Loaded,
    Missing,
    Unreadable, // found, but it could not be read whole
    ParseError,
};

// Parses the file's text up to its first zero byte into the document.
EXmlLoad LoadXmlDocument(Container& files, const std::wstring& path, tinyxml2::XMLDocument& doc);

// The document as the XML library's default printer writes it.
std::string PrintXmlDocument(const tinyxml2::XMLDocument& doc);

// Writes a temporary file of its own beside the path (path + ".tmp." and six characters), flushes it
// to the disk and renames it over the path, so the path holds either the old or the new bytes, also
// when several processes save it at once. A failure is logged and leaves the old file untouched.
CVResultEnum WriteFileAtomic(const std::string& path, const std::string& bytes);
CVResultEnum SaveXmlDocument(const tinyxml2::XMLDocument& doc, const std::string& path);
// Removes the temporary files of the path's saves that were killed before their rename; those of
// saves still running stay.
void RemoveStaleTempFiles(const std::string& path);

// Renames the file to path + suffix, or, when that name is taken, to path + suffix + ".2", ".3"...;
// never replaces a file. The name used goes to movedTo.
CVResultEnum MoveFileAside(const std::string& path, const std::string& suffix, std::string& movedTo);

// Named sections of keys and values, as the configuration and the player key store keep them in
// XML: <Section name="..."> elements holding item elements with the attributes key and value.
using KeyValueSections = std::map<std::string, std::map<std::string, std::string>>;

// Fills the map from parent's Section children in document order: the first Section of a name
// wins, a later key wins; Sections without a name and items without key or value are skipped.
void ReadSections(const tinyxml2::XMLElement& parent, const char* itemElement, KeyValueSections& sections);
// Updates parent's first Section of each name and its first item of each key, in key order,
// appending the missing ones and removing nothing.
void WriteSections(tinyxml2::XMLElement& parent, const char* itemElement, const KeyValueSections& sections);
// The value, or null when the section or the key is absent.
const std::string* FindValue(const KeyValueSections& sections, const std::string& section,
                             const std::string& key);

namespace detail
{
// Called after the temporary file is on the disk and before it replaces the target (for tests of
// what a crash at that moment leaves).
using TempWrittenHook = void (*)(const std::string& tempPath);
void SetTempWrittenHook(TempWrittenHook hook);
} // namespace detail

} // namespace file
