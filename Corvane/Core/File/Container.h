#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Stream.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace file
{

class Container;
class ImageContainer;

// A located file: what a container found for a path, and how to open it.
class FileInfo
{
public:
    FileInfo(std::wstring name, std::wstring path, Container* container, bool isContainerFile);
    virtual ~FileInfo() = default;

    // A new stream owned by the caller, or null.
    base::Stream* Open();
    CVResultEnum OpenCreator(base::StreamCreator*& creator);

    // The file-name part of the requested path, without the extension the search supplied.
    const std::wstring& GetName() const { return m_name; }
    // The path under which the container serves the file.
    const std::wstring& GetPath() const { return m_path; }
    Container* GetContainer() const { return m_container; }
    // True when the file lives inside another file (a pack, a layered image).
    bool IsContainerFile() const { return m_isContainerFile; }

protected:
    std::wstring m_name;
    std::wstring m_path;
    Container* m_container;
    bool m_isContainerFile;
};

// Anything that serves files by path. Extension lists are arrays of count zero-terminated
// strings tried in order; the found index names the one that matched. Results belong to the caller.
class Container
{
public:
    virtual ~Container() = default;
    virtual FileInfo* CreateFileInfo(const std::wstring& path, const wchar_t* const* extensions = nullptr,
                                     unsigned count = 0, unsigned* foundIndex = nullptr) = 0;
    virtual base::Stream* Open(const std::wstring& path) = 0;
    virtual base::StreamCreator* OpenCreator(const std::wstring& path) = 0;
    virtual std::wstring GetAbsolutPath() = 0;
};

// A container of files and folders. Its front ends first send paths under a registered pack
// prefix to that pack, while the pack file exists; the pack then answers alone.
class FileContainer : public Container
{
public:
    explicit FileContainer(bool isContainerFile = false);
    ~FileContainer() override;

    FileInfo* CreateFileInfo(const std::wstring& path, const wchar_t* const* extensions = nullptr,
                             unsigned count = 0, unsigned* foundIndex = nullptr) override;
    // Entries are appended: below the folder (names only) or as paths the caller can pass back.
    // 0, or 1 when the folder cannot be listed.
    virtual int GetFileList(const std::wstring& folder, bool recursive, std::vector<std::wstring>& list,
                            bool namesOnly);
    virtual int GetFolderList(const std::wstring& folder, std::vector<std::wstring>& list, bool namesOnly);
    virtual bool IsFileExist(const std::wstring& path, const wchar_t* const* extensions = nullptr,
                             unsigned count = 0, unsigned* foundIndex = nullptr);
    virtual bool IsFolderExist(const std::wstring& path);

    // A folder at the path gives a layer-folder container, else '<path>.psd' or '<path>' a
    // layered-image container; null when neither exists or no maker is installed. Under a pack
    // prefix: the pack's layer folder, else a plain layered file at the whole path, else whatever
    // the pack holds.
    ImageContainer* OpenImageContainer(const std::wstring& path);

    bool IsContainerFile() const { return m_isContainerFile; }

protected:
    virtual int DoGetFileList(const std::wstring& listPrefix, const std::wstring& folder,
                              const std::wstring& suffix, bool recursive, std::vector<std::wstring>& list,
                              bool namesOnly) = 0;
    virtual int DoGetFolderList(const std::wstring& listPrefix, const std::wstring& folder,
                                const std::wstring& suffix, std::vector<std::wstring>& list,
                                bool namesOnly) = 0;
    virtual bool DoIsFileExist(const std::wstring& path, const wchar_t* const* extensions, unsigned count,
                               unsigned* foundIndex) = 0;
    virtual bool DoIsFolderExist(const std::wstring& path) = 0;

private:
    // The pack that serves the path, with the rest of the path after the prefix; null when none.
    FileContainer* ResolvePack(const std::wstring& path, std::wstring& remainder);
    int ListFiles(const std::wstring& listPrefix, const std::wstring& folder, bool recursive,
                  std::vector<std::wstring>& list, bool namesOnly);
    int ListFolders(const std::wstring& listPrefix, const std::wstring& folder,
                    std::vector<std::wstring>& list, bool namesOnly);

    bool m_isContainerFile;
    // Packs opened through this container, by pack path; each is read once.
    std::map<std::wstring, std::unique_ptr<FileContainer>> m_openPacks;
};

// The image containers live in a module above this one, which installs their makers here.
using ImageContainerMaker = ImageContainer* (*)(const std::wstring& path, FileContainer* owner);
void SetImageContainerMakers(ImageContainerMaker folderMaker, ImageContainerMaker fileMaker);

} // namespace file
