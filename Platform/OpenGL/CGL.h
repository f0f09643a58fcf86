#pragma once

#include <cstdint>

#include <SDL2/SDL.h>

#include <functional>
#include <mutex>
#include <string>

// The CGL calls the renderer makes, over an SDL OpenGL context.
struct _CGLContextObject
{
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Events and drawing share the main thread; recursive so a nested lock cannot deadlock.
    std::recursive_mutex lock;
};
using CGLContextObj = _CGLContextObject*;

enum CGLError : int
{
    kCGLNoError = 0,
    kCGLBadContext = 10004,
};

CGLError CGLLockContext(CGLContextObj ctx);
CGLError CGLUnlockContext(CGLContextObj ctx);
// Shows the back buffer (SDL_GL_SwapWindow).
CGLError CGLFlushDrawable(CGLContextObj ctx);
// Back buffers shown by CGLFlushDrawable since the process started.
uint64_t CGLPresentedFrames();

// Scripted runs: the next CGLFlushDrawable first reads the back buffer and writes it as a PNG file
// (rows top-down), then calls done with whether the file was written and the picture's size. A
// capture still waiting when the next is asked for, or when it is cancelled, is done as failed.
using CGLCaptureDone = std::function<void(bool written, int width, int height)>;
void CGLCaptureNextFrame(const std::string& path, CGLCaptureDone done);
void CGLCancelFrameCapture();
