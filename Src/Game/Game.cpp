#include "Src/Game/Game.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/DialogYesNo.h"
#include "Src/Game/GameBoard.h"
#include "Src/Game/MainMenu.h"
#include "Src/Game/Scenario.h"
#include "Src/Game/StartBoard.h"
#include "Src/Game/quest/GameControllerCommon.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/ScenarioBase.h"
#include "Src/Game/quest/ScenesInfo.h"
#include "Src/Game/quest/TutorialManager.h"

#include <cstdlib>
#include <ctime>

namespace
{

// The music of the scene clusters by position, as the scenes table orders them.
const std::vector<std::vector<std::string>> kClusterMusic = {
    {"data.dat/music/cluster1_1.ogg", "data.dat/music/cluster1_2.ogg"},
    {"data.dat/music/cluster2_1.ogg"},
    {"data.dat/music/cluster3_1.ogg"},
    {"data.dat/music/cluster4_1.ogg"},
};

// Entered by an action, these keep the music that plays; started from the menu, that is none.
bool KeepsMusic(const std::wstring& scene)
{
    return scene == L"cabin_2048" || scene == L"cabin_hog_03_final";
}

std::wstring Wide(const std::string& text)
{
    return base::StringToWString(text, base::STRING_MODE_UTF8);
}

} // namespace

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


void Game::SetFrameManager(std::unique_ptr<widget::FrameManager> manager)
{
    m_frameManager = std::move(manager);
}

// The player's settings and their application come with the settings of the game object.
void Game::LoadSettings() {}

void Game::ApplyUserSettings() {}

// ---- Boards

void Game::SetBoard(widget::BaseBoard* board)
{
    widget::FrameManager* frames = GetFrameManager();
    if (frames)
        frames->ReleaseMouseCapture(true);
    mNextBoard = board;
    const framework::ScreenRect& scene = GetSceneRect();
    board->SetHitRect(scene.x, scene.y, scene.width, scene.height);
    board->Init();
    AmbientSoundSystem* ambient = AmbientSoundSystem::Instance();
    if (mCurrentBoard)
        if (const std::string theme = mCurrentBoard->GetAmbientSoundsId(); !theme.empty())
            ambient->StopTheme(theme);
    if (const std::string theme = board->GetAmbientSoundsId(); !theme.empty())
        ambient->PlayTheme(theme, theme);
    if (mCurrentBoard)
    {
        mCurrentBoard->UnloadRes();
        if (frames)
            frames->RemoveFrame(mCurrentBoard, true, true);
        else
            delete mCurrentBoard;
    }
    mCurrentBoard = board;
    if (frames)
        frames->AddFrame(board, false, true, true);
}

void Game::ShowMainMenu()
{
    mMusicCluster = -1;
    m_isNewJournalRecord = false;
    SetBoard(new MainMenu);
    SoundSystem::Instance()->SetMusicList({kMenuMusic});
}

void Game::ShowAboutScreen()
{
    SetBoard(new Sexy::AboutScreen);
}

// ---- Players and play

std::wstring Game::ProposedPlayerName() const
{
    for (int slot = 0; slot < mSlotCount && slot < kMaxSlots; ++slot)
        if (!mSlotUsed[slot])
            return L"Player" + std::to_wstring(slot + 1);
    return std::wstring();
}

void Game::OnPlayPressed(widget::Frame* menu)
{
    mMenuFrame = menu;
    widget::FrameManager* frames = GetFrameManager();
    if (!mPlayerName.empty())
    {
        if (Sexy::GameControllerCommon::GetPlayerInfo()->mIsGameComplete)
        {
            auto* dialog = new DialogYesNo(lang::Lang::Get(L"Interface", L"GameComplete"), L"", false, nullptr, true);
            dialog->Init();
            if (frames)
                frames->AddModalFrame(dialog, true);
            else
                delete dialog;
            return;
        }
        if (frames && menu)
            frames->RemoveFrame(menu, true, true);
        if (menu == mCurrentBoard)
            mCurrentBoard = nullptr;
        StartGame();
        return;
    }
    const std::wstring proposed = ProposedPlayerName();
    if (proposed.empty())
        return;
    auto* dialog = new DialogYesNo(lang::Lang::Get(L"Interface", L"CreatePlayer"), proposed, true, this, false);
    dialog->Init();
    if (frames)
        frames->AddModalFrame(dialog, true);
    else
        delete dialog;
}

void Game::OnDialogYes(const std::wstring& text)
{
    if (text.empty())
        return;
    for (int slot = 0; slot < mSlotCount && slot < kMaxSlots; ++slot)
        if (mSlotUsed[slot] && mPlayerNames[slot] == text)
            return;
    int free = -1;
    for (int slot = 0; slot < mSlotCount && slot < kMaxSlots && free < 0; ++slot)
        if (!mSlotUsed[slot])
            free = slot;
    if (free < 0)
        return;
    ResetPlayerState();
    Prof* prof = Prof::Instance();
    prof->Clear();
    mSlotUsed[free] = true;
    mPlayerNames[free] = text;
    mPlayerSlot = free;
    mPlayerName = text;
    prof->SetCurrentProfile(text);
    prof->Load();
    Sexy::GameControllerCommon::Instance()->mIsLoaded = false;
    Sexy::TutorialManager::Instance()->Reset();
    if (mStartScene.empty())
        mStartScene = GetConfiguredStartScene();
    if (const size_t colon = mStartScene.find(L':'); colon != std::wstring::npos)
        mStartScene = mStartScene.substr(colon + 1);
    Sexy::QstGameControllerScene::Instance()->SetCurrentScene(mStartScene, L"");
    Sexy::Scenario::Instance()->StartGame(mStartScene);
    LoadSettings();
    ApplyUserSettings();
    OnPlayPressed(mMenuFrame);
}

std::wstring Game::GetConfiguredStartScene() const
{
    return Wide(g_gameIni.GetString("Main", "StartScene", "cabin_2048"));
}

void Game::StartGame()
{
    Prof* prof = Prof::Instance();
    mHintTime = prof->HasValue("Main", "HintTime") ? float(std::atof(prof->GetString("Main", "HintTime").c_str())) : 60.0f;
    if (mStartScene.empty())
        mStartScene = GetConfiguredStartScene();
    const std::wstring position =
        prof->HasValue("Main", "LastScene") ? Wide(prof->GetString("Main", "LastScene")) : mStartScene;
    // The scenario's reading of a position: the step before the first ',', its name after the ':'.
    std::wstring scene = Sexy::SplitResumeStep(position).name;
    if (scene.empty())
        scene = mStartScene;
    // A name no scene file has would start a board on nothing: play goes on at the start scene.
    if (scene != mStartScene && !file::FileManager::Instance()->IsFileExist(L"data.dat/scenes/" + scene + L".xml"))
    {
        CV_LOG_ERROR(L"The last scene \"%s\" has no scene file; play starts at \"%s\"\n", scene, mStartScene);
        scene = mStartScene;
    }
    auto* board = new Sexy::GameBoard(scene);
    board->m_listName.clear();
    SoundSystem::Instance()->PlayMusic("");
    PlaySceneMusic(scene);
    board->Init();
    Sexy::GameControllerCommon::Instance()->mIsLoaded = true;
    const framework::ScreenRect& rect = GetSceneRect();
    board->SetHitRect(rect.x, rect.y, rect.width, rect.height);
    mCurrentBoard = board;
    if (const std::string theme = board->GetAmbientSoundsId(); !theme.empty())
        AmbientSoundSystem::Instance()->PlayTheme(theme, theme);
    if (widget::FrameManager* frames = GetFrameManager())
        frames->AddFrame(board, false, true, true);
}

void Game::ResetPlayerState()
{
    Sexy::GameControllerCommon::Instance()->ReleaseLevelAndNotify();
    m_totem.Reset();
    if (mScenesInfo)
        mScenesInfo->ResetOpenedFlags();
}

// ---- Music and video

void Game::PlaySceneMusic(const std::wstring& scene)
{
    if (KeepsMusic(scene))
        return;
    int cluster = mScenesInfo ? mScenesInfo->GetSceneCluster(base::WStringToString(scene, base::STRING_MODE_UTF8)) : -1;
    if (cluster == -1)
        cluster = ScenesInfo::GetHogSceneCluster(scene);
    if (cluster == mMusicCluster)
        return;
    mMusicCluster = cluster;
    SoundSystem::Instance()->SetMusicList(cluster >= 0 && cluster < int(kClusterMusic.size())
                                              ? kClusterMusic[size_t(cluster)]
                                              : std::vector<std::string>());
}

CVResultEnum Game::PlayVideo(const std::wstring& video, const std::wstring& item, const std::wstring& doneGroup,
                             const std::wstring& nextScene, const std::wstring& sceneName,
                             const std::wstring& /*sound*/)
{
    SetCursorType(1);
    CV_LOG_ERROR(L"Video \"%s\" (item \"%s\", group \"%s\", next scene \"%s\", scene \"%s\") cannot be shown yet\n", video,
                 item, doneGroup, nextScene, sceneName);
    return CV_FAIL;
}
