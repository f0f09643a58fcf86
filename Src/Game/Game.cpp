/*
 * Takes the game from its stored settings through the splash, resource loading and the intro video
 * to the start board, and handles pausing, the cursor and saving along the way. ApplySettings has
 * to run before InitGame, which reads the cursor setting. StartIntroVideo loads the resources and
 * starts the video, UpdateGame drives it, and OnVideoDone takes it down and opens the menu; a
 * video that cannot start leads to the same menu. These steps share the frame manager, the video
 * objects and the pause widget through members that are tested for null.
 */
#include "Src/Game/Game.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Corvane/Core/Video/TheoraVideoPlayer.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Corvane/Framework/GameWindow.h"
#include "Src/Game/GameCursor.h"
#include "Src/Game/GameUtil.h"
#include "Src/Game/GameBoard.h"
#include "Src/Game/SoundTable.h"
#include "Src/Game/SplashWidget.h"
#include "Src/Game/StartBoard.h"
#include "Src/Game/quest/GameControllerCommon.h"
#include "Src/Game/quest/ScenarioBase.h"
#include "Src/Game/quest/ScenesInfo.h"
#include "tidelink/TideLink.h"

#include <cstdlib>
#include <ctime>

Game* gGame = nullptr;
IniXml& gGameConfig = g_gameIni;

// The position in this list is the slot number that LoadFont fills in mFonts, so the order matters
// to whoever asks for a font by slot.
const wchar_t* const Game::kFontNames[kFontCount] = {
    L"data.dat/fonts/Arial36",     L"data.dat/fonts/Arial36",     L"data.dat/fonts/Arial24",
    L"data.dat/fonts/Arial24",     L"data.dat/fonts/Arial24",     L"data.dat/fonts/Arial20",
    L"data.dat/fonts/Arial16",     L"data.dat/fonts/Arial20",     L"data.dat/fonts/MyriadPro31",
    L"data.dat/fonts/Garamond26B", L"data.dat/fonts/Franklin18",  L"data.dat/fonts/Cambria18BI",
    L"data.dat/fonts/Franklin21",
};

namespace
{

// A player store value as text; "" when the key is missing.
bool ReadSetting(const char* key, std::string& value)
{
    // On a missing key the result is false and the string keeps what it held, so callers look at
    // the result before the value.
    Prof* prof = Prof::Instance();
    if (!prof->HasValue("Main", key))
        return false;
    value = prof->GetString("Main", key);
    return true;
}

} // namespace

// ---- Construction and destruction ----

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
    mTotemData = new QstTotemData;
    for (int i = 0; i < mSlotCount; ++i)
        mSlotUsed[i] = false;
}

Game::~Game()
{
    // Only a started library is stopped: a font failure returns before it starts.
    if (m_crossPromotionStarted)
        tidelink::Shutdown();
    m_crossPromotionStarted = false;

    DeletePictures();

    // The widget was made with mVideoImage, so it goes before the picture does.
    DeleteVideoWidget();
    delete mVideoPlayer;
    delete mVideoImage;
    mVideoPlayer = nullptr;
    mVideoImage = nullptr;

    if (m_frameManager)
    {
        // The main frame is the application's to delete; take it out of the list first.
        if (m_mainFrame)
        {
            m_frameManager->RemoveFrame(m_mainFrame, false, false);
            delete m_mainFrame;
            m_mainFrame = nullptr;
        }
        m_frameManager->RemoveAllFrames(true, false);
    }
    mPauseWidget = nullptr;

    if (Sexy::GameControllerCommon* state = Sexy::GameControllerCommon::InstancePtr())
    {
        state->DeletePictureSets();
        // Progress is written from the live state, so this comes before the level is released.
        SaveProgress();
        state->ReleaseLevelAndNotify();
        // The controller only borrows this pointer and can outlive the game object. It is cleared
        // before the delete below, and only if it still points to this game's table.
        if (state->mScenesInfo == mScenesInfo)
            state->mScenesInfo = nullptr;
    }

    if (render::ParticleSystem* particles = render::ParticleSystem::InstancePtr())
        particles->ReleaseAtlases();
    SoundTable::Instance()->DeleteSounds();

    delete mScenesInfo;
    mScenesInfo = nullptr;
    delete mTotemData;
    mTotemData = nullptr;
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

void Game::DeletePictures()
{
    // Deleting null does nothing and the pointers are nulled afterwards, so ReleaseRender and the
    // destructor can both call this.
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
    // Taken out of the list before the delete, so that the frame manager keeps no pointer to a
    // dead frame.
    if (m_frameManager)
        m_frameManager->RemoveFrame(mVideoWidget, false, false);
    delete mVideoWidget;
    mVideoWidget = nullptr;
}

void Game::ReleaseRender()
{
    // The window goes before the game object: whatever holds a texture must go now.
    DeletePictures();
    DeleteVideoWidget();
    delete mVideoImage;
    mVideoImage = nullptr;
    for (auto& font : mFonts)
        font = resource::ResPtr<render::BMFont>();
    if (render::ParticleSystem* particles = render::ParticleSystem::InstancePtr())
        particles->ReleaseAtlases();
    // Only the pointers are dropped here. SetCursorType and OnPauseWidgetClose test them and then
    // touch no widget.
    mCursor = nullptr;
    mPauseWidget = nullptr;
    GameApplication::ReleaseRender();
}

void Game::SetFrameManager(std::unique_ptr<widget::FrameManager> frameManager)
{
    m_frameManager = std::move(frameManager);
}

// ---- Start-up ----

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
    // A missing title can come back as the placeholder text set above, so that text falls back to
    // the built-in title just as an empty one does.
    if (m_windowTitle.empty() || m_windowTitle == L"???")
        m_windowTitle = kBuiltInTitle;
    CV_LOG(L"Language file %s", langFile);
    CV_LOG(L"Game title \"%s\"", m_windowTitle);

    Prof* prof = Prof::Instance();
    // The store is loaded twice: here to learn the player's name and the profile list, and again
    // after SetCurrentProfile, before the scene and the settings are read.
    prof->Load();
    mPlayerName = prof->GetPlayerName();
    if (mPlayerName == kPlaceholderPlayer)
        mPlayerName.clear();
    // mPlayerName has to be settled by now, because FillSlots compares each name with it to find
    // the current slot.
    FillSlots(prof->GetProfileNames());

    if (!mPlayerName.empty())
    {
        prof->SetCurrentProfile(mPlayerName);
        prof->Load();
        std::wstring scene;
        if (prof->HasValue("Main", "LastScene"))
            scene = base::StringToWString(prof->GetString("Main", "LastScene"), base::STRING_MODE_UTF8);
        else
        {
            // A start scene that is already set wins over the configured one; the literal is the
            // last resort.
            if (mStartScene.empty())
                mStartScene = base::StringToWString(gGameConfig.GetString("Main", "StartScene", "cabin_2048"),
                                                    base::STRING_MODE_UTF8);
            scene = mStartScene;
        }
        // "scene:name,rest": the scenario reads the step the same way.
        const std::wstring name = Sexy::SplitResumeStep(scene).name;
        Sexy::GameControllerCommon* state = Sexy::GameControllerCommon::Instance();
        if (state->mSetCurrentScene)
            state->mSetCurrentScene(name, std::wstring());
        LoadSettings();
    }
    else
    {
        // Without a player there is no profile to read: the system cursor and a window are used,
        // and the volumes stay as they are.
        mCustomCursor = false;
        mWindowedRequest = true;
    }
    return CV_OK;
}

std::wstring Game::ChooseLanguageFile(const std::wstring& language)
{
    // The language "de" gives res/de_lang.xml. An empty language or a file that does not exist
    // gives the English one.
    const std::wstring file = L"res/" + language + L"_lang.xml";
    if (!language.empty() && file::FileManager::Instance()->IsFileExist(file))
        return file;
    return L"res/en_lang.xml";
}

void Game::FillSlots(const std::vector<std::wstring>& names)
{
    // Every slot is emptied first, so a shorter list leaves no names behind from an earlier call.
    for (int i = 0; i < kMaxSlots; ++i)
    {
        mPlayerNames[i].clear();
        mSlotUsed[i] = false;
    }
    // Stays -1 unless the current player gets a slot, and SaveProgress writes nothing while it is
    // -1.
    mPlayerSlot = -1;
    // Slots are counted, not list positions: the placeholder anywhere among the first names must not
    // push a real player out of reach.
    int slot = 0;
    for (const std::wstring& name : names)
    {
        // Names past the limit get no slot, so a current player among them leaves mPlayerSlot at
        // -1.
        if (slot >= mSlotCount || slot >= kMaxSlots)
            break;
        // With the placeholder first, then Ann and Ben, Ann gets slot 0 and Ben slot 1.
        if (name == kPlaceholderPlayer)
            continue;
        mPlayerNames[slot] = name;
        mSlotUsed[slot] = true;
        if (name == mPlayerName)
            mPlayerSlot = slot;
        ++slot;
    }
    std::wstring list;
    for (int i = 0; i < slot; ++i)
        list += (i ? L", " : L"") + std::to_wstring(i) + L" " + mPlayerNames[i];
    CV_LOG(L"Player slots: %s; current slot %d", list.empty() ? std::wstring(L"none") : list, mPlayerSlot);
}

void Game::LoadSettings()
{
    std::string value;
    mSoundVolume = ReadSetting("SoundVolume", value) ? Sexy::TextToFloat(value.c_str()) : 0.5f;
    mMusicVolume = ReadSetting("MusicVolume", value) ? Sexy::TextToFloat(value.c_str()) : 0.5f;
    mAmbientVolume = ReadSetting("AmbientVolume", value) ? Sexy::TextToFloat(value.c_str()) : 0.5f;
    // Only the exact text "1" switches a flag on. A missing key means no custom cursor here, but a
    // window in the line below.
    mCustomCursor = ReadSetting("CustomCursor", value) && value == "1";
    mWindowedRequest = ReadSetting("Windowed", value) ? value == "1" : true;
}

void Game::ApplyUserSettings()
{
    SoundSystem::Instance()->SetSoundVolume(mSoundVolume);
    AmbientSoundSystem::Instance()->SetVolume(mAmbientVolume);
    SoundSystem::Instance()->SetMusicVolume(mMusicVolume);
    UseSystemCursor(!mCustomCursor);
}

void Game::SetBoard(Sexy::GameBoard* board)
{
    // The board is owned from here on: the one set before is dropped, and null leaves none.
    m_board.reset(board);
    CV_LOG(L"Board requested for scene \"%s\"; the game has no in-game board yet",
           board ? board->m_sceneName : std::wstring());
}

void Game::PlaySceneMusic(const std::wstring& scene)
{
    // The request is only recorded, in order; no sound is started here.
    m_sceneMusicRequests.push_back(scene);
}

void Game::ShowAboutScreen()
{
    ++m_aboutScreenRequests;
    CV_LOG("About screen requested; the game has no about board yet");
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
        // Success is the zero value of CVResultEnum, so the branch is entered on failure only and
        // hands the code on. The same form is used throughout this file.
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

    // The custom cursor is made even when the system one is in use and is then hidden, so that
    // UseSystemCursor can later just show it. If it cannot be made, the start stops here.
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
    // Until SetCursorWidget is called the cursor belongs to this method, so a failed load deletes
    // it and leaves mCursor unchanged.
    if (const CVResultEnum r = cursor->LoadImages(m_render.get()))
    {
        delete cursor;
        return r;
    }
    cursor->SetKind(mCursorType);
    // Starts at the last known pointer position, so the picture does not wait for the next mouse
    // move to get there.
    if (layer::Layer* l = cursor->GetLayer())
        l->SetPosition(m_frameManager->GetLastPoint().x, m_frameManager->GetLastPoint().y);
    mCursor = cursor;
    m_frameManager->SetCursorWidget(cursor, true);
    return CV_OK;
}

void Game::InitSound()
{
    // This seeds the C library's generator only; the Random methods at the end of this file draw
    // from m_random.
    std::srand(unsigned(std::time(nullptr)));
    AmbientSoundSystem::Instance()->Load(L"res/ambient.xml");
}

CVResultEnum Game::LoadResources()
{
    const std::wstring config = L"res/game.xml";
    if (!file::FileManager::Instance()->IsFileExist(config))
        CV_LOG_ERROR(L"Configuration '%s' is missing; every value takes its default", config);
    gGameConfig.Load(config);

    delete mScenesInfo;
    mScenesInfo = new ScenesInfo;
    mScenesInfo->Load();
    Sexy::GameControllerCommon::Instance()->mScenesInfo = mScenesInfo;

    gSoundTable = SoundTable::Instance();
    gSoundTable->Load();
    InitSound();

    // A font is the one resource here whose failure ends the loading. The return comes before the
    // cross-promotion library starts and before mResourcesLoaded is set, while a picture that
    // cannot be loaded does not stop the game.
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

    tidelink::Initialize(kGameId, nullptr);
    m_crossPromotionStarted = true;

    delete mDoorImage;
    mDoorImage = LoadImage(L"data.dat/images/door");
    delete mItemCursorImage;
    mItemCursorImage = LoadImage(L"data.dat/images/cursor_item");

    ApplyUserSettings();
    // Set last, because StartIntroVideo reads it to decide whether a failed video still has to
    // load the resources.
    mResourcesLoaded = true;
    return CV_OK;
}

// ---- The intro ----

CVResultEnum Game::StartIntroVideo()
{
    // The order of the steps matters: the stream is opened first because the picture takes its
    // size from it, and the screen is made last because it is handed that picture.
    static constexpr const wchar_t* kIntro = L"data.dat/video/01_Intro.ogv";
    // Whatever step fails, the game goes on to the main menu with its resources.
    auto fail = [this](const char* step, CVResultEnum r) {
        CV_LOG_ERROR("The intro video could not start (%s, code %d); the main menu comes at once", step, int(r));
        delete mVideoPlayer;
        mVideoPlayer = nullptr;
        delete mVideoImage;
        mVideoImage = nullptr;
        // A failure at the stream or the picture comes before the resources are loaded, so they
        // are loaded here. A failure at the screen comes after, and they are not loaded twice.
        if (!mResourcesLoaded)
        {
            const CVResultEnum loaded = LoadResources();
            if (loaded)
                return loaded;
        }
        // Leaves the state of a video that has ended: UpdateGame may pause the game from now on,
        // and a late OnVideoDone finds nothing to close and opens no second menu.
        mIntroStarted = true;
        mVideoDone = true;
        ShowMainMenu();
        // The error is returned although the menu is up, so CV_OK from StartIntroVideo means that
        // the video is running.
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
    // A success code without a picture is a failure too; CV_FAIL replaces the zero code then, so
    // that the caller does not take it for success.
    if (made || !mVideoImage)
        return fail("video picture", made ? made : CV_FAIL);
    // Its own failure is logged by it and stops the start as before.
    if (const CVResultEnum r = LoadResources())
    {
        delete mVideoPlayer;
        mVideoPlayer = nullptr;
        delete mVideoImage;
        mVideoImage = nullptr;
        return r;
    }
    // A maker set on this game wins over the shared default. If both are empty there is no screen,
    // and the start fails over to the menu.
    const VideoWidgetMaker& maker = m_videoWidgetMaker ? m_videoWidgetMaker : DefaultVideoWidgetMaker();
    widget::Frame* screen = maker ? maker(this, mVideoImage) : nullptr;
    if (!screen || !m_frameManager)
    {
        delete screen;
        return fail("video screen", CV_FAIL);
    }
    mVideoWidget = screen;
    // The screen is wider than the 1024 units of the scene: from -171 it reaches to 1195, which is
    // 171 units beyond each side.
    screen->SetHitRect(-171.0f, 0.0f, 1366.0f, 768.0f);
    m_frameManager->AddFrame(screen, true, true, true);
    // From here on UpdateGame drives the player, which it does only while this flag is false.
    mVideoDone = false;
    mVideoPlayer->Update(0.1f, *mVideoImage);
    mIntroStarted = true;
    return CV_OK;
}

Game::VideoWidgetMaker& Game::DefaultVideoWidgetMaker()
{
    // Returned by reference so that a maker can be assigned from outside; it is empty until then.
    static VideoWidgetMaker maker;
    return maker;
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
    // Once this is set and the widget and player are null, a further call returns at the test
    // above.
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
    // The slot indexes mFonts directly, so a number outside the table is refused before anything
    // is fetched.
    if (slot < 0 || slot >= kFontCount)
        return CV_FAIL;
    mFonts[slot] = resource::ResourceManager::Instance()->Get<render::BMFont>(name);
    render::BMFont* font = mFonts[slot].Get();
    if (!font)
        return CV_FAIL;
    font->SetRender(m_render.get());
    // Names repeat in the table: Arial24 stands in slots 2, 3 and 4. If the resource manager hands
    // back a font that is loaded already, it is not loaded again.
    return font->IsLoaded() ? CV_OK : font->Load();
}

// ---- Every frame ----

CVResultEnum Game::UpdateGame(float dt)
{
    // While the application is inactive, neither the video nor the ambient sound advances. Before
    // the intro has started no pause screen is put up and the update runs on as usual.
    if (mInactive && mIntroStarted)
    {
        // The pointer keeps later inactive updates from adding a second pause screen;
        // OnPauseWidgetClose clears it, so that a new one can be made.
        if (!mPauseWidget && m_frameManager)
        {
            mPauseWidget = new PauseWidget(this);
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
        // The first false keeps the object alive after the removal, as in DeleteVideoWidget,
        // because DeleteLater is still called on it.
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
    // The zeros go to the sound systems only. mSoundVolume, mAmbientVolume and mMusicVolume keep
    // the player's choice, which OnApplicationActivate puts back.
    sound->SetSoundVolume(0);
    AmbientSoundSystem::Instance()->SetVolume(0);
    sound->SetMusicVolume(0);
    sound->Pause();
}

void Game::OnApplicationActivate()
{
    // There is no early return as in OnApplicationDeactivate: a repeated report just sets the same
    // volumes again.
    mInactive = false;
    SoundSystem* sound = SoundSystem::Instance();
    sound->Start();
    sound->SetSoundVolume(mSoundVolume);
    AmbientSoundSystem::Instance()->SetVolume(mAmbientVolume);
    sound->SetMusicVolume(mMusicVolume);
}

void Game::SwitchScreenMode(const SwitchScreenModeRequestMessage& message)
{
    // Read before the base class acts, so that the store is written only when the mode has really
    // changed. A switch that did not happen leaves the saved setting alone.
    const bool wasWindowed = IsWindowed();
    GameApplication::SwitchScreenMode(message);
    if (!mWindow || IsWindowed() == wasWindowed)
        return;
    Prof::Instance()->SetValue("Main", "Windowed", IsWindowed() ? "1" : "0");
    Prof::Instance()->Save();
}

bool Game::IsWindowed() const
{
    // Before there is a window, the answer is the mode that the settings asked for.
    return mWindow ? mWindow->IsWindowed() : mWindowedRequest;
}

// ---- Cursor ----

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
        // If the custom cursor cannot be made, the system one stays on, so the player is not left
        // without a pointer.
        ShowSystemCursor(true);
        return;
    }
    // mCursor is set here: either it existed before or CreateCursor has just succeeded, which
    // assigns it.
    mCursor->SetVisible(true);
    ShowSystemCursor(false);
}

void Game::SetCursorType(int kind)
{
    if (m_videoOwnsCursor)
    {
        // Only the latest request is held: kinds 2 and then 5 asked for during the video leave 5
        // to be applied afterwards.
        m_heldCursorType = kind;
        return;
    }
    // Remembered even when there is no cursor yet, because CreateCursor gives this kind to the one
    // it makes.
    mCursorType = kind;
    if (mCursor)
        mCursor->SetKind(kind);
}

void Game::SetVideoOwnsCursor(bool owns)
{
    // Has to change before the SetCursorType call below, which would otherwise hold the kind again
    // instead of applying it.
    m_videoOwnsCursor = owns;
    if (!owns && m_heldCursorType >= 0)
    {
        const int kind = m_heldCursorType;
        // -1 means that nothing is held, so the same request is not applied again after the next
        // video.
        m_heldCursorType = -1;
        SetCursorType(kind);
    }
}

// ---- Saving ----

void Game::SaveProgress()
{
    Sexy::GameControllerCommon* state = Sexy::GameControllerCommon::InstancePtr();
    // Without a current slot, a controller or a loaded state nothing is written, so an unfinished
    // load cannot replace saved progress.
    if (mPlayerSlot == -1 || !state || !state->mIsLoaded)
        return;
    Prof* prof = Prof::Instance();
    // Put into the store before the state saves itself. %g keeps six significant digits, so
    // 12.3456789 is stored as 12.3457.
    prof->SetValue("Main", "HintTime", Sexy::Format("%g", mHintTime));
    if (state->mSaveScenes)
        state->mSaveScenes();
    state->SaveToProfile();
    // The state's save already wrote the store; the second write changes nothing on disk.
    prof->Save();
}

void Game::ShowMainMenu()
{
    // Until the game shell's main menu exists, the start board stands in for it.
    CV_LOG("Main menu requested; the start board stands in for it");
    if (m_frameManager)
        SetMainFrame(new StartBoard);
}

render::Image* Game::LoadImage(const std::wstring& name, file::Container* container)
{
    // Without a render the result is null, and the picture members simply stay empty.
    return m_render ? CreateImage(name, container) : nullptr;
}

// ---- Randomness ----

float Game::RandomUnit()
{
    // The generator gives 0 to 4294967295 and is divided by that largest value, so both 0 and 1
    // can come out. Rounding to float also lifts values just below 1 to exactly 1.
    return float(double(m_random()) / double(std::mt19937::max()));
}

int Game::RandomInt(int n)
{
    // The product is cut towards zero: n = 6 and a unit value of 0.75 give 4.5 and so 4. With n =
    // 0 the result is 0.
    const int value = int(double(n) * double(RandomUnit()));
    // A unit value of exactly 1 would give n itself, one past the range.
    return n > 0 && value >= n ? n - 1 : value;
}

float Game::RandomUpTo(float max)
{
    // Both ends can come out, 0 as well as max itself.
    return max * RandomUnit();
}

float Game::RandomInRange(const std::pair<float, float>& range)
{
    // For the range 2 to 5 a unit value of 0.5 gives 3.5. Equal ends give that one value but still
    // use up a random number, which shifts the sequence for later calls.
    return range.first + (range.second - range.first) * RandomUnit();
}
