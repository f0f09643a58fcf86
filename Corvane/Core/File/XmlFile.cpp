#include "Corvane/Core/File/XmlFile.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/Container.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace file
{
namespace
{

detail::TempWrittenHook g_tempWrittenHook = nullptr;

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Makes the rename itself durable; file systems that cannot sync a folder are not an error.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes and flushes the file; the step that failed (errno tells why), or null.
const char* WriteTemp(const std::string& temp, const std::string& bytes)
{
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return "create";
    const char* failed = !WriteAll(fd, bytes.data(), bytes.size()) ? "write"
                         : ::fsync(fd) != 0                        ? "flush"
                                                                   : nullptr;
    const int error = errno;
    if (::close(fd) != 0 && !failed)
        return "close";
    errno = error;
    return failed;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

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
    if (stream->Read(text.data(), size) != size)
        return EXmlLoad::Unreadable;
    return doc.Parse(text.c_str()) == tinyxml2::XML_SUCCESS ? EXmlLoad::Loaded : EXmlLoad::ParseError;
}

std::string PrintXmlDocument(const tinyxml2::XMLDocument& doc)
{
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    return std::string(printer.CStr(), size_t(printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0));
}

CVResultEnum WriteFileAtomic(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".tmp";
    const char* failed = WriteTemp(temp, bytes);
    if (!failed && g_tempWrittenHook)
        g_tempWrittenHook(temp);
    if (!failed && ::rename(temp.c_str(), path.c_str()) != 0)
        failed = "rename";
    if (failed)
    {
        const int error = errno;
        ::unlink(temp.c_str());
        CV_LOG_ERROR("Cannot save '%s' (%s failed: %s); the file on disk is unchanged", path, failed,
                     std::strerror(error));
        return CV_FAIL;
    }
    SyncFolderOf(path);
    return CV_OK;
}

CVResultEnum SaveXmlDocument(const tinyxml2::XMLDocument& doc, const std::string& path)
{
    return WriteFileAtomic(path, PrintXmlDocument(doc));
}

CVResultEnum MoveFileAside(const std::string& path, const std::string& suffix, std::string& movedTo)
{
    for (int n = 1; n < 1000; ++n)
    {
        movedTo = path + suffix + (n == 1 ? std::string() : "." + std::to_string(n));
        if (Exists(movedTo))
            continue;
        if (::rename(path.c_str(), movedTo.c_str()) != 0)
            break;
        SyncFolderOf(path);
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
        if (!name || sections.count(name))
            continue;
        auto& items = sections[name];
        for (const tinyxml2::XMLElement* d = s->FirstChildElement(itemElement); d;
             d = d->NextSiblingElement(itemElement))
        {
            const char* key = d->Attribute("key");
            const char* value = d->Attribute("value");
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
        section->SetAttribute("name", name.c_str());
        for (const auto& [key, value] : items)
        {
            tinyxml2::XMLElement* data = FindOrAppendChild(*section, itemElement, "key", key);
            data->SetAttribute("key", key.c_str());
            data->SetAttribute("value", value.c_str());
        }
    }
}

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
    g_tempWrittenHook = hook;
}

} // namespace file
