#pragma once

#include <memory>

#include <string>

class DialogYesNoListener;
class Game;
class GameServices;
class VideoWidgetListener;

namespace render
{
class DynamicImage;
class Render;
} // namespace render
namespace Sexy
{
class QstScene;
}

namespace widget
{
class BaseBoard;
class Frame;
} // namespace widget

// What the game class, which sits below the quest engine and the menus, asks of the game above it:
// the main menu and the credits, the intro's screen, the in-game video frame and, when play starts,
// the in-game board of a scene, the question dialog, the current scene, the story flow's start and
// the tutorial. The program installs them (Game::SetPlayHooks); without them no menu shows and play
// cannot start, and the game says so in the log.
class GamePlayHooks
{
public:
    virtual ~GamePlayHooks() = default;

    // A new main menu and a new credits board, not initialised.
    virtual widget::BaseBoard* MakeMainMenu() = 0;
    virtual widget::BaseBoard* MakeAboutScreen() = 0;

    // A new in-game board of the scene showing the hidden-object list (empty: the scene's own).
    virtual widget::BaseBoard* MakeGameBoard(const std::wstring& scene, const std::wstring& list) = 0;
    // The new in-game board (one MakeGameBoard made, now the current board) fades in over the
    // scene being left; zoomIn is the exit's direction, (x, y) its zoom point.
    virtual void StartSceneTransition(widget::BaseBoard* board, Sexy::QstScene* previous, bool zoomIn, int x,
                                      int y) = 0;
    // A new question dialog, not initialised.
    virtual widget::Frame* MakeQuestion(const std::wstring& caption, const std::wstring& text, bool textLine,
                                        DialogYesNoListener* listener, bool singleButton) = 0;
    // The scene controller's current scene and hidden-object list.
    virtual void SetCurrentScene(const std::wstring& scene, const std::wstring& list) = 0;
    // The story flow's start of play on the scene.
    virtual void StartScenario(const std::wstring& scene) = 0;
    virtual void ResetTutorial() = 0;
    // The intro video's screen over the game's video picture, not added yet.
    virtual widget::Frame* MakeIntroScreen(VideoWidgetListener& listener, render::DynamicImage& image,
                                           GameServices& services) = 0;
    // A story video's frame above the board, not added yet; the services are the game's.
    virtual widget::Frame* MakeVideoFrame(render::Render* render, const std::wstring& video,
                                          const std::wstring& nextScene, const std::wstring& item,
                                          const std::wstring& doneGroup, const std::wstring& sceneName,
                                          const std::wstring& sound, GameServices& services) = 0;
    // Pictures held above the game (the tutorial's arrows) go while the resources still do; at exit.
    virtual void ReleasePictures() = 0;
};

// The hooks of the game above the quest engine (the shell library's), and the game given them. The
// boards the hooks make get the services (not owned); null leaves them the game state's.
std::unique_ptr<GamePlayHooks> MakePlayHooks(GameServices* services = nullptr);
void InstallPlayHooks(Game& game);
