#pragma once

#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Framework/GameApplication.h"
#include "Src/Game/DialogYesNoListener.h"
#include "Src/Game/quest/QstTotemData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace file
{
class Container;
}

namespace render
{
class Image;
}

namespace widget
{
class BaseBoard;
class Frame;
class FrameManager;
} // namespace widget

class ScenesInfo;

// The game: the one application object. Its operations that the quest engine calls are virtual or
// kept in the game's service library, so that the engine below never links the game above it.
class Game : public framework::GameApplication, public DialogYesNoListener
{
public:
    static constexpr int kMaxSlots = 5;
    static constexpr const char* kMenuMusic = "data.dat/music/track_menu.ogg";

    Game();
    ~Game() override;

    CVResultEnum ApplySettings() override;
    // InitSound, then the start board.
    CVResultEnum InitGame() override;
    // Seeds the C library's rand (the ambient themes draw from it) and loads the ambient themes.
    void InitSound();
    // Carries out the audio events and advances the ambient themes.
    CVResultEnum UpdateGame(float dt) override;
    // Inactive, the game is silent and its output paused; active again, the volumes come back.
    void OnApplicationActivate() override;
    void OnApplicationDeactivate() override;
    // ---- Boards, players and music

    // The one switch between boards: the new board (not shown yet, handed over) is initialised,
    // takes over the ambient theme and replaces the current one, which is unloaded and deleted.
    virtual void SetBoard(widget::BaseBoard* board);
    // The main menu with the menu music; no scene music is current afterwards.
    virtual void ShowMainMenu();
    // The about screen; the music goes on.
    virtual void ShowAboutScreen();
    // The main menu's Play: play starts or resumes for the current player, a completed game is
    // told so, and without a player a new one is asked for (nothing when all slots are used).
    void OnPlayPressed(widget::Frame* menu);
    // A new player of that name (the "CreatePlayer" answer); an empty or taken name does nothing.
    void OnDialogYes(const std::wstring& text) override;
    void OnDialogNo() override {}
    // Play on the player's last scene (or the start scene) on a new in-game board.
    void StartGame();
    // Forgets the levels, the totem and the opened map places of the player that was.
    void ResetPlayerState();
    // The music of the scene's cluster, started once per cluster change; the two cabin scenes keep
    // what plays.
    virtual void PlaySceneMusic(const std::wstring& scene);
    // A video frame above the board. Videos come later: logged, and a failure code.
    virtual CVResultEnum PlayVideo(const std::wstring& video, const std::wstring& item, const std::wstring& doneGroup,
                                   const std::wstring& nextScene, const std::wstring& sceneName,
                                   const std::wstring& sound);
    // The start scene of res/game.xml ("Main"/"StartScene", "cabin_2048" by default).
    std::wstring GetConfiguredStartScene() const;
    // The proposed name of a new player, "Player" + (first free slot + 1); empty when none is free.
    std::wstring ProposedPlayerName() const;
    // The current player's settings into the members, and applied.
    void LoadSettings();
    void ApplyUserSettings();
    // A run without a window (tests) hands over a frame manager of its own.
    void SetFrameManager(std::unique_ptr<widget::FrameManager> manager);

    bool IsInactive() const { return mInactive; }

    // A new image (the caller's) over the shared texture resource of the name, looked up in the
    // container when one is given; null when there is no renderer or the picture cannot be loaded.
    render::Image* LoadImage(const std::wstring& name, file::Container* container = nullptr);
    // A run without a window (tools, tests) hands over a renderer of its own.
    void SetRender(std::unique_ptr<render::Render> render) { m_render = std::move(render); }

    // All randomness of the game comes from the one shared math::Random sequence, so that a seeded
    // run repeats itself.
    void SeedRandom(uint32_t seed);
    // n times a random value in [0, 1], truncated, and always below n: a product of exactly n counts
    // as n - 1. n of 0 or below answers 0, so a caller indexing an empty list still gets 0.
    int RandomInt(int n);
    // A random float from 0 up to max.
    float RandomUpTo(float max);
    // A random float between range[0] and range[1].
    float RandomInRange(const float* range);
    float RandomInRange(const std::pair<float, float>& range);
    float RandomBetween(float min, float max);

    // The requested cursor kind (Sexy::EQstCursorType); held back while a video owns the cursor.
    void SetCursorType(int kind);
    int GetCursorType() const { return m_cursorType; }
    void SetVideoOwnsCursor(bool owns);

    // Where the buttons of a close-up sit relative to its frame.
    int m_closeUpMarginX = -82;
    int m_closeUpMarginY = 0;
    // Drawn for exit zones without an exit layer; owned, null until the game loads it.
    render::Image* m_exitArrow = nullptr;
    bool m_isMoviePlaying = false;
    bool m_isNewJournalRecord = false;
    bool m_isInventoryHighlight = false;
    math::Color m_textColor{0.32549f, 0.172549f, 0.2f, 1.0f};
    // Null until the game has loaded its fonts.
    resource::ResPtr<render::BMFont> m_textFont;
    resource::ResPtr<render::BMFont> m_listFont;
    QstTotemData m_totem;

    widget::BaseBoard* mCurrentBoard = nullptr;
    widget::BaseBoard* mNextBoard = nullptr;
    widget::Frame* mMenuFrame = nullptr;
    std::wstring mStartScene;
    float mHintTime = 60.0f;
    int mMusicCluster = -1;
    std::wstring mPlayerName;
    std::wstring mPlayerNames[kMaxSlots];
    bool mSlotUsed[kMaxSlots] = {};
    int mSlotCount = kMaxSlots;
    int mPlayerSlot = -1;
    // Not owned.
    ScenesInfo* mScenesInfo = nullptr;

private:
    bool mInactive = false;
    // The sound, music and ambient volumes from before the application went inactive.
    float m_activeVolumes[3] = {1.0f, 1.0f, 1.0f};
    int m_cursorType = 0;
    int m_heldCursorType = -1;
    bool m_videoOwnsCursor = false;
};

extern Game* gGame;
