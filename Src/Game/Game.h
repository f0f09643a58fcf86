#pragma once

#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Framework/GameApplication.h"
#include "Src/Game/quest/QstTotemData.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace file
{
class Container;
}

namespace render
{
class Image;
}

namespace Sexy
{
class GameBoard;
}

// The game: the one application object.
class Game : public framework::GameApplication
{
public:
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
    // Replaces the current board by the main menu and starts the menu music.
    virtual void ShowMainMenu();
    // The in-game boards come with the game shell; until then a board handed over is kept (the
    // last one) and the scene music and credits requests are counted.
    virtual void SetBoard(Sexy::GameBoard* board);
    virtual void PlaySceneMusic(const std::wstring& scene);
    virtual void ShowAboutScreen();

    bool IsInactive() const { return mInactive; }

    // A new image (the caller's) over the shared texture resource of the name, looked up in the
    // container when one is given; null when there is no renderer or the picture cannot be loaded.
    render::Image* LoadImage(const std::wstring& name, file::Container* container = nullptr);
    // A run without a window (tools, tests) hands over a renderer of its own.
    void SetRender(std::unique_ptr<render::Render> render) { m_render = std::move(render); }

    // All randomness of the game comes from one generator, so that a seeded run repeats itself.
    void SeedRandom(uint32_t seed) { m_random.seed(seed); }
    // The whole part of n times a random value in [0, 1], below n (0 for n = 0).
    int RandomInt(int n);
    // A random float from 0 up to max.
    float RandomUpTo(float max);
    // A random float between the two values.
    float RandomInRange(const std::pair<float, float>& range);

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
    std::unique_ptr<Sexy::GameBoard> m_board;
    std::vector<std::wstring> m_sceneMusicRequests;
    int m_aboutScreenRequests = 0;

private:
    // A value in [0, 1], both ends included.
    float RandomUnit();

    bool mInactive = false;
    // The sound, music and ambient volumes from before the application went inactive.
    float m_activeVolumes[3] = {1.0f, 1.0f, 1.0f};
    std::mt19937 m_random;
    int m_cursorType = 0;
    int m_heldCursorType = -1;
    bool m_videoOwnsCursor = false;
};

extern Game* gGame;
