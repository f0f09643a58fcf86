#include "Corvane/Core/Render/OSX/BufferOSX.h"

#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Platform/OpenGL/OpenGL.h"

namespace render
{

namespace
{

// Maps a whole buffer for writing without giving its storage up: orphaning it would make the driver
// fault in fresh pages every frame. The draws that read the storage last were replayed before this
// frame was recorded, and the driver waits for any it has not finished.
uint8_t* MapForWriting(GLenum target, uint32_t bytes)
{
    if (!bytes)
        return nullptr;
    return static_cast<uint8_t*>(
        glMapBufferRange(target, 0, GLsizeiptr(bytes), GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT));
}

// Hands the device only the part a frame wrote, however large the buffer is.
void UnmapWritten(GLenum target, uint32_t bytes)
{
    if (bytes)
        glFlushMappedBufferRange(target, 0, GLsizeiptr(bytes));
    glUnmapBuffer(target);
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
    BindElementBuffer(m_name);
    return SetMapped(MapForWriting(GL_ELEMENT_ARRAY_BUFFER, m_elementSize * m_elementCount));
}

CVResultEnum IndexBufferImplOSX::UnLock()
{
    if (!m_locked)
        return CV_FAIL;
    BindElementBuffer(m_name);
    UnmapWritten(GL_ELEMENT_ARRAY_BUFFER, m_fill * m_elementSize);
    SetUnmapped();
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
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    return SetMapped(MapForWriting(GL_ARRAY_BUFFER, m_elementSize * m_elementCount));
}

CVResultEnum VertexBufferImplOSX::UnLock()
{
    if (!m_locked)
        return CV_FAIL;
    glBindBuffer(GL_ARRAY_BUFFER, m_name);
    UnmapWritten(GL_ARRAY_BUFFER, m_fill * m_elementSize);
    SetUnmapped();
    return CV_OK;
}

} // namespace render
