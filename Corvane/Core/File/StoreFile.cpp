/*
 * Compares a document with the text and stamp remembered from the last read or write, and writes
 * it only when the text differs and the file is still the remembered one.
 */
#include "Corvane/Core/File/StoreFile.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/XmlFile.h"

namespace file
{

void StoreFile::NoteRead(const tinyxml2::XMLDocument& doc)
{
    // This is the document printed again, not the file's own bytes, so different formatting on
    // disk does not count as a change.
    m_knownText = PrintXmlDocument(doc);
    m_knownStamp = ReadFileStamp(m_path);
}

StoreFile::ESave StoreFile::Save(const tinyxml2::XMLDocument& doc)
{
    std::string text = PrintXmlDocument(doc);
    if (text == m_knownText)
        return ESave::Unchanged;
    // A file gone from the disk holds nobody's play: writing it loses nothing.
    const FileStamp onDisk = ReadFileStamp(m_path);
    if (onDisk.exists && onDisk != m_knownStamp)
    {
        CV_LOG_ERROR("Not saved: '%s' changed on disk since this game read or wrote it (another copy of the "
                     "game?); its contents are kept as they are",
                     m_path);
        return ESave::ChangedOnDisk;
    }
    if (WriteFileAtomic(m_path, text) != CV_OK)
        return ESave::Failed;
    m_knownText = std::move(text);
    // Without the new stamp the next save would take this write for another writer's.
    m_knownStamp = ReadFileStamp(m_path);
    return ESave::Written;
}

} // namespace file
