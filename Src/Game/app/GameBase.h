#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Src/Game/app/BaseBoard.h"
#include "Src/Game/app/ButtonListener.h"

#include <string>

namespace Sexy
{

// The base of the in-game board: the scene it shows and the order of the board's steps.
class GameBase : public BaseBoard, public ButtonListener
{
public:
    GameBase(bool hasResources, const std::wstring& sceneName) : BaseBoard(hasResources), mSceneName(sceneName) {}
    ~GameBase() override = default;

    int NumRes() override { return 0; }
    void LoadRes() override {}

    // The board's own work once its resources are loaded.
    virtual void DoResLoaded() = 0;
    virtual void OnStartPause() {}
    virtual void OnEndPause() {}
    // Active again, and whether there are resources to load; CV_OK. The in-game board's Init
    // overrides this and the frame's Init at once.
    virtual CVResultEnum Init()
    {
        mActive = true;
        mHasResources = NumRes() != 0;
        return CV_OK;
    }
    virtual void EndLevel() {}
    virtual void LeaveLevel() {}
    virtual void StartDialogEnd() {}
    void ButtonDepress(int /*id*/) override {}
    using ButtonListener::ButtonDepress;
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    // The board's own leave step.
    virtual void DoLeaveLevel() = 0;

    std::wstring mSceneName;
};

} // namespace Sexy
