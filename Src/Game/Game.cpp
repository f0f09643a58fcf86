#include "Src/Game/Game.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Src/Game/GameBoard.h"
#include "Src/Game/StartBoard.h"

#include <cstdlib>
#include <ctime>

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

void Game::SetBoard(Sexy::GameBoard* board)
{
    m_board.reset(board);
    CV_LOG(L"Board requested for scene \"%s\"; the game has no in-game board yet",
           board ? board->m_sceneName : std::wstring());
}

void Game::PlaySceneMusic(const std::wstring& scene)
{
    m_sceneMusicRequests.push_back(scene);
}

void Game::ShowAboutScreen()
{
    ++m_aboutScreenRequests;
    CV_LOG("About screen requested; the game has no about board yet");
}

CVResultEnum Game::InitGame()
{
    InitSound();
    return SetMainFrame(new StartBoard);
}

void Game::InitSound()
{
    std::srand(unsigned(std::time(nullptr)));
    AmbientSoundSystem::Instance()->Load(L"res/ambient.xml");
}

CVResultEnum Game::UpdateGame(float dt)
{
    AmbientSoundSystem::Instance()->Update(dt);
    return CV_OK;
}

void Game::OnApplicationDeactivate()
{
    if (mInactive)
        return;
    mInactive = true;
    SoundSystem* sound = SoundSystem::Instance();
    AmbientSoundSystem* ambient = AmbientSoundSystem::Instance();
    m_activeVolumes[0] = sound->GetSoundVolume();
    m_activeVolumes[1] = sound->GetMusicVolume();
    m_activeVolumes[2] = ambient->GetVolume();
    sound->SetSoundVolume(0);
    sound->SetMusicVolume(0);
    ambient->SetVolume(0);
    sound->Pause();
}

void Game::OnApplicationActivate()
{
    if (!mInactive)
        return;
    mInactive = false;
    SoundSystem* sound = SoundSystem::Instance();
    sound->Start();
    sound->SetSoundVolume(m_activeVolumes[0]);
    sound->SetMusicVolume(m_activeVolumes[1]);
    AmbientSoundSystem::Instance()->SetVolume(m_activeVolumes[2]);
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
    const int value = int(double(n) * double(RandomUnit()));
    // A unit value of exactly 1 would give n itself, one past the range.
    return n > 0 && value >= n ? n - 1 : value;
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
