/*
 * Holds the unowned, process-wide pointer through which GameControlHelper::CreateLayer reaches its
 * picture loader.
 */
#include "Corvane/Core/Gui/ImageLayerSource.h"

namespace gui
{

namespace
{
ImageLayerSource* gSource = nullptr;
}

void SetImageLayerSource(ImageLayerSource* source)
{
    gSource = source;
}

ImageLayerSource* GetImageLayerSource()
{
    return gSource;
}

} // namespace gui
