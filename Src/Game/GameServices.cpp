/*
 * Draws random values from the shared math generator and keeps the cursor kind, which can be held
 * back and applied later.
 */
#include "Src/Game/Game.h"

#include "Corvane/Core/Math/Scalar.h"

// The game's services that the quest engine calls directly: they live below the engine, while
// the rest of the game class lives above it.

Game* gGame = nullptr;

render::Image* Game::LoadImage(const std::wstring& name, file::Container* container)
{
    return CreateImage(name, container);
}

void Game::SeedRandom(uint32_t seed)
{
    *math::GetRandomSeed() = seed;
}

int Game::RandomInt(int n)
{
    if (n <= 0)
        return 0;
    // With n = 6, a draw of 0.5 gives 3; a draw of exactly 1 gives 6, which the next line brings
    // back to 5.
    const int value = int(double(n) * double(math::Random<float>()));
    return value >= n ? n - 1 : value;
}

float Game::RandomUpTo(float max)
{
    return math::Random<float>(0.0f, max);
}

float Game::RandomInRange(const float* range)
{
    return math::Random<float>(range[0], range[1]);
}

float Game::RandomInRange(const std::pair<float, float>& range)
{
    return math::Random<float>(range.first, range.second);
}

float Game::RandomBetween(float min, float max)
{
    return math::Random<float>(min, max);
}

void Game::SetCursorType(int kind)
{
    if (m_videoOwnsCursor)
    {
        m_heldCursorType = kind;
        return;
    }
    m_cursorType = kind;
}

void Game::SetVideoOwnsCursor(bool owns)
{
    m_videoOwnsCursor = owns;
    // Of several held requests the last one counts; at -1 there was none and the cursor keeps its
    // kind.
    if (!owns && m_heldCursorType >= 0)
    {
        m_cursorType = m_heldCursorType;
        m_heldCursorType = -1;
    }
}
