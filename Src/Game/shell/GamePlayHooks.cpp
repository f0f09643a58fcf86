/*
 * Lets the game class create the boards, dialogs and video frames above it, and drive scenes,
 * scenarios and the tutorial, through the GamePlayHooks interface alone. InstallPlayHooks gives a
 * game its hooks and passes that same game in as their services. Some methods use those services
 * and others the global gGame, so both matter when a call is changed.
 */
#include "Src/Game/app/GamePlayHooks.h"

#include "Src/Game/app/Game.h"
#include "Src/Game/board/GameBoard.h"
#include "Src/Game/menus/AboutScreen.h"
#include "Src/Game/menus/MainMenu.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/story/DialogYesNo.h"
#include "Src/Game/story/Scenario.h"
#include "Src/Game/video_screens/VideoFrame.h"
#include "Src/Game/video_screens/VideoWidget.h"

#include <memory>

namespace
{

// The game above the quest engine, as the game class reaches it.
class ShellPlayHooks : public GamePlayHooks
{
public:
    // The services (not owned) are handed to every board made; null leaves the game state's.
    explicit ShellPlayHooks(GameServices* services) : m_services(services) {}

    // Falls back to gGame when the hooks were made without services.
    widget::BaseBoard* MakeMainMenu() override { return new MainMenu(m_services ? m_services : gGame); }
    widget::BaseBoard* MakeAboutScreen() override { return new Sexy::AboutScreen(gGame); }
    widget::BaseBoard* MakeGameBoard(const std::wstring& scene, const std::wstring& list) override
    {
        // Passes m_services on even when it is null. The list name is set only after construction,
        // so the board's constructor cannot depend on it.
        auto* board = new Sexy::GameBoard(scene, m_services);
        board->m_listName = list;
        return board;
    }
    void StartSceneTransition(widget::BaseBoard* board, Sexy::QstScene* previous, bool zoomIn, int x,
                              int y) override
    {
        // Only a GameBoard can play the transition; for any other board, or null, the call does
        // nothing.
        if (auto* gameBoard = dynamic_cast<Sexy::GameBoard*>(board))
            gameBoard->StartSceneTransition(previous, zoomIn, x, y);
    }
    widget::Frame* MakeQuestion(const std::wstring& caption, const std::wstring& text, bool textLine,
                                DialogYesNoListener* listener, bool singleButton) override
    {
        return new DialogYesNo(caption, text, textLine, listener, singleButton, gGame);
    }
    void SetCurrentScene(const std::wstring& scene, const std::wstring& list) override
    {
        Sexy::QstGameControllerScene::Instance()->SetCurrentScene(scene, list);
    }
    void StartScenario(const std::wstring& scene) override
    {
        // The frame manager and the services are set before StartGame, so the scenario has them
        // from its first step. Without gGame it keeps the frame manager it had.
        Sexy::Scenario* scenario = Sexy::Scenario::Instance();
        if (gGame)
            scenario->SetFrameManager(gGame->GetFrameManager());
        scenario->SetServices(gGame);
        scenario->StartGame(scene);
    }
    void ResetTutorial() override { Sexy::TutorialManager::Instance()->Reset(); }
    widget::Frame* MakeIntroScreen(VideoWidgetListener& listener, render::DynamicImage& image,
                                   GameServices& services) override
    {
        // The listener, image and services come as references and are passed on as pointers, so
        // the caller has to keep them alive for as long as the screen uses them.
        return new VideoWidget(&listener, &image, &services);
    }
    widget::Frame* MakeVideoFrame(render::Render* render, const std::wstring& video, const std::wstring& nextScene,
                                  const std::wstring& item, const std::wstring& doneGroup,
                                  const std::wstring& sceneName, const std::wstring& sound,
                                  GameServices& services) override
    {
        return new VideoFrame(render, video, nextScene, item, doneGroup, sceneName, sound, &services);
    }
    void ReleasePictures() override
    {
        // The player's tutorial step is in the progress; the manager only holds the scenes' steps.
        if (Sexy::TutorialManager* tutorial = Sexy::TutorialManager::InstancePtr())
            tutorial->Reset();
    }

private:
    // Not owned, so it must outlive the hooks.
    GameServices* m_services;
};

} // namespace

std::unique_ptr<GamePlayHooks> MakePlayHooks(GameServices* services)
{
    return std::make_unique<ShellPlayHooks>(services);
}

void InstallPlayHooks(Game& game)
{
    // The game takes over the hooks, while the hooks only point back at the game.
    game.SetPlayHooks(MakePlayHooks(&game));
}
