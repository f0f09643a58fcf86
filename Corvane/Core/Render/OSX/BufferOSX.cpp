/*
 * Keeps vertex and index data in OpenGL buffer objects that the CPU fills through mapped memory.
 * Lock maps a storage of the buffer's ring, and UnLock flushes the filled part and unmaps it, so
 * the two must alternate, after Create. A dynamic buffer moves to its next storage at each Lock,
 * with fences telling when the device has finished with one; a static buffer has a single storage.
 * Vertex buffers also keep one vertex array per storage, while index buffers unbind the vertex
 * array before touching their binding.
 */
#include "Corvane/Core/Render/OSX/BufferOSX.h"

#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Platform/OpenGL/OpenGL.h"

namespace render
{

namespace
{

// Hands the device only the part a frame wrote, however large the buffer is.
void UnmapWritten(GLenum target, uint32_t bytes)
{
    // The offset counts from the start of the mapping, which Map places at byte 0. With nothing
    // written there is only the unmap.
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

// Records the vertex type's layout in the bound vertex array, reading the bound array buffer.
void DescribeLayout(const tagVertexTypeInfo& info)
{
    const GLsizei stride = GLsizei(info.stride);
    for (const tagVertexVarInfo& c : info.components)
    {
        // While an array buffer is bound, GL takes this pointer argument as a byte offset into it,
        // not as an address.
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
            // Three components are read here against four for diffuse; the stride carries the
            // reader over the rest.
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
}


// Long enough for any frame the device still works on; a lost device does not hang the game.
constexpr GLuint64 kFenceWaitNanoseconds = 1000000000;

} // namespace

// ---- BufferRingOSX ----

void BufferRingOSX::Release()
{
    // Leaves names, fences and count at zero, so a second call does nothing and Map returns null
    // until the next Create.
    for (uint32_t i = 0; i < m_count; ++i)
    {
        if (m_fences[i])
            glDeleteSync(m_fences[i]);
        m_fences[i] = nullptr;
    }
    if (m_count)
        glDeleteBuffers(GLsizei(m_count), m_names.data());
    m_names.fill(0);
    m_count = 0;
    m_current = 0;
}

void BufferRingOSX::Create(uint32_t target, uint32_t bytes, bool dynamic)
{
    Release();
    m_count = dynamic ? kDynamicStorages : 1;
    glGenBuffers(GLsizei(m_count), m_names.data());
    // Counting down leaves storage 0, the current one, bound at the end.
    for (uint32_t i = m_count; i-- > 0;)
    {
        glBindBuffer(target, m_names[i]);
        glBufferData(target, GLsizeiptr(bytes), nullptr, dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    }
}

uint8_t* BufferRingOSX::Map(uint32_t target, uint32_t bytes)
{
    if (!bytes || !m_count)
        return nullptr;
    // With explicit flushing, written bytes count only once UnmapWritten flushes them. A single
    // storage keeps just these flags, so the driver itself waits for draws still using it.
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
    if (m_count > 1)
    {
        // Everything recorded into the storage left now has been replayed: the fence follows it.
        if (m_fences[m_current])
            glDeleteSync(m_fences[m_current]);
        m_fences[m_current] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        // With three storages the index runs 0, 1, 2, 0, so a storage comes round again only after
        // the others have been used.
        m_current = (m_current + 1) % m_count;
        // No fence means the storage has not been left since Create, so there is nothing to wait
        // for.
        if (GLsync fence = m_fences[m_current])
        {
            // The flush bit sends the fence to the device if it is still queued; otherwise the
            // wait could run its full second for nothing.
            const GLenum waited = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceWaitNanoseconds);
            glDeleteSync(fence);
            m_fences[m_current] = nullptr;
            // Without the fence's word the driver's own synchronisation stays in force.
            if (waited == GL_ALREADY_SIGNALED || waited == GL_CONDITION_SATISFIED)
                access |= GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else
            access |= GL_MAP_UNSYNCHRONIZED_BIT;
    }
    glBindBuffer(target, m_names[m_current]);
    return static_cast<uint8_t*>(glMapBufferRange(target, 0, GLsizeiptr(bytes), access));
}

IndexBufferImplOSX::IndexBufferImplOSX(RenderOSX* render) : IndexBufferImpl(render), m_renderOSX(render) {}

IndexBufferImplOSX::~IndexBufferImplOSX()
{
    // The ring deletes its storages; bind no vertex array that could hold one.
    glBindVertexArrayAPPLE(0);
}

CVResultEnum IndexBufferImplOSX::Create(uint32_t indexSize, uint32_t count, bool dynamic)
{
    m_elementSize = indexSize;
    m_elementCount = count;
    m_dynamic = dynamic;
    // The ring binds the element target itself; with no vertex array bound, that changes no vertex
    // buffer's recorded state.
    BindElementBuffer(0);
    m_ring.Create(GL_ELEMENT_ARRAY_BUFFER, indexSize * count, dynamic);
    return CV_OK;
}

CVResultEnum IndexBufferImplOSX::Lock()
{
    if (m_locked)
        return CV_FAIL;
    BindElementBuffer(0);
    return SetMapped(m_ring.Map(GL_ELEMENT_ARRAY_BUFFER, m_elementSize * m_elementCount));
}

CVResultEnum IndexBufferImplOSX::UnLock()
{
    if (!m_locked)
        return CV_FAIL;
    // glUnmapBuffer acts on whatever is bound, and other buffers may have been bound since Lock.
    BindElementBuffer(m_ring.GetName());
    // m_fill must cover all elements written: 300 two-byte indices flush 600 bytes, and anything
    // beyond is not handed over.
    UnmapWritten(GL_ELEMENT_ARRAY_BUFFER, m_fill * m_elementSize);
    SetUnmapped();
    return CV_OK;
}

// Dynamic buffers get new, empty storages, so their contents must be written again; static ones
// are left as they are.
CVResultEnum IndexBufferImplOSX::Restore()
{
    if (!m_dynamic)
        return CV_OK;
    return Create(m_elementSize, m_elementCount, m_dynamic);
}

VertexBufferImplOSX::VertexBufferImplOSX(RenderOSX* render) : VertexBufferImpl(render), m_renderOSX(render) {}

VertexBufferImplOSX::~VertexBufferImplOSX()
{
    // Runs before the ring member is destroyed, so the arrays go before the storages they refer
    // to.
    DeleteVertexArrays();
}

void VertexBufferImplOSX::DeleteVertexArrays()
{
    for (uint32_t& array : m_vertexArrays)
        if (array)
        {
            glDeleteVertexArraysAPPLE(1, &array);
            array = 0;
        }
}

CVResultEnum VertexBufferImplOSX::Create(const tagVertexTypeInfo& info, uint32_t count, bool dynamic)
{
    m_dynamic = dynamic;
    m_elementCount = count;
    m_elementSize = info.stride;
    m_vertexTypeId = info.id;

    // The old arrays refer to storages that the ring's Create is about to delete.
    DeleteVertexArrays();
    m_ring.Create(GL_ARRAY_BUFFER, info.stride * count, dynamic);

    // Each storage's own vertex array records the whole layout, restored by one bind per draw.
    for (uint32_t i = 0; i < m_ring.GetStorageCount(); ++i)
    {
        glGenVertexArraysAPPLE(1, &m_vertexArrays[i]);
        glBindVertexArrayAPPLE(m_vertexArrays[i]);
        // Each pointer call in DescribeLayout records the array buffer bound at that moment, so
        // this bind has to come first.
        glBindBuffer(GL_ARRAY_BUFFER, m_ring.GetName(i));
        DescribeLayout(info);
    }
    // Leaves no array bound, so later pointer or client-state calls cannot alter the last layout.
    glBindVertexArrayAPPLE(0);
    return CV_OK;
}

CVResultEnum VertexBufferImplOSX::Lock()
{
    if (m_locked)
        return CV_FAIL;
    // Unlike the index buffer, no vertex array is unbound first: the array-buffer binding is not
    // part of one.
    return SetMapped(m_ring.Map(GL_ARRAY_BUFFER, m_elementSize * m_elementCount));
}

CVResultEnum VertexBufferImplOSX::UnLock()
{
    if (!m_locked)
        return CV_FAIL;
    glBindBuffer(GL_ARRAY_BUFFER, m_ring.GetName());
    UnmapWritten(GL_ARRAY_BUFFER, m_fill * m_elementSize);
    SetUnmapped();
    return CV_OK;
}

} // namespace render
