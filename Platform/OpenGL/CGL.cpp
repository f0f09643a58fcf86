/*
 * Provides the CGL calls over SDL: locks a context, swaps its window and counts the swaps. A
 * capture request waits in one shared slot until the next flush, which reads the back buffer,
 * writes the PNG and reports through the callback before swapping. Asking again or cancelling
 * reports a waiting capture as failed.
 */
#include "Platform/OpenGL/CGL.h"

#include "Platform/OpenGL/OpenGL.h"
#include "Platform/OpenGL/PngWrite.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

struct Capture
{
    std::string path;
    CGLCaptureDone done;
};

Capture gCapture;

void Finish(Capture capture, bool written, int width, int height)
{
    // An empty slot has no callback, so finishing it does nothing.
    if (capture.done)
        capture.done(written, width, height);
}

// The back buffer as RGBA rows from the top, as the swap is about to show it.
bool WriteBackBuffer(SDL_Window* window, const std::string& path, int& width, int& height)
{
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width <= 0 || height <= 0)
        return false;
    GLint readFramebuffer = 0;
    GLint readBuffer = 0;
    GLint packAlignment = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows without padding: at alignment 8 a 3-pixel row would take 16 bytes, not 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> bottomUp(row * size_t(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    // The read buffer belongs to the bound framebuffer, so the old binding comes back first.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    glReadBuffer(GLenum(readBuffer));
    std::vector<uint8_t> topDown(bottomUp.size());
    // OpenGL returns the bottom row first; at height 3, row 0 comes from row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.data() + size_t(height - 1 - y) * row, row, topDown.data() + size_t(y) * row);
    return png::WritePng(path, width, height, topDown);
}

} // namespace

CGLError CGLLockContext(CGLContextObj ctx)
{
    if (!ctx)
        return kCGLBadContext;
    ctx->lock.lock();
    return kCGLNoError;
}

CGLError CGLUnlockContext(CGLContextObj ctx)
{
    if (!ctx)
        return kCGLBadContext;
    ctx->lock.unlock();
    return kCGLNoError;
}

namespace
{
uint64_t gPresentedFrames = 0;
} // namespace

uint64_t CGLPresentedFrames()
{
    return gPresentedFrames;
}

CGLError CGLFlushDrawable(CGLContextObj ctx)
{
    if (!ctx || !ctx->window)
        return kCGLBadContext;
    if (gCapture.done)
    {
        // Emptied before the callback runs, so a capture it asks for waits for the next flush.
        Capture capture = std::exchange(gCapture, {});
        int width = 0;
        int height = 0;
        const bool written = WriteBackBuffer(ctx->window, capture.path, width, height);
        Finish(std::move(capture), written, width, height);
    }
    SDL_GL_SwapWindow(ctx->window);
    ++gPresentedFrames;
    return kCGLNoError;
}

void CGLCaptureNextFrame(const std::string& path, CGLCaptureDone done)
{
    CGLCancelFrameCapture();
    gCapture = Capture{path, std::move(done)};
}

void CGLCancelFrameCapture()
{
    Finish(std::exchange(gCapture, {}), false, 0, 0);
}
