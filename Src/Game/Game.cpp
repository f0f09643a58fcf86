#include "Src/Game/Game.h"

#include "Corvane/Core/Resource/ResourceManager.h"

Game* gGame = nullptr;

namespace app
{

Application* CreateApplication()
{
    return new Game;
}

} // namespace app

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
    if (gGame == this)
        gGame = nullptr;
}

CVResultEnum Game::ApplySettings()
{
    // The built-in title; the language file's "game_title" takes its place once texts exist.
    m_windowTitle = L"Vellmoor";
    return CV_OK;
}

CVResultEnum Game::LoadFont(const std::wstring& name, resource::ResPtr<render::BMFont>& font)
{
    font = resource::ResourceManager::Instance()->Get<render::BMFont>(name);
    if (!font.Get())
        return CV_FAIL;
    font->SetRender(GetRender());
    return font->Load();
}
