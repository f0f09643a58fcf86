#include "Corvane/Core/Render/Image.h"

#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Render/Texture.h"

namespace render
{

Image::~Image()
{
    delete m_texture;
}

CVResultEnum Image::SetTexture(Texture* texture)
{
    m_texture = texture;
    m_width = texture ? texture->GetWidth() : 0;
    m_height = texture ? texture->GetHeight() : 0;
    m_offsetX = m_offsetY = 0;
    m_texScaleU = m_texScaleV = 1;
    return CV_OK;
}

RenderTarget::RenderTarget(Texture* texture, bool buildProjection)
{
    SetTexture(texture);
    if (buildProjection)
        MakeOrthoProjection(float(texture->GetWidth()), float(texture->GetHeight()), true, m_projection);
}

} // namespace render
