#pragma once

#include "Corvane/Core/Base/Result.h"

#include <string>

namespace base
{
class ImageInfo;
}

namespace file
{
class Container;
}

namespace layer
{
class ImageLayer;
}

namespace gui
{

// Where the game controls get their picture layers: the application provides one at start-up and
// takes it back when it goes, so the controls need nothing above them.
class ImageLayerSource
{
public:
    virtual ~ImageLayerSource() = default;

    // A new image layer (the caller's) owning the named picture, looked up in the container when
    // one is given, at the picture's own position when asked; the picture's record goes to info.
    // On failure the loader's code, and layer is left as it was.
    virtual CVResultEnum LoadImageLayer(const std::wstring& name, file::Container* container,
                                        layer::ImageLayer** layer, bool placeAtImageOrigin,
                                        base::ImageInfo* info) = 0;
};

// The source the controls use, not owned; null while there is none (no picture layer is made).
void SetImageLayerSource(ImageLayerSource* source);
ImageLayerSource* GetImageLayerSource();

} // namespace gui
