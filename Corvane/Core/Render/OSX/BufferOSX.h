#pragma once

#include "Corvane/Core/Render/Buffer.h"

#include <array>
#include <cstdint>

typedef struct __GLsync* GLsync;

namespace render
{

class RenderOSX;

// The device storage of one buffer. A dynamic buffer streams through a ring of storages: each lock
// writes the next one unsynchronised, so the driver never stalls for draws of earlier frames that
// still read the one before; a fence left on each storage as the ring moves on guards the rare
// lap that comes round before the device is done with it. A static buffer has a single storage.
class BufferRingOSX
{
public:
    static constexpr uint32_t kDynamicStorages = 3;

    ~BufferRingOSX() { Release(); }

    // New storages of the given size (the old ones go); the first is bound to target.
    void Create(uint32_t target, uint32_t bytes, bool dynamic);
    // Moves to the next storage (dynamic buffers), binds it to target and maps bytes of it.
    uint8_t* Map(uint32_t target, uint32_t bytes);
    void Release();

    uint32_t GetName() const { return m_names[m_current]; }
    uint32_t GetName(uint32_t storage) const { return m_names[storage]; }
    uint32_t GetStorageCount() const { return m_count; }
    uint32_t GetCurrent() const { return m_current; }

private:
    std::array<uint32_t, kDynamicStorages> m_names{};
    std::array<GLsync, kDynamicStorages> m_fences{};
    uint32_t m_count = 0;
    uint32_t m_current = 0;
};

class IndexBufferImplOSX : public IndexBufferImpl
{
public:
    explicit IndexBufferImplOSX(RenderOSX* render);
    ~IndexBufferImplOSX() override;

    CVResultEnum Create(uint32_t indexSize, uint32_t count, bool dynamic) override;
    CVResultEnum Lock() override;
    CVResultEnum UnLock() override;
    CVResultEnum Restore() override;

    uint32_t GetGLName() const { return m_ring.GetName(); }
    const BufferRingOSX& GetRing() const { return m_ring; }

private:
    RenderOSX* m_renderOSX;
    BufferRingOSX m_ring;
    bool m_dynamic = false;
};

class VertexBufferImplOSX : public VertexBufferImpl
{
public:
    explicit VertexBufferImplOSX(RenderOSX* render);
    ~VertexBufferImplOSX() override;

    CVResultEnum Create(const tagVertexTypeInfo& info, uint32_t count, bool dynamic) override;
    CVResultEnum Lock() override;
    CVResultEnum UnLock() override;

    uint32_t GetGLName() const { return m_ring.GetName(); }
    // The vertex array that reads the current storage.
    uint32_t GetVertexArray() const { return m_vertexArrays[m_ring.GetCurrent()]; }
    const BufferRingOSX& GetRing() const { return m_ring; }

private:
    void DeleteVertexArrays();

    RenderOSX* m_renderOSX;
    BufferRingOSX m_ring;
    std::array<uint32_t, BufferRingOSX::kDynamicStorages> m_vertexArrays{};
    bool m_dynamic = false;
};

} // namespace render
