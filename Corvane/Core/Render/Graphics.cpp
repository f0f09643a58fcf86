// The drawing front end: the state a Graphics carries and the draws it records.
//
// Index of this file
//   [SECTION] Colour packing
//   [SECTION] GraphicsFriend  the back end's access
//   [SECTION] Wrappers
//   [SECTION] Payloads        what a draw parameter builds on its way out
//   [SECTION] Graphics state  targets, scenes, blend, clip, shaders, vertex transforms
//   [SECTION] Draws           images, text, lines, rectangles and polygons

#include "Corvane/Core/Render/Graphics.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Render/Font.h"

#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Shader.h"
#include "Corvane/Core/Render/Texture.h"

#include <algorithm>
#include <cmath>

namespace render
{

// [SECTION] Colour packing

namespace
{

// Moves of this size or smaller count as none, so a transform can skip the step.
constexpr float kTolerance = 2e-4f;

// Scales to 0..255 and drops the fraction: 0.5 gives 127.5, stored as 127, and 1 gives 255.
uint32_t UnitToByte(float c)
{
    // NaN and values below 0 count as 0, values above 1 as 1.
    const float clamped = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;
    return uint32_t(clamped * 255.0f);
}

bool Beyond(float v)
{
    return std::fabs(v) > kTolerance;
}

} // namespace

// Red takes the lowest byte and alpha the highest: red 1, green 0.5, blue 0, alpha 1 packs to
// 0xFF007FFF. DrawImageParam::Draw relies on this when it shifts by 24 to read alpha.
uint32_t PackColor(const math::Color& c)
{
    return UnitToByte(c.r) | UnitToByte(c.g) << 8 | UnitToByte(c.b) << 16 | UnitToByte(c.a) << 24;
}

// Puts the tint in the second byte and its complement in the lowest, since XOR with 0xFF turns k
// into 255 - k. A tint of 0.5 gives k = 127, so 0x7F7F becomes 0x7F80.
uint32_t PackTint(float tint)
{
    const uint32_t k = UnitToByte(tint);
    return (k | k << 8) ^ 0xFFu;
}

// [SECTION] GraphicsFriend

void GraphicsFriend::SetGraphics(Graphics* graphics)
{
    // m_state points into the graphics itself, so changes made through it reach later draws, and
    // the graphics has to outlive the payload. A null graphics clears all three pointers together.
    m_graphics = graphics;
    m_render = graphics ? graphics->m_render : nullptr;
    m_state = graphics ? &graphics->m_state : nullptr;
}

// Needs a bound graphics, like the other setters here. It marks the state dirty even when the
// shader is the same.
void GraphicsFriend::SetShaderImpl(ShaderImpl* shader)
{
    m_state->shader = shader;
    m_graphics->m_stateDirty = true;
}

void GraphicsFriend::SetVertexBuffer(VertexBufferImpl* buffer)
{
    m_state->vertexBuffer = buffer;
    m_graphics->m_stateDirty = true;
}

void GraphicsFriend::SetIndexBuffer(IndexBufferImpl* buffer)
{
    m_state->indexBuffer = buffer;
    m_graphics->m_stateDirty = true;
}

// Compares first, so asking for the modes already in force does not mark the state dirty.
void GraphicsFriend::SetDrawModes(uint32_t blendMode, uint8_t sampling)
{
    if (m_state->blendMode != blendMode || m_state->sampling != sampling)
    {
        m_state->blendMode = blendMode;
        m_state->sampling = sampling;
        m_graphics->m_stateDirty = true;
    }
}

// The dirty mark is cleared only on success, so after a failure the next draw passes the state on
// as changed.
CVResultEnum GraphicsFriend::ApplyState()
{
    const CVResultEnum r = m_render->ApplyState(m_state, m_graphics->m_stateDirty);
    if (r == CV_OK)
        m_graphics->m_stateDirty = false;
    return r;
}

CVResultEnum GraphicsFriend::SetShaderProjection(Shader* shader)
{
    return shader->SetProjection(m_graphics->GetProjection());
}

CVResultEnum GraphicsFriend::TransformVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count)
{
    return m_graphics->TransformVerts(vertices, type, count);
}

// Works on the vertices alone, so it needs no bound graphics.
CVResultEnum GraphicsFriend::OffsetVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count)
{
    return Graphics::OffsetVerts(vertices, type, count);
}

// [SECTION] Wrappers

PointTransform PointTransform::Of(math::Transform2D& t)
{
    PointTransform out;
    // Rotation mixes x and y and cannot be split into steps per axis, so it needs the matrix; six
    // floats are enough for a 2D affine map.
    if (t.IsMatrixMode() || t.HasRotation())
    {
        out.kind = MATRIX;
        const float* m = t.GetMatrix().m;
        std::copy(m, m + 6, out.m);
        return out;
    }
    out.kind = STEPS;
    out.tr = t.GetTranslation();
    out.post = t.GetPostTranslation();
    out.s = t.GetScale();
    // One flag covers both axes: it is set when either x or y is beyond the tolerance.
    out.translate = Beyond(out.tr.x) || Beyond(out.tr.y);
    out.postTranslate = Beyond(out.post.x) || Beyond(out.post.y);
    out.scale = t.HasScale();
    return out;
}

CVResultEnum detail::TransformVerts2D(math::Transform2D& t, void* vertices, const tagVertexTypeInfo& type,
                                      uint32_t count)
{
    // The transform is resolved once before the loop instead of for each vertex.
    const PointTransform point = PointTransform::Of(t);
    for (uint32_t i = 0; i < count; ++i)
    {
        float* p = Position(vertices, type, i);
        point.Apply(p[0], p[1]);
    }
    return CV_OK;
}

// [SECTION] Payloads

namespace
{

constexpr float kWholeTolerance = 1e-3f;

// Allows for the rounding that transforms leave behind: 12.0004 counts as whole, 12.01 does not.
bool IsWhole(float v)
{
    return std::fabs(v - std::round(v)) <= kWholeTolerance;
}

// Signs are ignored, because a mirrored quad runs through its texels backwards but still steps one
// texel per pixel.
bool SameLength(float a, float b)
{
    return std::fabs(std::fabs(a) - std::fabs(b)) <= kWholeTolerance;
}

// An image quad (corners clockwise from the top left) as an upright rectangle in pixels of its
// target: left, top, right, bottom. False when it is rotated or sheared.
bool UprightPixelRect(const SVertex2D v[4], const tagRenderTargetInfo& t, float out[4])
{
    // Compares the transformed corners exactly. A quarter turn is refused as well, because the top
    // edge then runs vertically and v[0].y differs from v[1].y.
    if (v[0].y != v[1].y || v[2].y != v[3].y || v[0].x != v[3].x || v[1].x != v[2].x)
        return false;
    // Offset first, then scale: x = 10 with an offset of 5 and a scale of 2 lands on pixel 30.
    const float x0 = (v[0].x + t.xOffset) * t.xScale, x1 = (v[1].x + t.xOffset) * t.xScale;
    const float y0 = (v[0].y + t.yOffset) * t.yScale, y1 = (v[3].y + t.yOffset) * t.yScale;
    // Mirroring can put the first corner on the right or at the bottom, so the edges are sorted.
    out[0] = std::min(x0, x1);
    out[1] = std::min(y0, y1);
    out[2] = std::max(x0, x1);
    out[3] = std::max(y0, y1);
    return true;
}

// Whether an upright quad puts one texel on each pixel, texel centres on pixel centres: then
// filtering could only return the texels themselves, and exact sampling is the same and cheaper.
bool IsTexelForTexel(const SVertex2D v[4], const tagRenderTargetInfo& t, const Texture& texture)
{
    const float tw = float(texture.GetWidth()), th = float(texture.GetHeight());
    // The texture coordinates have to be upright too: u may not change down a side edge, nor v
    // along the top or bottom.
    if (v[0].u != v[3].u || v[1].u != v[2].u || v[0].v != v[1].v || v[2].v != v[3].v)
        return false;
    const float x0 = (v[0].x + t.xOffset) * t.xScale, x1 = (v[1].x + t.xOffset) * t.xScale;
    const float y0 = (v[0].y + t.yOffset) * t.yScale, y1 = (v[3].y + t.yOffset) * t.yScale;
    // Turns coordinates into texels: u from 0.25 to 0.5 on a texture 64 wide is texel 16 to 32, so
    // the quad must be 16 pixels wide.
    const float u0 = v[0].u * tw, u1 = v[1].u * tw, t0 = v[0].v * th, t1 = v[3].v * th;
    // One corner on whole positions plus equal lengths is enough, because texels and pixels
    // advance together from there. A quad without width or height is refused.
    return x0 != x1 && y0 != y1 && IsWhole(x0) && IsWhole(y0) && IsWhole(u0) && IsWhole(t0) &&
           SameLength(x1 - x0, u1 - u0) && SameLength(y1 - y0, t1 - t0);
}

} // namespace

DrawImageParam::DrawImageParam(Graphics* graphics, Image* image_) : GraphicsFriend(graphics), image(image_)
{
    // The source rectangle starts as the whole image; DrawImagePart overwrites it afterwards.
    if (image)
    {
        srcWidth = float(image->GetWidth());
        srcHeight = float(image->GetHeight());
    }
}

CVResultEnum DrawImageParam::Draw(DrawParam* wrapper)
{
    // Callers always give an image; a missing one draws nothing.
    if (!image || !m_graphics)
        return CV_OK;
    auto* vertexCache = m_render->GetVertexCache<SVertex2D>();
    IndexBufferImpl* quadIndices = m_render->GetQuadIndexBuffer();
    if (!vertexCache || !quadIndices)
        return CV_FAIL;
    // Built here and written to the mapped piece once, after the transforms.
    SVertex2D v[4];

    // Alignment places the quad before the wrapper's transform, which therefore scales and turns
    // about the aligned point. Centring a source 64 wide puts its sides at -32 and 32.
    const float ox = alignX == 1 ? -srcWidth : alignX == 2 ? -0.5f * srcWidth : 0.0f;
    const float oy = alignY == 1 ? -srcHeight : alignY == 2 ? -0.5f * srcHeight : 0.0f;
    const float w = float(image->GetWidth()), h = float(image->GetHeight());
    // Source pixels become fractions of the image: 16 pixels from srcX = 16 in an image 64 wide
    // run from 0.25 to 0.5. Flips swap only these, so corners and alignment stay put.
    float uLeft = srcX / w, uRight = (srcX + srcWidth) / w;
    float vTop = srcY / h, vBottom = (srcY + srcHeight) / h;
    if (flipX)
        std::swap(uLeft, uRight);
    if (flipY)
        std::swap(vTop, vBottom);
    // Colour and tint are read when the image is drawn, unlike in BuildGeometry, which stamps the
    // colour while it builds.
    const uint32_t diffuse = PackColor(m_graphics->GetColor());
    const uint32_t specular = PackTint(m_graphics->tint);
    v[0] = {ox, oy, 0, 1, diffuse, specular, uLeft, vTop};
    v[1] = {ox + srcWidth, oy, 0, 1, diffuse, specular, uRight, vTop};
    v[2] = {ox + srcWidth, oy + srcHeight, 0, 1, diffuse, specular, uRight, vBottom};
    v[3] = {ox, oy + srcHeight, 0, 1, diffuse, specular, uLeft, vBottom};

    const tagVertexTypeInfo& type = GetVertexTypeInfo<SVertex2D>();
    CVResultEnum r;
    // The wrapper's transform has to precede the world transform: it places the image within the
    // world, and in the other order it would scale the world's translation as well.
    if ((r = image->TransformUV(v, 4, 0, type)) != CV_OK ||
        (r = wrapper->TransformVerts(v, type, 4)) != CV_OK || (r = TransformVerts(v, type, 4)) != CV_OK)
        return r;
    ShaderTextured* shader = m_graphics->GetTexturedShader();
    // Decided before the plain shader may be swapped in. That one is not part of this comparison,
    // so a later test would lose the opaque path for white images.
    const bool builtIn = shader == m_render->GetTexturedShader() || shader == m_render->GetTintShader();
    const Texture* texture = image->GetTexture();
    const tagRenderTargetInfo& target = m_state->targetInfo;
    float pixels[4];
    const bool upright = UprightPixelRect(v, target, pixels);
    // A fully opaque picture through a built-in program, at full opacity, replaces what lies
    // below exactly as alpha blending would.
    const bool opaque = m_state->blendMode == BLEND_ALPHA && image->IsOpaque() && (diffuse >> 24) == 0xFF && builtIn;
    // Multiplied by white, the texture stays as it is.
    if (shader == m_render->GetTexturedShader() && diffuse == 0xFFFFFFFFu)
        shader = m_render->GetPlainShader();
    // Tested, like pixels above, on the corners as they stand before OffsetVerts shifts them.
    const bool exact = upright && texture && IsTexelForTexel(v, target, *texture);
    if ((r = OffsetVerts(v, type, 4)) != CV_OK)
        return r;
    SVertex2D* mapped = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> vertexPiece;
    if ((r = vertexCache->GetNextPointerOnePiece(4, &mapped, &vertexPiece, 4)) != CV_OK)
        return r;
    std::copy(v, v + 4, mapped);

    // Kept for the restore at the end. Once the modes are switched, failures are carried in r
    // instead of returned, so the restore is reached on every path from there.
    const uint32_t blendMode = m_state->blendMode;
    const uint8_t sampling = m_state->sampling;
    SetDrawModes(opaque ? uint32_t(BLEND_NONE) : blendMode, exact ? uint8_t(SAMPLING_EXACT) : sampling);
    SetVertexBuffer(vertexPiece.holder->GetImpl());
    SetIndexBuffer(quadIndices);
    SetShaderImpl(shader->GetImpl());
    if ((r = ApplyState()) == CV_OK && (r = shader->SetTexture(image)) == CV_OK &&
        (r = SetShaderProjection(shader)) == CV_OK)
    {
        // pixels is filled only for an upright quad. A turned opaque image is still drawn without
        // blending but reports no cover.
        if (opaque && upright)
            m_render->NoteOpaqueCover(pixels);
        r = m_render->DrawQuads(vertexPiece.first, 1);
    }
    // The caller's modes stay its own for the draws that follow.
    SetDrawModes(blendMode, sampling);
    return r;
}

// Incomplete primitives are dropped: 7 points make 3 listed lines, 6 strip lines, 2 listed
// triangles, or 5 triangles as a strip or fan. The guards keep the unsigned subtraction from
// wrapping when there are too few points.
uint32_t DrawCustomParam::PrimitiveCount(uint32_t type, uint32_t n)
{
    switch (type)
    {
    case PRIMITIVE_LINE_LIST:
        return n / 2;
    case PRIMITIVE_LINE_STRIP:
        return n ? n - 1 : 0;
    case PRIMITIVE_TRIANGLE_LIST:
        return n / 3;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        return n >= 2 ? n - 2 : 0;
    default:
        return n;
    }
}

CVResultEnum DrawCustomParam::Draw(DrawParam* wrapper)
{
    if (!m_graphics || !vertices || !shader)
        return CV_OK;
    CVResultEnum r;
    // Changes the vertices in place, so a second Draw of the same payload would transform them
    // again. The offset comes last because it applies to final positions.
    if ((r = wrapper->TransformVerts(vertices, vertexType, vertexCount)) != CV_OK ||
        (r = TransformVerts(vertices, vertexType, vertexCount)) != CV_OK ||
        (r = OffsetVerts(vertices, vertexType, vertexCount)) != CV_OK)
        return r;
    SetShaderImpl(shader->GetImpl());
    if ((r = SetShaderProjection(shader)) != CV_OK)
        return r;
    // A count of 0 asks for it to be derived, from the indices when there are some: FillRect has 4
    // vertices but 6 indices, which makes 2 triangles.
    if (primitiveCount == 0)
        primitiveCount = PrimitiveCount(primitiveType, indexBuffer ? indexCount : vertexCount);
    SetVertexBuffer(vertexBuffer);
    if (indexBuffer)
    {
        SetIndexBuffer(indexBuffer);
        if ((r = ApplyState()) != CV_OK)
            return r;
        return m_render->DrawIndexedPrimitive(primitiveType, firstIndex, primitiveCount, firstVertex,
                                              vertexCount);
    }
    if ((r = ApplyState()) != CV_OK)
        return r;
    return m_render->DrawPrimitive(primitiveType, firstVertex, primitiveCount);
}

// [SECTION] Graphics state

void Graphics::SetDefaults(Render* render)
{
    m_render = render;
    m_geomShader = render->GetGeomShader();
    m_texturedShader = render->GetTexturedShader();
    m_shaderMode = SHADER_MODE_MULTIPLY;
    // Replaces the whole state, so the constructors fill in targetInfo only after calling this.
    m_state = tagRenderState();
    m_state.blendMode = BLEND_ALPHA;
    m_stateDirty = true;
}

Graphics::Graphics(Render* render)
{
    SetDefaults(render);
    m_state.targetInfo = {nullptr, render->GetLogicalScale()[0], render->GetLogicalScale()[1],
                          render->GetLogicalOffset()[0], render->GetLogicalOffset()[1]};
}

Graphics::Graphics(RenderTarget* target)
{
    Texture* texture = target->GetTexture();
    SetDefaults(texture->GetRender());
    m_renderTarget = target;
    m_state.targetInfo = {texture, target->GetXScale(), target->GetYScale(), target->GetXOffset(),
                          target->GetYOffset()};
    // Joins a scene that is already open. Otherwise it begins one and owns it only if that
    // succeeded, so EndOwnScene does not close a scene begun elsewhere.
    if (!m_render->IsInScene())
        m_ownsScene = m_render->BeginScene() == CV_OK;
}

Graphics::Graphics(const Graphics& other)
{
    *this = other;
}

Graphics& Graphics::operator=(const Graphics& other)
{
    // Without this test, assigning a graphics to itself would end its own scene.
    if (this == &other)
        return *this;
    // Has to come before m_render is overwritten, because the scene was begun on the old one.
    EndOwnScene();
    font = other.font;
    tint = other.tint;
    // Both graphics then refer to the same transform.
    worldTransform = other.worldTransform;
    m_render = other.m_render;
    m_renderTarget = other.m_renderTarget;
    m_geomShader = other.m_geomShader;
    m_texturedShader = other.m_texturedShader;
    m_state = other.m_state;
    m_shaderMode = other.m_shaderMode;
    m_colour = other.m_colour;
    // Only the graphics that began a scene ends it.
    m_stateDirty = true;
    m_ownsScene = false;
    return *this;
}

void Graphics::EndOwnScene()
{
    if (m_ownsScene)
    {
        // Cleared first, so a second call does nothing. The scene is ended before its recorded
        // commands are executed.
        m_ownsScene = false;
        m_render->EndScene();
        m_render->ExecuteCommandBuffer();
    }
}

Graphics::~Graphics()
{
    EndOwnScene();
}
// Submits only for a scene begun by this graphics. Inside someone else's scene it returns CV_OK
// and leaves the submission to the owner.
CVResultEnum Graphics::ExecuteCommands()
{
    return m_ownsScene ? m_render->ExecuteCommandBuffer() : CV_OK;
}

CVResultEnum Graphics::SetBlendMode(int32_t mode)
{
    m_state.blendMode = uint32_t(mode);
    m_stateDirty = true;
    return CV_OK;
}

// The last two values are a size, not the right and bottom edges. They are stored as given; the
// world transform is not applied to them here.
void Graphics::SetClipRect(float x, float y, float width, float height)
{
    m_state.scissorEnabled = true;
    m_state.scissorRect[0] = x;
    m_state.scissorRect[1] = y;
    m_state.scissorRect[2] = width;
    m_state.scissorRect[3] = height;
    m_stateDirty = true;
}

// The old rectangle stays in the state; only the flag turns it off.
void Graphics::ResetClipRect()
{
    m_state.scissorEnabled = false;
    m_stateDirty = true;
}

// SHADER_MODE_CUSTOM and unknown modes keep the current shader and still report CV_OK; a custom
// shader comes in through SetShader. The state is not marked dirty, since DrawImageParam::Draw
// puts the shader into it for each image.
CVResultEnum Graphics::SetShaderMode(int32_t mode)
{
    if (mode == m_shaderMode)
        return CV_OK;
    if (mode == SHADER_MODE_TINT)
        m_texturedShader = m_render->GetTintShader();
    else if (mode == SHADER_MODE_MULTIPLY)
        m_texturedShader = m_render->GetTexturedShader();
    else
        return CV_OK;
    m_shaderMode = mode;
    return CV_OK;
}

CVResultEnum Graphics::SetShader(ShaderTextured* shader)
{
    // Set even for null, which brings back the default shader. A later SetShaderMode then sees a
    // different mode and does not return early.
    m_shaderMode = SHADER_MODE_CUSTOM;
    m_texturedShader = shader ? shader : m_render->GetTexturedShader();
    return CV_OK;
}

CVResultEnum Graphics::SetGeomShader(Shader* shader)
{
    // BuildGeometry takes this shader when a draw is built, so a change does not reach geometry
    // that is already waiting.
    m_geomShader = shader ? shader : m_render->GetGeomShader();
    return CV_OK;
}

CVResultEnum Graphics::Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    // The setters only record state, so the target has to be bound before the clear can act on it.
    if (const CVResultEnum r = m_render->SetTarget(m_state.targetInfo); r != CV_OK)
        return r;
    return m_render->Clear(flags, color, depth, stencil);
}

const math::Matrix4* Graphics::GetProjection() const
{
    // A graphics on a render target uses that target's projection, in step with the targetInfo its
    // constructor stored.
    return m_renderTarget ? &m_renderTarget->GetProjection() : &m_render->GetProjection();
}

CVResultEnum Graphics::TransformVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count) const
{
    const math::Transform3D* t = worldTransform;
    if (!t)
        return CV_OK;
    if (t->IsMatrixMode() || t->HasRotation())
    {
        const math::Matrix4& m = t->GetMatrix();
        for (uint32_t i = 0; i < count; ++i)
        {
            float* p = detail::Position(vertices, type, i);
            // Each result can depend on all three inputs, so the point is worked out in q and
            // written back whole.
            math::Point3 q(p[0], p[1], p[2]);
            m.TransformPoint(q);
            p[0] = q.x, p[1] = q.y, p[2] = q.z;
        }
        return CV_OK;
    }
    // Without rotation the axes stay separate, and three steps replace the matrix: move, scale,
    // move again. With x = 10, tr.x = 5, s.x = 2 and post.x = 1 the result is (10 + 5) * 2 + 1 =
    // 31.
    const math::Point3 tr = t->GetTranslation(), post = t->GetPostTranslation(), s = t->GetScale();
    const bool translate = Beyond(tr.x) || Beyond(tr.y) || Beyond(tr.z);
    const bool postTranslate = Beyond(post.x) || Beyond(post.y) || Beyond(post.z);
    const bool scale = t->HasScale();
    for (uint32_t i = 0; i < count; ++i)
    {
        float* p = detail::Position(vertices, type, i);
        if (translate)
            p[0] += tr.x, p[1] += tr.y, p[2] += tr.z;
        if (scale)
            p[0] *= s.x, p[1] *= s.y, p[2] *= s.z;
        if (postTranslate)
            p[0] += post.x, p[1] += post.y, p[2] += post.z;
    }
    return CV_OK;
}

// Offers the world transform in a form for single points. Without a transform, out keeps its
// default value; a false result means the caller has to use TransformVerts instead.
bool Graphics::GetPointTransform(PointTransform& out) const
{
    out = PointTransform();
    const math::Transform3D* t = worldTransform;
    if (!t)
        return true;
    // A 3D matrix may carry depth and perspective into x and y: only the vertex pass has those.
    if (t->IsMatrixMode() || t->HasRotation())
        return false;
    const math::Point3 tr = t->GetTranslation(), post = t->GetPostTranslation(), s = t->GetScale();
    out.kind = PointTransform::STEPS;
    out.tr = {tr.x, tr.y};
    out.post = {post.x, post.y};
    out.s = {s.x, s.y};
    // z counts in the test although out carries only x and y. A tiny x or y move is thus applied
    // in exactly the cases where TransformVerts applies it.
    out.translate = Beyond(tr.x) || Beyond(tr.y) || Beyond(tr.z);
    out.postTranslate = Beyond(post.x) || Beyond(post.y) || Beyond(post.z);
    out.scale = t->HasScale();
    return true;
}

CVResultEnum Graphics::OffsetVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        float* p = detail::Position(vertices, type, i);
        // Has to follow all other transforms. Setting z to 0 drops the depth, so a 3D point's z
        // matters only for what those transforms made of x and y.
        p[0] -= kPixelCentreOffset;
        p[1] -= kPixelCentreOffset;
        p[2] = 0.0f;
    }
    return CV_OK;
}

// [SECTION] Draws

DrawUntransformedParam<DrawImageParam> Graphics::DrawImage(Image* image)
{
    return DrawUntransformedParam<DrawImageParam>(DrawImageParam(this, image));
}

DrawUntransformedParam<DrawTextParam> Graphics::DrawText(const std::wstring& text)
{
    return DrawTextParam::Wrap(DrawTextParam(this, text));
}

DrawUntransformedParam<DrawTextParam> Graphics::DrawText(const std::wstring& text, float width)
{
    return DrawTextParam::Wrap(DrawTextParam(this, text), width);
}

DrawUntransformedParam<DrawTextParam> Graphics::DrawText(const std::wstring& text, float width, float indent,
                                                         int32_t mode, bool stretchWords)
{
    return DrawTextParam::Wrap(DrawTextParam(this, text), width, indent, mode, stretchWords);
}

DrawUntransformedParam<DrawImageParam> Graphics::DrawImagePart(Image* image, float x, float y, float width,
                                                               float height)
{
    // The source is taken as given, not clipped to the image: a part reaching past the right edge
    // gives fractions above 1.
    DrawImageParam p(this, image);
    p.srcX = x;
    p.srcY = y;
    p.srcWidth = width;
    p.srcHeight = height;
    return DrawUntransformedParam<DrawImageParam>(p);
}

DrawTransform2DParam<DrawImageParam> Graphics::DrawImageStretched(Image* image, float x, float y, float width,
                                                                  float height)
{
    // A null image gives a source size of 0; DrawImageParam::Draw later returns before it uses the
    // size or the scale.
    const float w = image ? float(image->GetWidth()) : 0.0f, h = image ? float(image->GetHeight()) : 0.0f;
    return DrawImagePartStretched(image, 0, 0, w, h, x, y, width, height);
}

DrawTransform2DParam<DrawImageParam> Graphics::DrawImagePartStretched(Image* image, float srcX, float srcY,
                                                                      float srcWidth, float srcHeight,
                                                                      float x, float y, float width,
                                                                      float height)
{
    // A source 32 wide stretched to 96 gets a scale of 3. A negative width gives a negative scale,
    // which mirrors the picture.
    auto scaled = DrawImagePart(image, srcX, srcY, srcWidth, srcHeight)
                      .Scale2D(math::Point2<float>(width / srcWidth, height / srcHeight));
    scaled.Translate(x, y);
    return scaled;
}

// Takes n vertices of mapped cache memory, lets write fill in the positions and returns a draw
// over them. write has to fill all n, and with quadIndices n has to be 4, to match the 6 indices
// set below.
template <class Write>
DrawUntransformedParam<DrawCustomParam> Graphics::BuildGeometry(uint32_t type, uint32_t n, bool quadIndices,
                                                                Write write)
{
    DrawCustomParam p(this);
    auto* cache = m_render->GetVertexCache<SVertexGeom>();
    SVertexGeom* v = nullptr;
    BufferDrawInfo<VertexBuffer<SVertexGeom>> piece;
    // A draw outside a frame, or larger than a cache buffer, draws nothing.
    IndexBufferImpl* quads = quadIndices ? m_render->GetQuadIndexBuffer() : nullptr;
    // The piece is requested last, so a draw refused for another reason takes no room in the
    // cache.
    if (n == 0 || !cache || (quadIndices && !quads) ||
        cache->GetNextPointerOnePiece(n, &v, &piece, quadIndices ? 4 : 1) != CV_OK)
    {
        // A draw outside a frame stays silent: the message needs a locked cache.
        if (n != 0 && cache && cache->IsLocked())
            CV_LOG_ERROR(L"A drawing of %u points does not fit a vertex buffer and was left out.", n);
        return DrawUntransformedParam<DrawCustomParam>(p, false);
    }
    if (quads)
    {
        p.firstIndex = Render::QuadFirstIndex(piece.first);
        p.indexCount = 6;
        p.indexBuffer = quads;
    }
    // Runs before the colour loop because the writers store 0 in diffuse.
    write(v);
    const uint32_t diffuse = PackColor(m_colour);
    for (uint32_t i = 0; i < n; ++i)
        v[i].diffuse = diffuse;
    p.primitiveType = type;
    // Points into the mapped piece itself, where Draw transforms the vertices in place, so the
    // draw has to run while that memory is still mapped.
    p.vertices = v;
    p.vertexType = GetVertexTypeInfo<SVertexGeom>();
    p.firstVertex = piece.first;
    p.vertexCount = piece.count;
    p.vertexBuffer = piece.holder->GetImpl();
    p.shader = m_geomShader;
    return DrawUntransformedParam<DrawCustomParam>(p);
}

namespace
{
// With its 3D twin below, lets BuildPoints serve both kinds of point; flat ones get z = 0.
math::Point3 To3(const math::Point2<float>& p)
{
    return {p.x, p.y, 0.0f};
}
math::Point3 To3(const math::Point3& p)
{
    return p;
}
} // namespace

template <class Point>
DrawUntransformedParam<DrawCustomParam> Graphics::BuildPoints(uint32_t type, const Point* points, uint32_t n,
                                                              bool close)
{
    if (!points || n == 0)
        return DrawUntransformedParam<DrawCustomParam>(DrawCustomParam(this), false);
    // A line strip does not return to its start by itself, so closing adds a copy of the first
    // vertex: the 4 corners of DrawRect become 5 vertices and 4 lines.
    return BuildGeometry(type, close ? n + 1 : n, false,
                         [&](SVertexGeom* v)
                         {
                             for (uint32_t i = 0; i < n; ++i)
                             {
                                 const math::Point3 p = To3(points[i]);
                                 v[i] = {p.x, p.y, p.z, 0};
                             }
                             if (close)
                                 v[n] = v[0];
                         });
}

DrawUntransformedParam<DrawCustomParam> Graphics::DrawLine(const math::Point2<float>& a,
                                                           const math::Point2<float>& b)
{
    const math::Point2<float> points[2] = {a, b};
    return BuildPoints(PRIMITIVE_LINE_LIST, points, 2, false);
}

DrawUntransformedParam<DrawCustomParam> Graphics::DrawLine(const math::Point3& a, const math::Point3& b)
{
    const math::Point3 points[2] = {a, b};
    return BuildPoints(PRIMITIVE_LINE_LIST, points, 2, false);
}

DrawUntransformedParam<DrawCustomParam> Graphics::DrawRect(float x, float y, float width, float height)
{
    const math::Point2<float> corners[4] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    return BuildPoints(PRIMITIVE_LINE_STRIP, corners, 4, true);
}

DrawUntransformedParam<DrawCustomParam> Graphics::FillRect(float x, float y, float width, float height)
{
    // The corners run clockwise from the top left, as in an image quad, because both use the same
    // shared quad indices.
    return BuildGeometry(PRIMITIVE_TRIANGLE_LIST, 4, true,
                         [&](SVertexGeom* v)
                         {
                             v[0] = {x, y, 0, 0};
                             v[1] = {x + width, y, 0, 0};
                             v[2] = {x + width, y + height, 0, 0};
                             v[3] = {x, y + height, 0, 0};
                         });
}

DrawUntransformedParam<DrawCustomParam> Graphics::DrawPolyline(const math::Point2<float>* points, uint32_t n)
{
    // The outline is closed: 3 points give 4 vertices and 3 lines. A single point gives one line
    // of zero length.
    return BuildPoints(PRIMITIVE_LINE_STRIP, points, n, true);
}

DrawUntransformedParam<DrawCustomParam> Graphics::DrawPolyline(const math::Point3* points, uint32_t n)
{
    return BuildPoints(PRIMITIVE_LINE_STRIP, points, n, true);
}

DrawUntransformedParam<DrawCustomParam> Graphics::FillPolygon(const math::Point2<float>* points, uint32_t n)
{
    // Every triangle of the fan starts at the first point, so 5 points give 3 triangles, and the
    // shape has to be fully visible from that point, as a convex one is. Fewer than 3 points give
    // a primitive count of 0.
    return BuildPoints(PRIMITIVE_TRIANGLE_FAN, points, n, false);
}

DrawUntransformedParam<DrawCustomParam> Graphics::FillPolygon(const math::Point3* points, uint32_t n)
{
    // The same fan rule holds here. The points' z goes through the transforms and is then
    // flattened by OffsetVerts.
    return BuildPoints(PRIMITIVE_TRIANGLE_FAN, points, n, false);
}

} // namespace render
