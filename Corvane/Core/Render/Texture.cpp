/*
 * Keeps a texture listed with its renderer from construction to destruction; a null renderer is
 * skipped.
 */
#include "Corvane/Core/Render/Texture.h"

#include "Corvane/Core/Render/Render.h"

namespace render
{

Texture::Texture(Render* render) : m_render(render)
{
    if (m_render)
        m_render->AddTexture(this);
}

Texture::~Texture()
{
    if (m_render)
        m_render->RemoveTexture(this);
}

} // namespace render
