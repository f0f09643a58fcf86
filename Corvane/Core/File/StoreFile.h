#pragma once

#include "Platform/Foundation/SafeFileSave.h"

#include <string>

namespace tinyxml2
{
class XMLDocument;
} // namespace tinyxml2

namespace file
{

// One XML store on disk as one writer sees it: the text it last read or wrote there and the file's
// stamp then. A save writes nothing when the document is unchanged since, and refuses to write over
// a file that changed on disk since (a second copy of the game on the same folder, a tool), so one
// writer never undoes another's play. Not thread-safe; one object per writer.
class StoreFile
{
public:
    enum class ESave
    {
        Written,
        Unchanged,
        ChangedOnDisk, // refused, logged; the file on disk stays as the other writer left it
        Failed,        // logged; the file on disk is unchanged
    };

    explicit StoreFile(std::string path) : m_path(std::move(path)) {}

    const std::string& GetPath() const { return m_path; }
    // The document was just read from the file (or the file is missing and it starts fresh).
    void NoteRead(const tinyxml2::XMLDocument& doc);
    ESave Save(const tinyxml2::XMLDocument& doc);

private:
    std::string m_path;
    std::string m_knownText;
    FileStamp m_knownStamp;
};

} // namespace file
