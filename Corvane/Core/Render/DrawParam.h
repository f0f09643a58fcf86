#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/VertexTypes.h"

#include <cstdint>
#include <utility>

namespace render
{

class Graphics;
class Render;
class Image;
class Shader;
class ShaderImpl;
class VertexBufferImpl;
class IndexBufferImpl;
struct tagRenderState;

// How payloads, fonts and other drawers reach a graphics' renderer and state record.
class GraphicsFriend
{
public:
    GraphicsFriend() = default;
    explicit GraphicsFriend(Graphics* graphics) { SetGraphics(graphics); }

    void SetGraphics(Graphics* graphics);
    void SetShaderImpl(ShaderImpl* shader);
    void SetVertexBuffer(VertexBufferImpl* buffer);
    void SetIndexBuffer(IndexBufferImpl* buffer);
    // Hands the state record over when it changed; the dirty flag stays set on an error.
    CVResultEnum ApplyState();
    CVResultEnum SetShaderProjection(Shader* shader);
    CVResultEnum TransformVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count);
    CVResultEnum OffsetVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count);
    // Blend mode and sampling of the draws that follow, in the state record.
    void SetDrawModes(uint32_t blendMode, uint8_t sampling);

    Graphics* GetGraphics() const { return m_graphics; }
    Render* GetRender() const { return m_render; }

protected:
    Graphics* m_graphics = nullptr;
    Render* m_render = nullptr;
    tagRenderState* m_state = nullptr;
};

// A wrapper's or a graphics' transform as an operation on one point, with the same arithmetic as
// its pass over a vertex array: a builder of many vertices runs every stage in one pass.
struct PointTransform
{
    enum Kind : uint8_t
    {
        NONE,
        MATRIX, // x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5
        STEPS,  // translate, scale, then post-translate, each only where set
    };
    Kind kind = NONE;
    bool translate = false, scale = false, postTranslate = false;
    float m[6] = {1, 0, 0, 0, 1, 0};
    math::Point2<float> tr, s{1, 1}, post;

    void Apply(float& x, float& y) const
    {
        if (kind == MATRIX)
        {
            const float px = x, py = y;
            x = m[0] * px + m[1] * py + m[2];
            y = m[3] * px + m[4] * py + m[5];
            return;
        }
        if (translate)
            x += tr.x, y += tr.y;
        if (scale)
            x *= s.x, y *= s.y;
        if (postTranslate)
            x += post.x, y += post.y;
    }
    bool IsIdentity() const { return kind == NONE || (kind == STEPS && !translate && !scale && !postTranslate); }
    static PointTransform Translation(float x, float y)
    {
        PointTransform t;
        t.kind = STEPS;
        t.translate = true;
        t.tr = {x, y};
        return t;
    }
    static PointTransform Of(math::Transform2D& transform);
};

// Polymorphic base of every draw wrapper: the wrapper transforms the vertices its payload wrote.
class DrawParam
{
public:
    virtual CVResultEnum TransformVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count) = 0;
    // The same transform point by point, for 2D positions; false when the wrapper has no such form.
    virtual bool GetPointTransform(PointTransform&) { return false; }
    virtual ~DrawParam() = default;

    bool IsArmed() const { return m_armed; }

protected:
    DrawParam() = default;
    // A copy takes the pending draw over: the source no longer draws.
    DrawParam(const DrawParam& other) : m_armed(std::exchange(other.m_armed, false)) {}
    DrawParam& operator=(const DrawParam&) = delete;

    mutable bool m_armed = true;
};

struct TagUntransformed
{
};
struct TagTranslate2D
{
};
struct TagTransform2D
{
};

// Reaches the payload a wrapper carries, to set an alignment, a flip or a source rectangle.
template <class Tag, class P> class DrawParamInterface
{
public:
    P* param = nullptr;
    P* operator->() { return param; }
};

// One textured quad of an image.
class DrawImageParam : public GraphicsFriend
{
public:
    DrawImageParam(Graphics* graphics, Image* image);

    CVResultEnum Draw(DrawParam* wrapper);

    Image* image = nullptr;
    int32_t alignX = 0; // 0 origin at the left edge, 1 at the right edge, 2 at the centre
    int32_t alignY = 0; // 0 top, 1 bottom, 2 centre
    bool flipX = false;
    bool flipY = false;
    float srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
};

// Ready-made vertices in a cache piece (untextured geometry).
class DrawCustomParam : public GraphicsFriend
{
public:
    DrawCustomParam() = default;
    explicit DrawCustomParam(Graphics* graphics) : GraphicsFriend(graphics) {}

    CVResultEnum Draw(DrawParam* wrapper);
    // The count of primitives n vertices (or indices) make for a primitive type.
    static uint32_t PrimitiveCount(uint32_t type, uint32_t n);

    uint32_t primitiveType = 0;
    void* vertices = nullptr;
    tagVertexTypeInfo vertexType;
    uint32_t firstVertex = 0, vertexCount = 0;
    VertexBufferImpl* vertexBuffer = nullptr;
    uint32_t firstIndex = 0, indexCount = 0;
    IndexBufferImpl* indexBuffer = nullptr;
    Shader* shader = nullptr;
    uint32_t primitiveCount = 0;
};

namespace detail
{
// Position float i (0 x, 1 y, 2 z, 3 w) of vertex n.
inline float* Position(void* vertices, const tagVertexTypeInfo& type, uint32_t n)
{
    return reinterpret_cast<float*>(static_cast<uint8_t*>(vertices) + size_t(n) * type.stride +
                                    type.position.offset);
}
CVResultEnum TransformVerts2D(math::Transform2D& transform, void* vertices, const tagVertexTypeInfo& type,
                              uint32_t count);
} // namespace detail

template <class P> class DrawTranslate2DParam;
template <class P> class DrawTransform2DParam;

// A payload that draws as written.
template <class P>
class DrawUntransformedParam : public DrawParam, public DrawParamInterface<TagUntransformed, P>
{
public:
    explicit DrawUntransformedParam(const P& payload, bool armed = true) : m_payload(payload)
    {
        this->param = &m_payload;
        m_armed = armed;
    }
    DrawUntransformedParam(const DrawUntransformedParam& other) : DrawParam(other), m_payload(other.m_payload)
    {
        this->param = &m_payload;
    }
    DrawUntransformedParam(DrawUntransformedParam&& other)
        : DrawUntransformedParam(static_cast<const DrawUntransformedParam&>(other))
    {
    }
    ~DrawUntransformedParam() override
    {
        if (std::exchange(m_armed, false))
            m_payload.Draw(this);
    }

    CVResultEnum TransformVerts(void*, const tagVertexTypeInfo&, uint32_t) override { return CV_OK; }
    bool GetPointTransform(PointTransform& out) override
    {
        out = PointTransform();
        return true;
    }

    DrawTranslate2DParam<P> Translate2D(float x, float y) const
    {
        return DrawTranslate2DParam<P>(m_payload, x, y, std::exchange(m_armed, false));
    }
    DrawTransform2DParam<P> Scale2D(float s) const { return Scale2D(math::Point2<float>(s, s)); }
    DrawTransform2DParam<P> Scale2D(const math::Point2<float>& s) const
    {
        math::Transform2D t;
        t.Scale(s.x, s.y);
        return DrawTransform2DParam<P>(m_payload, t, std::exchange(m_armed, false));
    }
    DrawTransform2DParam<P> Rotate2D(float angle, const math::Point2<float>& pivot) const
    {
        math::Transform2D t;
        t.Translate(-pivot.x, -pivot.y);
        t.Rotate(angle);
        t.Translate(pivot.x, pivot.y);
        return DrawTransform2DParam<P>(m_payload, t, std::exchange(m_armed, false));
    }

private:
    P m_payload;
};

// A payload moved by a translation.
template <class P> class DrawTranslate2DParam : public DrawParam, public DrawParamInterface<TagTranslate2D, P>
{
public:
    DrawTranslate2DParam(const P& payload, float x, float y, bool armed = true)
        : m_payload(payload), m_x(x), m_y(y)
    {
        this->param = &m_payload;
        m_armed = armed;
    }
    DrawTranslate2DParam(const DrawTranslate2DParam& other)
        : DrawParam(other), m_payload(other.m_payload), m_x(other.m_x), m_y(other.m_y)
    {
        this->param = &m_payload;
    }
    DrawTranslate2DParam(DrawTranslate2DParam&& other)
        : DrawTranslate2DParam(static_cast<const DrawTranslate2DParam&>(other))
    {
    }
    ~DrawTranslate2DParam() override
    {
        if (std::exchange(m_armed, false))
            m_payload.Draw(this);
    }

    CVResultEnum TransformVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count) override
    {
        const uint32_t floats = type.position.elementCount;
        if (floats != 3 && floats != 4)
            return CV_OK;
        for (uint32_t i = 0; i < count; ++i)
        {
            float* p = detail::Position(vertices, type, i);
            p[0] += m_x;
            p[1] += m_y;
        }
        return CV_OK;
    }
    bool GetPointTransform(PointTransform& out) override
    {
        out = PointTransform::Translation(m_x, m_y);
        return true;
    }

    DrawTransform2DParam<P> Scale2D(float s) const
    {
        math::Transform2D t;
        t.Translate(m_x, m_y);
        t.Scale(s, s);
        return DrawTransform2DParam<P>(m_payload, t, std::exchange(m_armed, false));
    }
    DrawTransform2DParam<P> Rotate2D(float angle) const
    {
        math::Transform2D t;
        t.Translate(m_x, m_y);
        t.Rotate(angle);
        return DrawTransform2DParam<P>(m_payload, t, std::exchange(m_armed, false));
    }

    math::Point2<float> GetTranslation() const { return {m_x, m_y}; }

private:
    P m_payload;
    float m_x, m_y;
};

// A payload drawn through a 2D transform; further steps apply to that transform in place.
template <class P> class DrawTransform2DParam : public DrawParam, public DrawParamInterface<TagTransform2D, P>
{
public:
    DrawTransform2DParam(const P& payload, const math::Transform2D& transform, bool armed = true)
        : m_payload(payload), m_transform(transform)
    {
        this->param = &m_payload;
        m_armed = armed;
    }
    DrawTransform2DParam(const DrawTransform2DParam& other)
        : DrawParam(other), m_payload(other.m_payload), m_transform(other.m_transform)
    {
        this->param = &m_payload;
    }
    DrawTransform2DParam(DrawTransform2DParam&& other)
        : DrawTransform2DParam(static_cast<const DrawTransform2DParam&>(other))
    {
    }
    ~DrawTransform2DParam() override
    {
        if (std::exchange(m_armed, false))
            m_payload.Draw(this);
    }

    CVResultEnum TransformVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count) override
    {
        return detail::TransformVerts2D(m_transform, vertices, type, count);
    }
    bool GetPointTransform(PointTransform& out) override
    {
        out = PointTransform::Of(m_transform);
        return true;
    }

    DrawTransform2DParam& Translate(float x, float y)
    {
        m_transform.Translate(x, y);
        return *this;
    }
    DrawTransform2DParam& Translate2D(float x, float y) { return Translate(x, y); }
    DrawTransform2DParam& Scale2D(float s) { return Scale2D(math::Point2<float>(s, s)); }
    DrawTransform2DParam& Scale2D(const math::Point2<float>& s)
    {
        m_transform.Scale(s.x, s.y);
        return *this;
    }
    DrawTransform2DParam& Rotate2D(float angle)
    {
        m_transform.Rotate(angle);
        return *this;
    }

    math::Transform2D& GetTransform() { return m_transform; }

private:
    P m_payload;
    math::Transform2D m_transform;
};

} // namespace render
