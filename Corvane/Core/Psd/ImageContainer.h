#pragma once

// Picture sets as containers of named layer images: a layered image file decoded in memory
// (PsdFile) or a folder of exported images described by "layers.xml" (PsdFolder).

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/File/Container.h"

#include <string>
#include <vector>

namespace file
{

// A located image of a container, with a copy of its image record.
class ImageFileInfo : public FileInfo, public base::ImageInfo
{
public:
    ImageFileInfo(std::wstring name, std::wstring path, Container* container, bool isContainerFile,
                  const base::ImageInfo& image)
        : FileInfo(std::move(name), std::move(path), container, isContainerFile), base::ImageInfo(image)
    {
    }
    ~ImageFileInfo() override = default;
};

class ImageContainer : public Container
{
public:
    // The path as the opener gave it, relative to the owner, which opened the container.
    ImageContainer(std::wstring path, FileContainer* owner) : m_path(std::move(path)), m_owner(owner) {}
    ~ImageContainer() override = default;

    // The image's file info (CreateImageFileInfo), or null.
    FileInfo* CreateFileInfo(const std::wstring& name, const wchar_t* const* extensions = nullptr,
                             unsigned count = 0, unsigned* foundIndex = nullptr) override;
    // The owner's root, then the container's path and "/".
    std::wstring GetAbsolutPath() override;

    virtual ImageFileInfo* CreateImageFileInfo(const std::wstring& name, const wchar_t* const* extensions,
                                               unsigned count, unsigned* foundIndex) = 0;
    // The record stored under exactly that name, or null.
    virtual base::ImageInfo* GetImageInfo(const std::wstring& name) = 0;
    // i must lie within 0 .. GetImageCount() - 1.
    virtual base::ImageInfo* GetImageInfoByIndex(unsigned i) = 0;
    virtual unsigned GetImageCount() = 0;
    // Names below the folder (relative) or whole, in layer order; 0.
    virtual int DoGetFiles(const std::wstring& folder, bool recursive, std::vector<std::wstring>& list,
                           bool relative) = 0;
    // The sub-folders directly below the folder; 0.
    virtual int DoGetFolders(const std::wstring& folder, std::vector<std::wstring>& list, bool relative) = 0;
    virtual bool DoHasImage(const std::wstring& name) = 0;
    virtual bool DoExists(const std::wstring& name) = 0;
    virtual bool DoIsFolder(const std::wstring& folder) = 0;

    const std::wstring& GetPath() const { return m_path; }
    FileContainer* GetOwner() const { return m_owner; }

protected:
    std::wstring m_path;
    FileContainer* m_owner;
};

// Makes the file manager's OpenImageContainer open layer folders and layered image files.
void RegisterImageContainers();

// The application's image scale, which every image record of a container carries (1.0 as the
// application is built); the application hands it over at start-up.
float ApplicationImageScale();
void SetApplicationImageScale(float scale);

} // namespace file
