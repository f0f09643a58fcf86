#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Render/VertexTypes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace render
{

class Render;

// A device buffer: mapped while locked, handed out piece by piece through its fill.
class Buffer
{
public:
    Buffer(Render* render, uint32_t elementSize);
    virtual ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Maps the buffer for writing; 1 when already mapped or the device cannot map it.
    virtual CVResultEnum Lock() = 0;
    // Unmaps; 1 when not mapped.
    virtual CVResultEnum UnLock() = 0;
    virtual CVResultEnum Restore() { return CV_OK; }
    virtual CVResultEnum Invalidate() { return CV_OK; }
    // 1 while the buffer is not mapped.
    virtual int CanLock() { return m_locked ? 0 : 1; }

    Render* GetRender() const { return m_render; }
    uint32_t GetElementSize() const { return m_elementSize; }
    uint32_t GetElementCount() const { return m_elementCount; }
    bool IsLocked() const { return m_locked; }
    uint8_t* GetData() const { return m_data; }
    uint32_t GetFill() const { return m_fill; }
    uint32_t GetRoom() const { return m_elementCount - m_fill; }
    void AddFill(uint32_t n) { m_fill = n > GetRoom() ? m_elementCount : m_fill + n; }

protected:
    // Device forms call these once the memory is mapped or unmapped; a null mapping fails.
    CVResultEnum SetMapped(uint8_t* data)
    {
        if (!data)
            return CV_FAIL;
        m_locked = true;
        m_data = data;
        m_fill = 0;
        return CV_OK;
    }
    void SetUnmapped()
    {
        m_locked = false;
        m_data = nullptr;
        m_fill = 0;
    }

    Render* m_render;
    uint32_t m_elementSize;
    uint32_t m_elementCount = 0;
    bool m_locked = false;
    uint8_t* m_data = nullptr;
    uint32_t m_fill = 0;
};

class VertexBufferImpl : public Buffer
{
public:
    explicit VertexBufferImpl(Render* render) : Buffer(render, 0) {}
    virtual CVResultEnum Create(const tagVertexTypeInfo& info, uint32_t count, bool dynamic) = 0;
    uint32_t GetVertexTypeId() const { return m_vertexTypeId; }

protected:
    uint32_t m_vertexTypeId = 0;
};

class IndexBufferImpl : public Buffer
{
public:
    explicit IndexBufferImpl(Render* render) : Buffer(render, 0) {}
    virtual CVResultEnum Create(uint32_t indexSize, uint32_t count, bool dynamic) = 0;
};

// Typed owner of one device buffer.
template <typename E, typename I> class BufferHolder
{
public:
    using Element = E;
    using Impl = I;
    explicit BufferHolder(I* impl) : m_impl(impl) {}
    ~BufferHolder() { delete m_impl; }
    BufferHolder(const BufferHolder&) = delete;
    BufferHolder& operator=(const BufferHolder&) = delete;
    I* GetImpl() const { return m_impl; }

private:
    I* m_impl;
};

template <typename V> class VertexBuffer : public BufferHolder<V, VertexBufferImpl>
{
public:
    using BufferHolder<V, VertexBufferImpl>::BufferHolder;
    static CVResultEnum CreateImpl(Render* render, uint32_t count, VertexBufferImpl** out);
};

template <typename T> class IndexBuffer : public BufferHolder<T, IndexBufferImpl>
{
public:
    using BufferHolder<T, IndexBufferImpl>::BufferHolder;
    static CVResultEnum CreateImpl(Render* render, uint32_t count, IndexBufferImpl** out);
};

// A piece handed out by a cache.
template <typename B> struct BufferDrawInfo
{
    uint32_t first = 0;
    uint32_t count = 0;
    B* holder = nullptr;
};

class BufferDoubleCacheBase
{
public:
    virtual ~BufferDoubleCacheBase() = default;
    virtual CVResultEnum Lock() = 0;
    virtual CVResultEnum UnLock() = 0;
};

// Per-frame streaming cache over buffers of one holder type B: a primary buffer and overflow
// buffers of the added size that, once made, are reused every later frame.
template <typename B> class BufferDoubleCache : public BufferDoubleCacheBase
{
public:
    using Element = typename B::Element;

    BufferDoubleCache(Render* render, B* primary, uint32_t addedSize)
        : m_render(render), m_primary(primary), m_addedSize(addedSize)
    {
    }

    // The primary goes first, then the overflow buffers.
    ~BufferDoubleCache() override { delete m_primary; }

    BufferDoubleCache(const BufferDoubleCache&) = delete;
    BufferDoubleCache& operator=(const BufferDoubleCache&) = delete;

    CVResultEnum Lock() override
    {
        if (m_locked)
            return CV_FAIL;
        m_locked = true;
        return CV_OK;
    }

    CVResultEnum UnLock() override
    {
        CVResultEnum result = CV_OK;
        if (m_primary->GetImpl()->IsLocked() && m_primary->GetImpl()->UnLock() != CV_OK)
            result = CV_FAIL;
        for (const auto& b : m_overflow)
            if (b->GetImpl()->IsLocked() && b->GetImpl()->UnLock() != CV_OK)
                result = CV_FAIL;
        if (!m_locked)
            return CV_FAIL;
        m_locked = false;
        return result;
    }

    // A contiguous piece of n elements from one buffer, starting at a multiple of align (the
    // elements skipped to get there go unused); never straddles two buffers.
    CVResultEnum GetNextPointerOnePiece(uint32_t n, Element** out, BufferDrawInfo<B>* info,
                                        uint32_t align = 1)
    {
        if (!m_locked || align == 0)
            return CV_FAIL;
        B* taken = nullptr;
        if (const CVResultEnum r = FindRoom(n, align, &taken); r != CV_OK)
            return r;
        return Take(taken, n, align, out, info);
    }

    // For a caller that draws in pieces: up to n elements, a multiple of align and at least align,
    // as many as the first buffer with room holds (a new one when none has).
    CVResultEnum GetNextPointerUpTo(uint32_t n, uint32_t align, Element** out, BufferDrawInfo<B>* info)
    {
        if (!m_locked || align == 0 || n < align)
            return CV_FAIL;
        B* taken = nullptr;
        if (const CVResultEnum r = FindRoom(align, align, &taken); r != CV_OK)
            return r;
        const uint32_t room = AlignedRoom(taken, align);
        return Take(taken, std::min(n, room) / align * align, align, out, info);
    }

    bool IsLocked() const { return m_locked; }
    B* GetPrimary() const { return m_primary; }
    const std::vector<std::unique_ptr<B>>& GetOverflow() const { return m_overflow; }
    uint32_t GetAddedSize() const { return m_addedSize; }

private:
    // Room left in a buffer behind the next multiple of align.
    static uint32_t AlignedRoom(B* b, uint32_t align)
    {
        const auto* buffer = b->GetImpl();
        const uint32_t pad = (align - buffer->GetFill() % align) % align;
        return buffer->GetRoom() > pad ? buffer->GetRoom() - pad : 0;
    }

    // The first buffer with room for need elements behind the alignment; a new overflow buffer when
    // none has and the added size is large enough.
    CVResultEnum FindRoom(uint32_t need, uint32_t align, B** out)
    {
        if (AlignedRoom(m_primary, align) >= need)
        {
            *out = m_primary;
            return CV_OK;
        }
        for (const auto& b : m_overflow)
            if (AlignedRoom(b.get(), align) >= need)
            {
                *out = b.get();
                return CV_OK;
            }
        if (m_addedSize < need)
            return CV_FAIL;
        return AddOverflow(out);
    }

    CVResultEnum AddOverflow(B** out)
    {
        typename B::Impl* impl = nullptr;
        if (const CVResultEnum r = B::CreateImpl(m_render, m_addedSize, &impl); r != CV_OK)
            return r;
        *out = new B(impl);
        m_overflow.emplace_back(*out);
        return CV_OK;
    }

    CVResultEnum Take(B* taken, uint32_t n, uint32_t align, Element** out, BufferDrawInfo<B>* info)
    {
        auto* buffer = taken->GetImpl();
        if (!buffer->IsLocked())
            buffer->Lock();
        if (buffer->CanLock() != 0)
            return CV_FAIL; // the device could not map it
        buffer->AddFill((align - buffer->GetFill() % align) % align);
        info->first = buffer->GetFill();
        info->count = n;
        info->holder = taken;
        *out = reinterpret_cast<Element*>(buffer->GetData() + size_t(buffer->GetFill()) * sizeof(Element));
        buffer->AddFill(n);
        return CV_OK;
    }

    Render* m_render;
    bool m_locked = false;
    B* m_primary;
    uint32_t m_addedSize;
    std::vector<std::unique_ptr<B>> m_overflow;
};

// Factory of one vertex type's cache.
class BufferDoubleCacheCreator
{
public:
    virtual ~BufferDoubleCacheCreator() = default;
    virtual CVResultEnum Create(Render* render, uint32_t firstSize, uint32_t addedSize,
                                BufferDoubleCacheBase** out) = 0;
};

template <typename V> class BufferDoubleCacheCreatorConcrete : public BufferDoubleCacheCreator
{
public:
    CVResultEnum Create(Render* render, uint32_t firstSize, uint32_t addedSize,
                        BufferDoubleCacheBase** out) override;
};

class BufferDoubleCacheCreatorCont
{
public:
    BufferDoubleCacheCreatorCont() = default;
    BufferDoubleCacheCreatorCont(const BufferDoubleCacheCreatorCont&) = delete;
    BufferDoubleCacheCreatorCont& operator=(const BufferDoubleCacheCreatorCont&) = delete;

    std::vector<std::unique_ptr<BufferDoubleCacheCreator>>& GetCreators() { return m_creators; }
    size_t size() const { return m_creators.size(); }
    BufferDoubleCacheCreator* operator[](size_t i) const { return m_creators[i].get(); }

private:
    std::vector<std::unique_ptr<BufferDoubleCacheCreator>> m_creators;
};

using VertexCache2D = BufferDoubleCache<VertexBuffer<SVertex2D>>;
using VertexCacheGeom = BufferDoubleCache<VertexBuffer<SVertexGeom>>;
using IndexCache16 = BufferDoubleCache<IndexBuffer<unsigned short>>;
using IndexCache32 = BufferDoubleCache<IndexBuffer<unsigned int>>;

} // namespace render
