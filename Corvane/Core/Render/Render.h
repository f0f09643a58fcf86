#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/Matrix4.h"
#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Core/Resource/Resource.h"
#include "Corvane/Core/Render/Buffer.h"
#include "Corvane/Core/Render/CommandBuffer.h"
#include "Corvane/Core/Render/VertexTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace app
{
class WindowOSX;
}

namespace base
{
class ImageInfo;
}

namespace file
{
class Container;
}

namespace render
{

class Texture;
class Shader;
class ShaderTextured;
class ShaderImpl;
class RenderTarget;
class Image;
class DynamicImage;

enum EPrimitiveType : uint32_t
{
    PRIMITIVE_POINT_LIST = 0,
    PRIMITIVE_LINE_LIST = 1,
    PRIMITIVE_LINE_STRIP = 2,
    PRIMITIVE_TRIANGLE_LIST = 3,
    PRIMITIVE_TRIANGLE_STRIP = 4,
    PRIMITIVE_TRIANGLE_FAN = 5,
    PRIMITIVE_NONE = 6,
};

enum EBlendMode : uint32_t
{
    BLEND_NONE = 0,
    BLEND_ALPHA = 1,
    BLEND_ADDITIVE = 2,
};

// How textures are read: filtered, or texel for texel where a draw maps texels 1:1 onto pixels.
enum ESampling : uint8_t
{
    SAMPLING_FILTERED = 0,
    SAMPLING_EXACT = 1,
};

enum EClearFlags : uint32_t
{
    CLEAR_COLOR = 1,
    CLEAR_DEPTH = 2,
    CLEAR_STENCIL = 4,
};

struct tagRenderTargetInfo
{
    Texture* target = nullptr;
    float xScale = 1, yScale = 1;
    float xOffset = 0, yOffset = 0;
};

struct tagRenderState
{
    tagRenderTargetInfo targetInfo;
    ShaderImpl* shader = nullptr;
    VertexBufferImpl* vertexBuffer = nullptr;
    IndexBufferImpl* indexBuffer = nullptr;
    uint32_t blendMode = BLEND_NONE;
    bool scissorEnabled = false;
    float scissorRect[4] = {0, 0, 0, 0};
    bool auxEnabled = false;
    uint8_t auxValue = 1;
    uint8_t sampling = SAMPLING_FILTERED;
};

struct tagRenderSettings
{
    uint32_t width = 0, height = 0;
    bool windowed = true;
    bool ownProjection = true;
    math::Matrix4 projection;
    float logicalXScale = 1, logicalYScale = 1;
    float logicalXOffset = 0, logicalYOffset = 0;
};

// The 2D projection; flip 1 makes rows run bottom-up (render targets).
void MakeOrthoProjection(float width, float height, bool flip, math::Matrix4& out);

// The device-independent renderer: records a whole frame into the command buffer and replays it
// into the back end's device operations at the end of the frame.
class Render
{
public:
    Render();
    virtual ~Render();
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // The back end sets up its device, then runs this.
    virtual CVResultEnum Init(app::WindowOSX* window, const tagRenderSettings& settings);
    virtual CVResultEnum PrepareSwitchScreenMode() = 0;
    virtual CVResultEnum SwitchScreenMode(const tagRenderSettings& settings) = 0;
    virtual CVResultEnum MakeOrthoProjection(float width, float height, bool flip, math::Matrix4& out);
    virtual CVResultEnum CreateTexture(Texture** out) = 0;
    virtual CVResultEnum CreateShaderImpl(const std::string& vertexSource, const std::string& pixelSource,
                                          ShaderImpl** out) = 0;
    virtual CVResultEnum CreateDefaultGeomShader(ShaderImpl** out) = 0;
    virtual CVResultEnum CreateDefaultTexturedShader(ShaderImpl** out) = 0;
    virtual CVResultEnum CreateDefaultTintShader(ShaderImpl** out) = 0;
    // The texture alone, for pictures drawn in white through the multiplying program: the same
    // pixels with less work per pixel. A back end without one leaves out null.
    virtual CVResultEnum CreateDefaultPlainShader(ShaderImpl** out)
    {
        *out = nullptr;
        return CV_OK;
    }
    virtual CVResultEnum CreateVertexBufferImpl(const tagVertexTypeInfo& info, uint32_t count, bool dynamic,
                                                VertexBufferImpl** out) = 0;
    virtual CVResultEnum CreateIndexBufferImpl(uint32_t indexSize, uint32_t count, bool dynamic,
                                               IndexBufferImpl** out) = 0;

    // Recording.
    bool IsReady();
    CVResultEnum BeginScene();
    CVResultEnum EndScene();
    CVResultEnum Present();
    CVResultEnum Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil);
    CVResultEnum DrawPrimitive(uint32_t type, uint32_t firstVertex, uint32_t count);
    CVResultEnum DrawIndexedPrimitive(uint32_t type, uint32_t firstIndex, uint32_t count, uint32_t minIndex,
                                      uint32_t vertexCount);
    // Ends the frame's stream and replays it into the device.
    CVResultEnum ExecuteCommandBuffer();
    // Drops everything recorded since the last replay after a failed frame, ending its scene when
    // it is still open. The state records and every program's variables count as unsent, so the
    // next frame records them all again: nothing of the dropped frame reached the device.
    void DiscardFrame();

    CVResultEnum ApplyState(const tagRenderState* state, bool force);
    // The next draw paints every pixel of this rectangle (left, top, right, bottom, in pixels of the
    // requested target) opaquely. When it covers the whole target before anything else was drawn
    // there since its clear, that clear's colour is left out: nobody could see it.
    void NoteOpaqueCover(const float pixels[4]);
    CVResultEnum SetTarget(const tagRenderTargetInfo& info);

    CVResultEnum GetDefaultGeomShader(resource::ResPtr<Shader>& out);
    CVResultEnum GetDefaultTexturedShader(resource::ResPtr<Shader>& out);
    CVResultEnum GetDefaultTintShader(resource::ResPtr<Shader>& out);
    Shader* GetGeomShader() const { return m_geomShader; }
    ShaderTextured* GetTexturedShader() const { return m_texturedShader; }
    ShaderTextured* GetTintShader() const { return m_tintShader; }
    ShaderTextured* GetPlainShader() const { return m_plainShader ? m_plainShader : m_texturedShader; }

    CVResultEnum CreateRenderTarget(int32_t width, int32_t height, RenderTarget** out, bool buildProjection);
    // A new image (the caller's) over the named texture resource, loaded once per key and shared;
    // the key is the container's absolute path followed by the name when a container is given.
    // The texture's image record goes to info when asked for.
    CVResultEnum CreateImage(const std::wstring& name, file::Container* container, Image** out,
                             base::ImageInfo* info = nullptr);
    // The texture resource's name CreateImage uses for that name and container.
    static std::wstring ImageKey(const std::wstring& name, file::Container* container);
    CVResultEnum CreateDynamicImage(int32_t width, int32_t height, DynamicImage** out);

    template <typename B>
    static CVResultEnum CreateBufferDoubleCache(Render* render, uint32_t firstSize, uint32_t addedSize,
                                                BufferDoubleCache<B>** out);

    // Caches: a vertex type's entry is null when it asks for none.
    BufferDoubleCacheBase* GetVertexCache(uint32_t typeId) const
    {
        return typeId < m_vertexCaches.size() ? m_vertexCaches[typeId].get() : nullptr;
    }
    template <typename V> BufferDoubleCache<VertexBuffer<V>>* GetVertexCache() const
    {
        return static_cast<BufferDoubleCache<VertexBuffer<V>>*>(GetVertexCache(V::kTypeId));
    }
    IndexCache16* GetIndexCache16() const { return m_indexCache16; }
    IndexCache32* GetIndexCache32() const { return m_indexCache32; }
    // The indices of quads (four vertices each, two triangles 0 1 2 and 0 2 3), written once at Init
    // and shared by every quad drawer instead of six indices a quad a frame. The quads of a vertex
    // piece that starts at a multiple of 4 use the indices from QuadFirstIndex(piece first) on; the
    // buffer covers every vertex of the largest cache buffer.
    IndexBufferImpl* GetQuadIndexBuffer() const { return m_quadIndices ? m_quadIndices->GetImpl() : nullptr; }
    uint32_t GetQuadIndexQuads() const { return m_quadIndexQuads; }
    static uint32_t QuadFirstIndex(uint32_t firstVertex) { return firstVertex / 4 * 6; }
    // Records an indexed draw of quads from a vertex piece taken at a multiple of 4, with the quad
    // index buffer applied; 1 for a piece the buffer does not cover.
    CVResultEnum DrawQuads(uint32_t firstVertex, uint32_t quads);

    const math::Matrix4& GetProjection() const { return m_projection; }
    // The screen's logical-to-pixel mapping.
    const float* GetLogicalScale() const { return m_logicalScale; }
    const float* GetLogicalOffset() const { return m_logicalOffset; }
    const tagRenderState& GetAppliedState() const { return m_applied; }
    const tagRenderState& GetRequestedState() const { return m_requested; }
    bool IsInScene() const { return m_inScene; }
    CommandBuffer& GetCommandBuffer() { return m_commandBuffer; }

    // Live back-end objects; each registers itself for its lifetime.
    void AddBuffer(Buffer* b) { m_buffers.push_back(b); }
    void RemoveBuffer(Buffer* b) { RemoveFirst(m_buffers, b); }
    void AddTexture(Texture* t) { m_textures.push_back(t); }
    void RemoveTexture(Texture* t) { RemoveFirst(m_textures, t); }
    void AddShaderImpl(ShaderImpl* s) { m_shaderImpls.push_back(s); }
    void RemoveShaderImpl(ShaderImpl* s) { RemoveFirst(m_shaderImpls, s); }
    const std::vector<Buffer*>& GetBuffers() const { return m_buffers; }
    const std::vector<Texture*>& GetTextures() const { return m_textures; }
    const std::vector<ShaderImpl*>& GetShaderImpls() const { return m_shaderImpls; }

    static std::vector<tagVertexTypeInfo>& GetVertexTypeInfoVec();
    static BufferDoubleCacheCreatorCont& GetBufferDoubleCacheCreatorCont();
    template <typename V> static void RegisterVertexType(const tagVertexTypeInfo& info);

protected:
    virtual bool DoIsReady() = 0;
    virtual CVResultEnum DoClear(uint32_t flags, const float color[4], float depth, uint32_t stencil) = 0;
    virtual CVResultEnum DoBeginScene() = 0;
    virtual CVResultEnum DoEndScene() = 0;
    virtual CVResultEnum DoPresent() = 0;
    virtual CVResultEnum DoSetRenderTarget(Texture* target) = 0;
    virtual CVResultEnum DoSetShader(ShaderImpl* shader) = 0;
    virtual CVResultEnum DoSetVertexDeclaration(uint32_t typeId) = 0;
    virtual CVResultEnum DoSetVertexBuffer(VertexBufferImpl* buffer) = 0;
    virtual CVResultEnum DoSetIndexBuffer(IndexBufferImpl* buffer) = 0;
    virtual CVResultEnum DoSetBlendMode(uint32_t mode) = 0;
    virtual CVResultEnum DoEnableScissor(bool enable) = 0;
    virtual CVResultEnum DoSetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual CVResultEnum DoSetAuxState(bool enabled, uint8_t value) = 0;
    virtual CVResultEnum DoDrawPrimitive(uint32_t type, uint32_t firstVertex, uint32_t count) = 0;
    virtual CVResultEnum DoDrawIndexedPrimitive(uint32_t type, uint32_t indexSize, uint32_t firstIndex,
                                                uint32_t count, uint32_t minIndex, uint32_t vertexCount) = 0;
    virtual CVResultEnum DoResetRenderState() { return CV_OK; }
    virtual CVResultEnum DoSetSampling(uint8_t /*sampling*/) { return CV_OK; }
    // The screen's size in device pixels; false when the back end cannot tell.
    virtual bool GetScreenPixelSize(float& /*width*/, float& /*height*/) { return false; }
    // A logical rectangle of the requested target to device pixels as the scissor expects them.
    virtual CVResultEnum LogicalToPixelRect(const float rect[4], int32_t out[4]) = 0;

    // A new texture given storage by one of its sized creations; deleted again when that fails.
    CVResultEnum CreateSizedTexture(CVResultEnum (Texture::*make)(int32_t, int32_t), int32_t width, int32_t height,
                                    Texture** out);

    // Run by the back end's destructor, while its device still exists.
    void ReleaseResources();
    void ResetToScreen(tagRenderState& state) const;
    // Both state records back to the screen; everything counts as unrecorded.
    void ForgetRecordedState();

    bool m_index32Allowed = true;
    bool m_resetStateOnBeginScene = false;
    bool m_rebindAllOnTargetChange = false;
    bool m_rebindScissorOnTargetChange = false;
    tagRenderState m_applied;
    tagRenderState m_requested;
    bool m_stateDirty = true;
    // Set by DiscardFrame: the next state flush records every element.
    bool m_rebindAllPending = false;
    const tagRenderState* m_lastStateBlock = nullptr;
    Texture* m_recordedTarget = nullptr;
    CommandBuffer m_commandBuffer;
    // Where the flags of the last clear lie in the stream, which target and flags it had, and
    // whether a draw was recorded since.
    uint32_t m_clearFlagsAt = 0;
    bool m_clearRecorded = false;
    bool m_drawnSinceClear = false;
    Texture* m_clearTarget = nullptr;
    uint32_t m_clearFlags = 0;
    bool m_inScene = false;
    // Between a replayed begin and end of scene.
    bool m_deviceInScene = false;
    bool m_pendingIndexed = false;
    uint32_t m_pendingType = PRIMITIVE_NONE;
    uint32_t m_pendingFirst = 0;
    uint32_t m_pendingCount = 0;
    uint32_t m_pendingMinIndex = 0;
    uint32_t m_pendingVertexCount = 0;
    math::Matrix4 m_projection;
    float m_logicalScale[2] = {1, 1};
    float m_logicalOffset[2] = {0, 0};
    Shader* m_geomShader = nullptr;
    ShaderTextured* m_texturedShader = nullptr;
    ShaderTextured* m_tintShader = nullptr;
    ShaderTextured* m_plainShader = nullptr;
    // Freed by ReleaseResources, while the device lives.
    std::vector<std::unique_ptr<BufferDoubleCacheBase>> m_vertexCaches;
    IndexCache16* m_indexCache16 = nullptr;
    IndexCache32* m_indexCache32 = nullptr;
    IndexBuffer<unsigned short>* m_quadIndices = nullptr;
    uint32_t m_quadIndexQuads = 0;
    std::vector<Buffer*> m_buffers;
    std::vector<Texture*> m_textures;
    std::vector<ShaderImpl*> m_shaderImpls;

private:
    template <typename T> static void RemoveFirst(std::vector<T*>& list, T* item)
    {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == item)
            {
                list.erase(it);
                return;
            }
    }

    bool StateChangeDue() const;
    // Whether a draw continues the pending one so that both replay as one device draw.
    bool ContinuesPending(bool indexed, uint32_t type, uint32_t first) const;
    CVResultEnum StartPending(bool indexed, uint32_t type, uint32_t first, uint32_t count);
    CVResultEnum FlushPendingDraw();
    CVResultEnum FlushState();
    CVResultEnum RecordTarget(Texture* target);
    // In vertex type id order, then the 16-bit and 32-bit index caches; stops at the first error.
    CVResultEnum ForEachCache(CVResultEnum (BufferDoubleCacheBase::*operation)());
    CVResultEnum Replay();
    CVResultEnum CreateQuadIndices();
};

template <typename V>
CVResultEnum VertexBuffer<V>::CreateImpl(Render* render, uint32_t count, VertexBufferImpl** out)
{
    return render->CreateVertexBufferImpl(GetVertexTypeInfo<V>(), count, true, out);
}

template <typename T>
CVResultEnum IndexBuffer<T>::CreateImpl(Render* render, uint32_t count, IndexBufferImpl** out)
{
    return render->CreateIndexBufferImpl(sizeof(T), count, true, out);
}

template <typename B>
CVResultEnum Render::CreateBufferDoubleCache(Render* render, uint32_t firstSize, uint32_t addedSize,
                                             BufferDoubleCache<B>** out)
{
    typename B::Impl* impl = nullptr;
    const CVResultEnum r = B::CreateImpl(render, firstSize, &impl);
    if (r != CV_OK)
        return r;
    *out = new BufferDoubleCache<B>(render, new B(impl), addedSize);
    return CV_OK;
}

template <typename V>
CVResultEnum BufferDoubleCacheCreatorConcrete<V>::Create(Render* render, uint32_t firstSize,
                                                         uint32_t addedSize, BufferDoubleCacheBase** out)
{
    const tagVertexTypeInfo& info = GetVertexTypeInfo<V>();
    BufferDoubleCache<VertexBuffer<V>>* cache = nullptr;
    const CVResultEnum r =
        Render::CreateBufferDoubleCache<VertexBuffer<V>>(render, firstSize ? firstSize : info.firstCacheSize,
                                                         addedSize ? addedSize : info.addedCacheSize, &cache);
    if (r != CV_OK)
        return r;
    *out = cache;
    return CV_OK;
}

template <typename V> void Render::RegisterVertexType(const tagVertexTypeInfo& info)
{
    auto& infos = GetVertexTypeInfoVec();
    if (infos.size() <= info.id)
        infos.resize(info.id + 1);
    infos[info.id] = info;
    auto& creators = GetBufferDoubleCacheCreatorCont().GetCreators();
    if (creators.size() <= info.id)
        creators.resize(info.id + 1);
    creators[info.id] = std::make_unique<BufferDoubleCacheCreatorConcrete<V>>();
}

} // namespace render
