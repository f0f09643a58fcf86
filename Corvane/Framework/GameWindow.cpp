/*
 * Passes the window's updates and focus changes on to the global application while one is set.
 */
#include "Corvane/Framework/GameWindow.h"

#include "Corvane/Framework/GameApplication.h"

namespace framework
{

CVResultEnum GameWindow::DoUpdate(float dt)
{
    // A nonzero result from the base update is returned at once, skipping that frame's step.
    if (const CVResultEnum result = app::Window::DoUpdate(dt))
        return result;
    return gGameApplication ? gGameApplication->UpdateFrame(dt) : CV_OK;
}

void GameWindow::GotFocus()
{
    if (gGameApplication)
        gGameApplication->OnApplicationActivate();
}

void GameWindow::LostFocus()
{
    if (gGameApplication)
        gGameApplication->OnApplicationDeactivate();
}

} // namespace framework
