#pragma once

#include "Corvane/Core/Base/Result.h"

namespace render
{
class DynamicImage;
}

// The intro screen's game: it decodes the intro into its own picture, which goes when the intro
// ends, and ends the intro when the player skips it.
class VideoWidgetListener
{
public:
    // The picture the intro is decoded into; null once the intro has ended.
    virtual render::DynamicImage* GetIntroPicture() const = 0;
    virtual CVResultEnum OnVideoDone() = 0;

protected:
    ~VideoWidgetListener() = default;
};
