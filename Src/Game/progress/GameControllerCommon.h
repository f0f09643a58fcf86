#pragma once

#include "Corvane/Core/Base/Singletone.h"
#include "Src/Game/progress/PlayerInfo.h"

#include <functional>
#include <string>
#include <vector>

class GameServices;
class PsdItemSet;
class ScenesInfo;

namespace Sexy
{

class QstScene;
class ScenarioBase;

// The fields of the game state and its two steps that load and save a player's whole progress.
class GameControllerBase
{
public:
    GameControllerBase() = default;
    virtual ~GameControllerBase() = default;
    GameControllerBase(const GameControllerBase&) = delete;
    GameControllerBase& operator=(const GameControllerBase&) = delete;

    // The record, then the scenario's reset (every scene's saved state), then the scenes table.
    virtual void LoadFromProfile();
    // The record, then the scenes table, then Prof::Save writes the profiles file.
    virtual void SaveToProfile();

    // The current level (not owned); null when none is.
    QstScene* mLevel = nullptr;
    // The record as the load and save steps see it; the very object GameControllerCommon owns.
    PlayerInfoBase* mPlayerInfo = nullptr;
    // Makes the level controller drop the level it handed out; empty when none is installed.
    std::function<void()> mReleaseLevel;
    // Told, in registration order, when every level is to be released.
    std::vector<std::function<void()>> mListeners;

    // Not owned. The scenario installs itself; the game object installs the table it holds.
    ScenarioBase* mScenario = nullptr;
    ScenesInfo* mScenesInfo = nullptr;
    // Not owned. The game object hands its services while it lives; the scenes, pools and picture
    // sets made through the game state get them when they are made. Main thread only.
    GameServices* mServices = nullptr;
};

// The one game state of a running game: the current player's progress record, the current level
// and how to release it, the controllers told when all levels go, and the picture sets several
// in-game screens share.
// The game, the story flow and the quest engine call it, on the main thread only.
class GameControllerCommon : public GameControllerBase, public base::Singletone<GameControllerCommon>
{
public:
    GameControllerCommon();
    ~GameControllerCommon() override;

    static PlayerInfo* GetPlayerInfo() { return Instance()->mPlayer; }
    // The services the game handed, for what is made without services of its own; null while
    // there is no game state or no game.
    static GameServices* Services()
    {
        const GameControllerCommon* state = InstancePtr();
        return state ? state->mServices : nullptr;
    }

    // The picture sets "data.dat/gui/interface_final", "data.dat/gui/map_final",
    // "data.dat/gui/progress_final" and "data.dat/gui/tutorial/question_dialog", opened on the first
    // call and kept, with the textures their users keep in them. They belong to the quest engine,
    // which defines these.
    PsdItemSet* GetRamka();
    PsdItemSet* GetMap();
    PsdItemSet* GetProgress();
    PsdItemSet* GetQuestion();
    // Deletes the sets that exist, and the textures they keep (the game object, before its
    // renderer goes). A screen that still shows a picture keeps its own image of it.
    void DeletePictureSets();

    // Calls the installed release callback once and uninstalls it; no level is current afterwards.
    void ReleaseLevel();
    // ReleaseLevel, then every listener in order, also when no callback was installed.
    void ReleaseLevelAndNotify();

    PlayerInfo* mPlayer;
    PsdItemSet* mRamka = nullptr;
    PsdItemSet* mMap = nullptr;
    PsdItemSet* mProgress = nullptr;
    PsdItemSet* mQuestion = nullptr;
    // How the picture sets go: set by the code that opened them.
    void (*mDeletePictureSet)(PsdItemSet*) = nullptr;
    // The current player's progress is in the game state.
    bool mIsLoaded = false;
    // Play went on at this scene because the stored last scene has no file: making it current
    // leaves "Main/LastScene" as stored, and the first scene the player goes to replaces it.
    std::wstring mKeepLastSceneOn;
    // The scene controller's save of the inventory pools and every loaded scene, for the game
    // object below it, installed when the controller is made; empty until then.
    std::function<void()> mSaveScenes;
};

} // namespace Sexy
