/*
 * Carries shader values to the back end in two steps. SetValue stores a pointer and marks the
 * variable and its owning program changed; WriteChangedVariables then records index and pointer of
 * the changed variables in a stream, and ReadVariablesAndApply later reads them back and hands
 * them to the back-end uniforms. Since only addresses travel, replay must run in the same process,
 * against a program with the same variable list. Shader builds that program from two source files,
 * and its variable pointers are usable only between BindVariables and DoUnload.
 */
#include "Corvane/Core/Render/Shader.h"

#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/FileUtils.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include "Corvane/Core/Render/CommandBuffer.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Render.h"

namespace render
{

void ShaderVariable::SetChanged(bool changed)
{
    m_changed = changed;
    m_owner->SetChanged(true);
}

namespace
{

bool WriteAddress(base::Stream* stream, const void* p)
{
    // Widened to 64 bits so that a record takes eight bytes whatever the platform's pointer size;
    // ReadAddress reads the same width.
    const uint64_t v = uint64_t(reinterpret_cast<uintptr_t>(p));
    return stream->Write(&v, sizeof(v)) == sizeof(v);
}

template <typename T> bool ReadAddress(base::Stream* stream, T*& p)
{
    uint64_t v = 0;
    if (stream->Read(&v, sizeof(v)) != sizeof(v))
        return false;
    p = reinterpret_cast<T*>(uintptr_t(v));
    return true;
}

} // namespace

CVResultEnum ShaderMatrixVariable::WriteToStream(base::Stream* stream)
{
    return WriteAddress(stream, m_value) ? CV_OK : CV_FAIL;
}

CVResultEnum ShaderMatrixVariable::ReadFromStreamAndApply(base::Stream* stream)
{
    const math::Matrix4* value = nullptr;
    if (!ReadAddress(stream, value))
        return CV_FAIL;
    // A null matrix leaves the uniform as it was and still counts as success. Its address has been
    // read by then, so the stream stands at the next record.
    return value ? m_impl->SetMatrix4(value) : CV_OK;
}

void ShaderMatrixVariable::SetValue(const math::Matrix4* value)
{
    // Addresses are compared, not contents: new numbers behind the same pointer mark nothing.
    if (value != m_value)
    {
        m_value = value;
        SetChanged(true);
    }
}

CVResultEnum ShaderTexVariable::WriteToStream(base::Stream* stream)
{
    return WriteAddress(stream, m_value) ? CV_OK : CV_FAIL;
}

CVResultEnum ShaderTexVariable::ReadFromStreamAndApply(base::Stream* stream)
{
    Texture* value = nullptr;
    if (!ReadAddress(stream, value))
        return CV_FAIL;
    // Unlike a null matrix, a null texture is passed on to the back end.
    return m_impl->Apply(value);
}

void ShaderTexVariable::SetValue(Texture* value)
{
    if (value != m_value)
    {
        m_value = value;
        SetChanged(true);
    }
}

ShaderImpl::ShaderImpl(Render* render) : m_render(render)
{
    if (m_render)
        m_render->AddShaderImpl(this);
}

ShaderImpl::~ShaderImpl()
{
    if (m_render)
        m_render->RemoveShaderImpl(this);
}

CVResultEnum ShaderImpl::Restore()
{
    SetAllVariablesChanged();
    return CV_OK;
}

CVResultEnum ShaderImpl::OnUnbind()
{
    SetAllVariablesChanged();
    return CV_OK;
}

CVResultEnum ShaderImpl::GetScalarPointerByName(const std::string& name, EShaderType stage,
                                                ShaderMatrixVariable** out)
{
    ShaderScalarVariableImpl* impl = CreateScalarVariableImpl(name, stage);
    // The count and the indices are single bytes in the stream. With 254 variables the new one
    // gets index 254 and fits; with 255 it is refused. The implementation has no owner yet at that
    // point, so it is deleted here.
    if (!impl || m_variables.size() >= 255)
    {
        delete impl;
        return CV_FAIL;
    }
    // From here the variable owns impl and the list owns the variable; the caller's pointer is
    // borrowed and dies with the program.
    auto variable = std::make_unique<ShaderMatrixVariable>(this, impl);
    *out = variable.get();
    m_variables.push_back(std::move(variable));
    return CV_OK;
}

CVResultEnum ShaderImpl::GetTextureVariableByName(const std::string& name, ShaderTexVariable** out)
{
    ShaderTextureVariableImpl* impl = CreateTextureVariableImpl(name);
    if (!impl || m_variables.size() >= 255)
    {
        delete impl;
        return CV_FAIL;
    }
    auto variable = std::make_unique<ShaderTexVariable>(this, impl);
    *out = variable.get();
    m_variables.push_back(std::move(variable));
    return CV_OK;
}

void ShaderImpl::SetAllVariablesChanged()
{
    for (const auto& v : m_variables)
        v->SetChanged(true);
}

// Writes a count byte, then an index byte and the variable's own data for each changed one. The
// count comes first, hence the separate counting pass. Two changed variables take 1 + 2 * (1 + 8)
// = 19 bytes. A failed write leaves m_changed set.
CVResultEnum ShaderImpl::WriteChangedVariables(base::Stream* stream)
{
    uint8_t n = 0;
    for (const auto& v : m_variables)
        n += v->IsChanged() ? 1 : 0;
    if (stream->Write(&n, 1) != 1)
        return CV_FAIL;
    for (size_t i = 0; i < m_variables.size(); ++i)
    {
        if (!m_variables[i]->IsChanged())
            continue;
        const uint8_t index = uint8_t(i);
        if (stream->Write(&index, 1) != 1)
            return CV_FAIL;
        if (const CVResultEnum r = m_variables[i]->WriteToStream(stream); r != CV_OK)
            return r;
    }
    m_changed = false;
    return CV_OK;
}

CVResultEnum ShaderImpl::ReadVariablesAndApply(base::Stream* stream)
{
    uint8_t n = 0;
    if (stream->Read(&n, 1) != 1)
        return CV_FAIL;
    for (uint8_t k = 0; k < n; ++k)
    {
        uint8_t index = 0;
        // An index outside the list stops the replay; variables read before it stay applied.
        if (stream->Read(&index, 1) != 1 || index >= m_variables.size())
            return CV_FAIL;
        if (const CVResultEnum r = m_variables[index]->ReadFromStreamAndApply(stream); r != CV_OK)
            return r;
    }
    return CV_OK;
}

Shader::Shader(ShaderImpl* program, Render* render) : m_render(render), m_program(program)
{
    // Marked loaded so that a later UnLoad reaches DoUnload. No variables are bound here, so
    // m_projection stays null until BindVariables runs.
    SetLoaded(true);
}

CVResultEnum Shader::RemoveFromManager()
{
    return resource::RemoveFromManagerAs(this);
}

Shader::~Shader()
{
    delete m_program;
}

namespace
{

// Through the file manager, so sources in packs load too; a missing file fails the load.
bool ReadWholeFile(const std::wstring& name, std::string& out)
{
    if (!file::FileManager::Instance()->IsFileExist(name))
        return false;
    out = file::ReadTextFile(name);
    return true;
}

} // namespace

CVResultEnum Shader::DoLoad()
{
    if (!m_render)
        return CV_FAIL;
    std::string vertex, pixel;
    // For a resource named "Menu" these are "MenuVS.hlsl" and "MenuPS.hlsl"; both must exist
    // before a program is created.
    if (!ReadWholeFile(m_name + L"VS.hlsl", vertex) || !ReadWholeFile(m_name + L"PS.hlsl", pixel))
        return CV_FAIL;
    if (const CVResultEnum r = m_render->CreateShaderImpl(vertex, pixel, &m_program); r != CV_OK)
        return r;
    // A virtual call, so a textured shader binds its texture variable in the same load.
    return BindVariables();
}

CVResultEnum Shader::DoUnload()
{
    // The program owns its variables, so m_projection dangles after this delete and has to be
    // cleared too. The null program keeps the destructor from deleting it twice.
    delete m_program;
    m_program = nullptr;
    m_projection = nullptr;
    return CV_OK;
}

CVResultEnum Shader::BindVariables()
{
    if (!m_program)
        return CV_FAIL;
    return m_program->GetScalarPointerByName(m_projectionName, SHADER_TYPE_VERTEX, &m_projection);
}

CVResultEnum Shader::SetProjection(const math::Matrix4* projection)
{
    // With no variable bound the value is dropped and the call still succeeds.
    if (m_projection)
        m_projection->SetValue(projection);
    return CV_OK;
}

CVResultEnum ShaderTextured::DoUnload()
{
    m_texture = nullptr;
    return Shader::DoUnload();
}

CVResultEnum ShaderTextured::BindVariables()
{
    if (const CVResultEnum r = Shader::BindVariables(); r != CV_OK)
        return r;
    return m_program->GetTextureVariableByName(m_textureName, &m_texture);
}

CVResultEnum ShaderTextured::SetTexture(Image* image)
{
    return SetTexture(image ? image->GetTexture() : nullptr);
}

CVResultEnum ShaderTextured::SetTexture(Texture* texture)
{
    if (m_texture)
        m_texture->SetValue(texture);
    return CV_OK;
}

} // namespace render
