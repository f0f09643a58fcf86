#pragma once

#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"
#include "Src/Game/app/PauseWidgetListener.h"

class GameServices;

// The overlay over a game whose application went inactive: it darkens the screen toward 0.8 and
// shows "Pause" while the game is inactive and, once the game is active again and the shade has
// gone, tells its listener (not owned) once. A modal frame, so that nothing below takes input
// meanwhile. A plain frame rather than a skinned dialog: it has no pictures, and the game that makes
// it sits below the skinned widgets.
class PauseWidget : public widget::Frame, public widget::WidgetListener
{
public:
    static constexpr float kShade = 0.8f;
    // Shade units per second.
    static constexpr float kFadeSpeed = 2.0f;

    // The services (not owned) give the text's font; without them the graphics' own is used.
    explicit PauseWidget(PauseWidgetListener* listener, const GameServices* services = nullptr);

    CVResultEnum Init() override { return CV_OK; }
    CVResultEnum Update(float dt) override;
    CVResultEnum PostDraw(render::Graphics* graphics, layer::Layer* layer) override;

    float GetShade() const { return m_shade; }
    // The text fades in twice as fast as the shade.
    float GetTextAlpha() const { return m_shade * 2.0f < 1.0f ? m_shade * 2.0f : 1.0f; }
    bool IsClosed() const { return m_closed; }

private:
    PauseWidgetListener* m_listener;
    const GameServices* m_services;
    float m_shade = 0.0f;
    bool m_closed = false;
};
