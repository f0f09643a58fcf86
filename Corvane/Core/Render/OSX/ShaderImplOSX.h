/*
 * Declares the OpenGL side of shaders: a program object built from a vertex and a pixel source,
 * and the small variable objects that pass values and textures to it. Variables are created
 * through the program by name, and each keeps a plain pointer back to it. That pointer does not
 * keep the program alive, so a variable must not be used after its program is gone.
 */
#pragma once

#include "Corvane/Core/Render/Shader.h"

#include <string>

namespace render
{

class RenderOSX;
// Declared ahead because the variable classes hold a pointer to it before its definition.
class ShaderImplOSX;

class ShaderScalarVariableImplOSX : public ShaderScalarVariableImpl
{
public:
    ShaderScalarVariableImplOSX(ShaderImplOSX* owner, EShaderType stage, const std::string& name,
                                int32_t location)
        : m_owner(owner), m_stage(stage), m_name(name), m_location(location)
    {
    }
    CVResultEnum SetFloat(float value) override;
    CVResultEnum SetVector2(const float* value) override;
    CVResultEnum SetVector3(const float* value) override;
    CVResultEnum SetVector4(const float* value) override;
    CVResultEnum SetMatrix4(const math::Matrix4* value) override;

private:
    ShaderImplOSX* m_owner;
    EShaderType m_stage;
    std::string m_name;
    // Signed because OpenGL reports a uniform the linked program does not have as -1.
    int32_t m_location;
};

class ShaderTextureVariableImplOSX : public ShaderTextureVariableImpl
{
public:
    ShaderTextureVariableImplOSX(ShaderImplOSX* owner, const std::string& name, int32_t location)
        : m_owner(owner), m_name(name), m_location(location)
    {
    }
    CVResultEnum Apply(Texture* texture) override;

private:
    ShaderImplOSX* m_owner;
    std::string m_name;
    uint32_t m_unit = 0;
    int32_t m_location;
    // Starts false for a new variable; OpenGL keeps a sampler's unit in the program object until
    // the next link.
    bool m_unitSent = false;
};

// A GLSL program.
class ShaderImplOSX : public ShaderImpl
{
public:
    explicit ShaderImplOSX(RenderOSX* render);
    ~ShaderImplOSX() override;

    // Compiles and links; a failure writes the driver's info log to the main log.
    CVResultEnum Build(const std::string& vertexSource, const std::string& pixelSource);

    ShaderScalarVariableImpl* CreateScalarVariableImpl(const std::string& name, EShaderType stage) override;
    ShaderTextureVariableImpl* CreateTextureVariableImpl(const std::string& name) override;

    uint32_t GetGLName() const { return m_program; }

private:
    RenderOSX* m_renderOSX;
    // Zero means no program, as OpenGL never hands out 0 as a program name.
    uint32_t m_program = 0;
    std::string m_vertexSource;
    std::string m_pixelSource;
};

// The built-in programs' sources.
extern const char* const gOSXVertexShaderGeomText;
// The extern matters: a const pointer at namespace scope otherwise has internal linkage and could
// not be shared between source files.
extern const char* const gOSXPixelShaderGeomText;
extern const char* const gOSXVertexShaderTexturedMultText;
extern const char* const gOSXPixelShaderTexturedMultText;
extern const char* const gOSXVertexShaderTexturedTintText;
extern const char* const gOSXPixelShaderTexturedTintText;
extern const char* const gOSXVertexShaderTexturedPlainText;
extern const char* const gOSXPixelShaderTexturedPlainText;

} // namespace render
