#pragma once

#include "Src/Game/quest/PsdItemSet.h"

namespace render
{
class Image;
}

// One picture layer taken out of a picture set: the layer's image, which the record owns, and the
// layer's rectangle in the set's coordinates. A layer the set does not have leaves a null image
// and a zero rectangle. Whoever allocates a record deletes it, and the image goes with it.
struct PsdItemImage
{
    PsdItemImage() = default;
    ~PsdItemImage() { FreeTexture(); }
    PsdItemImage(const PsdItemImage&) = delete;
    PsdItemImage& operator=(const PsdItemImage&) = delete;

    // Takes over the image (as PsdItemSet::TakeTexture hands it out) and copies the rectangle; an
    // image held before is freed.
    void Assign(render::Image* texture, const PsdRect& rect);
    // Fills the record from the set's layer of that name.
    void Assign(PsdItemSet& set, const std::wstring& layer);
    // Frees the image, when there is one.
    void FreeTexture();

    render::Image* m_texture = nullptr;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};
