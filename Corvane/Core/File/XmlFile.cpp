/*
 * Moves XML between disk, tinyxml2 documents and plain maps. LoadXmlDocument reads a file whole
 * and parses it, telling a missing file from a damaged one; on the way back PrintXmlDocument makes
 * the text and WriteFileAtomic puts it on disk through a temporary file. RemoveStaleTempFiles
 * recognises those temporary files by the same infix, so the two must agree on the name's form.
 * ReadSections and WriteSections convert between Section elements and maps, and the only shared
 * state is the hook that WriteFileAtomic passes on.
 */
#include "Corvane/Core/File/XmlFile.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/Container.h"

#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/SafeFileSave.h"

#include <tinyxml2.h>

#include <cstring>
#include <memory>
#include <vector>

namespace file
{
namespace
{

detail::TempWrittenHook g_tempWrittenHook = nullptr;

// 'a/b.xml' gives 'a', 'b.xml' gives '.', and '/b.xml' gives '/', where cutting at the slash would
// leave an empty name.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A save's temporary file is the target's name + ".tmp." + six characters chosen by the system, so
// that saves running at once (two instances of the game, or the game and a tool) never share one.
// The save keeps it locked until it has been renamed.
const char kTempInfix[] = ".tmp.";

// The first child of that element name whose attribute equals the value (children without the
// attribute are passed over), or a new child appended.
tinyxml2::XMLElement* FindOrAppendChild(tinyxml2::XMLElement& parent, const char* element,
                                        const char* attribute, const std::string& value)
{
    for (tinyxml2::XMLElement* e = parent.FirstChildElement(element); e; e = e->NextSiblingElement(element))
    {
        const char* a = e->Attribute(attribute);
        if (a && value == a)
            return e;
    }
    // The new child does not have the attribute yet. The caller must set it, or the next search
    // would pass over this child and append another.
    return parent.InsertNewChildElement(element);
}

} // namespace

EXmlLoad LoadXmlDocument(Container& files, const std::wstring& path, tinyxml2::XMLDocument& doc)
{
    std::unique_ptr<FileInfo> info(files.CreateFileInfo(path));
    if (!info)
        return EXmlLoad::Missing;
    std::unique_ptr<base::Stream> stream(info->Open());
    if (!stream)
        return EXmlLoad::Unreadable;
    const uint32_t size = stream->GetSize();
    std::string text(size, '\0');
    // A short read is reported instead of parsed, so that a cut-off file is not mistaken for the
    // whole one.
    if (stream->Read(text.data(), size) != size)
        return EXmlLoad::Unreadable;
    // An empty file ends up here as a ParseError, not as Missing, because tinyxml2 refuses an
    // empty document.
    return doc.Parse(text.c_str()) == tinyxml2::XML_SUCCESS ? EXmlLoad::Loaded : EXmlLoad::ParseError;
}

std::string PrintXmlDocument(const tinyxml2::XMLDocument& doc)
{
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // CStrSize counts the closing zero byte: a text of 10 characters reports 11. The check keeps a
    // size of 0 from wrapping round.
    return std::string(printer.CStr(), size_t(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

CVResultEnum WriteFileAtomic(const std::string& path, const std::string& bytes)
{
    const FileSaveResult saved = SaveFileThroughTemp(path, path + kTempInfix, bytes, g_tempWrittenHook);
    // failedStep is null on success; otherwise it names the step that failed, and error holds its
    // errno value.
    if (saved.failedStep)
    {
        CV_LOG_ERROR("Cannot save '%s' (%s failed: %s); the file on disk is unchanged", path, saved.failedStep,
                     std::strerror(saved.error));
        return CV_FAIL;
    }
    return CV_OK;
}

void RemoveStaleTempFiles(const std::string& path)
{
    const std::string folder = FolderOf(path), name = NameOf(path);
    // The fixed name that earlier versions used, and the names of today's saves.
    const std::string fixed = name + ".tmp", prefix = name + kTempInfix;
    std::vector<std::string> entries;
    if (!NSFileManager::defaultManager().contentsOfDirectoryAtPath(folder, entries))
        return;
    for (const std::string& entryName : entries)
    {
        // The length check keeps files that merely begin alike. For 'profiles.xml' the prefix has
        // 17 characters, so 'profiles.xml.tmp.a1B2c3' with 23 matches and
        // 'profiles.xml.tmp.backup1' with 24 does not.
        if (entryName != fixed && !(entryName.size() == prefix.size() + 6 && entryName.starts_with(prefix)))
            continue;
        const std::string temp = folder + "/" + entryName;
        // A save still running in another process holds its temporary file locked, so that file
        // stays.
        if (RemoveFileUnlessLocked(temp))
            CV_LOG("Removed '%s', left by a save that did not finish; '%s' was not touched", temp, path);
    }
}

CVResultEnum SaveXmlDocument(const tinyxml2::XMLDocument& doc, const std::string& path)
{
    return WriteFileAtomic(path, PrintXmlDocument(doc));
}

CVResultEnum MoveFileAside(const std::string& path, const std::string& suffix, std::string& movedTo)
{
    for (int n = 1; n < 1000; ++n)
    {
        // With the suffix '.bad' the names tried are '.bad', '.bad.2' and so on up to '.bad.999'.
        movedTo = path + suffix + (n == 1 ? std::string() : "." + std::to_string(n));
        if (PathIsTaken(movedTo))
            continue;
        // A failed rename ends the search at once; only a taken name leads to the next number. The
        // caller then gets an empty movedTo.
        if (!RenameFileDurably(path, movedTo))
            break;
        return CV_OK;
    }
    movedTo.clear();
    return CV_FAIL;
}

void ReadSections(const tinyxml2::XMLElement& parent, const char* itemElement, KeyValueSections& sections)
{
    for (const tinyxml2::XMLElement* s = parent.FirstChildElement("Section"); s;
         s = s->NextSiblingElement("Section"))
    {
        const char* name = s->Attribute("name");
        // Sections already in the map when the call begins are skipped too, so a fresh read needs
        // an empty map.
        if (!name || sections.count(name))
            continue;
        auto& items = sections[name];
        for (const tinyxml2::XMLElement* d = s->FirstChildElement(itemElement); d;
             d = d->NextSiblingElement(itemElement))
        {
            const char* key = d->Attribute("key");
            const char* value = d->Attribute("value");
            // An item with an empty value is kept; only an absent attribute drops it.
            if (key && value)
                items[key] = value;
        }
    }
}

void WriteSections(tinyxml2::XMLElement& parent, const char* itemElement, const KeyValueSections& sections)
{
    for (const auto& [name, items] : sections)
    {
        tinyxml2::XMLElement* section = FindOrAppendChild(parent, "Section", "name", name);
        // Needed for a Section just appended; on one that was found it sets the same name again.
        // If Main holds only LastScene and the map has LastScene and Volume, the first is
        // overwritten in place and the second appended.
        section->SetAttribute("name", name.c_str());
        for (const auto& [key, value] : items)
        {
            tinyxml2::XMLElement* data = FindOrAppendChild(*section, itemElement, "key", key);
            data->SetAttribute("key", key.c_str());
            data->SetAttribute("value", value.c_str());
        }
    }
}

// Looks up with find so that a miss adds no entry. The pointer leads into the map and is valid
// only while that entry exists.
const std::string* FindValue(const KeyValueSections& sections, const std::string& section,
                             const std::string& key)
{
    const auto s = sections.find(section);
    if (s == sections.end())
        return nullptr;
    const auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

void detail::SetTempWrittenHook(TempWrittenHook hook)
{
    // The hook stays set for all later saves in the process; null restores the initial state.
    g_tempWrittenHook = hook;
}

} // namespace file
