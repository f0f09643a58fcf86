#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Math/Matrix4.h"
#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Render.h"

#include <cstdint>
#include <string>

namespace render
{

class Font;
class RenderTarget;
class ParticleEmitter;
class DrawParticlesParam;
class DrawTextParam;

enum EShaderMode : int32_t
{
    SHADER_MODE_CUSTOM = 0,
    SHADER_MODE_MULTIPLY = 1,
    SHADER_MODE_TINT = 2,
};

// What OffsetVerts subtracts from x and y: it puts pixel centres on integer positions. A back end
// whose pixel centres lie at half-integers adds it back in its projection.
constexpr float kPixelCentreOffset = 0.5f;

// The diffuse word of a colour: each channel clamped to 0..1, times 255, truncated; bytes r, g, b, a.
uint32_t PackColor(const math::Color& color);
// The specular word of a tint: byte 0 = 255 - k, byte 1 = k, k = tint (clamped to 0..1) times 255.
uint32_t PackTint(float tint);

// The drawing state of one context (the screen or a render target) and the draw calls. Draw calls
// return a wrapper by value; the draw happens when the last armed wrapper is destroyed.
class Graphics
{
public:
    explicit Graphics(Render* render);
    // Over a render target; begins (and at destruction ends and replays) a scene of its own when the
    // renderer is not in one.
    explicit Graphics(RenderTarget* target);
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics& other);
    ~Graphics();

    // Replays the commands of a scene this graphics began, without ending it.
    CVResultEnum ExecuteCommands();

    void SetColor(const math::Color& color) { m_colour = color; }
    void SetColor(float r, float g, float b, float a) { m_colour = {r, g, b, a}; }
    CVResultEnum SetBlendMode(int32_t mode);
    void SetClipRect(float x, float y, float width, float height);
    void ResetClipRect();
    CVResultEnum SetShaderMode(int32_t mode);
    CVResultEnum SetShader(ShaderTextured* shader);
    CVResultEnum SetGeomShader(Shader* shader);
    CVResultEnum Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil);

    const math::Matrix4* GetProjection() const;
    // Applies the world transform to the positions, when one is set.
    CVResultEnum TransformVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count) const;
    // The half-pixel offset and z = 0: the last step before every draw.
    static CVResultEnum OffsetVerts(void* vertices, const tagVertexTypeInfo& type, uint32_t count);
    // TransformVerts point by point for 2D positions; false when the world transform has no such form.
    bool GetPointTransform(PointTransform& out) const;

    DrawUntransformedParam<DrawImageParam> DrawImage(Image* image);
    DrawUntransformedParam<DrawImageParam> DrawImagePart(Image* image, float x, float y, float width,
                                                         float height);
    DrawTransform2DParam<DrawImageParam> DrawImageStretched(Image* image, float x, float y, float width,
                                                            float height);
    DrawTransform2DParam<DrawImageParam> DrawImagePartStretched(Image* image, float srcX, float srcY,
                                                                float srcWidth, float srcHeight, float x,
                                                                float y, float width, float height);

    // Defined with the particle system (Particles.h).
    // The text with the current font; the full form also sets the first-line indent, the mode and
    // whether a wrapped line without spaces is stretched.
    DrawUntransformedParam<DrawTextParam> DrawText(const std::wstring& text);
    DrawUntransformedParam<DrawTextParam> DrawText(const std::wstring& text, float width);
    DrawUntransformedParam<DrawTextParam> DrawText(const std::wstring& text, float width, float indent,
                                                   int32_t mode, bool stretchWords);
    DrawUntransformedParam<DrawParticlesParam> DrawParticles(ParticleEmitter* emitter);

    DrawUntransformedParam<DrawCustomParam> DrawLine(const math::Point2<float>& a,
                                                     const math::Point2<float>& b);
    DrawUntransformedParam<DrawCustomParam> DrawLine(const math::Point3& a, const math::Point3& b);
    DrawUntransformedParam<DrawCustomParam> DrawRect(float x, float y, float width, float height);
    DrawUntransformedParam<DrawCustomParam> FillRect(float x, float y, float width, float height);
    // Closed outline: n segments back to the first point.
    DrawUntransformedParam<DrawCustomParam> DrawPolyline(const math::Point2<float>* points, uint32_t n);
    DrawUntransformedParam<DrawCustomParam> DrawPolyline(const math::Point3* points, uint32_t n);
    DrawUntransformedParam<DrawCustomParam> FillPolygon(const math::Point2<float>* points, uint32_t n);
    DrawUntransformedParam<DrawCustomParam> FillPolygon(const math::Point3* points, uint32_t n);

    Render* GetRender() const { return m_render; }
    RenderTarget* GetRenderTarget() const { return m_renderTarget; }
    Shader* GetGeomShader() const { return m_geomShader; }
    ShaderTextured* GetTexturedShader() const { return m_texturedShader; }
    int32_t GetShaderMode() const { return m_shaderMode; }
    const math::Color& GetColor() const { return m_colour; }
    const tagRenderState& GetState() const { return m_state; }
    bool IsStateDirty() const { return m_stateDirty; }
    bool OwnsScene() const { return m_ownsScene; }

    // Callers assign these directly (and restore them after a single draw).
    Font* font = nullptr;
    float tint = 0;
    const math::Transform3D* worldTransform = nullptr;

private:
    friend class GraphicsFriend;

    void SetDefaults(Render* render);
    void EndOwnScene();
    // A geometry draw over n vertices of the vertex cache and, with quadIndices, the renderer's
    // shared quad indices for them; disarmed when a reservation fails. write(vertices) fills the vertices.
    template <class Write>
    DrawUntransformedParam<DrawCustomParam> BuildGeometry(uint32_t type, uint32_t n, bool quadIndices,
                                                          Write write);
    template <class Point>
    DrawUntransformedParam<DrawCustomParam> BuildPoints(uint32_t type, const Point* points, uint32_t n,
                                                        bool close);

    Render* m_render = nullptr;
    RenderTarget* m_renderTarget = nullptr;
    Shader* m_geomShader = nullptr;
    ShaderTextured* m_texturedShader = nullptr;
    tagRenderState m_state;
    bool m_stateDirty = true;
    int32_t m_shaderMode = SHADER_MODE_MULTIPLY;
    math::Color m_colour = math::Color::WHITE;
    bool m_ownsScene = false;
};

} // namespace render
