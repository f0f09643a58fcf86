/*
 * Stands in for a graphics device beneath Render, so tests can see what the command replay asks of
 * it. The Do... hooks mostly append a short text to one FakeLog, and the shader variables write to
 * that same log through a pointer. Binding hooks also remember the current shader, vertex buffer,
 * blend mode and sampling, while a sampler variable stores its texture straight into the render
 * object's m_boundTexture. A draw hook then gathers this state and the vertices into a DrawRecord.
 * Shaders and their variables therefore depend on the FakeRender that made them staying alive.
 */
#pragma once

// A recording back end: device operations are logged as text, buffers live in host memory, and
// every replayed draw of 2D vertices is kept with the state it was drawn with.

#include "Corvane/Core/Base/BitArray.h"
#include "Corvane/Core/Base/Saturate.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Render/Shader.h"
#include "Corvane/Core/Render/Texture.h"
#include "Corvane/Core/Render/VertexTypes.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace render::test
{

struct FakeLog
{
    std::vector<std::string> calls;
    void Add(std::string s) { calls.push_back(std::move(s)); }
    // Entries are separated by one space, so "Begin" and "VB" give "Begin VB"; an empty log gives
    // an empty string.
    std::string Joined() const
    {
        std::string out;
        for (const auto& c : calls)
            out += (out.empty() ? "" : " ") + c;
        return out;
    }
};

template <typename Base> class FakeBuffer : public Base
{
public:
    using Base::Base;
    CVResultEnum Lock() override
    {
        // A second Lock without an UnLock fails, as does any Lock while failMap is set. Neither is
        // counted, so lockCount holds only the attempts that got past this check.
        if (this->m_locked || failMap)
            return CV_FAIL;
        ++lockCount;
        // The mapping is the vector's own storage, not a copy: what is written through it is what
        // a later draw records. Create reassigns the vector, so a pointer from before it must not
        // be used afterwards.
        return this->SetMapped(memory.data());
    }
    CVResultEnum UnLock() override
    {
        if (!this->m_locked)
            return CV_FAIL;
        this->SetUnmapped();
        return CV_OK;
    }
    std::vector<uint8_t> memory;
    bool failMap = false;
    int lockCount = 0;
};

class FakeVertexBuffer : public FakeBuffer<VertexBufferImpl>
{
public:
    using FakeBuffer::FakeBuffer;
    CVResultEnum Create(const tagVertexTypeInfo& info, uint32_t count, bool) override
    {
        // Record compares this id with that of SVertex2D to decide whether a draw is kept.
        m_vertexTypeId = info.id;
        m_elementSize = info.stride;
        m_elementCount = count;
        // Storage starts zeroed: 4 vertices with a stride of 24 take 96 bytes.
        memory.assign(size_t(count) * info.stride, 0);
        return CV_OK;
    }
};

class FakeIndexBuffer : public FakeBuffer<IndexBufferImpl>
{
public:
    using FakeBuffer::FakeBuffer;
    CVResultEnum Create(uint32_t indexSize, uint32_t count, bool) override
    {
        m_elementSize = indexSize;
        m_elementCount = count;
        // Sized in bytes, so 6 indices of 2 bytes take 12.
        memory.assign(size_t(count) * indexSize, 0);
        return CV_OK;
    }
};

class FakeScalarImpl : public ShaderScalarVariableImpl
{
public:
    FakeScalarImpl(FakeLog* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    CVResultEnum SetFloat(float) override { return CV_OK; }
    CVResultEnum SetVector2(const float*) override { return CV_OK; }
    CVResultEnum SetVector3(const float*) override { return CV_OK; }
    CVResultEnum SetVector4(const float*) override { return CV_OK; }
    CVResultEnum SetMatrix4(const math::Matrix4*) override
    {
        // Only the variable's name is logged, not the matrix. The other setters succeed without a
        // trace, so the log shows nothing of them.
        m_log->Add("Uniform(" + m_name + ")");
        return CV_OK;
    }

private:
    FakeLog* m_log;
    std::string m_name;
};

class FakeTextureImpl : public ShaderTextureVariableImpl
{
public:
    FakeTextureImpl(FakeLog* log, Texture** bound) : m_log(log), m_bound(bound) {}
    CVResultEnum Apply(Texture* texture) override
    {
        m_log->Add("Sampler");
        // This is how the render object learns which texture the next draw samples. Without a slot
        // to write to, the call is only logged.
        if (m_bound)
            *m_bound = texture;
        return CV_OK;
    }

private:
    FakeLog* m_log;
    Texture** m_bound;
};

class FakeShaderImpl : public ShaderImpl
{
public:
    FakeShaderImpl(Render* render, FakeLog* log, bool textured, Texture** boundTexture = nullptr)
        : ShaderImpl(render), m_log(log), m_textured(textured), m_boundTexture(boundTexture)
    {
    }
    ShaderScalarVariableImpl* CreateScalarVariableImpl(const std::string& name, EShaderType) override
    {
        // Only the name "Proj" gets a variable; for any other the null result says that the
        // program has none.
        return name == "Proj" ? new FakeScalarImpl(m_log, name) : nullptr;
    }
    ShaderTextureVariableImpl* CreateTextureVariableImpl(const std::string& name) override
    {
        // An untextured program has no sampler at all, so it never logs "Sampler" and never
        // touches the bound texture slot.
        return m_textured && name == "TextureSampler" ? new FakeTextureImpl(m_log, m_boundTexture) : nullptr;
    }

private:
    FakeLog* m_log;
    bool m_textured;
    Texture** m_boundTexture;
};

class FakeTexture : public Texture
{
public:
    using Texture::Texture;
    CVResultEnum CreateFromImageData(ImageData*) override { return CV_OK; }
    CVResultEnum CreateRenderTarget(int32_t w, int32_t h) override
    {
        m_width = w;
        m_height = h;
        // The size is stored even when the call is made to fail.
        return failTarget ? CV_FAIL : CV_OK;
    }
    CVResultEnum CreateDynamic(int32_t w, int32_t h) override
    {
        m_width = w;
        m_height = h;
        return CV_OK;
    }
    bool IsPointVisible(int32_t, int32_t) override { return false; }
    CVResultEnum Restore() override { return CV_OK; }
    CVResultEnum Invalidate() override { return CV_OK; }
    bool IsDynamicTextureLockable() override { return false; }
    CVResultEnum Lock(int32_t*, int32_t*, void**) override { return CV_FAIL; }
    CVResultEnum UnLock() override { return CV_FAIL; }
    CVResultEnum Update(const void*) override { return CV_FAIL; }
    void SetOpaque(bool opaque) { m_opaque = opaque; }
    // Shared by all fake textures of the process, so a test that sets it has to clear it again or
    // later tests see their render targets fail.
    static inline bool failTarget = false;
};

// A texture that keeps its size and the hit mask of the pixels it was filled with.
class MaskTexture : public FakeTexture
{
public:
    using FakeTexture::FakeTexture;
    CVResultEnum CreateFromImageData(ImageData* data) override
    {
        m_width = data->GetWidth();
        m_height = data->GetHeight();
        // Scratch space for CopyPixels, four bytes a pixel, dropped on return; only the mask is
        // kept. A 4 by 2 picture needs 32 bytes here and 8 mask bits.
        std::vector<uint8_t> pixels(size_t(m_width) * size_t(m_height) * 4);
        mask.Resize(uint32_t(m_width) * uint32_t(m_height), false);
        uint32_t compressed = 0;
        return data->CopyPixels(uint32_t(m_width) * 4, 0, pixels.data(), &mask, &compressed);
    }
    bool IsPointVisible(int32_t x, int32_t y) override
    {
        // The bounds are checked first because the bit index is row by row: at width 4, x = 4 and
        // y = 0 would otherwise read bit 4, which belongs to x = 0 of the next row. A mask with a
        // count of zero reports every point as not visible.
        return x >= 0 && y >= 0 && x < m_width && y < m_height && mask.GetCount() &&
               mask.GetBit(uint32_t(x + y * m_width));
    }
    // A dynamic texture takes whole-picture updates and counts them (video frames).
    CVResultEnum CreateDynamic(int32_t w, int32_t h) override
    {
        dynamic = true;
        return FakeTexture::CreateDynamic(w, h);
    }
    CVResultEnum Update(const void*) override
    {
        // Only a texture that went through CreateDynamic accepts updates; a refused one is not
        // counted.
        if (!dynamic)
            return CV_FAIL;
        ++updates;
        return CV_OK;
    }
    base::BitArray mask;
    bool dynamic = false;
    int updates = 0;
};

// One replayed draw of 2D vertices: the program, blend mode and sampler texture it was drawn with,
// and a copy of its vertices as they reached the device.
struct DrawRecord
{
    // Record fills this struct by position, so the order of the fields here must match the list
    // there.
    ShaderImpl* shader = nullptr;
    uint32_t blend = 0;
    Texture* texture = nullptr;
    std::vector<SVertex2D> vertices;
    uint8_t sampling = SAMPLING_FILTERED;
};

class FakeRender : public Render
{
public:
    FakeRender()
    {
        m_resetStateOnBeginScene = true;
        m_rebindAllOnTargetChange = true;
        m_rebindScissorOnTargetChange = true;
    }
    // The resources go while this object is still whole. Once the base destructor runs, log and
    // m_boundTexture, which the shaders point to, are destroyed and the overrides here are no
    // longer called.
    ~FakeRender() override { ReleaseResources(); }

    CVResultEnum InitDefault(uint32_t width = 1024, uint32_t height = 768)
    {
        // Stored before Init, so a GetScreenPixelSize call made during it already reports the
        // requested size.
        m_screenWidth = float(width);
        m_screenHeight = float(height);
        tagRenderSettings settings;
        settings.width = width;
        settings.height = height;
        return Init(nullptr, settings);
    }

    CVResultEnum PrepareSwitchScreenMode() override { return CV_OK; }
    CVResultEnum SwitchScreenMode(const tagRenderSettings&) override { return CV_OK; }
    CVResultEnum CreateTexture(Texture** out) override
    {
        *out = maskTextures ? new MaskTexture(this) : new FakeTexture(this);
        return CV_OK;
    }
    CVResultEnum CreateShaderImpl(const std::string& vertex, const std::string& pixel,
                                  ShaderImpl** out) override
    {
        // The sources are kept for the test to inspect and are not compiled, so any text succeeds.
        vertexSource = vertex;
        pixelSource = pixel;
        *out = new FakeShaderImpl(this, &log, true, &m_boundTexture);
        return CV_OK;
    }
    CVResultEnum CreateDefaultGeomShader(ShaderImpl** out) override
    {
        *out = new FakeShaderImpl(this, &log, false);
        return CV_OK;
    }
    CVResultEnum CreateDefaultTexturedShader(ShaderImpl** out) override
    {
        *out = new FakeShaderImpl(this, &log, true, &m_boundTexture);
        return CV_OK;
    }
    CVResultEnum CreateDefaultTintShader(ShaderImpl** out) override
    {
        *out = new FakeShaderImpl(this, &log, true, &m_boundTexture);
        return CV_OK;
    }
    CVResultEnum CreateDefaultPlainShader(ShaderImpl** out) override
    {
        *out = plainProgram ? new FakeShaderImpl(this, &log, true, &m_boundTexture) : nullptr;
        return CV_OK;
    }
    CVResultEnum CreateVertexBufferImpl(const tagVertexTypeInfo& info, uint32_t count, bool dynamic,
                                        VertexBufferImpl** out) override
    {
        auto* b = new FakeVertexBuffer(this);
        b->Create(info, count, dynamic);
        *out = b;
        ++vertexBuffersMade;
        return CV_OK;
    }
    CVResultEnum CreateIndexBufferImpl(uint32_t indexSize, uint32_t count, bool dynamic,
                                       IndexBufferImpl** out) override
    {
        // Only 4-byte indices are refused, which lets a test drive the fallback to 2-byte ones.
        // The out pointer is left untouched on this path.
        if (indexSize == 4 && fail32BitIndices)
            return CV_FAIL;
        auto* b = new FakeIndexBuffer(this);
        b->Create(indexSize, count, dynamic);
        *out = b;
        return CV_OK;
    }

    using Render::LogicalToPixelRect;
    using Render::m_index32Allowed;

    FakeLog log;
    std::string vertexSource, pixelSource; // of the last CreateShaderImpl
    int vertexBuffersMade = 0;
    bool fail32BitIndices = false;
    // Set before Init: the back end has a program for the texture alone, as the OpenGL one has.
    bool plainProgram = false;
    // What DoDrawPrimitive returns after it has logged and recorded the draw, so a failing draw
    // still shows up in both. Indexed draws do not use it.
    CVResultEnum failDraw = CV_OK;
    // Textures made from now on keep their size and hit mask.
    bool maskTextures = false;
    // The replayed draws of 2D vertices, in order.
    std::vector<DrawRecord> draws;
    // Any value other than CV_OK makes LogicalToPixelRect return it without writing the rectangle.
    CVResultEnum failPixelRect = CV_OK;

protected:
    bool DoIsReady() override { return ready; }
    CVResultEnum DoClear(uint32_t flags, const float c[4], float, uint32_t) override
    {
        // Colours are logged as 0 to 255: flags 1 with the colour 1, 0, 0.5, 1 gives
        // "Clear(1,255,0,128,255)". The last two arguments are not logged.
        log.Add("Clear(" + std::to_string(flags) + "," + Num(c[0]) + "," + Num(c[1]) + "," + Num(c[2]) + "," +
                Num(c[3]) + ")");
        return CV_OK;
    }
    CVResultEnum DoBeginScene() override { return Log("Begin"); }
    CVResultEnum DoEndScene() override { return Log("End"); }
    CVResultEnum DoPresent() override { return Log("Present"); }
    CVResultEnum DoSetRenderTarget(Texture* t) override { return Log(t ? "Target" : "Screen"); }
    CVResultEnum DoSetShader(ShaderImpl* shader) override
    {
        m_boundShader = shader;
        return Log("Shader");
    }
    CVResultEnum DoSetVertexDeclaration(uint32_t id) override
    {
        return Log("Decl(" + std::to_string(id) + ")");
    }
    CVResultEnum DoSetVertexBuffer(VertexBufferImpl* buffer) override
    {
        m_boundVertices = buffer;
        return Log("VB");
    }
    CVResultEnum DoSetIndexBuffer(IndexBufferImpl* b) override { return Log(b ? "IB" : "IB(null)"); }
    CVResultEnum DoSetBlendMode(uint32_t m) override
    {
        m_boundBlend = m;
        return Log("Blend(" + std::to_string(m) + ")");
    }
    CVResultEnum DoEnableScissor(bool e) override { return Log(e ? "Scissor(on)" : "Scissor(off)"); }
    CVResultEnum DoSetScissorRect(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        return Log("Rect(" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
                   std::to_string(h) + ")");
    }
    CVResultEnum DoSetAuxState(bool e, uint8_t v) override
    {
        // The flag prints as 1 or 0, for example "Aux(1,128)".
        return Log("Aux(" + std::to_string(e) + "," + std::to_string(v) + ")");
    }
    CVResultEnum DoDrawPrimitive(uint32_t type, uint32_t first, uint32_t count) override
    {
        log.Add("Draw(" + std::to_string(type) + "," + std::to_string(first) + "," + std::to_string(count) +
                ")");
        // The hook is given a count of primitives, while Record wants vertices.
        Record(first, DrawCustomVertexCount(type, count));
        return failDraw;
    }
    CVResultEnum DoDrawIndexedPrimitive(uint32_t type, uint32_t size, uint32_t first, uint32_t count,
                                        uint32_t minIndex, uint32_t vertexCount) override
    {
        // The vertices are kept as they lie in the buffer, not expanded through the indices: a
        // quad of 4 vertices and 6 indices is recorded as 4 vertices.
        Record(minIndex, vertexCount);
        return Log("DrawIndexed(" + std::to_string(type) + "," + std::to_string(size) + "," +
                   std::to_string(first) + "," + std::to_string(count) + "," + std::to_string(minIndex) +
                   "," + std::to_string(vertexCount) + ")");
    }
    CVResultEnum DoResetRenderState() override
    {
        // Resets are counted and not logged, so they do not appear in the expected log texts.
        ++resets;
        // As the device's reset leaves them.
        m_boundBlend = BLEND_NONE;
        m_boundSampling = SAMPLING_FILTERED;
        return CV_OK;
    }
    CVResultEnum DoSetSampling(uint8_t sampling) override
    {
        // Not logged either; a change of sampling can be seen only in the DrawRecord of a later
        // draw.
        m_boundSampling = sampling;
        return CV_OK;
    }
    bool GetScreenPixelSize(float& width, float& height) override
    {
        width = m_screenWidth;
        height = m_screenHeight;
        return true;
    }
    // Scale and offset of the requested target, no flip; failPixelRect fails it.
    CVResultEnum LogicalToPixelRect(const float r[4], int32_t out[4]) override
    {
        if (failPixelRect != CV_OK)
            return failPixelRect;
        const tagRenderTargetInfo& t = m_requested.targetInfo;
        // The offset is added before scaling and applies to the position only. With xOffset 10 and
        // xScale 2, x = 5 and width 20 become 30 and 40.
        out[0] = base::SaturateToInt((r[0] + t.xOffset) * t.xScale);
        out[1] = base::SaturateToInt((r[1] + t.yOffset) * t.yScale);
        out[2] = base::SaturateToInt(r[2] * t.xScale);
        out[3] = base::SaturateToInt(r[3] * t.yScale);
        return CV_OK;
    }

public:
    bool ready = true;
    int resets = 0;

private:
    static uint32_t DrawCustomVertexCount(uint32_t type, uint32_t primitives)
    {
        // Two triangles give 6 vertices. Other primitive types give 0, so their draws are recorded
        // with an empty vertex list.
        return type == PRIMITIVE_TRIANGLE_LIST ? primitives * 3 : 0;
    }
    void Record(uint32_t first, uint32_t count)
    {
        // The cast gives null when no buffer is bound. Such draws, and those of other vertex
        // types, stay in the log but add no record.
        auto* buffer = dynamic_cast<FakeVertexBuffer*>(m_boundVertices);
        if (!buffer || buffer->GetVertexTypeId() != SVertex2D::kTypeId)
            return;
        DrawRecord record{m_boundShader, m_boundBlend, m_boundTexture, {}, m_boundSampling};
        const auto* v = reinterpret_cast<const SVertex2D*>(buffer->memory.data());
        const size_t available = buffer->memory.size() / sizeof(SVertex2D);
        // The range is cut to what the buffer holds: with 6 vertices, first 4 and count 6 copy
        // only vertices 4 and 5. The sum is made in size_t so that it cannot wrap at 32 bits on a
        // 64-bit build. A start past the end still adds a record, with no vertices.
        if (first < available)
            record.vertices.assign(v + first, v + std::min(size_t(first) + count, available));
        draws.push_back(std::move(record));
    }

    ShaderImpl* m_boundShader = nullptr;
    VertexBufferImpl* m_boundVertices = nullptr;
    // Written by the sampler variables through the pointer given to their shader. It keeps the
    // last texture applied, and DoResetRenderState leaves it alone.
    Texture* m_boundTexture = nullptr;
    uint32_t m_boundBlend = 0;
    uint8_t m_boundSampling = SAMPLING_FILTERED;
    float m_screenWidth = 1024, m_screenHeight = 768;

    // Returns CV_OK so that a hook can log and report success in one statement.
    CVResultEnum Log(std::string s)
    {
        log.Add(std::move(s));
        return CV_OK;
    }
    // Adding a half before the cut to int rounds to nearest: 0.5 becomes 127.5, then 128.
    static std::string Num(float f) { return std::to_string(int(f * 255.0f + 0.5f)); }
};

// The opcodes of a recorded stream up to and including the end marker.
std::vector<uint32_t> DecodeOpcodes(CommandBuffer& stream);
// The same opcodes in decimal, joined by commas without spaces; a stream with nothing to read
// gives an empty string.
std::string OpcodeList(CommandBuffer& stream);

} // namespace render::test
