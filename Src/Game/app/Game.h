#pragma once

#include "Corvane/Core/Video/TheoraVideoPlayer.h"
#include "Corvane/Framework/GameApplication.h"
#include "Src/Game/app/DialogYesNoListener.h"
#include "Src/Game/app/GameConfig.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/app/PauseWidgetListener.h"
#include "Src/Game/app/SplashWidgetListener.h"
#include "Src/Game/app/VideoWidgetListener.h"
#include "Src/Game/progress/PlayerState.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GameCursor;
class GamePlayHooks;
class IniXml;
class PauseWidget;

namespace file
{
class Container;
}

namespace render
{
class DynamicImage;
class Image;
}

namespace widget
{
class BaseBoard;
class Frame;
}

// The game: the one application object. Start-up runs the constructor, ApplySettings (pack,
// language, title, players and the current player's settings), the window and renderer, InitGame
// (the black first frame, the cursor, then the resources and the first board) and LoadResources.
// The game owns its pictures, the video player and image, the scenes table and the totem record;
// boards, dialogs and the cursor widget belong to the frame manager once added.
//
// The class lives below the quest engine, which calls it; what play needs of the game above the
// engine (the in-game board, the question dialog, the story flow, the video screens) comes through
// its play hooks.
class Game : public framework::GameApplication,
             public GameServices,
             public PauseWidgetListener,
             public SplashWidgetListener,
             public VideoWidgetListener,
             public DialogYesNoListener,
             public video::TheoraVideoListener
{
public:
    static constexpr int kMaxSlots = PlayerState::kMaxSlots;
    // The player store's name for "no player".
    static constexpr const wchar_t* kPlaceholderPlayer = L"Player01234567890123456789";
    static constexpr const wchar_t* kBuiltInTitle = L"Vellmoor";
    static constexpr const char* kGameId = "com.ambrel.vellmoor.mac";

    Game();
    ~Game() override;
    // Its destructor saves the progress and frees sounds, atlases and fonts: the services it uses
    // go after it.
    std::vector<base::SingletoneBase*> GetDependedList() override;

    CVResultEnum ApplySettings() override;
    CVResultEnum InitGame() override;
    // Pause overlay while inactive after the intro started; otherwise the intro video and the
    // ambient themes.
    CVResultEnum UpdateGame(float dt) override;
    // Configuration, scenes table, sound table, ambient themes, fonts, particle effects, the
    // cross-promotion library, the shared pictures, the user settings. A font that does not load
    // stops it with its code.
    virtual CVResultEnum LoadResources();
    // Seeds the C library's rand (the ambient themes draw from it) and loads the ambient themes.
    void InitSound();
    // The current player's "Main" settings into the members (defaults for missing keys).
    void LoadSettings() override;
    // Volumes into the sound systems, then the cursor choice.
    void ApplyUserSettings() override;
    // true: the system pointer, the game's cursor hidden. false: the game's cursor, made on first
    // use and shown again later; when its pictures do not load the system pointer stays.
    void UseSystemCursor(bool useSystem);
    // The cursor kind (EQstCursorType) for the game's cursor; held back while a video owns it.
    void SetCursorType(int kind) override;
    int GetCursorType() const { return mCursorType; }
    void SetVideoOwnsCursor(bool owns);
    bool IsWindowed() const override;
    bool UsesCustomCursor() const override { return mCustomCursor; }
    void SetCustomCursor(bool custom) override
    {
        mCustomCursor = custom;
        UseSystemCursor(!custom);
    }
    bool IsWindowLargerThanScreen() override { return GameApplication::IsWindowLargerThanScreen(); }
    void SwitchWindowMode() override { SwitchScreenMode(SwitchScreenModeRequestMessage{}); }
    // Writes the hint charge, the scenes and the progress, then the player store; nothing without a
    // current player or loaded progress.
    void SaveProgress() override;
    // The engine's switch, then "Main"/"Windowed" of the player store when the mode changed.
    void SwitchScreenMode(const SwitchScreenModeRequestMessage& message) override;
    void OnApplicationActivate() override;
    void OnApplicationDeactivate() override;
    void OnPauseWidgetClose() override;
    bool IsGameInactive() const override { return mInactive; }
    render::Image* LoadSplashLogo(const std::wstring& path) override { return LoadImage(path); }
    // The logos are done: the intro starts.
    void OnSplashDone() override { StartIntroVideo(); }
    // ---- Boards, players and music

    static constexpr const char* kMenuMusic = "data.dat/music/track_menu.ogg";
    // The one switch between boards: the new board (not shown yet, handed over) is initialised,
    // takes over the ambient theme and replaces the current one, which is unloaded and deleted.
    void SetBoard(widget::BaseBoard* board) override;
    // The main menu with the menu music; no scene music is current afterwards.
    void ShowMainMenu() override;
    // The library's pages, once it was started.
    tidelink::IMoreGamesUI* CreateMoreGamesPage(tidelink::IGraphicsDevice* device) override;
    tidelink::IMoreGamesUI* CreateLandingPage(tidelink::IGraphicsDevice* device) override;
    void RequestShutdown() override { Shutdown(); }
    // The about screen; the music goes on.
    void ShowAboutScreen() override;
    // The main menu's Play: play starts or resumes for the current player, a completed game is
    // told so, and without a player a new one is asked for (nothing when all slots are used).
    void OnPlayPressed(widget::Frame* menu) override;
    bool CreatePlayer(const std::wstring& name) override;
    // The "CreatePlayer" answer of Play: the new player's game goes on at once; an empty or taken
    // name does nothing.
    void OnDialogYes(const std::wstring& text) override;
    void OnDialogNo() override {}
    // Play on the player's last scene (or the start scene) on a new in-game board.
    void StartGame();
    // Forgets the levels, the totem and the opened map places of the player that was.
    void ResetPlayerState() override;
    // The music of the scene's cluster, started once per cluster change; the two cabin scenes keep
    // what plays.
    void PlaySceneMusic(const std::wstring& scene) override;
    // A story video's frame (from the play hooks) above the board, with the arrow cursor.
    CVResultEnum PlayVideo(const std::wstring& video, const std::wstring& item, const std::wstring& doneGroup,
                           const std::wstring& nextScene, const std::wstring& sceneName,
                           const std::wstring& sound) override;
    // The start scene of res/game.xml ("Main"/"StartScene", "cabin_2048" by default).
    std::wstring GetConfiguredStartScene() const override;
    // The proposed name of a new player, "Player" + (first free slot + 1); empty when none is free.
    std::wstring ProposedPlayerName() const;
    // The question of the "Interface" caption as a modal frame (deferred).
    void ShowQuestion(const std::wstring& captionId, const std::wstring& text, bool textLine,
                      DialogYesNoListener* listener, bool singleButton) override;
    // A new in-game board of the scene (the caller's until handed to SetBoard); null, logged, when
    // the program installed no play hooks.
    widget::BaseBoard* MakeGameBoard(const std::wstring& scene, const std::wstring& list) override;
    void StartSceneTransition(widget::BaseBoard* board, Sexy::QstScene* previous, bool zoomIn, int x,
                              int y) override;
    // What play needs of the game above the quest engine; the program installs it.
    void SetPlayHooks(std::unique_ptr<GamePlayHooks> hooks);
    GamePlayHooks* GetPlayHooks() const { return m_playHooks.get(); }
    GamePlayHooks* PlayHooks() const override { return m_playHooks.get(); }
    std::wstring Language() const override { return GetLanguage(); }

    // The intro: the player, the video, the picture, the resources, then the video screen on top
    // and its first picture. A failed step is logged and the game still reaches the main menu with
    // its resources loaded; the code of the step is returned.
    CVResultEnum StartIntroVideo();
    // The intro ended or was skipped: its screen, player and picture go, the main menu comes.
    CVResultEnum OnVideoDone() override;
    void OnVideoDone(video::TheoraVideoPlayer* player) override;
    render::DynamicImage* GetIntroPicture() const override { return mVideoImage; }

    bool IsInactive() const override { return mInactive; }
    // The game is going: its exit save is made, and what goes now must not change the player's state.
    bool IsExiting() const override { return m_savedForExit; }

    // A new image (the caller's) over the shared texture resource of the name, looked up in the
    // container when one is given; null when there is no renderer or the picture cannot be loaded.
    render::Image* LoadImage(const std::wstring& name, file::Container* container = nullptr) override;
    render::Render* Renderer() const override { return GetRender(); }
    widget::FrameManager* Frames() const override { return GetFrameManager(); }
    unsigned LogicalWidth() const override { return GetLogicalWidth(); }
    unsigned LogicalHeight() const override { return GetLogicalHeight(); }
    unsigned WideWidth() const override { return GetWideWidth(); }
    framework::ScreenRect SceneRect() const override { return GetSceneRect(); }
    PlayerState* GetPlayerState() override { return &m_player; }
    PlayerState& Player() { return m_player; }
    const PlayerState& Player() const { return m_player; }
    // The named font into the slot (what it held is released), bound to the renderer and loaded;
    // the load's result. The slot keeps the font even when it did not load.
    CVResultEnum LoadFont(const std::wstring& name, int slot);
    using GameApplication::LoadFont;
    // A run without a window (tools, tests) hands over a renderer or a frame manager of its own.
    // Scenes loaded from now on hold the new renderer's textures, to be released before it goes.
    void SetRender(std::unique_ptr<render::Render> render)
    {
        m_render = std::move(render);
        m_scenesReleasedForExit = false;
    }
    void SetFrameManager(std::unique_ptr<widget::FrameManager> frameManager);
    // The game's pictures, fonts and particle atlases go before the renderer that holds their
    // textures.
    void ReleaseRender() override;

    // Seeds the shared sequence every random draw of the game comes from.
    void SeedRandom(uint32_t seed);

    // Fills the player slots from the store's list: the placeholder takes no slot, and names fill
    // slots until mSlotCount are used.
    void FillSlots(const std::vector<std::wstring>& names);

    bool IsCrossPromotionStarted() const { return m_crossPromotionStarted; }
    render::Image* GetLoadingImage() const { return m_loadingImage; }

    render::DynamicImage* mVideoImage = nullptr;
    video::TheoraVideoPlayer* mVideoPlayer = nullptr;
    bool mVideoDone = false;
    widget::Frame* mVideoWidget = nullptr;
    widget::BaseBoard* mCurrentBoard = nullptr;
    widget::BaseBoard* mNextBoard = nullptr;
    widget::Frame* mMenuFrame = nullptr;
    int mCursorType = 1;
    bool mIntroStarted = false;
    // LoadResources ran to its end.
    bool mResourcesLoaded = false;
    render::Image* mDoorImage = nullptr;
    bool mShowWideScreenButton = false;
    bool mCustomCursor = false;
    int mMusicCluster = -1;
    GameCursor* mCursor = nullptr;
    PauseWidget* mPauseWidget = nullptr;

    // "res/<language>_lang.xml" when the file is there, else the English file.
    static std::wstring ChooseLanguageFile(const std::wstring& language);

protected:
    // Makes, loads and installs the game's cursor; the pictures' code (logged, nothing installed)
    // when they do not load.
    CVResultEnum CreateCursor();

private:
    // Deletes the pictures the game owns.
    void DeletePictures();
    // The intro-video frame, while it still exists (the program ends during the intro).
    void DeleteVideoWidget();
    // Every frame the frame manager lists or is about to list, the boards among them: they hold
    // pictures, and nothing deletes the frames a manager still lists when it goes.
    void DeleteFrames();
    // Saves (unless the exit's save was made) and releases the player's scenes, once: their
    // pictures must go while the renderer still exists.
    void ReleaseScenesForExit();

    // The player's state; its scenes table and totem record are the game's.
    PlayerState m_player;
    std::unique_ptr<GamePlayHooks> m_playHooks;
    int m_heldCursorType = -1;
    bool m_videoOwnsCursor = false;
    bool m_crossPromotionStarted = false;
    // The exit's save was made before the shown frames went.
    bool m_savedForExit = false;
    bool m_scenesReleasedForExit = false;
    // Loaded at start-up and kept; nothing draws it.
    render::Image* m_loadingImage = nullptr;
};

extern Game* gGame;
