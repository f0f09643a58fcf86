#pragma once

#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/File/Container.h"

#include <map>
#include <string>

namespace file
{

// The disk container: paths are used as given, relative ones against the current directory.
class FileManagerOSX : public FileContainer
{
public:
    FileManagerOSX() : FileContainer(false) {}

    // A stream opened for reading, or null.
    base::Stream* Open(const std::wstring& path) override;
    base::StreamCreator* OpenCreator(const std::wstring& path) override;

    std::wstring GetCurrentDirectory();
    CVResultEnum ChangeDirectory(const std::wstring& path);
    // Removes a file or a whole folder.
    CVResultEnum RemoveFile(const std::wstring& path);
    // Without failIfExists an existing target file is replaced.
    CVResultEnum CopyFile(const std::wstring& source, const std::wstring& target, bool failIfExists);
    CVResultEnum MoveFile(const std::wstring& source, const std::wstring& target);
    // Creates the folder and its missing parents.
    CVResultEnum CreateFolder(const std::wstring& path);

protected:
    int DoGetFileList(const std::wstring& listPrefix, const std::wstring& folder, const std::wstring& suffix,
                      bool recursive, std::vector<std::wstring>& list, bool namesOnly) override;
    int DoGetFolderList(const std::wstring& listPrefix, const std::wstring& folder,
                        const std::wstring& suffix, std::vector<std::wstring>& list, bool namesOnly) override;
    bool DoIsFileExist(const std::wstring& path, const wchar_t* const* extensions, unsigned count,
                       unsigned* foundIndex) override;
    bool DoIsFolderExist(const std::wstring& path) override;
};

// The process's file system. Packs are registered by assigning a pack path to a prefix:
// archives[L"data.dat/"] = L"data.dat.dat".
// Any module above the file layer may call it, on the main thread only.
class FileManager : public base::Singletone<FileManager>, public FileManagerOSX
{
public:
    FileManager() = default;
    ~FileManager() override;

    std::wstring GetAbsolutPath() override { return std::wstring(); }

    std::map<std::wstring, std::wstring> archives;
    // The factor by which layer folders multiply their coordinates.
    float scale = 1.0f;
    // The page scale the bitmap fonts take at every load.
    float fontScale = 1.0f;
};

} // namespace file
