/*
 * Backs the container interface with the real disk through NSFileManager, turning wide paths into
 * native narrow strings on the way in and back to wide ones on the way out. The Do... methods are
 * the hooks the container base falls back on once its pack routing has not claimed a path. Copying
 * calls the existence hook directly, so it looks at the disk alone and never inside a pack.
 * Relative paths depend on the process's current directory, which ChangeDirectory moves for every
 * later call.
 */
#include "Corvane/Core/File/FileManager.h"

#include "Corvane/Core/Base/FileStream.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Platform/Foundation/NSFileManager.h"

#include <algorithm>
#include <memory>

namespace file
{
namespace
{

std::string Native(const std::wstring& path)
{
    return base::WStringToString(path, 1);
}

// Only the existence tests and the opening of handles read '\' as a separator.
std::string NativeWithSlashes(const std::wstring& path)
{
    std::string native = Native(path);
    // On macOS '\' is an ordinary character in a file name, so without this "res\a.png" would be
    // looked up as one name rather than as a file in a folder.
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

std::wstring Wide(const std::string& path)
{
    return base::StringToWString(path, 1);
}

// The prefix is glued on with no separator between, so it must already end in one: "res/" and
// "ui/a.png" give "res/ui/a.png", or just "ui/a.png" for names only.
void Append(std::vector<std::wstring>& list, const std::wstring& prefix, const std::string& relative,
            bool namesOnly)
{
    list.push_back(namesOnly ? Wide(relative) : prefix + Wide(relative));
}

} // namespace

base::Stream* FileManagerOSX::Open(const std::wstring& path)
{
    // The unique_ptr frees the stream when the handle fails to open; release() passes ownership to
    // the caller only on success.
    auto stream = std::make_unique<base::FileStream>();
    if (stream->GetHandle().Open(path, FILE_MODE_READ, FILE_KEEP_CONTENT) != CV_OK)
        return nullptr;
    return stream.release();
}

base::StreamCreator* FileManagerOSX::OpenCreator(const std::wstring& path)
{
    // Unlike Open, nothing is tested here, so a missing file is not reported by a null result.
    return new base::FileStreamCreator(path, FILE_MODE_READ, FILE_KEEP_CONTENT);
}

std::wstring FileManagerOSX::GetCurrentDirectory()
{
    return Wide(NSFileManager::defaultManager().currentDirectoryPath());
}

CVResultEnum FileManagerOSX::ChangeDirectory(const std::wstring& path)
{
    return NSFileManager::defaultManager().changeCurrentDirectoryPath(Native(path)) ? CV_OK : CV_FAIL;
}

CVResultEnum FileManagerOSX::RemoveFile(const std::wstring& path)
{
    return NSFileManager::defaultManager().removeItemAtPath(Native(path)) ? CV_OK : CV_FAIL;
}

CVResultEnum FileManagerOSX::CopyFile(const std::wstring& source, const std::wstring& target,
                                      bool failIfExists)
{
    // The source is checked first so that a copy which cannot succeed does not cost the caller the
    // existing target. Both tests reject folders, so a folder at the target is not removed here.
    if (!failIfExists && DoIsFileExist(source, nullptr, 0, nullptr) &&
        DoIsFileExist(target, nullptr, 0, nullptr))
    {
        if (CVResultEnum r = RemoveFile(target))
            return r;
    }
    return NSFileManager::defaultManager().copyItemAtPath(Native(source), Native(target)) ? CV_OK : CV_FAIL;
}

CVResultEnum FileManagerOSX::MoveFile(const std::wstring& source, const std::wstring& target)
{
    // The source is removed only after the copy has succeeded, so a failed copy leaves it in
    // place. Passing true means an existing target is not deleted first.
    if (CVResultEnum r = CopyFile(source, target, true))
        return r;
    return RemoveFile(source);
}

CVResultEnum FileManagerOSX::CreateFolder(const std::wstring& path)
{
    return NSFileManager::defaultManager().createDirectoryAtPath(Native(path), true) ? CV_OK : CV_FAIL;
}

// Works from listPrefix alone; the folder and suffix arguments are ignored. On failure the list
// keeps what it held before.
int FileManagerOSX::DoGetFileList(const std::wstring& listPrefix, const std::wstring&, const std::wstring&,
                                  bool recursive, std::vector<std::wstring>& list, bool namesOnly)
{
    NSFileManager& manager = NSFileManager::defaultManager();
    const std::string native = Native(listPrefix);
    if (recursive)
    {
        // The enumerator walks the whole tree and yields paths relative to its start, so a nested
        // file is appended as "sub/a.png", not as "a.png".
        auto items = manager.enumeratorAtPath(native);
        if (!items)
            return CV_FAIL;
        for (std::string item; items->nextObject(item);)
        {
            if (!items->isDirectory())
                Append(list, listPrefix, item, namesOnly);
        }
        return CV_OK;
    }
    std::vector<std::string> names;
    if (!manager.contentsOfDirectoryAtPath(native, names))
        return CV_FAIL;
    for (const std::string& name : names)
    {
        // The flat listing returns bare names without their kind, so each one needs its own disk
        // test to leave folders out.
        if (!DoIsFolderExist(listPrefix + Wide(name)))
            Append(list, listPrefix, name, namesOnly);
    }
    return CV_OK;
}

int FileManagerOSX::DoGetFolderList(const std::wstring& listPrefix, const std::wstring&, const std::wstring&,
                                    std::vector<std::wstring>& list, bool namesOnly)
{
    auto items = NSFileManager::defaultManager().enumeratorAtPath(Native(listPrefix));
    if (!items)
        return CV_FAIL;
    for (std::string item; items->nextObject(item);)
    {
        if (items->isDirectory())
        {
            // The enumerator would otherwise descend into this folder and report its subfolders
            // too; skipping keeps the result to immediate children.
            items->skipDescendants();
            Append(list, listPrefix, item, namesOnly);
        }
    }
    return CV_OK;
}

bool FileManagerOSX::DoIsFileExist(const std::wstring& path, const wchar_t* const* extensions, unsigned count,
                                   unsigned* foundIndex)
{
    NSFileManager& manager = NSFileManager::defaultManager();
    bool isFolder = false;
    if (count == 0 || !extensions)
        return manager.fileExistsAtPath(NativeWithSlashes(path), &isFolder) && !isFolder;
    // The first match wins, so the order of the extensions sets priority. With ".png" and ".jpg"
    // and only "a.jpg" on disk, "a" fails at 0 and stores 1. A folder with a matching name is
    // passed over. When nothing matches, or no extensions are given, *foundIndex is left
    // untouched.
    for (unsigned i = 0; i < count; ++i)
    {
        if (manager.fileExistsAtPath(NativeWithSlashes(path + extensions[i]), &isFolder) && !isFolder)
        {
            if (foundIndex)
                *foundIndex = i;
            return true;
        }
    }
    return false;
}

bool FileManagerOSX::DoIsFolderExist(const std::wstring& path)
{
    bool isFolder = false;
    return NSFileManager::defaultManager().fileExistsAtPath(NativeWithSlashes(path), &isFolder) && isFolder;
}

FileManager::~FileManager()
{
    // Drops only the prefix registrations; packs already opened belong to the container base,
    // whose destructor runs after this one.
    archives.clear();
}

} // namespace file
