#pragma once

#include "Corvane/Core/App/Window.h"

namespace framework
{

// The game's window task: its update runs the application's frame step.
class GameWindow : public app::Window
{
public:
    explicit GameWindow(input::InputOSX* input) : app::Window(input, false, false, true) {}

    void GotFocus() override;
    void LostFocus() override;

protected:
    CVResultEnum DoUpdate(float dt) override;
};

} // namespace framework
