/*
 * Holds the built-in GLSL programs and turns shader source into a linked OpenGL program with
 * variables to set. Build has to succeed first, because variables are found by name in the linked
 * program. The setters use glUniform calls, which write to whichever program is in use, so the
 * variable's own program must be current when they run. Matrices for the vertex stage are adjusted
 * to OpenGL's pixel centres on the way.
 */
#include "Corvane/Core/Render/OSX/ShaderImplOSX.h"
#include "Corvane/Core/Base/Log.h"

#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "Platform/OpenGL/OpenGL.h"

#include <vector>

namespace render
{

// Positions and colours come through GLSL's built-in attributes, so the vertex arrays must feed
// those and not numbered generic ones.
const char* const gOSXVertexShaderGeomText = "//gOSXVertexShaderGeomText\n"
                                             "uniform mat4 Proj;\n"
                                             "varying vec4 colorVarying;\n"
                                             "void main()\n"
                                             "{\n"
                                             "gl_Position = Proj * gl_Vertex;\n"
                                             "colorVarying = gl_Color;\n"
                                             "}";

const char* const gOSXPixelShaderGeomText = "//gOSXPixelShaderGeomText\n"
                                            "varying vec4 colorVarying;\n"
                                            "void main()\n"
                                            "{\n"
                                            "gl_FragColor = colorVarying;\n"
                                            "}\n";

// A varying read by the pixel stage must be declared here with the same name and type, or the pair
// does not link.
const char* const gOSXVertexShaderTexturedMultText = "//gOSXVertexShaderTexturedMultText\n"
                                                     "uniform mat4 Proj;\n"
                                                     "varying vec4 colorVarying;\n"
                                                     "void main()\n"
                                                     "{\n"
                                                     "gl_Position = Proj * gl_Vertex;\n"
                                                     "gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                                     "colorVarying = gl_Color;\n"
                                                     "}\n";

// Texel times vertex colour, alpha included: a texel of 0.8 under a colour of 0.5 gives 0.4, and
// opaque white leaves the texture as it is.
const char* const gOSXPixelShaderTexturedMultText =
    "//gOSXPixelShaderTexturedMultText\n"
    "varying vec4 colorVarying;\n"
    "uniform sampler2D TextureSampler;\n"
    "void main (void)\n"
    "{\n"
    "gl_FragColor = colorVarying*texture2D(TextureSampler, gl_TexCoord[0].st);\n"
    "}\n";

// The secondary colour carries two blend weights in x and y rather than a colour to show.
const char* const gOSXVertexShaderTexturedTintText = "//gOSXVertexShaderTexturedTintText\n"
                                                     "uniform mat4 Proj;\n"
                                                     "varying vec4 colorVarying;\n"
                                                     "varying vec4 tintVarying;\n"
                                                     "void main()\n"
                                                     "{\n"
                                                     "gl_Position = Proj * gl_Vertex;\n"
                                                     "colorVarying = gl_Color;\n"
                                                     "tintVarying = gl_SecondaryColor;\n"
                                                     "gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                                     "}\n";

// Mixes texture and vertex colour by separate weights, y for the texture and x for the colour.
// With y = 0.75 and x = 0.25, a texel of 0.8 and a colour of 0.4 give 0.6 + 0.1 = 0.7. The weights
// need not add up to 1, and they do not touch alpha, which is the product of both alphas.
const char* const gOSXPixelShaderTexturedTintText =
    "//gOSXPixelShaderTexturedTintText\n"
    "varying vec4 colorVarying;\n"
    "varying vec4 tintVarying;\n"
    "uniform sampler2D TextureSampler;\n"
    "void main (void)\n"
    "{\n"
    "vec4 t = texture2D(TextureSampler, vec2(gl_TexCoord[0]));\n"
    "gl_FragColor.rgb = t.rgb*tintVarying.y + colorVarying.rgb*tintVarying.x;\n"
    "gl_FragColor.a = t.a*colorVarying.a;\n"
    "}\n";

// Nothing but the texture: Mesa's software rasteriser copies such a picture drawn 1:1 without
// blending straight from the texture.
const char* const gOSXVertexShaderTexturedPlainText = "//gOSXVertexShaderTexturedPlainText\n"
                                                      "uniform mat4 Proj;\n"
                                                      "void main()\n"
                                                      "{\n"
                                                      "gl_Position = Proj * gl_Vertex;\n"
                                                      "gl_TexCoord[0] = gl_MultiTexCoord0;\n"
                                                      "}\n";

// The vertex colour has no part in the result, so this matches the multiplying program only where
// that colour is opaque white.
const char* const gOSXPixelShaderTexturedPlainText = "//gOSXPixelShaderTexturedPlainText\n"
                                                     "uniform sampler2D TextureSampler;\n"
                                                     "void main (void)\n"
                                                     "{\n"
                                                     "gl_FragColor = texture2D(TextureSampler, gl_TexCoord[0].st);\n"
                                                     "}\n";

CVResultEnum ShaderScalarVariableImplOSX::SetFloat(float value)
{
    glUniform1f(m_location, value);
    return CV_OK;
}

// The 1 counts vectors, not floats: value must point to two floats here, and to three and four in
// the setters below.
CVResultEnum ShaderScalarVariableImplOSX::SetVector2(const float* value)
{
    glUniform2fv(m_location, 1, value);
    return CV_OK;
}

CVResultEnum ShaderScalarVariableImplOSX::SetVector3(const float* value)
{
    glUniform3fv(m_location, 1, value);
    return CV_OK;
}

CVResultEnum ShaderScalarVariableImplOSX::SetVector4(const float* value)
{
    glUniform4fv(m_location, 1, value);
    return CV_OK;
}

CVResultEnum ShaderScalarVariableImplOSX::SetMatrix4(const math::Matrix4* value)
{
    // Row-major with row vectors reads as column-major with column vectors: no transposition.
    static_assert(sizeof(math::Matrix4) == 16 * sizeof(float));
    // Every matrix set for the vertex stage is treated as a projection and gets the half-pixel
    // shift; a vertex matrix with another purpose would be shifted too. The caller's matrix is not
    // changed, and the local copy may go after the call because OpenGL reads the values at once.
    if (m_stage == SHADER_TYPE_VERTEX)
    {
        const math::Matrix4 device = RenderOSX::DeviceProjection(*value);
        glUniformMatrix4fv(m_location, 1, GL_FALSE, device.m);
        return CV_OK;
    }
    glUniformMatrix4fv(m_location, 1, GL_FALSE, value->m);
    return CV_OK;
}

CVResultEnum ShaderTextureVariableImplOSX::Apply(Texture* texture)
{
    // The sampler's unit never changes and a uniform belongs to its program: sent once.
    if (!m_unitSent)
    {
        // As this is sent only once, the program must already be in use at the first Apply;
        // otherwise the unit would go to another program and never be sent again.
        glUniform1i(m_location, GLint(m_unit));
        m_unitSent = true;
    }
    // The bind acts on the active unit, so the unit is selected first; it stays active afterwards.
    // A null texture unbinds what the unit held.
    glActiveTexture(GL_TEXTURE0 + m_unit);
    glBindTexture(GL_TEXTURE_2D, texture ? static_cast<TextureOSX*>(texture)->GetGLName() : 0);
    return CV_OK;
}

ShaderImplOSX::ShaderImplOSX(RenderOSX* render) : ShaderImpl(render), m_renderOSX(render) {}

ShaderImplOSX::~ShaderImplOSX()
{
    // Zero when Build was not run or failed to compile; a program that failed to link is still
    // deleted here.
    if (m_program)
        glDeleteProgram(m_program);
}

namespace
{

// Shaders and programs have separate query functions, and the flag picks between them. An object
// without a log gives an empty string.
std::string InfoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return {};
    // The extra zeroed byte keeps the text terminated, and the returned string ends at the first
    // zero.
    std::vector<char> text(size_t(length) + 1, '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return text.data();
}

// Returns 0 on failure, after logging the reason; on success the caller has to delete the shader.
GLuint Compile(GLenum type, const std::string& source)
{
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    // The log belongs to the shader object and must be read before that is deleted.
    const std::string log = InfoLog(shader, false);
    CV_LOG_ERROR("%s shader failed to compile: %s", type == GL_VERTEX_SHADER ? L"Vertex" : L"Pixel",
                 std::string_view(log));
    glDeleteShader(shader);
    return 0;
}

} // namespace

CVResultEnum ShaderImplOSX::Build(const std::string& vertexSource, const std::string& pixelSource)
{
    if (!m_renderOSX)
        return CV_FAIL;
    m_vertexSource = vertexSource;
    m_pixelSource = pixelSource;
    const GLuint vertex = Compile(GL_VERTEX_SHADER, vertexSource);
    // The pixel stage is compiled only after the vertex stage succeeded, so a nonzero pixel shader
    // means that both exist.
    const GLuint pixel = vertex ? Compile(GL_FRAGMENT_SHADER, pixelSource) : 0;
    if (!pixel)
    {
        if (vertex)
            glDeleteShader(vertex);
        return CV_FAIL;
    }
    m_program = glCreateProgram();
    glAttachShader(m_program, vertex);
    glAttachShader(m_program, pixel);
    glLinkProgram(m_program);
    // An attached shader is only marked for deletion and lives as long as the program needs it, so
    // there is nothing to delete later on either path.
    glDeleteShader(vertex);
    glDeleteShader(pixel);
    GLint ok = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
    // m_program keeps its name after a failed link; the destructor deletes it when
    // CreateShaderImpl drops the object.
    if (!ok)
    {
        const std::string log = InfoLog(m_program, true);
        CV_LOG_ERROR("Shader program failed to link: %s", std::string_view(log));
        return CV_FAIL;
    }
    return CV_OK;
}

ShaderScalarVariableImpl* ShaderImplOSX::CreateScalarVariableImpl(const std::string& name, EShaderType stage)
{
    const GLint location = glGetUniformLocation(m_program, name.c_str());
    // The location is -1 for an unknown name and also for a uniform the linker dropped because the
    // shader does not use it. The result is then null, which callers must expect.
    return location == -1 ? nullptr : new ShaderScalarVariableImplOSX(this, stage, name, location);
}

ShaderTextureVariableImpl* ShaderImplOSX::CreateTextureVariableImpl(const std::string& name)
{
    const GLint location = glGetUniformLocation(m_program, name.c_str());
    return location == -1 ? nullptr : new ShaderTextureVariableImplOSX(this, name, location);
}

} // namespace render
