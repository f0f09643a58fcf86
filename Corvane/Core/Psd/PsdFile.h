#pragma once

#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Psd/Psd.h"

#include <map>

namespace file
{

// A layer image of a layered image file; the record belongs to the file's decoder context.
class PsdFileLayer : public base::ImageInfo
{
public:
    // Names carrying "|box" or "|center" mark places, not pictures: they get no image, and
    // "|center" shrinks the rectangle to its centre point.
    PsdFileLayer(const psd::LayerRecord& record, const std::wstring& fullName, int index);
    ~PsdFileLayer() override = default;

    const psd::LayerRecord* record;
};

// A layered image file decoded whole when the container is made. Images are named by their group
// path and layer name ("group/sub/layer") and listed from the top of the stack down; the bottom
// record (the background) is never registered.
class PsdFile : public ImageContainer
{
public:
    PsdFile(std::wstring path, FileContainer* owner);
    ~PsdFile() override;

    // A stream with a copy of the layer's ARGB words (width x height x 4 bytes), or null.
    base::Stream* Open(const std::wstring& name) override;
    base::StreamCreator* OpenCreator(const std::wstring&) override { return nullptr; }

    ImageFileInfo* CreateImageFileInfo(const std::wstring& name, const wchar_t* const* extensions,
                                       unsigned count, unsigned* foundIndex) override;
    base::ImageInfo* GetImageInfo(const std::wstring& name) override;
    base::ImageInfo* GetImageInfoByIndex(unsigned i) override { return m_index[i]; }
    // Distinct names; the index list holds each once, the upper of two equal names.
    unsigned GetImageCount() override { return unsigned(m_layers.size()); }
    int DoGetFiles(const std::wstring&, bool, std::vector<std::wstring>&, bool) override { return 0; }
    int DoGetFolders(const std::wstring&, std::vector<std::wstring>&, bool) override { return 0; }
    bool DoHasImage(const std::wstring&) override { return false; }
    bool DoExists(const std::wstring&) override { return false; }
    bool DoIsFolder(const std::wstring&) override { return false; }

    // The decoder's status for the file (0 when it decoded).
    int GetStatus() const { return m_status; }
    const psd::Context* GetContext() const { return m_context; }

private:
    void Register();

    psd::Context* m_context = nullptr;
    std::map<std::wstring, PsdFileLayer> m_layers;
    std::vector<PsdFileLayer*> m_index;
    int m_status = 0;
};

} // namespace file
