#pragma once

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Graphics.h"

namespace Sexy
{

// A window's own drawing in its layer's space: the layer's world transform for the scope, and
// the graphics' transform, colour and font put back when it ends.
class WindowDrawScope
{
public:
    WindowDrawScope(render::Graphics* graphics, layer::Layer* layer)
        : m_graphics(graphics), m_transform(graphics->worldTransform), m_colour(graphics->GetColor()),
          m_font(graphics->font)
    {
        if (layer)
            graphics->worldTransform = &layer->GetWorldTransform();
    }
    ~WindowDrawScope()
    {
        m_graphics->font = m_font;
        m_graphics->SetColor(m_colour);
        m_graphics->worldTransform = m_transform;
    }
    WindowDrawScope(const WindowDrawScope&) = delete;
    WindowDrawScope& operator=(const WindowDrawScope&) = delete;

private:
    render::Graphics* m_graphics;
    const math::Transform3D* m_transform;
    math::Color m_colour;
    render::Font* m_font;
};

} // namespace Sexy
