#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Math/Matrix4.h"
#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Core/Resource/Resource.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace render
{

class Render;
class Texture;
class Image;
class ShaderImpl;

enum EShaderType : uint32_t
{
    SHADER_TYPE_VERTEX = 0,
    SHADER_TYPE_PIXEL = 1,
};

// Back-end uniforms.
class ShaderScalarVariableImpl
{
public:
    virtual ~ShaderScalarVariableImpl() = default;
    virtual CVResultEnum SetFloat(float value) = 0;
    virtual CVResultEnum SetVector2(const float* value) = 0;
    virtual CVResultEnum SetVector3(const float* value) = 0;
    virtual CVResultEnum SetVector4(const float* value) = 0;
    virtual CVResultEnum SetMatrix4(const math::Matrix4* value) = 0;
};

class ShaderTextureVariableImpl
{
public:
    virtual ~ShaderTextureVariableImpl() = default;
    virtual CVResultEnum Apply(Texture* texture) = 0;
};

// A program variable, recorded by reference into the command buffer and applied at replay.
class ShaderVariable
{
public:
    explicit ShaderVariable(ShaderImpl* owner) : m_owner(owner) {}
    virtual ~ShaderVariable() = default;
    ShaderVariable(const ShaderVariable&) = delete;
    ShaderVariable& operator=(const ShaderVariable&) = delete;

    virtual CVResultEnum WriteToStream(base::Stream* stream) = 0;
    virtual CVResultEnum ReadFromStreamAndApply(base::Stream* stream) = 0;

    void SetChanged(bool changed);
    bool IsChanged() const { return m_changed; }

protected:
    ShaderImpl* m_owner;
    bool m_changed = true;
};

template <typename T, bool ByPointer> class ShaderScalarPointer;

// A matrix uniform recorded as the matrix's address; the matrix must stay unchanged until replay.
template <> class ShaderScalarPointer<math::Matrix4, true> : public ShaderVariable
{
public:
    ShaderScalarPointer(ShaderImpl* owner, ShaderScalarVariableImpl* impl)
        : ShaderVariable(owner), m_impl(impl)
    {
    }
    ~ShaderScalarPointer() override { delete m_impl; }

    CVResultEnum WriteToStream(base::Stream* stream) override;
    CVResultEnum ReadFromStreamAndApply(base::Stream* stream) override;

    const math::Matrix4* GetValue() const { return m_value; }
    void SetValue(const math::Matrix4* value);

private:
    ShaderScalarVariableImpl* m_impl;
    const math::Matrix4* m_value = nullptr;
};

template <bool ByPointer> class ShaderTextureVariable;

template <> class ShaderTextureVariable<true> : public ShaderVariable
{
public:
    ShaderTextureVariable(ShaderImpl* owner, ShaderTextureVariableImpl* impl)
        : ShaderVariable(owner), m_impl(impl)
    {
    }
    ~ShaderTextureVariable() override { delete m_impl; }

    CVResultEnum WriteToStream(base::Stream* stream) override;
    CVResultEnum ReadFromStreamAndApply(base::Stream* stream) override;

    Texture* GetValue() const { return m_value; }
    void SetValue(Texture* value);

private:
    ShaderTextureVariableImpl* m_impl;
    Texture* m_value = nullptr;
};

using ShaderMatrixVariable = ShaderScalarPointer<math::Matrix4, true>;
using ShaderTexVariable = ShaderTextureVariable<true>;

// The back-end program with its variables; a variable's index in the list is its index in the
// command buffer, so a program has at most 255 of them.
class ShaderImpl
{
public:
    explicit ShaderImpl(Render* render);
    virtual ~ShaderImpl();
    ShaderImpl(const ShaderImpl&) = delete;
    ShaderImpl& operator=(const ShaderImpl&) = delete;

    virtual CVResultEnum Restore();
    virtual CVResultEnum Invalidate() { return CV_OK; }
    virtual CVResultEnum OnBind() { return CV_OK; }
    // A program that stops being current records all its variables again when it comes back.
    virtual CVResultEnum OnUnbind();
    virtual ShaderScalarVariableImpl* CreateScalarVariableImpl(const std::string& name,
                                                               EShaderType stage) = 0;
    virtual ShaderTextureVariableImpl* CreateTextureVariableImpl(const std::string& name) = 0;

    CVResultEnum GetScalarPointerByName(const std::string& name, EShaderType stage,
                                        ShaderMatrixVariable** out);
    CVResultEnum GetTextureVariableByName(const std::string& name, ShaderTexVariable** out);

    void SetAllVariablesChanged();
    CVResultEnum WriteChangedVariables(base::Stream* stream);
    CVResultEnum ReadVariablesAndApply(base::Stream* stream);

    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    Render* GetRender() const { return m_render; }
    const std::vector<std::unique_ptr<ShaderVariable>>& GetVariables() const { return m_variables; }

protected:
    // They go after the renderer has let go of the program.
    std::vector<std::unique_ptr<ShaderVariable>> m_variables;
    Render* m_render;
    bool m_changed = true;
};

// A named shader resource owning its program and the projection the engine sets on it.
class Shader : public resource::Resource
{
public:
    Shader() = default;
    // Over a ready program (the built-in ones): marked loaded.
    Shader(ShaderImpl* program, Render* render);
    ~Shader() override;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    CVResultEnum RemoveFromManager() override;
    CVResultEnum DoLoad() override;
    CVResultEnum DoUnload() override;
    virtual CVResultEnum BindVariables();

    CVResultEnum SetProjection(const math::Matrix4* projection);
    void SetRender(Render* render) { m_render = render; }

    ShaderImpl* GetImpl() const { return m_program; }
    ShaderMatrixVariable* GetProjectionVariable() const { return m_projection; }

protected:
    Render* m_render = nullptr;
    ShaderImpl* m_program = nullptr;
    std::string m_projectionName = "Proj";
    ShaderMatrixVariable* m_projection = nullptr;
};

class ShaderTextured : public Shader
{
public:
    using Shader::Shader;

    CVResultEnum DoUnload() override;
    CVResultEnum BindVariables() override;
    CVResultEnum SetTexture(Image* image);
    // The same for a bare back-end texture.
    CVResultEnum SetTexture(Texture* texture);

    ShaderTexVariable* GetTextureVariable() const { return m_texture; }

private:
    std::string m_textureName = "TextureSampler";
    ShaderTexVariable* m_texture = nullptr;
};

} // namespace render
