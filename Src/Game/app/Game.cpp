// The game class: start-up, the intro, the frame, boards, players, music and video.
//
// Index of this file:
// [SECTION] Construction and destruction
// [SECTION] Start-up
// [SECTION] The intro
// [SECTION] Every frame
// [SECTION] Cursor
// [SECTION] Saving
// [SECTION] Randomness
// [SECTION] Boards
// [SECTION] Players and play
// [SECTION] Music and video

#include "Src/Game/app/Game.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Corvane/Core/Video/TheoraVideoPlayer.h"
#include "Corvane/Core/Widget/Dialog.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Corvane/Framework/GameWindow.h"
#include "Platform/Foundation/NSBundle.h"
#include "Src/Game/app/GameCursor.h"
#include "Src/Game/app/GamePlayHooks.h"
#include "Src/Game/app/PauseWidget.h"
#include "Src/Game/app/SoundTable.h"
#include "Src/Game/app/SplashWidget.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/progress/ScenarioBase.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/util/GameUtil.h"
#include "tidelink/TideLink.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

Game* gGame = nullptr;
IniXml& gGameConfig = g_gameIni;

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


// A player store value as text; "" when the key is missing.
bool ReadSetting(const char* key, std::string& value)
{
    Prof* prof = Prof::Instance();
    if (!prof->HasValue("Main", key))
        return false;
    value = prof->GetString("Main", key);
    return true;
}

} // namespace

// [SECTION] Construction and destruction

Game::Game()
{
    gGame = this;
    m_userDataFolder1 = L"Hollin";
    m_userDataFolder2 = L"VM";
    mLogicalWidth = 1024;
    mLogicalHeight = 768;
    mWideWidth = 1366;
    mWindowedRequest = true;
    Prof::Instance();
    file::Profiles::Instance();
    // What the quest engine makes through the game state gets the game's services from it.
    Sexy::GameControllerCommon::Instance()->mServices = this;
    m_player.mTotemData = new QstTotemData;
    for (int i = 0; i < m_player.mSlotCount; ++i)
        m_player.mSlotUsed[i] = false;
}

Game::~Game()
{
    DeletePictures();
    if (m_playHooks)
        m_playHooks->ReleasePictures();

    // The boards go while the library still runs: the main menu hands its pages back, and after
    // Shutdown the library would refuse them.
    DeleteFrames();
    // Only a started library is stopped: a font failure returns before it starts.
    if (m_crossPromotionStarted)
        tidelink::Shutdown();
    m_crossPromotionStarted = false;
    delete mVideoPlayer;
    delete mVideoImage;
    mVideoPlayer = nullptr;
    mVideoImage = nullptr;

    ReleaseScenesForExit();
    if (Sexy::GameControllerCommon* state = Sexy::GameControllerCommon::InstancePtr())
    {
        if (state->mScenesInfo == m_player.mScenesInfo)
            state->mScenesInfo = nullptr;
        if (state->mServices == this)
            state->mServices = nullptr;
    }

    if (render::ParticleSystem* particles = render::ParticleSystem::InstancePtr())
        particles->ReleaseAtlases();
    SoundTable::Instance()->DeleteSounds();

    delete m_player.mScenesInfo;
    m_player.mScenesInfo = nullptr;
    delete m_player.mTotemData;
    m_player.mTotemData = nullptr;
    for (auto& font : mFonts)
        font = resource::ResPtr<render::BMFont>();
    if (gGame == this)
        gGame = nullptr;
}

std::vector<base::SingletoneBase*> Game::GetDependedList()
{
    std::vector<base::SingletoneBase*> list = {resource::ResourceManager::Instance()};
    // Only those that exist: nothing is made at exit.
    for (base::SingletoneBase* s : std::initializer_list<base::SingletoneBase*>{
             Sexy::GameControllerCommon::InstancePtr(), Prof::InstancePtr(), file::Profiles::InstancePtr(),
             AmbientSoundSystem::InstancePtr(), SoundSystem::InstancePtr(), render::ParticleSystem::InstancePtr(),
             lang::Lang::InstancePtr()})
        if (s)
            list.push_back(s);
    return list;
}

void Game::SetPlayHooks(std::unique_ptr<GamePlayHooks> hooks)
{
    m_playHooks = std::move(hooks);
}

void Game::DeletePictures()
{
    delete m_loadingImage;
    delete mDoorImage;
    delete mItemCursorImage;
    delete m_exitArrow;
    m_loadingImage = mDoorImage = mItemCursorImage = m_exitArrow = nullptr;
}

void Game::DeleteVideoWidget()
{
    if (!mVideoWidget)
        return;
    if (m_frameManager)
        m_frameManager->RemoveFrame(mVideoWidget, false, false);
    delete mVideoWidget;
    mVideoWidget = nullptr;
}

void Game::DeleteFrames()
{
    // The exit's save, while the boards still stand: an in-game board that goes ends the drag its
    // player holds, and saved afterwards the item would be lost.
    if (!m_savedForExit && Sexy::GameControllerCommon::InstancePtr())
    {
        SaveProgress();
        m_savedForExit = true;
    }
    DeleteVideoWidget();
    if (m_frameManager)
    {
        // Deferred additions and deletions first, so that no frame is left between the lists.
        m_frameManager->ApplyPending();
        // The main frame is the application's to delete; take it out of the list first.
        if (m_mainFrame)
        {
            m_frameManager->RemoveFrame(m_mainFrame, false, false);
            delete m_mainFrame;
            m_mainFrame = nullptr;
        }
        m_frameManager->RemoveAllFrames(true, false);
    }
    mCurrentBoard = mNextBoard = nullptr;
    mMenuFrame = nullptr;
    mCursor = nullptr;
    mPauseWidget = nullptr;
}

void Game::ReleaseScenesForExit()
{
    Sexy::GameControllerCommon* state = Sexy::GameControllerCommon::InstancePtr();
    // A second release would save the emptied controller over the player's pools.
    if (!state || m_scenesReleasedForExit)
        return;
    m_scenesReleasedForExit = true;
    state->DeletePictureSets();
    if (!m_savedForExit)
        SaveProgress();
    state->ReleaseLevelAndNotify();
}

void Game::ReleaseRender()
{
    // The window goes before the game object: whatever holds a texture must go now, the boards too.
    DeletePictures();
    // The tutorial's boxes are frames its manager deletes: they go before the frames are swept.
    if (m_playHooks)
        m_playHooks->ReleasePictures();
    // The shared picture sets keep their textures: they go with the renderer. Screens still showing
    // a picture hold their own images until the frames go below.
    if (Sexy::GameControllerCommon* state = Sexy::GameControllerCommon::InstancePtr())
        state->DeletePictureSets();
    DeleteFrames();
    // Scenes loaded behind the main menu (the players dialog starts the chosen player's game, and the
    // in-game menu's way back keeps them) hold textures of this renderer too.
    ReleaseScenesForExit();
    delete mVideoImage;
    mVideoImage = nullptr;
    for (auto& font : mFonts)
        font = resource::ResPtr<render::BMFont>();
    if (render::ParticleSystem* particles = render::ParticleSystem::InstancePtr())
        particles->ReleaseAtlases();
    mCursor = nullptr;
    mPauseWidget = nullptr;
    GameApplication::ReleaseRender();
}

void Game::SetFrameManager(std::unique_ptr<widget::FrameManager> frameManager)
{
    m_frameManager = std::move(frameManager);
}

// [SECTION] Start-up

CVResultEnum Game::ApplySettings()
{
    // Everything below "data.dat/" comes from the pack beside the plain folders.
    file::FileManager::Instance()->archives[L"data.dat/"] = L"data.dat.dat";

    lang::Lang* lang = lang::Lang::Instance();
    lang->createMissing = true;
    lang->missingText = L"???";
    const std::wstring langFile = ChooseLanguageFile(GetLanguage());
    lang->Load(langFile);

    m_windowTitle = lang::Lang::Get(L"Interface", L"game_title");
    if (m_windowTitle.empty() || m_windowTitle == L"???")
        m_windowTitle = kBuiltInTitle;
    CV_LOG(L"Language file %s", langFile);
    CV_LOG(L"Game title \"%s\"", m_windowTitle);

    // Two copies on one player store would each write back what they read and undo the other's play.
    if (!file::Profiles::Instance()->LockStore())
    {
        CV_LOG_ERROR(L"The game is already running on this player data; this copy ends without touching it");
        return CV_FAIL;
    }
    Prof* prof = Prof::Instance();
    prof->Load();
    m_player.mPlayerName = prof->GetPlayerName();
    if (m_player.mPlayerName == kPlaceholderPlayer)
        m_player.mPlayerName.clear();
    FillSlots(prof->GetProfileNames());

    if (!m_player.mPlayerName.empty())
    {
        prof->SetCurrentProfile(m_player.mPlayerName);
        prof->Load();
        std::wstring scene;
        if (prof->HasValue("Main", "LastScene"))
            scene = base::StringToWString(prof->GetString("Main", "LastScene"), base::STRING_MODE_UTF8);
        else
        {
            if (mStartScene.empty())
                mStartScene = base::StringToWString(gGameConfig.GetString("Main", "StartScene", "cabin_2048"),
                                                    base::STRING_MODE_UTF8);
            scene = mStartScene;
        }
        // "scene:name,rest": the scenario reads the step the same way. The scene controller is
        // told through the play hooks, which make it when it does not exist yet.
        if (m_playHooks)
            m_playHooks->SetCurrentScene(Sexy::SplitResumeStep(scene).name, std::wstring());
        LoadSettings();
    }
    else
    {
        mCustomCursor = false;
        mWindowedRequest = true;
    }
    return CV_OK;
}

std::wstring Game::ChooseLanguageFile(const std::wstring& language)
{
    const std::wstring file = L"res/" + language + L"_lang.xml";
    if (!language.empty() && file::FileManager::Instance()->IsFileExist(file))
        return file;
    return L"res/en_lang.xml";
}

void Game::FillSlots(const std::vector<std::wstring>& names)
{
    for (int i = 0; i < kMaxSlots; ++i)
    {
        m_player.mPlayerNames[i].clear();
        m_player.mSlotUsed[i] = false;
    }
    m_player.mPlayerSlot = -1;
    // Slots are counted, not list positions: the placeholder anywhere among the first names must not
    // push a real player out of reach.
    int slot = 0;
    for (const std::wstring& name : names)
    {
        if (slot >= m_player.mSlotCount || slot >= kMaxSlots)
            break;
        if (name == kPlaceholderPlayer)
            continue;
        m_player.mPlayerNames[slot] = name;
        m_player.mSlotUsed[slot] = true;
        if (name == m_player.mPlayerName)
            m_player.mPlayerSlot = slot;
        ++slot;
    }
    std::wstring list;
    for (int i = 0; i < slot; ++i)
        list += (i ? L", " : L"") + std::to_wstring(i) + L" " + m_player.mPlayerNames[i];
    CV_LOG(L"Player slots: %s; current slot %d", list.empty() ? std::wstring(L"none") : list,
           m_player.mPlayerSlot);
}

void Game::LoadSettings()
{
    std::string value;
    m_player.mSoundVolume = ReadSetting("SoundVolume", value) ? Sexy::TextToFloat(value.c_str()) : 0.5f;
    m_player.mMusicVolume = ReadSetting("MusicVolume", value) ? Sexy::TextToFloat(value.c_str()) : 0.5f;
    m_player.mAmbientVolume = ReadSetting("AmbientVolume", value) ? Sexy::TextToFloat(value.c_str()) : 0.5f;
    mCustomCursor = ReadSetting("CustomCursor", value) && value == "1";
    mWindowedRequest = ReadSetting("Windowed", value) ? value == "1" : true;
}

void Game::ApplyUserSettings()
{
    SoundSystem::Instance()->SetSoundVolume(m_player.mSoundVolume);
    AmbientSoundSystem::Instance()->SetVolume(m_player.mAmbientVolume);
    SoundSystem::Instance()->SetMusicVolume(m_player.mMusicVolume);
    UseSystemCursor(!mCustomCursor);
}

CVResultEnum Game::InitGame()
{
    // Kept to the end and never drawn.
    delete m_loadingImage;
    m_loadingImage = LoadImage(L"data.dat/loading");

    // Black at once, before anything is loaded.
    if (m_render)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (const CVResultEnum r = m_render->Clear(render::CLEAR_COLOR | render::CLEAR_DEPTH | render::CLEAR_STENCIL,
                                                   black, 1.0f, 0))
            return r;
        if (const CVResultEnum r = m_render->BeginScene())
            return r;
        if (const CVResultEnum r = m_render->EndScene())
            return r;
        if (const CVResultEnum r = m_render->Present())
            return r;
        if (const CVResultEnum r = m_render->ExecuteCommandBuffer())
            return r;
    }

    if (const CVResultEnum r = CreateCursor())
        return r;
    if (mCustomCursor)
        ShowSystemCursor(false);
    else if (mCursor)
        mCursor->SetVisible(false);

    // The logos, then the intro video, which loads the resources.
    auto* splash = new SplashWidget(this);
    splash->SetHitRect(mSceneRect.x, mSceneRect.y, mSceneRect.width, mSceneRect.height);
    return m_frameManager->AddFrame(splash, true, true, true);
}

CVResultEnum Game::CreateCursor()
{
    if (!m_frameManager)
        return CV_FAIL;
    auto* cursor = new GameCursor;
    if (const CVResultEnum r = cursor->LoadImages(m_render.get()))
    {
        delete cursor;
        return r;
    }
    cursor->SetKind(mCursorType);
    if (layer::Layer* l = cursor->GetLayer())
        l->SetPosition(m_frameManager->GetLastPoint().x, m_frameManager->GetLastPoint().y);
    mCursor = cursor;
    m_frameManager->SetCursorWidget(cursor, true);
    return CV_OK;
}

void Game::InitSound()
{
    std::srand(AmbientSoundSystem::RandomSeed());
    AmbientSoundSystem::Instance()->Load(L"res/ambient.xml");
}

CVResultEnum Game::LoadResources()
{
    const std::wstring config = L"res/game.xml";
    if (!file::FileManager::Instance()->IsFileExist(config))
        CV_LOG_ERROR(L"Configuration '%s' is missing; every value takes its default", config);
    gGameConfig.Load(config);
    // The progress record was made before the configuration was read.
    Sexy::GameControllerCommon::GetPlayerInfo()->ReadHintSparkSwitches();

    delete m_player.mScenesInfo;
    m_player.mScenesInfo = new ScenesInfo;
    m_player.mScenesInfo->Load();
    Sexy::GameControllerCommon::Instance()->mScenesInfo = m_player.mScenesInfo;
    Sexy::GameControllerCommon::Instance()->mServices = this;

    gSoundTable = SoundTable::Instance();
    gSoundTable->Load();
    InitSound();

    for (int slot = 0; slot < kFontCount; ++slot)
        if (const CVResultEnum r = LoadFont(kFontNames[slot], slot))
        {
            CV_LOG_ERROR(L"Font \"%s\" (slot %d) could not be loaded (code %d); the game cannot go on",
                         std::wstring(kFontNames[slot]), slot, int(r));
            return r;
        }

    render::ParticleSystem* particles = render::ParticleSystem::Instance();
    particles->directory = "data.dat/fx/";
    particles->Load("fx.ptc", m_render.get());

    // The publisher's layer names the game's folders and links after the bundle's information.
    NSBundle::registerInfoDictionary({{"CFBundleIdentifier", kGameId}, {"CFBundleDisplayName", "Corvane"}});
    tidelink::Initialize(kGameId, nullptr);
    m_crossPromotionStarted = true;

    delete mDoorImage;
    mDoorImage = LoadImage(L"data.dat/images/door");
    delete mItemCursorImage;
    mItemCursorImage = LoadImage(L"data.dat/images/cursor_item");

    ApplyUserSettings();
    mResourcesLoaded = true;
    return CV_OK;
}

// [SECTION] The intro

namespace
{

// Resources the game cannot go on without end the run as any other failed start does.
CVResultEnum FailStart(CVResultEnum r)
{
    if (app::ApplicationOSX* application = app::ApplicationOSX::GetCurrent())
        application->FailStartup(r);
    return r;
}

} // namespace

CVResultEnum Game::StartIntroVideo()
{
    static constexpr const wchar_t* kIntro = L"data.dat/video/01_Intro.ogv";
    // Whatever step fails, the game goes on to the main menu with its resources.
    auto fail = [this](const char* step, CVResultEnum r) {
        CV_LOG_ERROR("The intro video could not start (%s, code %d); the main menu comes at once", step, int(r));
        delete mVideoPlayer;
        mVideoPlayer = nullptr;
        delete mVideoImage;
        mVideoImage = nullptr;
        if (!mResourcesLoaded)
        {
            const CVResultEnum loaded = LoadResources();
            if (loaded)
                return FailStart(loaded);
        }
        mIntroStarted = true;
        mVideoDone = true;
        ShowMainMenu();
        return r;
    };

    delete mVideoPlayer;
    mVideoPlayer = new video::TheoraVideoPlayer(this);
    if (const CVResultEnum r = mVideoPlayer->Open(kIntro))
        return fail("open data.dat/video/01_Intro.ogv", r);
    delete mVideoImage;
    mVideoImage = nullptr;
    const CVResultEnum made = m_render ? m_render->CreateDynamicImage(mVideoPlayer->GetWidth(),
                                                                      mVideoPlayer->GetHeight(), &mVideoImage)
                                       : CV_FAIL;
    if (made || !mVideoImage)
        return fail("video picture", made ? made : CV_FAIL);
    // Its own failure is logged by it and stops the start as before.
    if (const CVResultEnum r = LoadResources())
    {
        delete mVideoPlayer;
        mVideoPlayer = nullptr;
        delete mVideoImage;
        mVideoImage = nullptr;
        return FailStart(r);
    }
    // The screen needs the skinned widgets above the game class: it comes through the play hooks.
    widget::Frame* screen = m_playHooks ? m_playHooks->MakeIntroScreen(*this, *mVideoImage, *this) : nullptr;
    if (!screen || !m_frameManager)
    {
        delete screen;
        return fail("video screen", CV_FAIL);
    }
    mVideoWidget = screen;
    screen->SetHitRect(-171.0f, 0.0f, 1366.0f, 768.0f);
    m_frameManager->AddFrame(screen, true, true, true);
    mVideoDone = false;
    mVideoPlayer->Update(0.1f, *mVideoImage);
    mIntroStarted = true;
    return CV_OK;
}

void Game::OnVideoDone(video::TheoraVideoPlayer* /*player*/)
{
    OnVideoDone();
}

CVResultEnum Game::OnVideoDone()
{
    // The stream's end and a skip in the same update: the menu comes once.
    if (mVideoDone && !mVideoWidget && !mVideoPlayer)
        return CV_OK;
    mVideoDone = true;
    if (mVideoWidget)
    {
        if (m_frameManager)
            m_frameManager->RemoveFrame(mVideoWidget, true, true);
        mVideoWidget = nullptr;
    }
    delete mVideoPlayer;
    mVideoPlayer = nullptr;
    delete mVideoImage;
    mVideoImage = nullptr;
    ShowMainMenu();
    return CV_OK;
}

CVResultEnum Game::LoadFont(const std::wstring& name, int slot)
{
    if (slot < 0 || slot >= kFontCount)
        return CV_FAIL;
    mFonts[slot] = resource::ResourceManager::Instance()->Get<render::BMFont>(name);
    render::BMFont* font = mFonts[slot].Get();
    if (!font)
        return CV_FAIL;
    font->SetRender(m_render.get());
    return font->IsLoaded() ? CV_OK : font->Load();
}

// [SECTION] Every frame

CVResultEnum Game::UpdateGame(float dt)
{
    if (mInactive && mIntroStarted)
    {
        if (!mPauseWidget && m_frameManager)
        {
            mPauseWidget = new PauseWidget(this, this);
            mPauseWidget->SetHitRect(mSceneRect.x, mSceneRect.y, mSceneRect.width, mSceneRect.height);
            mPauseWidget->Init();
            m_frameManager->AddModalFrame(mPauseWidget, true);
        }
        return CV_OK;
    }
    if (!mVideoDone && mVideoPlayer && mVideoImage)
        mVideoPlayer->Update(dt, *mVideoImage);
    AmbientSoundSystem::Instance()->Update(dt);
    return CV_OK;
}

void Game::OnPauseWidgetClose()
{
    if (!mPauseWidget)
        return;
    if (m_frameManager)
    {
        m_frameManager->RemoveFrame(mPauseWidget, false, true);
        // Goes after the removal, at the end of the same frame-manager update.
        if (mPauseWidget->DeleteLater() != CV_OK)
            delete mPauseWidget;
    }
    else
        delete mPauseWidget;
    mPauseWidget = nullptr;
}

void Game::OnApplicationDeactivate()
{
    // A repeated report would only silence what is silent already.
    if (mInactive)
        return;
    mInactive = true;
    SoundSystem* sound = SoundSystem::Instance();
    sound->SetSoundVolume(0);
    AmbientSoundSystem::Instance()->SetVolume(0);
    sound->SetMusicVolume(0);
    sound->Pause();
}

void Game::OnApplicationActivate()
{
    mInactive = false;
    SoundSystem* sound = SoundSystem::Instance();
    sound->Start();
    sound->SetSoundVolume(m_player.mSoundVolume);
    AmbientSoundSystem::Instance()->SetVolume(m_player.mAmbientVolume);
    sound->SetMusicVolume(m_player.mMusicVolume);
}

void Game::SwitchScreenMode(const SwitchScreenModeRequestMessage& message)
{
    const bool wasWindowed = IsWindowed();
    GameApplication::SwitchScreenMode(message);
    if (!mWindow || IsWindowed() == wasWindowed)
        return;
    Prof::Instance()->SetValue("Main", "Windowed", IsWindowed() ? "1" : "0");
    Prof::Instance()->Save();
}

bool Game::IsWindowed() const
{
    return mWindow ? mWindow->IsWindowed() : mWindowedRequest;
}

// [SECTION] Cursor

void Game::UseSystemCursor(bool useSystem)
{
    if (useSystem)
    {
        if (mCursor)
            mCursor->SetVisible(false);
        ShowSystemCursor(true);
        return;
    }
    // One cursor for the whole run: shown again rather than made anew.
    if (!mCursor && CreateCursor() != CV_OK)
    {
        ShowSystemCursor(true);
        return;
    }
    mCursor->SetVisible(true);
    ShowSystemCursor(false);
}

void Game::SetCursorType(int kind)
{
    if (m_videoOwnsCursor)
    {
        m_heldCursorType = kind;
        return;
    }
    mCursorType = kind;
    if (mCursor)
        mCursor->SetKind(kind);
}

void Game::SetVideoOwnsCursor(bool owns)
{
    m_videoOwnsCursor = owns;
    if (!owns && m_heldCursorType >= 0)
    {
        const int kind = m_heldCursorType;
        m_heldCursorType = -1;
        SetCursorType(kind);
    }
}

// [SECTION] Saving

void Game::SaveProgress()
{
    Sexy::GameControllerCommon* state = Sexy::GameControllerCommon::InstancePtr();
    if (m_player.mPlayerSlot == -1 || !state || !state->mIsLoaded)
        return;
    Prof* prof = Prof::Instance();
    prof->SetValue("Main", "HintTime", Sexy::Format("%g", mHintTime));
    if (state->mSaveScenes)
        state->mSaveScenes();
    state->SaveToProfile();
    // The state's save already wrote the store; the second write changes nothing on disk.
    prof->Save();
}

render::Image* Game::LoadImage(const std::wstring& name, file::Container* container)
{
    return m_render ? CreateImage(name, container) : nullptr;
}

// [SECTION] Randomness

void Game::SeedRandom(uint32_t seed)
{
    *math::GetRandomSeed() = seed;
}

// [SECTION] Boards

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

tidelink::IMoreGamesUI* Game::CreateMoreGamesPage(tidelink::IGraphicsDevice* device)
{
    return m_crossPromotionStarted ? tidelink::CreateMoreGamesUI(device) : nullptr;
}

tidelink::IMoreGamesUI* Game::CreateLandingPage(tidelink::IGraphicsDevice* device)
{
    return m_crossPromotionStarted ? tidelink::CreateLandingPageUI(device) : nullptr;
}

void Game::ShowMainMenu()
{
    mMusicCluster = -1;
    mNewBookRecord = false;
    if (widget::BaseBoard* menu = m_playHooks ? m_playHooks->MakeMainMenu() : nullptr)
        SetBoard(menu);
    else
        CV_LOG_ERROR(L"The main menu cannot be shown: the game has no menus");
    SoundSystem::Instance()->SetMusicList({kMenuMusic});
}

void Game::ShowAboutScreen()
{
    if (widget::BaseBoard* about = m_playHooks ? m_playHooks->MakeAboutScreen() : nullptr)
        SetBoard(about);
    else
        CV_LOG_ERROR(L"The credits cannot be shown: the game has no menus");
}

// [SECTION] Players and play

std::wstring Game::ProposedPlayerName() const
{
    for (int slot = 0; slot < m_player.mSlotCount && slot < kMaxSlots; ++slot)
        if (!m_player.mSlotUsed[slot])
            return L"Player" + std::to_wstring(slot + 1);
    return std::wstring();
}

void Game::ShowQuestion(const std::wstring& captionId, const std::wstring& text, bool textLine,
                        DialogYesNoListener* listener, bool singleButton)
{
    widget::Frame* dialog = m_playHooks ? m_playHooks->MakeQuestion(lang::Lang::Get(L"Interface", captionId), text,
                                                                    textLine, listener, singleButton)
                                        : nullptr;
    if (!dialog)
    {
        CV_LOG_ERROR(L"The question \"%s\" cannot be asked: the game has no dialogs", captionId);
        return;
    }
    CV_LOG(L"question %s", captionId);
    OpenDialog(dialog, kQuestionPictureSet);
}

void Game::OnPlayPressed(widget::Frame* menu)
{
    mMenuFrame = menu;
    if (!m_player.mPlayerName.empty())
    {
        if (Sexy::GameControllerCommon::GetPlayerInfo()->mIsGameComplete)
        {
            ShowQuestion(L"GameComplete", L"", false, nullptr, true);
            return;
        }
        if (widget::FrameManager* frames = GetFrameManager(); frames && menu)
            frames->RemoveFrame(menu, true, true);
        if (menu == mCurrentBoard)
            mCurrentBoard = nullptr;
        StartGame();
        return;
    }
    const std::wstring proposed = ProposedPlayerName();
    if (!proposed.empty())
        ShowQuestion(L"CreatePlayer", proposed, true, this, false);
}

bool Game::CreatePlayer(const std::wstring& text)
{
    if (text.empty())
        return false;
    for (int slot = 0; slot < m_player.mSlotCount && slot < kMaxSlots; ++slot)
        if (m_player.mSlotUsed[slot] && m_player.mPlayerNames[slot] == text)
            return false;
    int free = -1;
    for (int slot = 0; slot < m_player.mSlotCount && slot < kMaxSlots && free < 0; ++slot)
        if (!m_player.mSlotUsed[slot])
            free = slot;
    if (free < 0)
        return false;
    ResetPlayerState();
    Prof* prof = Prof::Instance();
    prof->Clear();
    m_player.mSlotUsed[free] = true;
    m_player.mPlayerNames[free] = text;
    m_player.mPlayerSlot = free;
    m_player.mPlayerName = text;
    CV_LOG(L"New player \"%s\" in slot %d", text, free);
    prof->SetCurrentProfile(text);
    prof->Load();
    Sexy::GameControllerCommon::Instance()->mIsLoaded = false;
    if (m_playHooks)
        m_playHooks->ResetTutorial();
    if (mStartScene.empty())
        mStartScene = GetConfiguredStartScene();
    if (const size_t colon = mStartScene.find(L':'); colon != std::wstring::npos)
        mStartScene = mStartScene.substr(colon + 1);
    if (m_playHooks)
    {
        m_playHooks->SetCurrentScene(mStartScene, L"");
        m_playHooks->StartScenario(mStartScene);
    }
    LoadSettings();
    ApplyUserSettings();
    return true;
}

void Game::OnDialogYes(const std::wstring& text)
{
    if (CreatePlayer(text))
        OnPlayPressed(mMenuFrame);
}

std::wstring Game::GetConfiguredStartScene() const
{
    return Wide(gGameConfig.GetString("Main", "StartScene", "cabin_2048"));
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
        Sexy::GameControllerCommon::Instance()->mKeepLastSceneOn = scene;
    }
    widget::BaseBoard* board = MakeGameBoard(scene, L"");
    if (!board)
        return;
    CV_LOG(L"Play starts on \"%s\"", scene);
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

widget::BaseBoard* Game::MakeGameBoard(const std::wstring& scene, const std::wstring& list)
{
    widget::BaseBoard* board = m_playHooks ? m_playHooks->MakeGameBoard(scene, list) : nullptr;
    if (!board)
        CV_LOG_ERROR(L"Play cannot go on at \"%s\": the game has no in-game board", scene);
    return board;
}

void Game::StartSceneTransition(widget::BaseBoard* board, Sexy::QstScene* previous, bool zoomIn, int x, int y)
{
    if (m_playHooks)
        m_playHooks->StartSceneTransition(board, previous, zoomIn, x, y);
}

void Game::ResetPlayerState()
{
    Sexy::GameControllerCommon::Instance()->ReleaseLevelAndNotify();
    if (m_player.mTotemData)
        m_player.mTotemData->Reset();
    if (m_player.mScenesInfo)
        m_player.mScenesInfo->ResetOpenedFlags();
}

// [SECTION] Music and video

void Game::PlaySceneMusic(const std::wstring& scene)
{
    if (KeepsMusic(scene))
        return;
    int cluster =
        m_player.mScenesInfo
            ? m_player.mScenesInfo->GetSceneCluster(base::WStringToString(scene, base::STRING_MODE_UTF8))
            : -1;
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
                             const std::wstring& nextScene, const std::wstring& sceneName, const std::wstring& sound)
{
    SetCursorType(1);
    widget::Frame* frame =
        m_playHooks ? m_playHooks->MakeVideoFrame(GetRender(), video, nextScene, item, doneGroup, sceneName, sound, *this)
                    : nullptr;
    widget::FrameManager* frames = GetFrameManager();
    if (!frame || !frames)
    {
        CV_LOG_ERROR(L"Video \"%s\" cannot be shown: the game has no video frames", video);
        delete frame;
        return CV_FAIL;
    }
    const framework::ScreenRect& scene = GetSceneRect();
    frame->SetHitRect(scene.x, scene.y, scene.width, scene.height);
    return frames->AddFrame(frame, true, true, true);
}
