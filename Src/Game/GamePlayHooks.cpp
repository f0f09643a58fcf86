/*
 * Answers the game's requests with concrete classes: some methods build a new widget, the others
 * pass the call on to a singleton. The object has no state of its own and keeps no pointer to what
 * it builds, so whoever asked for a widget has to take it over. InstallPlayHooks hands one such
 * object to the game.
 */
#include "Src/Game/GamePlayHooks.h"

#include "Src/Game/DialogYesNo.h"
#include "Src/Game/Game.h"
#include "Src/Game/GameBoard.h"
#include "Src/Game/Scenario.h"
#include "Src/Game/VideoFrame.h"
#include "Src/Game/VideoWidget.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/TutorialManager.h"

#include <memory>

namespace
{

// The game above the quest engine, as the game class reaches it.
class ShellPlayHooks : public GamePlayHooks
{
public:
    widget::BaseBoard* MakeGameBoard(const std::wstring& scene, const std::wstring& list) override
    {
        auto* board = new Sexy::GameBoard(scene);
        // Set before the board is returned because GameBoard::Init reads the list; an empty one
        // makes Init skip SetCurrentRomashka.
        board->m_listName = list;
        return board;
    }
    widget::Frame* MakeQuestion(const std::wstring& caption, const std::wstring& text, bool textLine,
                                DialogYesNoListener* listener, bool singleButton) override
    {
        return new DialogYesNo(caption, text, textLine, listener, singleButton);
    }
    void SetCurrentScene(const std::wstring& scene, const std::wstring& list) override
    {
        Sexy::QstGameControllerScene::Instance()->SetCurrentScene(scene, list);
    }
    void StartScenario(const std::wstring& scene) override
    {
        Sexy::Scenario* scenario = Sexy::Scenario::Instance();
        // The frame manager goes in before StartGame, so the scenario has it when play begins;
        // with no gGame, StartGame still runs but no manager is set here.
        if (gGame)
            scenario->SetFrameManager(gGame->GetFrameManager());
        scenario->StartGame(scene);
    }
    void ResetTutorial() override { Sexy::TutorialManager::Instance()->Reset(); }
    widget::Frame* MakeIntroScreen(Game& game, render::DynamicImage& image) override
    {
        return new VideoWidget(&game, &image);
    }
    widget::Frame* MakeVideoFrame(render::Render* render, const std::wstring& video, const std::wstring& nextScene,
                                  const std::wstring& item, const std::wstring& doneGroup,
                                  const std::wstring& sceneName, const std::wstring& sound) override
    {
        return new VideoFrame(render, video, nextScene, item, doneGroup, sceneName, sound);
    }
};

} // namespace

void InstallPlayHooks(Game& game)
{
    game.SetPlayHooks(std::make_unique<ShellPlayHooks>());
}
