#include "Src/Game/Game.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/StartBoard.h"

Game* gGame = nullptr;

Game::Game()
{
    gGame = this;
    m_userDataFolder1 = L"Hollin";
    m_userDataFolder2 = L"VM";
    mLogicalWidth = 1024;
    mLogicalHeight = 768;
    mWideWidth = 1366;
    mWindowedRequest = true;
}

Game::~Game()
{
    delete m_exitArrow;
    if (gGame == this)
        gGame = nullptr;
}

CVResultEnum Game::ApplySettings()
{
    // The built-in title; the language file's "game_title" takes its place once texts exist.
    m_windowTitle = L"Vellmoor";
    // Everything below "data.dat/" comes from the pack beside the plain folders.
    file::FileManager::Instance()->archives[L"data.dat/"] = L"data.dat.dat";
    return CV_OK;
}

void Game::ShowMainMenu()
{
    // The boards and the main menu come with the game shell; until then there is nothing to show.
    CV_LOG("Main menu requested; the game has no main menu board yet");
}

CVResultEnum Game::InitGame()
{
    return SetMainFrame(new StartBoard);
}

render::Image* Game::LoadImage(const std::wstring& name, file::Container* container)
{
    return CreateImage(name, container);
}

float Game::RandomUnit()
{
    return float(double(m_random()) / double(std::mt19937::max()));
}

int Game::RandomInt(int n)
{
    return int(double(n) * double(RandomUnit()));
}

float Game::RandomUpTo(float max)
{
    return max * RandomUnit();
}

float Game::RandomInRange(const std::pair<float, float>& range)
{
    return range.first + (range.second - range.first) * RandomUnit();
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
    if (!owns && m_heldCursorType >= 0)
    {
        m_cursorType = m_heldCursorType;
        m_heldCursorType = -1;
    }
}
