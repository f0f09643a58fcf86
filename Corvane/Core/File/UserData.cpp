/*
 * Maps a player's relative file names onto real paths by putting m_root in front of them. SetRoot
 * works out that root and has to run first: until then it is empty, and names are passed on as
 * they are. Opening goes straight to the file stream, while lists and existence checks go to the
 * file manager.
 */
#include "Corvane/Core/File/UserData.h"

#include "Corvane/Core/Base/FileStream.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/FileUtils.h"
#include "Platform/Foundation/NSAutoreleasePool.h"
#include "Platform/Foundation/NSPathUtilities.h"

#include <memory>

namespace file
{

CVResultEnum UserDataFileContainerOSX::SetRoot(const std::wstring& subPath)
{
    NSAutoreleasePool pool;
    const std::vector<std::string> folders =
        NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSUserDomainMask, true);
    std::string root;
    if (folders.empty())
    {
        // Without a home folder the player's files stay beside the game's data rather than nowhere.
        CV_LOG_ERROR("No Application Support folder: player data is kept below the current directory");
    }
    else
    {
        root = folders.front();
        // Slashes are trimmed and added back so that each join has exactly one. For example
        // '/home/lib/' and '/Hollin/VM/' become '/home/lib/' and 'Hollin/VM', giving
        // '/home/lib/Hollin/VM/'.
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        if (root != "/")
            root += '/';
    }
    std::string sub = base::WStringToString(subPath, base::STRING_MODE_UTF8);
    // A leading slash would turn the path into an absolute one when there is no Application
    // Support folder and root is still empty.
    while (!sub.empty() && sub.front() == '/')
        sub.erase(0, 1);
    while (!sub.empty() && sub.back() == '/')
        sub.pop_back();
    root += sub;
    if (!root.empty())
        root += '/';
    m_root = base::StringToWString(root, base::STRING_MODE_UTF8);
    // The root is empty only when both the folder and subPath are; there is nothing to create
    // then.
    if (!m_root.empty())
        CreateFolderRecursive(m_root);
    pool.drain();
    return CV_OK;
}

base::Stream* UserDataFileContainerOSX::Open(const std::wstring& path)
{
    auto stream = std::make_unique<base::FileStream>();
    // On failure the unique_ptr deletes the stream; on success the caller takes ownership of it.
    if (stream->GetHandle().Open(m_root + path, FILE_MODE_READ, FILE_KEEP_CONTENT) != CV_OK)
        return nullptr;
    return stream.release();
}

base::StreamCreator* UserDataFileContainerOSX::OpenCreator(const std::wstring& path)
{
    // The full path is fixed here, so a later SetRoot does not move a creator already handed out.
    return new base::FileStreamCreator(m_root + path, FILE_MODE_READ, FILE_KEEP_CONTENT);
}

int UserDataFileContainerOSX::DoGetFileList(const std::wstring&, const std::wstring& folder,
                                            const std::wstring&, bool recursive,
                                            std::vector<std::wstring>& list, bool namesOnly)
{
    // Since the root ends in '/', the folder is given without a leading slash.
    return FileManager::Instance()->GetFileList(m_root + folder, recursive, list, namesOnly);
}

int UserDataFileContainerOSX::DoGetFolderList(const std::wstring&, const std::wstring& folder,
                                              const std::wstring&, std::vector<std::wstring>& list,
                                              bool namesOnly)
{
    return FileManager::Instance()->GetFolderList(m_root + folder, list, namesOnly);
}

bool UserDataFileContainerOSX::DoIsFileExist(const std::wstring& path, const wchar_t* const* extensions,
                                             unsigned count, unsigned* foundIndex)
{
    return FileManager::Instance()->IsFileExist(m_root + path, extensions, count, foundIndex);
}

bool UserDataFileContainerOSX::DoIsFolderExist(const std::wstring& path)
{
    return FileManager::Instance()->IsFolderExist(m_root + path);
}

} // namespace file
