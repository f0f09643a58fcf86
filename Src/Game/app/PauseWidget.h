#pragma once

#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"
#include "Src/Game/app/PauseWidgetListener.h"

// The overlay over a game whose application went inactive: it darkens the screen toward 0.7 while
// the game is inactive and, once the game is active again and the shade has gone, tells its listener
// (not owned) once. A modal frame, so that nothing below takes input meanwhile.
class PauseWidget : public widget::Frame, public widget::WidgetListener
{
public:
    static constexpr float kShade = 0.7f;
    // Shade units per second.
    static constexpr float kFadeSpeed = 2.0f;

    explicit PauseWidget(PauseWidgetListener* listener);

    CVResultEnum Init() override { return CV_OK; }
    CVResultEnum Update(float dt) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;

    float GetShade() const { return m_shade; }
    bool IsClosed() const { return m_closed; }

private:
    PauseWidgetListener* m_listener;
    float m_shade = 0.0f;
    bool m_closed = false;
};
