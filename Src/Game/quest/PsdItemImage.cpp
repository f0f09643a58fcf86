/*
 * Fills a record that owns one layer's image and frees the image it replaces.
 */
#include "Src/Game/quest/PsdItemImage.h"

#include "Corvane/Core/Render/Image.h"

void PsdItemImage::Assign(render::Image* texture, const PsdRect& rect)
{
    // Assigning the held image again must not free it, or m_texture would point at a deleted
    // object.
    if (texture != m_texture)
        FreeTexture();
    m_texture = texture;
    m_x = rect.x;
    m_y = rect.y;
    m_width = rect.width;
    m_height = rect.height;
}

void PsdItemImage::Assign(PsdItemSet& set, const std::wstring& layer)
{
    Assign(set.TakeTexture(layer), set.GetLayerRect(layer));
}

void PsdItemImage::FreeTexture()
{
    delete m_texture;
    m_texture = nullptr;
}
