#include "Corvane/Core/Render/OSX/BufferOSX.h"

#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Platform/OpenGL/OpenGL.h"

namespace render
{

namespace
{

// The part of a buffer a frame wrote, from the host memory its pieces were written into: only the
// written bytes are copied, however large the buffer is. The storage is kept (orphaning it would
// make the driver fault in fresh pages every frame); the previous frame was replayed and presented
// before this one was recorded, and the device keeps earlier draws intact in any case.
void Upload(GLenum target, const std::vector<uint8_t>& memory, uint32_t bytes)
{
    if (bytes)
        glBufferSubData(target, 0, GLsizeiptr(bytes), memory.data());
}

// The element-array binding belongs to the bound vertex array: bind none before touching it.
void BindElementBuffer(GLuint name)
{
    glBindVertexArrayAPPLE(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

} // namespace

IndexBufferImplOSX::IndexBufferImplOSX(RenderOSX* render) : IndexBufferImpl(render), m_renderOSX(render) {}

IndexBufferImplOSX::~IndexBufferImplOSX()
{
    if (m_name)
        glDeleteBuffers(1, &m_name);
}

CVResultEnum IndexBufferImplOSX::Create(uint32_t indexSize, uint32_t count, bool dynamic)
{
    m_elementSize = indexSize;
    m_elementCount = count;
    m_dynamic = dynamic;
    glGenBuffers(1, &m_name);
    BindElementBuffer(m_name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexSize) * count, nullptr,
                 dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    return CV_OK;
}

CVResultEnum IndexBufferImplOSX::Lock()
{
    if (m_locked)
        return CV_FAIL;
    m_memory.resize(size_t(m_elementSize) * m_elementCount);
    return SetMapped(m_memory.empty() ? nullptr : m_memory.data());
}

CVResultEnum IndexBufferImplOSX::UnLock()
{
    if (!m_locked)
        return CV_FAIL;
    BindElementBuffer(m_name);
    Upload(GL_ELEMENT_ARRAY_BUFFER, m_memory, m_fill * m_elementSize);
    SetUnmapped();
    // A static buffer is written once: its host copy is not needed again.
    if (!m_dynamic)
        std::vector<uint8_t>().swap(m_memory);
    return CV_OK;
}

CVResultEnum IndexBufferImplOSX::Restore()
{
    if (!m_dynamic)
        return CV_OK;
    return Create(m_elementSize, m_elementCount, m_dynamic);
}

VertexBufferImplOSX::VertexBufferImplOSX(RenderOSX* render) : VertexBufferImpl(render), m_renderOSX(render) {}

VertexBufferImplOSX::~VertexBufferImplOSX()
{
    if (m_vertexArray)
        glDeleteVertexArraysAPPLE(1, &m_vertexArray);
    if (m_name)
        glDeleteBuffers(1, &m_name);
}

CVResultEnum VertexBufferImplOSX::Create(const tagVertexTypeInfo& info, uint32_t count, bool dynamic)
{
    m_dynamic = dynamic;
    m_elementCount = count;
    m_elementSize = info.stride;
    m_vertexTypeId = info.id;

    glGenBuffers(1, &m_name);
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(info.stride) * count, nullptr,
                 dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);

    // The buffer's own vertex array records the whole layout, restored by one bind per draw.
    glGenVertexArraysAPPLE(1, &m_vertexArray);
    glBindVertexArrayAPPLE(m_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    const GLsizei stride = GLsizei(info.stride);
    for (const tagVertexVarInfo& c : info.components)
    {
        const void* offset = reinterpret_cast<const void*>(uintptr_t(c.offset));
        switch (c.usage)
        {
        case VERTEX_USAGE_POSITION3:
        case VERTEX_USAGE_POSITION4:
            glVertexPointer(c.usage == VERTEX_USAGE_POSITION3 ? 3 : 4, c.elementType, stride, offset);
            glEnableClientState(GL_VERTEX_ARRAY);
            break;
        case VERTEX_USAGE_NORMAL:
            glNormalPointer(c.elementType, stride, offset);
            break;
        case VERTEX_USAGE_DIFFUSE:
            glColorPointer(4, c.elementType, stride, offset);
            glEnableClientState(GL_COLOR_ARRAY);
            break;
        case VERTEX_USAGE_SPECULAR:
            glSecondaryColorPointer(3, c.elementType, stride, offset);
            glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
            break;
        case VERTEX_USAGE_TEXCOORD:
            glTexCoordPointer(2, c.elementType, stride, offset);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            break;
        default:
            break;
        }
    }
    glBindVertexArrayAPPLE(0);
    return CV_OK;
}

CVResultEnum VertexBufferImplOSX::Lock()
{
    if (m_locked)
        return CV_FAIL;
    m_memory.resize(size_t(m_elementSize) * m_elementCount);
    return SetMapped(m_memory.empty() ? nullptr : m_memory.data());
}

CVResultEnum VertexBufferImplOSX::UnLock()
{
    if (!m_locked)
        return CV_FAIL;
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    Upload(GL_ARRAY_BUFFER, m_memory, m_fill * m_elementSize);
    SetUnmapped();
    if (!m_dynamic)
        std::vector<uint8_t>().swap(m_memory);
    return CV_OK;
}

} // namespace render
