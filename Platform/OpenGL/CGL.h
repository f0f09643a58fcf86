#pragma once

#include <SDL2/SDL.h>

#include <mutex>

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
