#pragma once

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Graphics.h"

namespace layer::detail
{

// The graphics state a concrete layer draws with, put back when the scope ends: the layer's world
// transform, its colour with the effective alpha, and the tint or multiply shader mode. The blend
// mode is the layer's to set and stays set.
class DrawState
{
public:
    DrawState(render::Graphics* graphics, const Layer& layer)
        : m_graphics(graphics), m_shaderMode(graphics->GetShaderMode()),
          m_shader(graphics->GetTexturedShader()), m_tint(graphics->tint), m_color(graphics->GetColor()),
          m_transform(graphics->worldTransform), m_tintMode(layer.IsTintMode())
    {
        graphics->worldTransform = &layer.GetWorldTransform();
        const math::Color& c = layer.GetColor();
        graphics->SetColor(c.r, c.g, c.b, layer.GetEffectiveAlpha());
        if (m_tintMode)
        {
            graphics->SetShaderMode(render::SHADER_MODE_TINT);
            graphics->tint = layer.GetTintAmount();
        }
        else
            graphics->SetShaderMode(render::SHADER_MODE_MULTIPLY);
    }
    ~DrawState()
    {
        // A custom shader is put back through SetShader; the built-in modes by their number.
        if (m_shaderMode == render::SHADER_MODE_CUSTOM)
            m_graphics->SetShader(m_shader);
        else
            m_graphics->SetShaderMode(m_shaderMode);
        if (m_tintMode)
            m_graphics->tint = m_tint;
        m_graphics->SetColor(m_color);
        m_graphics->worldTransform = m_transform;
    }
    DrawState(const DrawState&) = delete;
    DrawState& operator=(const DrawState&) = delete;

private:
    render::Graphics* m_graphics;
    int32_t m_shaderMode;
    render::ShaderTextured* m_shader;
    float m_tint;
    math::Color m_color;
    const math::Transform3D* m_transform;
    bool m_tintMode;
};

// Replaces an object a layer may own: the old one is deleted when owned, unless it is the new one.
template <class T> void ReplaceOwned(T*& slot, bool& owns, T* object, bool ownsObject)
{
    if (owns && slot != object)
        delete slot;
    slot = object;
    owns = ownsObject;
}

} // namespace layer::detail
