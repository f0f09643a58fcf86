/*
 * Carries out the renderer's device calls in OpenGL. Init makes the view and its context, notes
 * the screen's framebuffer and only then starts the base class. A frame runs from DoBeginScene,
 * which makes the context current and locks it, through the state and draw calls to DoEndScene,
 * which unlocks it; DoPresent then shows the picture. The stored view size serves the screen's
 * scissor and the turn from top-down to OpenGL's bottom-up rows, so it has to follow each change
 * of screen mode.
 */
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/Saturate.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/OSX/BufferOSX.h"
#include "Corvane/Core/Render/OSX/MacGLView.h"
#include "Corvane/Core/Render/OSX/ShaderImplOSX.h"
#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "Platform/OpenGL/OpenGL.h"

#include <algorithm>
#include <functional>

namespace render
{

RenderOSX::RenderOSX()
{
    m_resetStateOnBeginScene = true;
    m_rebindAllOnTargetChange = true;
    // DoSetRenderTarget sets the scissor rectangle to the full target, so a rectangle set before a
    // change of target no longer holds after it.
    m_rebindScissorOnTargetChange = true;
}

RenderOSX::~RenderOSX()
{
    // OpenGL deletes names in the current context, so this one is made current before the
    // resources and the sampler go.
    if (mView && mView->openGLContext())
        mView->openGLContext()->makeCurrentContext();
    ReleaseResources();
    if (mExactSampler)
        glDeleteSamplers(1, &mExactSampler);
}

void RenderOSX::TakeSettings(const tagRenderSettings& settings)
{
    mViewWidth = settings.width;
    mViewHeight = settings.height;
}

CVResultEnum RenderOSX::Init(app::WindowOSX* window, const tagRenderSettings& settings)
{
    if (!window || !window->GetMacWindow())
        return CV_FAIL;
    mWindow = window;
    TakeSettings(settings);
    const NSOpenGLPixelFormatAttribute attributes[] = {NSOpenGLPFADoubleBuffer, 0};
    mView = (new MacGLView())->initWithFrame(NSMakeRect(0, 0, settings.width, settings.height), attributes);
    window->SetContentView(mView); // the window owns its content view
    // The window already holds the view at this point, so a failure here leaves the view in place;
    // the scene calls test for the context themselves.
    if (!mView->openGLContext())
    {
        CV_LOG_ERROR("Cannot create the OpenGL context: %s", NSOpenGLContext::creationFailureReason());
        return CV_FAIL;
    }
    mView->openGLContext()->makeCurrentContext();
    // Read while the context is new and no render target has been bound, so this is the screen's
    // own framebuffer, whatever its number.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    mDefaultFramebuffer = uint32_t(framebuffer);
    glGenSamplers(1, &mExactSampler);
    glSamplerParameteri(mExactSampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(mExactSampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(mExactSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(mExactSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Comes last so that the base class starts with a current context and with the framebuffer and
    // sampler in place.
    return Render::Init(window, settings);
}

// Changes stored values only and makes no OpenGL call. The projection is either built from the new
// size or taken ready-made from the settings.
CVResultEnum RenderOSX::SwitchScreenMode(const tagRenderSettings& settings)
{
    TakeSettings(settings);
    m_logicalScale[0] = settings.logicalXScale;
    m_logicalScale[1] = settings.logicalYScale;
    m_logicalOffset[0] = settings.logicalXOffset;
    m_logicalOffset[1] = settings.logicalYOffset;
    if (settings.ownProjection)
        MakeOrthoProjection(float(settings.width), float(settings.height), false, m_projection);
    else
        m_projection = settings.projection;
    return CV_OK;
}

math::Matrix4 RenderOSX::DeviceProjection(const math::Matrix4& m)
{
    // The product of a translation by the offset and m: only the translation row changes.
    math::Matrix4 out = m;
    // With row vectors, elements 12 to 15 are the translation row, and moving x and y by the
    // offset adds that share of rows 0 and 1 to it. For an 800 wide projection with m[0] = 0.0025,
    // m[4] = 0 and m[12] = -1, an offset of 0.5 gives -1 + 0.5 * 0.0025 = -0.99875.
    for (int c = 0; c < 4; ++c)
        out.m[12 + c] = m.m[12 + c] + kPixelCentreOffset * (m.m[c] + m.m[4 + c]);
    return out;
}

CVResultEnum RenderOSX::CreateTexture(Texture** out)
{
    *out = new TextureOSX(this);
    return CV_OK;
}

CVResultEnum RenderOSX::CreateShaderImpl(const std::string& vertexSource, const std::string& pixelSource,
                                         ShaderImpl** out)
{
    auto* program = new ShaderImplOSX(this);
    // On failure the half-built program is deleted and out is left unwritten, so the caller must
    // go by the result and not by the pointer.
    if (const CVResultEnum r = program->Build(vertexSource, pixelSource); r != CV_OK)
    {
        delete program;
        return r;
    }
    *out = program;
    return CV_OK;
}

CVResultEnum RenderOSX::MakeProgram(const char* vertexSource, const char* pixelSource, ShaderImpl** out)
{
    return CreateShaderImpl(vertexSource, pixelSource, out);
}

CVResultEnum RenderOSX::CreateDefaultGeomShader(ShaderImpl** out)
{
    return MakeProgram(gOSXVertexShaderGeomText, gOSXPixelShaderGeomText, out);
}

CVResultEnum RenderOSX::CreateDefaultTexturedShader(ShaderImpl** out)
{
    return MakeProgram(gOSXVertexShaderTexturedMultText, gOSXPixelShaderTexturedMultText, out);
}

CVResultEnum RenderOSX::CreateDefaultTintShader(ShaderImpl** out)
{
    return MakeProgram(gOSXVertexShaderTexturedTintText, gOSXPixelShaderTexturedTintText, out);
}

CVResultEnum RenderOSX::CreateDefaultPlainShader(ShaderImpl** out)
{
    return MakeProgram(gOSXVertexShaderTexturedPlainText, gOSXPixelShaderTexturedPlainText, out);
}

namespace
{

// Makes a device buffer and hands it out only when its storage could be made.
template <typename B, typename Out, typename... Args>
CVResultEnum MakeBuffer(RenderOSX* render, Out** out, Args... args)
{
    auto* buffer = new B(render);
    if (const CVResultEnum r = buffer->Create(args...); r != CV_OK)
    {
        delete buffer;
        return r;
    }
    *out = buffer;
    return CV_OK;
}

} // namespace

CVResultEnum RenderOSX::CreateVertexBufferImpl(const tagVertexTypeInfo& info, uint32_t count, bool dynamic,
                                               VertexBufferImpl** out)
{
    // MakeBuffer takes its arguments by value; std::cref hands the vertex layout through without
    // copying it.
    return MakeBuffer<VertexBufferImplOSX>(this, out, std::cref(info), count, dynamic);
}

CVResultEnum RenderOSX::CreateIndexBufferImpl(uint32_t indexSize, uint32_t count, bool dynamic,
                                              IndexBufferImpl** out)
{
    return MakeBuffer<IndexBufferImplOSX>(this, out, indexSize, count, dynamic);
}

// The depth and stencil values passed in are not used: those buffers are cleared to the values the
// context holds. While the scissor test is on, glClear reaches only the scissor rectangle.
CVResultEnum RenderOSX::DoClear(uint32_t flags, const float color[4], float, uint32_t)
{
    GLbitfield mask = 0;
    if (flags & CLEAR_COLOR)
    {
        glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_DEPTH)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & CLEAR_STENCIL)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask)
        glClear(mask);
    return CV_OK;
}

CVResultEnum RenderOSX::DoBeginScene()
{
    // Fails before the lock is taken, so a failed begin must not be followed by an unlock.
    if (!mView || !mView->openGLContext())
        return CV_FAIL;
    mView->openGLContext()->makeCurrentContext();
    // Held until DoEndScene, so each successful begin needs its end or the context stays locked.
    CGLLockContext(mView->openGLContext()->CGLContextObj());
    // A render target made since BeginScene was recorded leaves its framebuffer bound: the
    // frame starts on the screen unless its stream selects a target.
    glBindFramebufferEXT(GL_FRAMEBUFFER, mDefaultFramebuffer);
    glScissor(0, 0, GLsizei(mViewWidth), GLsizei(mViewHeight));
    return CV_OK;
}

CVResultEnum RenderOSX::DoEndScene()
{
    if (!mView || !mView->openGLContext())
        return CV_FAIL;
#ifndef NDEBUG
    // glGetError hands out one recorded error per call, hence the loop until none is left. Debug
    // builds only, as the query can make the driver wait.
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        CV_LOG_ERROR("OpenGL error 0x%x during the frame", unsigned(error));
#endif
    CGLUnlockContext(mView->openGLContext()->CGLContextObj());
    return CV_OK;
}

CVResultEnum RenderOSX::DoPresent()
{
    if (!mView || !mView->openGLContext())
        return CV_FAIL;
    CGLFlushDrawable(mView->openGLContext()->CGLContextObj());
    return CV_OK;
}

// Viewport and scissor rectangle belong to the context, not to the framebuffer, so each change of
// target sets both again. Otherwise a 256 x 256 target would be drawn with the screen's viewport.
CVResultEnum RenderOSX::DoSetRenderTarget(Texture* target)
{
    if (target)
    {
        auto* t = static_cast<TextureOSX*>(target);
        glBindFramebuffer(GL_FRAMEBUFFER, t->GetFramebuffer());
        glViewport(0, 0, t->GetWidth(), t->GetHeight());
        glScissor(0, 0, t->GetWidth(), t->GetHeight());
        return CV_OK;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER, mDefaultFramebuffer);
    // Without a view the rectangle is empty, which leaves nothing to draw into.
    const NSRect f = mView ? mView->frame() : NSRect{};
    const GLint x = GLint(f.origin.x), y = GLint(f.origin.y);
    glViewport(x, y, GLsizei(f.size.width), GLsizei(f.size.height));
    glScissor(x, y, GLsizei(f.size.width), GLsizei(f.size.height));
    return CV_OK;
}

CVResultEnum RenderOSX::DoSetShader(ShaderImpl* shader)
{
    glUseProgram(shader ? static_cast<ShaderImplOSX*>(shader)->GetGLName() : 0);
    return CV_OK;
}

CVResultEnum RenderOSX::DoSetVertexBuffer(VertexBufferImpl* buffer)
{
    // A null pointer stays null through the cast, so the tests below still hold; null unbinds both
    // the buffer and the vertex array.
    auto* b = static_cast<VertexBufferImplOSX*>(buffer);
    glBindBuffer(GL_ARRAY_BUFFER, b ? b->GetGLName() : 0);
    // Both names are those of the ring's current storage at this moment. Once a dynamic buffer has
    // moved on to its next storage, it must be set again for draws to read the new data.
    glBindVertexArrayAPPLE(b ? b->GetVertexArray() : 0);
    return CV_OK;
}

CVResultEnum RenderOSX::DoSetIndexBuffer(IndexBufferImpl* buffer)
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer ? static_cast<IndexBufferImplOSX*>(buffer)->GetGLName() : 0);
    return CV_OK;
}

// Colour is weighted by source alpha, while the alpha channel simply adds up. A source of 0.8 with
// alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5 with BLEND_ALPHA and 0.2 + 0.4 = 0.6 with
// BLEND_ADDITIVE; over a target alpha of 0.5, both leave 0.75. An unknown mode keeps the blending
// as it is.
CVResultEnum RenderOSX::DoSetBlendMode(uint32_t mode)
{
    switch (mode)
    {
    case BLEND_NONE:
        glDisable(GL_BLEND);
        break;
    case BLEND_ALPHA:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
        break;
    case BLEND_ADDITIVE:
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ONE, GL_ONE);
        break;
    default:
        break;
    }
    return CV_OK;
}

CVResultEnum RenderOSX::DoEnableScissor(bool enable)
{
    if (enable)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
    return CV_OK;
}

CVResultEnum RenderOSX::DoSetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    glScissor(x, y, width, height);
    return CV_OK;
}

// Turns a number of primitives into the number of vertices OpenGL expects. Ten triangles need 30
// as a list but 12 as a strip or fan; four lines need 8 as a list and 5 as a strip. A strip of no
// primitives still yields 1 or 2 vertices, too few for OpenGL to draw anything.
GLPrimitive ToGLPrimitive(uint32_t type, uint32_t n)
{
    switch (type)
    {
    case PRIMITIVE_POINT_LIST:
        return {GL_POINTS, n};
    case PRIMITIVE_LINE_LIST:
        return {GL_LINES, 2 * n};
    case PRIMITIVE_LINE_STRIP:
        return {GL_LINE_STRIP, n + 1};
    case PRIMITIVE_TRIANGLE_STRIP:
        return {GL_TRIANGLE_STRIP, n + 2};
    case PRIMITIVE_TRIANGLE_FAN:
        return {GL_TRIANGLE_FAN, n + 2};
    default:
        return {GL_TRIANGLES, 3 * n};
    }
}

CVResultEnum RenderOSX::DoDrawPrimitive(uint32_t type, uint32_t firstVertex, uint32_t count)
{
    const GLPrimitive p = ToGLPrimitive(type, count);
    glDrawArrays(p.mode, GLint(firstVertex), GLsizei(p.elements));
    return CV_OK;
}

CVResultEnum RenderOSX::DoDrawIndexedPrimitive(uint32_t type, uint32_t indexSize, uint32_t firstIndex,
                                               uint32_t count, uint32_t, uint32_t)
{
    const GLPrimitive p = ToGLPrimitive(type, count);
    // An index size other than 1 or 4 is read as 16 bits.
    const GLenum indexType = indexSize == 1   ? GL_UNSIGNED_BYTE
                             : indexSize == 4 ? GL_UNSIGNED_INT
                                              : GL_UNSIGNED_SHORT;
    // With an index buffer bound, the pointer argument is a byte offset into it: first index 6 at
    // 2 bytes each starts at byte 12. Widening firstIndex first keeps the product from wrapping at
    // 32 bits.
    glDrawElements(p.mode, GLsizei(p.elements), indexType,
                   reinterpret_cast<const void*>(uintptr_t(firstIndex) * indexSize));
    return CV_OK;
}

CVResultEnum RenderOSX::DoResetRenderState()
{
    // The device takes the reset record's values, which the recorder now assumes: a frame whose
    // blend mode or scissor flag equals them records no change, and must not draw with what the
    // previous frame left enabled. The program and the buffers are recorded again in any case.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindSampler(0, 0);
    // The whole screen binding, viewport included: a scene that ended in a render target (a graphics
    // drawing into one outside the frame) would otherwise leave the next frame in the target's viewport,
    // since the reset records no target change.
    return DoSetRenderTarget(nullptr);
}

CVResultEnum RenderOSX::DoSetSampling(uint8_t sampling)
{
    // The built-in programs read unit 0.
    glBindSampler(0, sampling == SAMPLING_EXACT ? mExactSampler : 0);
    return CV_OK;
}

bool RenderOSX::GetScreenPixelSize(float& width, float& height)
{
    if (!mView)
        return false;
    // A clear reaches the whole drawable, the viewport only part of it when the view is moved.
    const NSRect f = mView->frame();
    if (f.origin.x != 0 || f.origin.y != 0)
        return false;
    // View and settings can differ in size, so the larger of each side is reported. When the
    // function returns false, width and height are left unwritten.
    width = std::max(float(f.size.width), float(mViewWidth));
    height = std::max(float(f.size.height), float(mViewHeight));
    return true;
}

// Offsets are added before scaling, and only the position takes them. With scale 2, no offset and
// a 600 high view, the rectangle (10, 20, 100, 50) becomes left 20, top 40, width 200, height 100;
// its bottom is 600 - 40 - 100 = 460. In a render target the bottom would be 40.
CVResultEnum RenderOSX::LogicalToPixelRect(const float rect[4], int32_t out[4])
{
    const tagRenderTargetInfo& t = m_requested.targetInfo;
    const float left = (rect[0] + t.xOffset) * t.xScale;
    const float top = (rect[1] + t.yOffset) * t.yScale;
    const float width = rect[2] * t.xScale;
    float height = rect[3] * t.yScale;
    // OpenGL counts rows from the bottom; render targets are drawn flipped and need no turn.
    float bottom = t.target ? top : float(mViewHeight) - top - height;
    // A top of 550 and height of 100 in a 600 high view give a bottom of -50, so the height
    // shrinks to 50. A rectangle wholly below the edge ends with height 0 and clips everything
    // away.
    if (bottom < 0)
    {
        // Clip at the bottom edge rather than letting the rectangle reach further up.
        height = std::max(0.0f, height + bottom);
        bottom = 0;
    }
    // NaN and values beyond the int range saturate instead of reaching an undefined conversion.
    const int32_t pixels[4] = {base::SaturateToInt(left), base::SaturateToInt(bottom),
                               base::SaturateToInt(width), base::SaturateToInt(height)};
    // glScissor rejects negative sizes and would keep the previous rectangle. Refusing here leaves
    // out untouched, as it is written only after this test.
    if (pixels[2] < 0 || pixels[3] < 0)
    {
        CV_LOG_ERROR(L"A clip rectangle of negative size (%d x %d pixels) was refused.", pixels[2],
                     pixels[3]);
        return CV_FAIL;
    }
    std::copy(pixels, pixels + 4, out);
    return CV_OK;
}

} // namespace render
