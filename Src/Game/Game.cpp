#include "Src/Game/Game.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Resource/ResourceManager.h"

Game* gGame = nullptr;

Game::Game()
{
    gGame = this;
    m_userDataFolder1 = L"Hollin";
    m_userDataFolder2 = L"VM";
    mLogicalWidth = 1024;
    mLogicalHeight = 768;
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
    return CV_OK;
}

void Game::ShowMainMenu()
{
    // The boards and the main menu come with the game shell; until then there is nothing to show.
    CV_LOG("Main menu requested; the game has no main menu board yet");
}

CVResultEnum Game::LoadFont(const std::wstring& name, resource::ResPtr<render::BMFont>& font)
{
    font = resource::ResourceManager::Instance()->Get<render::BMFont>(name);
    if (!font.Get())
        return CV_FAIL;
    font->SetRender(GetRender());
    return font->Load();
}

render::Image* Game::LoadImage(const std::wstring& name, file::Container* container)
{
    render::Render* render = GetRender();
    if (!render)
        return nullptr;
    render::Image* image = nullptr;
    if (render->CreateImage(name, container, &image) != CV_OK)
    {
        delete image;
        return nullptr;
    }
    return image;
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
