#pragma once

#include <string>

class DialogYesNoListener;
class Game;

namespace render
{
class DynamicImage;
class Render;
} // namespace render

namespace widget
{
class BaseBoard;
class Frame;
} // namespace widget

// What the game class, which sits below the quest engine, asks of the game above it: the intro's
// screen, the in-game video frame and, when play starts, the in-game board of a scene, the question dialog, the current
// scene, the story flow's start and the tutorial. The program installs them (Game::SetPlayHooks); without them play cannot
// start and the game says so in the log.
class GamePlayHooks
{
public:
    virtual ~GamePlayHooks() = default;

    // A new in-game board of the scene showing the hidden-object list (empty: the scene's own).
    virtual widget::BaseBoard* MakeGameBoard(const std::wstring& scene, const std::wstring& list) = 0;
    // A new question dialog, not initialised.
    virtual widget::Frame* MakeQuestion(const std::wstring& caption, const std::wstring& text, bool textLine,
                                        DialogYesNoListener* listener, bool singleButton) = 0;
    // The scene controller's current scene and hidden-object list.
    virtual void SetCurrentScene(const std::wstring& scene, const std::wstring& list) = 0;
    // The story flow's start of play on the scene.
    virtual void StartScenario(const std::wstring& scene) = 0;
    virtual void ResetTutorial() = 0;
    // The intro video's screen over the game's video picture, not added yet.
    virtual widget::Frame* MakeIntroScreen(Game& game, render::DynamicImage& image) = 0;
    // A story video's frame above the board, not added yet.
    virtual widget::Frame* MakeVideoFrame(render::Render* render, const std::wstring& video,
                                          const std::wstring& nextScene, const std::wstring& item,
                                          const std::wstring& doneGroup, const std::wstring& sceneName,
                                          const std::wstring& sound) = 0;
};

// Gives the game the hooks of the game above the quest engine (the shell library's).
void InstallPlayHooks(Game& game);
