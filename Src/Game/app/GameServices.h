#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Framework/GameApplication.h"

#include <string>
#include <utility>

struct PlayerState;
class CDisplay;
class DialogYesNoListener;
class GamePlayHooks;
struct QstTotemData;
class ScenesInfo;

namespace file
{
class Container;
}

namespace render
{
class Image;
class Render;
} // namespace render

namespace Sexy
{
class QstScene;
}

namespace tidelink
{
class IGraphicsDevice;
class IMoreGamesUI;
} // namespace tidelink

namespace widget
{
class BaseBoard;
class Frame;
class FrameManager;
} // namespace widget

// Every dialog of the game is shown through this: the new dialog (handed over) is built with its
// Init and added to the frames as a modal frame (deferred). A dialog whose Init fails would stand
// there without its pictures or a way out, so it is logged once (the picture set, the code),
// deleted and not shown; the caller goes on as if nothing had been asked. Also without frames.
// True when the dialog is shown.
bool OpenDialog(widget::FrameManager* frames, widget::Frame* dialog, const std::wstring& pictureSet);

// What the quest engine, the skinned widgets and the quest windows use of the game, handed to them
// when they are made: the fonts, the pointer, the interface offset, the hint charge, the cursor,
// the pictures, the random draw, the screen, the player's state and the way to another board. The
// game is the one real holder; a run without a game (tests, tools) hands a plain one, whose calls
// do nothing and answer empty, or none at all, and then every user falls back to what it does
// without a game. Main thread only.
class GameServices
{
public:
    static constexpr int kFontCount = 13;
    // The font of each slot, loaded in slot order; slot 9 is the default font of captions and text
    // layers.
    static const wchar_t* const kFontNames[kFontCount];

    GameServices() = default;
    virtual ~GameServices() = default;
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    // The cursor kind (EQstCursorType) for the game's cursor.
    virtual void SetCursorType(int /*kind*/) {}
    // A new image (the caller's) over the named picture, looked up in the container when one is
    // given; null when it cannot be loaded.
    virtual render::Image* LoadImage(const std::wstring& /*name*/, file::Container* /*container*/ = nullptr)
    {
        return nullptr;
    }
    virtual render::Render* Renderer() const { return nullptr; }
    virtual widget::FrameManager* Frames() const { return nullptr; }
    // The logical screen and the wide screen; 0 when the game set none.
    virtual unsigned LogicalWidth() const { return 0; }
    virtual unsigned LogicalHeight() const { return 0; }
    virtual unsigned WideWidth() const { return 0; }
    // The game's rectangle on the screen; empty when the game set none.
    virtual framework::ScreenRect SceneRect() const { return {}; }
    virtual bool IsInactive() const { return mInactive; }
    virtual PlayerState* GetPlayerState() { return nullptr; }
    // The player's scenes table and totem record; null while there is none.
    ScenesInfo* ScenesTable();
    QstTotemData* TotemRecord();

    // Writes the player's progress.
    virtual void SaveProgress() {}
    // The game is saving for its exit: boards leave the player's state as saved.
    virtual bool IsExiting() const { return false; }
    // A new in-game board of the scene (the caller's until handed to SetBoard); null without one.
    virtual widget::BaseBoard* MakeGameBoard(const std::wstring& /*scene*/, const std::wstring& /*list*/)
    {
        return nullptr;
    }
    virtual void PlaySceneMusic(const std::wstring& /*scene*/) {}
    // The one switch between boards; the board, one MakeGameBoard made, is handed over.
    virtual void SetBoard(widget::BaseBoard* /*board*/) {}
    // The new board fades in over the scene being left.
    virtual void StartSceneTransition(widget::BaseBoard* /*board*/, Sexy::QstScene* /*previous*/,
                                      bool /*zoomIn*/, int /*x*/, int /*y*/)
    {
    }
    virtual void ShowAboutScreen() {}
    // The main menu replaces the current board and its music starts.
    virtual void ShowMainMenu() {}
    // The custom cursor: the game's own cursor rather than the system's. Setting it shows the one
    // chosen at once; the caller stores the choice.
    virtual bool UsesCustomCursor() const { return false; }
    virtual void SetCustomCursor(bool /*custom*/) {}
    virtual bool IsWindowed() const { return false; }
    // The window of the windowed size would not fit the screen.
    virtual bool IsWindowLargerThanScreen() { return false; }
    // Full screen to windowed or back; the game stores the mode.
    virtual void SwitchWindowMode() {}
    // The application's task is shut down: the run loop ends and the program with it.
    virtual void RequestShutdown() {}
    // OpenDialog on the game's frame manager.
    bool OpenDialog(widget::Frame* dialog, const std::wstring& pictureSet)
    {
        return ::OpenDialog(Frames(), dialog, pictureSet);
    }

    // ---- Players, for the menus
    // What play needs above the quest engine; null without it.
    virtual GamePlayHooks* PlayHooks() const { return nullptr; }
    // The language code the language file was chosen by.
    virtual std::wstring Language() const { return std::wstring(); }
    // The main menu's Play, with the menu as the board that goes when play starts.
    virtual void OnPlayPressed(widget::Frame* /*menu*/) {}
    // A question with the "Interface" caption as a modal frame (deferred).
    virtual void ShowQuestion(const std::wstring& /*captionId*/, const std::wstring& /*text*/, bool /*textLine*/,
                              DialogYesNoListener* /*listener*/, bool /*singleButton*/)
    {
    }
    // A new player of that name in the first free slot, made current, whose game starts on the
    // remembered scene; false (nothing changed) for an empty or taken name or with no free slot.
    virtual bool CreatePlayer(const std::wstring& /*name*/) { return false; }
    // Forgets the levels, the totem and the opened map places of the player that was.
    virtual void ResetPlayerState() {}
    // The current player's "Main" settings into the game, then into the sound systems and cursor.
    virtual void LoadSettings() {}
    virtual void ApplyUserSettings() {}
    // The start scene of the game's configuration ("cabin_2048" by default).
    virtual std::wstring GetConfiguredStartScene() const { return L"cabin_2048"; }
    virtual CVResultEnum PlayVideo(const std::wstring& /*video*/, const std::wstring& /*item*/,
                                   const std::wstring& /*doneGroup*/, const std::wstring& /*nextScene*/,
                                   const std::wstring& /*sceneName*/, const std::wstring& /*sound*/)
    {
        return CV_FAIL;
    }

    // The cross-promotion library's more-games and landing pages over the device; the caller owns
    // one reference. Null when the library makes none (a run without a game never does).
    virtual tidelink::IMoreGamesUI* CreateMoreGamesPage(tidelink::IGraphicsDevice* /*device*/) { return nullptr; }
    virtual tidelink::IMoreGamesUI* CreateLandingPage(tidelink::IGraphicsDevice* /*device*/) { return nullptr; }

    // All randomness of the game comes from the one shared math::Random sequence, so that a seeded
    // run repeats itself.
    // n times a random value in [0, 1], truncated, and always below n: a product of exactly n counts
    // as n - 1. n of 0 or below answers 0, so a caller indexing an empty list still gets 0.
    int RandomInt(int n);
    // A random float from 0 up to max.
    float RandomUpTo(float max);
    // A random float between range[0] and range[1].
    float RandomInRange(const float* range);
    float RandomInRange(const std::pair<float, float>& range);
    float RandomBetween(float min, float max);

    resource::ResPtr<render::BMFont> mFonts[kFontCount];
    int mPointerPos[2] = {0, 0};
    math::Color mTextColor{0.32549f, 0.172549f, 0.2f, 1.0f};
    // The interface's and the close-ups' offset against the logical screen.
    int mInterfaceOffset[2] = {-82, 0};
    // Seconds of play toward a full hint, "Main"/"HintTime".
    float mHintTime = 60.0f;
    // The carried item's picture of the pool's drag cursor; the game owns it.
    render::Image* mItemCursorImage = nullptr;
    // Drawn for exit zones without an exit layer; the game owns it, null until loaded.
    render::Image* m_exitArrow = nullptr;
    bool mInactive = false;
    // The scene play starts on when the player store has none: the configured start scene once read.
    std::wstring mStartScene;
    bool mNewBookRecord = false;
    bool mHintBurstRequest = false;
    bool mMoviePlaying = false;
    bool mGameMenuOpen = false;
    // The standing main menu's cross-promotion device and pages, null without one; written only by
    // the main menu, which owns them.
    tidelink::IMoreGamesUI* mMoreGamesUI = nullptr;
    CDisplay* mPromoDisplay = nullptr;
    tidelink::IMoreGamesUI* mLandingPageUI = nullptr;
    // A landing page was fully shown in this run: a later one goes as soon as it reports closed.
    bool mLandingSeen = false;
};
