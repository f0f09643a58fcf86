#pragma once

// The OpenGL interface the renderer is written against, loaded through libepoxy.
#include <epoxy/gl.h>

// GL_APPLE_vertex_array_object is not offered by Mesa; the same objects come from the core
// (ARB) vertex arrays. One difference matters: the element-array binding is part of an ARB
// vertex array, so code that binds GL_ELEMENT_ARRAY_BUFFER outside a draw binds array 0 first.
#undef glGenVertexArraysAPPLE
#undef glBindVertexArrayAPPLE
#undef glDeleteVertexArraysAPPLE
#undef glIsVertexArrayAPPLE
#undef glBindFramebufferEXT

inline void glGenVertexArraysAPPLE(GLsizei n, GLuint* arrays)
{
    glGenVertexArrays(n, arrays);
}

inline void glBindVertexArrayAPPLE(GLuint array)
{
    glBindVertexArray(array);
}

inline void glDeleteVertexArraysAPPLE(GLsizei n, const GLuint* arrays)
{
    glDeleteVertexArrays(n, arrays);
}

inline GLboolean glIsVertexArrayAPPLE(GLuint array)
{
    return glIsVertexArray(array);
}

inline void glBindFramebufferEXT(GLenum target, GLuint framebuffer)
{
    glBindFramebuffer(target, framebuffer);
}
