#pragma once

#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"

#include <functional>
#include <string>
#include <vector>

class GameServices;

// The windows the in-game board opens that are not built yet: the start-tutorial question. Each
// is one full-screen modal frame that lists what it offers in a small box and hands a release to its handler, which says what the point means.

class StandInFrame : public widget::Frame, public widget::WidgetListener, public widget::WidgetHitTestListener
{
public:
    // (frame, x, y) of a release inside the screen.
    using ReleaseHandler = std::function<void(StandInFrame& frame, int x, int y)>;

    // The services (not owned) give the screen rectangle and the font; without them the frame is
    // empty and draws its box alone.
    StandInFrame(std::vector<std::wstring> lines, ReleaseHandler onRelease, GameServices* services);

    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnWidgetMouseUp(const math::Point3& point, input::MouseButton button) override;

    // Takes itself off its frame manager and goes (deferred); nothing when it is on none.
    void CloseAndDelete();
    // The handler is not called any more (its owner is going).
    void Forget() { m_onRelease = nullptr; }
    const std::vector<std::wstring>& GetLines() const { return m_lines; }
    // Which of the n equal horizontal bands of the frame holds y (0 at the top), clamped.
    int Band(int y, int n) const;

private:
    std::vector<std::wstring> m_lines;
    ReleaseHandler m_onRelease;
    GameServices* m_services;
};

// A yes/no question: the left half of the screen is yes, the right half no. The frame stays; the
// answers take it off the screen.
StandInFrame* MakeQuestionStandIn(const std::wstring& text, std::function<void()> yes, std::function<void()> no,
                                  GameServices* services);
