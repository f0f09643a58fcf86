#include "Platform/OpenGL/CGL.h"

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

CGLError CGLFlushDrawable(CGLContextObj ctx)
{
    if (!ctx || !ctx->window)
        return kCGLBadContext;
    SDL_GL_SwapWindow(ctx->window);
    return kCGLNoError;
}
