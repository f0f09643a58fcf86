#pragma once

#include "Corvane/Core/Psd/ImageContainer.h"

#include <map>
#include <set>

namespace file
{

// A folder of exported layer images described by its "layers.xml"; the images are files of the
// owner below the folder (or rectangles of an atlas texture there).
class PsdFolder : public ImageContainer
{
public:
    PsdFolder(std::wstring path, FileContainer* owner);
    ~PsdFolder() override = default;

    // The owner's stream of the image file below the folder.
    base::Stream* Open(const std::wstring& name) override;
    base::StreamCreator* OpenCreator(const std::wstring& name) override;

    ImageFileInfo* CreateImageFileInfo(const std::wstring& name, const wchar_t* const* extensions,
                                       unsigned count, unsigned* foundIndex) override;
    base::ImageInfo* GetImageInfo(const std::wstring& name) override;
    base::ImageInfo* GetImageInfoByIndex(unsigned i) override { return m_index[i]; }
    // One entry per named Layer element; a repeated name points at the first element's record.
    unsigned GetImageCount() override { return unsigned(m_index.size()); }
    // Folder and names compare without regard to case.
    int DoGetFiles(const std::wstring& folder, bool recursive, std::vector<std::wstring>& list,
                   bool relative) override;
    int DoGetFolders(const std::wstring& folder, std::vector<std::wstring>& list, bool relative) override;
    bool DoHasImage(const std::wstring& name) override;
    bool DoExists(const std::wstring& name) override;
    bool DoIsFolder(const std::wstring& folder) override;

private:
    void Read();
    std::wstring Below(const std::wstring& name) const { return m_path + L"/" + name; }

    std::map<std::wstring, base::ImageInfo> m_images;
    std::vector<base::ImageInfo*> m_index;
    std::set<std::wstring> m_lowerNames;
};

} // namespace file
