/*
 * Keeps a buffer registered with its renderer from construction to destruction; a null renderer
 * skips both calls.
 */
#include "Corvane/Core/Render/Buffer.h"

#include "Corvane/Core/Render/Render.h"

namespace render
{

Buffer::Buffer(Render* render, uint32_t elementSize) : m_render(render), m_elementSize(elementSize)
{
    if (m_render)
        m_render->AddBuffer(this);
}

Buffer::~Buffer()
{
    if (m_render)
        m_render->RemoveBuffer(this);
}

} // namespace render
