#pragma once

#include "Corvane/Core/Render/Render.h"

class MacGLView;

namespace render
{

// The OpenGL back end, drawing into the game window's OpenGL view.
class RenderOSX : public Render
{
public:
    RenderOSX();
    ~RenderOSX() override;

    CVResultEnum Init(app::WindowOSX* window, const tagRenderSettings& settings) override;
    CVResultEnum PrepareSwitchScreenMode() override { return CV_OK; }
    CVResultEnum SwitchScreenMode(const tagRenderSettings& settings) override;
    CVResultEnum CreateTexture(Texture** out) override;
    CVResultEnum CreateShaderImpl(const std::string& vertexSource, const std::string& pixelSource,
                                  ShaderImpl** out) override;
    CVResultEnum CreateDefaultGeomShader(ShaderImpl** out) override;
    CVResultEnum CreateDefaultTexturedShader(ShaderImpl** out) override;
    CVResultEnum CreateDefaultTintShader(ShaderImpl** out) override;
    CVResultEnum CreateDefaultPlainShader(ShaderImpl** out) override;
    CVResultEnum CreateVertexBufferImpl(const tagVertexTypeInfo& info, uint32_t count, bool dynamic,
                                        VertexBufferImpl** out) override;
    CVResultEnum CreateIndexBufferImpl(uint32_t indexSize, uint32_t count, bool dynamic,
                                       IndexBufferImpl** out) override;
    CVResultEnum LogicalToPixelRect(const float rect[4], int32_t out[4]) override;

    // The projection as the device gets it. The front end moves every vertex half a unit up and
    // left (kPixelCentreOffset) so that pixel centres fall on integer positions; OpenGL already has
    // its pixel centres at half-integers, so this moves the vertices back first
    // (p' = (p + (0.5, 0.5)) m). Together a texel centre lands on a pixel centre at 1:1, and the
    // engine's own matrices stay as built.
    static math::Matrix4 DeviceProjection(const math::Matrix4& m);

    MacGLView* GetView() const { return mView; }
    uint32_t GetViewWidth() const { return mViewWidth; }
    uint32_t GetViewHeight() const { return mViewHeight; }

protected:
    bool DoIsReady() override { return true; }
    CVResultEnum DoClear(uint32_t flags, const float color[4], float depth, uint32_t stencil) override;
    CVResultEnum DoBeginScene() override;
    CVResultEnum DoEndScene() override;
    CVResultEnum DoPresent() override;
    CVResultEnum DoSetRenderTarget(Texture* target) override;
    CVResultEnum DoSetShader(ShaderImpl* shader) override;
    CVResultEnum DoSetVertexDeclaration(uint32_t) override { return CV_OK; }
    CVResultEnum DoSetVertexBuffer(VertexBufferImpl* buffer) override;
    CVResultEnum DoSetIndexBuffer(IndexBufferImpl* buffer) override;
    CVResultEnum DoSetBlendMode(uint32_t mode) override;
    CVResultEnum DoEnableScissor(bool enable) override;
    CVResultEnum DoSetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    CVResultEnum DoSetAuxState(bool, uint8_t) override { return CV_OK; }
    CVResultEnum DoDrawPrimitive(uint32_t type, uint32_t firstVertex, uint32_t count) override;
    CVResultEnum DoDrawIndexedPrimitive(uint32_t type, uint32_t indexSize, uint32_t firstIndex,
                                        uint32_t count, uint32_t minIndex, uint32_t vertexCount) override;
    CVResultEnum DoResetRenderState() override;
    CVResultEnum DoSetSampling(uint8_t sampling) override;
    bool GetScreenPixelSize(float& width, float& height) override;

private:
    CVResultEnum MakeProgram(const char* vertexSource, const char* pixelSource, ShaderImpl** out);
    void TakeSettings(const tagRenderSettings& settings);

    app::WindowOSX* mWindow = nullptr;
    MacGLView* mView = nullptr;
    uint32_t mViewWidth = 0;
    uint32_t mViewHeight = 0;
    uint32_t mDefaultFramebuffer = 0;
    // Reads texel for texel when bound over a texture's own filtering.
    uint32_t mExactSampler = 0;
};

// OpenGL mode and vertex (or index) count of a primitive type; unknown types draw triangles.
struct GLPrimitive
{
    uint32_t mode;
    uint32_t elements;
};
GLPrimitive ToGLPrimitive(uint32_t type, uint32_t count);

} // namespace render
