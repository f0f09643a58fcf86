#include "Corvane/Core/File/XmlFile.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/Container.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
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

// Makes the rename itself durable; file systems that cannot sync a folder are not an error.
void SyncFolderOf(const std::string& path)
{
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A save's temporary file is the target's name + ".tmp." + six characters chosen by mkstemp, so
// that saves running at once (two instances of the game, or the game and a tool) never share one.
// The save holds an exclusive lock on it until it has been renamed: a temporary file that can be
// locked belongs to a save that was killed.
const char kTempInfix[] = ".tmp.";

// Creates, locks and returns the temporary file (its name in temp), or -1 with errno set. A loader
// may remove the file between its creation and the lock; then it is made again.
int CreateTemp(const std::string& path, std::string& temp)
{
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        temp = path + kTempInfix + "XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat st;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        ::close(fd);
    }
    errno = EAGAIN;
    return -1;
}

// The file keeps its permissions when it is replaced; a new file is the user's alone.
void TakeModeOf(int fd, const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
}

// Writes and flushes the temporary file, which stays open (and locked) in fd until it has been
// renamed; the step that failed (errno tells why), or null.
const char* WriteTemp(const std::string& path, const std::string& bytes, std::string& temp, int& fd)
{
    fd = CreateTemp(path, temp);
    if (fd < 0)
        return "create";
    TakeModeOf(fd, path);
    return !WriteAll(fd, bytes.data(), bytes.size()) ? "write" : ::fsync(fd) != 0 ? "flush" : nullptr;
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
    std::string temp;
    int fd = -1;
    const char* failed = WriteTemp(path, bytes, temp, fd);
    if (!failed && g_tempWrittenHook)
        g_tempWrittenHook(temp);
    if (!failed && ::rename(temp.c_str(), path.c_str()) != 0)
        failed = "rename";
    const int error = errno;
    if (failed && fd >= 0)
        ::unlink(temp.c_str());
    // Closing releases the lock, only now that the temporary name is gone; the data was flushed.
    if (fd >= 0)
        ::close(fd);
    if (failed)
    {
        CV_LOG_ERROR("Cannot save '%s' (%s failed: %s); the file on disk is unchanged", path, failed,
                     std::strerror(error));
        return CV_FAIL;
    }
    SyncFolderOf(path);
    return CV_OK;
}

void RemoveStaleTempFiles(const std::string& path)
{
    const std::string folder = FolderOf(path), name = NameOf(path);
    // The fixed name that earlier versions used, and the names of today's saves.
    const std::string fixed = name + ".tmp", prefix = name + kTempInfix;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string entryName = entry->d_name;
        if (entryName != fixed && !(entryName.size() == prefix.size() + 6 && entryName.starts_with(prefix)))
            continue;
        const std::string temp = folder + "/" + entryName;
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st;
        // Locked: a save is writing it right now.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            if (::unlink(temp.c_str()) == 0)
                CV_LOG("Removed '%s', left by a save that did not finish; '%s' was not touched", temp, path);
        }
        ::close(fd);
    }
    ::closedir(dir);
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
