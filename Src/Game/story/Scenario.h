#pragma once

#include "Src/Game/progress/ScenarioBase.h"
#include "Src/Game/story/DialogYesNo.h"

#include <string>

class GameServices;

namespace widget
{
class FrameManager;
}

namespace Sexy
{

// The story flow: reloads and prepares every scene when a player's progress is loaded, makes sure
// the progress is loaded when play starts and then either asks about a completed game or prepares
// the scene play resumes on, and answers that question by going back to the main menu.
//
// One per process, made on first use; it installs itself as the game state's scenario then. Main
// thread only: the game's play start and the story flow's dialog call it.
class Scenario : public ScenarioBase, public DialogYesNoListener
{
public:
    static Scenario* Instance();

    // Every scene's saved state from the player store, then the scenes are prepared.
    void Reset() override;
    // sceneName is where play begins for a player with no saved position.
    void StartGame(const std::wstring& sceneName);
    // The game-complete question answered yes.
    void OnDialogYes(const std::wstring& text) override;

    // Where the game-complete question is shown; null shows nothing (a run without frames).
    void SetFrameManager(widget::FrameManager* manager) { m_frameManager = manager; }
    // The game the question is drawn with and whose main menu the answer goes back to; without one,
    // the one the game state holds.
    void SetServices(GameServices* services) { m_services = services; }

private:
    Scenario();
    ~Scenario() override;

    GameServices* Services() const;

    widget::FrameManager* m_frameManager = nullptr;
    GameServices* m_services = nullptr;
};

} // namespace Sexy
