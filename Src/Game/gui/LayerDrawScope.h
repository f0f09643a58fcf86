#pragma once

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Graphics.h"

namespace skin
{

// A window's own drawing in its layer's space, so that it moves, scales and fades with the
// window's show and hide effects: the layer's world transform for the scope, and the graphics'
// transform, colour and font put back when it ends.
class LayerDrawScope
{
public:
    // With a font, it is the graphics' font for the scope.
    LayerDrawScope(render::Graphics* graphics, layer::Layer* layer, render::Font* font = nullptr)
        : m_graphics(graphics), m_layer(layer), m_transform(graphics->worldTransform),
          m_colour(graphics->GetColor()), m_font(graphics->font)
    {
        if (layer)
            graphics->worldTransform = &layer->GetWorldTransform();
        if (font)
            graphics->font = font;
    }
    ~LayerDrawScope()
    {
        m_graphics->font = m_font;
        m_graphics->SetColor(m_colour);
        m_graphics->worldTransform = m_transform;
    }
    LayerDrawScope(const LayerDrawScope&) = delete;
    LayerDrawScope& operator=(const LayerDrawScope&) = delete;

    // The colour with its alpha under the layer's own, faded with it.
    void SetColor(float r, float g, float b, float a) const
    {
        m_graphics->SetColor(r, g, b, a * (m_layer ? m_layer->GetEffectiveAlpha() : 1.0f));
    }

private:
    render::Graphics* m_graphics;
    layer::Layer* m_layer;
    const math::Transform3D* m_transform;
    math::Color m_colour;
    render::Font* m_font;
};

} // namespace skin
