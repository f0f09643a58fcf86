/*
 * Connects the player's progress with the scenes play runs on. The instance registers itself with
 * the game state when it is built. StartGame loads the progress once, then takes one way out: the
 * question about a completed game, whose yes arrives in OnDialogYes, or the resources of the scene
 * to resume.
 */
#include "Src/Game/story/Scenario.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/AllScenes.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"

namespace Sexy
{

Scenario* Scenario::Instance()
{
    static Scenario scenario;
    return &scenario;
}

Scenario::Scenario()
{
    GameControllerCommon::Instance()->mScenario = this;
}

Scenario::~Scenario()
{
    // At exit the game state may already be gone; it must not be made again here.
    if (GameControllerCommon* state = GameControllerCommon::InstancePtr(); state && state->mScenario == this)
        state->mScenario = nullptr;
}

void Scenario::Reset()
{
    // The saved state is loaded first, so the scenes are prepared with it in place.
    LoadAllScenesFromProfile();
    PrepareAllScenes();
}

void Scenario::StartGame(const std::wstring& sceneName)
{
    GameControllerCommon* state = GameControllerCommon::Instance();
    if (!state->mIsLoaded)
    {
        // The flag goes up before the load, so code reached from the load already finds it set and
        // does not start a second one.
        state->mIsLoaded = true;
        state->LoadFromProfile();
    }

    if (state->mPlayer->mIsGameComplete)
    {
        CV_LOG(L"The player's game is complete: the story flow asks GameComplete");
        auto* dialog =
            new DialogYesNo(lang::Lang::Get(L"Interface", L"GameComplete"), L"", false, this, false);
        OpenDialog(m_frameManager, dialog, DialogYesNo::kPictureSet);
        return;
    }

    const SResumeStep step = GetResumeStep(sceneName);
    if (!step.IsScene())
        return;
    // A saved position naming a scene the game no longer has must not leave an empty scene behind.
    if (!file::FileManager::Instance()->IsFileExist(L"data.dat/scenes/" + step.name + L".xml"))
    {
        CV_LOG(L"Play resumes on the scene '%s', which has no scene file; no scene is prepared", step.name);
        return;
    }
    // Reached only for a step that names a scene with a file: "hall" needs
    // data.dat/scenes/hall.xml.
    StoreAll::Instance()->GetLevel(step.name)->LoadResources();
}

void Scenario::OnDialogYes(const std::wstring& /*text*/)
{
    // Without a game there is no menu to show, and the answer has no effect here.
    if (gGame)
        gGame->ShowMainMenu();
}

} // namespace Sexy
