// The in-game board.
//
// Index of this file:
// [SECTION] Top board
// [SECTION] Construction and teardown
// [SECTION] Init: the interface
// [SECTION] Init: the scene and its pool
// [SECTION] Update
// [SECTION] Drawing
// [SECTION] Input
// [SECTION] Buttons and windows

#include "Src/Game/board/GameBoard.h"

#include "Corvane/Core/Base/Delegate.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/Gui/GameControlHelper.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/dialogs/GameMenu.h"
#include "Src/Game/dialogs/OptionsDialog.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/HintButton.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/gui/ToolTip.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QuestionDialog.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/quest/ui/QstMap.h"
#include "Src/Game/quest/ui/QstPoolWidget.h"
#include "Src/Game/story/Scenario.h"
#include "Src/Game/util/GameUtil.h"

namespace Sexy
{

namespace
{

constexpr int kMessageFont = 6;
constexpr float kHintBurstX = 90.0f, kHintBurstY = 660.0f;
constexpr const char* kHintEffect = "hint";
// Stands in for a configured zoom time that is zero or negative, because Update divides by the
// zoom time.
constexpr float kMinZoomTime = 0.1f;
constexpr int kCursorArrow = 1;
constexpr int kCursorMagnifier = 5;

widget::FrameManager* Frames()
{
    return gGame ? gGame->GetFrameManager() : nullptr;
}

// A missing layer counts as fully faded, so UpdateMinigameControls does not wait for a button that
// was not built.
float Opacity(const layer::Layer* layer)
{
    return layer ? layer->GetAlpha() : 0.0f;
}

// Moves the layer's opacity toward the target; true once it is there (or there is no layer).
bool FadeTo(layer::Layer* layer, float step, float target)
{
    if (!layer)
        return true;
    // Approach changes the value it is given, so the opacity goes through a local and is written
    // back.
    float alpha = layer->GetAlpha();
    const bool arrived = Approach(alpha, step, target);
    layer->SetAlpha(alpha);
    return arrived;
}

// The exact comparison with 0 works because a fade ends on its target value and not just near it.
void ShowByOpacity(layer::Layer* layer)
{
    if (layer)
        layer->SetVisible(layer->GetAlpha() != 0.0f);
}

// Compares pointers without following them. Frames still waiting to be added are in another list,
// which IsListedPending searches.
bool IsListed(const widget::FrameManager* frames, const widget::Frame* frame)
{
    if (!frames)
        return false;
    for (const auto& entry : frames->GetFrames())
        if (entry.first == frame)
            return true;
    return false;
}

} // namespace

// [SECTION] Top board

TopBoard::TopBoard(QstPoolWidget* poolWidget, TopBoard** owner) : m_poolWidget(poolWidget), m_owner(owner)
{
    SetListener(this, true);
}

// Clears the board's own pointer to this frame. The frame manager may delete the frame first, and
// the board would otherwise keep a dangling pointer.
TopBoard::~TopBoard()
{
    if (m_owner)
        *m_owner = nullptr;
}

CVResultEnum TopBoard::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    DrawDrag(graphics);
    return CV_OK;
}

void TopBoard::DrawDrag(render::Graphics* graphics)
{
    if (m_poolWidget)
        m_poolWidget->DrawDrag(graphics);
}

// [SECTION] Construction and teardown

GameBoard::GameBoard(const std::wstring& scene)
    : GameBase(true, scene), m_toolTip(std::make_unique<ToolTip>(gGame))
{
    MessageBubbleArea area;
    area.width = skin::LogicalWidth(gGame);
    area.marginLeft = kBannerMarginLeft;
    area.marginTop = kBannerMarginTop;
    area.marginRight = kBannerMarginRight;
    area.marginBottom = kBannerMarginBottom;
    m_bubble = std::make_unique<MessageBubble>(area, math::Color(1.0f, 1.0f, 1.0f, 1.0f), gGame);
    // The one place the board makes its start-tutorial question.
    m_question = new QuestionDialog(
        GetTutorialText(L"start"),
        std::make_shared<base::MemberDelegate0<GameBoard, void>>(this, &GameBoard::OnStartTutorialYes),
        std::make_shared<base::MemberDelegate0<GameBoard, void>>(this, &GameBoard::OnStartTutorialNo), gGame);
    // The configuration does not change while the game runs.
    const float zoomTime = gGameConfig.GetFloat("TimeZoom", "SceneExit", 0.0f);
    m_zoomTime = zoomTime > 0.0f ? zoomTime : kMinZoomTime;
}

// The order matters. The drag ends while scene and pool are still there, and the top board goes
// before the pool widget it draws from. The buttons are taken off the board before they are
// deleted, and the question goes near the end because its answers call into this board.
GameBoard::~GameBoard()
{
    // A board switch gives the held item back; at exit the item stays held, as it was saved.
    if (m_scene && m_pool && !(gGame && gGame->IsExiting()))
        m_pool->EndDrag(false);
    // The set is the game state's, which may have released it already.
    m_pictures = nullptr;
    m_back = {};
    // Works on a copy, since the member is cleared before the frame is removed or deleted. A frame
    // that a manager holds, or is about to take, must be removed through that manager; one that
    // was never handed over is deleted directly.
    if (TopBoard* top = m_topBoard)
    {
        top->Forget();
        m_topBoard = nullptr;
        // Not taken off by UnloadRes (a board dropped without it): it must not outlive the board.
        if (widget::FrameManager* frames = top->GetFrameManager())
            frames->RemoveFrame(top, true, true);
        else if (IsListedPending(top))
            Frames()->RemoveFrame(top, true, true);
        else
            delete top;
    }
    m_poolWidget.reset();
    m_toolTip.reset();
    m_bubble.reset();
    for (gui::GButton** button : {&m_chest, &m_journal, &m_menu})
        if (*button)
        {
            RemoveWidget(*button, true);
            delete *button;
        }
    // Handled apart from the loops because a HintButton pointer cannot stand in a list of GButton
    // pointers.
    if (m_hint)
    {
        RemoveWidget(m_hint, true);
        delete m_hint;
    }
    for (gui::GButton** button : {&m_map, &m_restart, &m_skip})
        if (*button)
        {
            RemoveWidget(*button, true);
            delete *button;
        }
    if (m_question)
    {
        // Its answers reach this board: it goes with it, now when it is on the screen, with the
        // frame manager's additions when it is still waiting to be shown.
        m_question->Forget();
        // Three cases: on the screen it is removed and deleted at once; still waiting it is
        // removed with the deferred changes; otherwise the board is its sole holder and deletes
        // it. The last case also covers a question already answered, because the answers remove it
        // without deleting it.
        widget::FrameManager* frames = Frames();
        if (IsListed(frames, m_question))
            frames->RemoveFrame(m_question, true, false);
        else if (m_questionQueued && frames)
            frames->RemoveFrame(m_question, true, true);
        else
            delete m_question;
    }
    delete m_hintBurst;
}

// Tells a frame that was handed to the frame manager but not yet added from one that was never
// handed over. The destructor needs the difference to decide who deletes the top board.
bool GameBoard::IsListedPending(const widget::Frame* frame) const
{
    const widget::FrameManager* frames = Frames();
    if (!frames)
        return false;
    for (const auto& add : frames->GetPendingAdds())
        if (add.frame == frame)
            return true;
    return false;
}

// Closes the journal, map and totem windows and the top board while the board is still on a frame
// manager. The removals are deferred, but the board's pointers are cleared at once, so the
// destructor does not touch these frames again.
CVResultEnum GameBoard::UnloadRes()
{
    if (GetFrameManager())
    {
        DropFrame(m_book, true);
        DropFrame(m_mapWindow, true);
        DropFrame(m_totem, true);
        if (m_topBoard)
        {
            m_topBoard->Forget();
            // DropFrame takes a reference to a plain Frame pointer, which a TopBoard pointer
            // cannot bind to, hence the local.
            widget::Frame* top = m_topBoard;
            m_topBoard = nullptr;
            DropFrame(top, true);
        }
    }
    if (gGame)
        gGame->SetCursorType(kCursorArrow);
    return CV_OK;
}

// Removes and deletes the frame and clears the caller's pointer in one go, so calling it twice
// does no harm. Use deferred when the call may come from the frame's own code, which must not be
// deleted while it runs.
void GameBoard::DropFrame(widget::Frame*& frame, bool deferred)
{
    if (!frame)
        return;
    if (widget::FrameManager* frames = Frames())
        frames->RemoveFrame(frame, true, deferred);
    frame = nullptr;
}

std::string GameBoard::GetAmbientSoundsId()
{
    return m_scene ? m_scene->m_ambientSounds : std::string();
}

// The pool's name serves as the music id, so scenes that share a pool share the id. Without a
// scene the id is "1".
std::string GameBoard::GetMusicId()
{
    return base::WStringToString(GetPoolName(), base::STRING_MODE_UTF8);
}

std::wstring GameBoard::GetPoolName() const
{
    return m_scene ? m_scene->GetPoolName() : std::wstring(L"1");
}

PlayerInfo* GameBoard::GetPlayerInfo() const
{
    return GameControllerCommon::GetPlayerInfo();
}

// Runs the same scene group as the last step of AttachScene.
CVResultEnum GameBoard::OnCompleteStartTransform()
{
    if (m_scene)
        m_scene->RunOnCompleteLoad();
    return CV_OK;
}

// Needs the pool that AttachScene fetches, so it does nothing before that step or when the scene
// could not be attached.
void GameBoard::DoResLoaded()
{
    if (!m_pool)
        return;
    m_pool->LoadImages();
    m_pool->LoadItemResources();
}

// Twice the horizontal interface offset: an offset of 40 moves things by 80. Buttons take it once,
// in PlaceButton, while pictures and the message text add it on every draw.
float GameBoard::OffsetX() const
{
    return gGame ? 2.0f * float(gGame->mInterfaceOffset[0]) : 0.0f;
}

// Null for an index outside the frames, and also for a frame that was not built.
layer::Layer* GameBoard::GetMapFrameLayer(int index) const
{
    return index >= 0 && index < kMapFrames ? m_mapFrames[index] : nullptr;
}

// [SECTION] Init: the interface

CVResultEnum GameBoard::Fail(int step, const std::wstring& what, CVResultEnum code)
{
    // Keeps the number of the failed step, which matches the numbered steps of BuildInterface and
    // AttachScene, and hands the code back so that the caller can return it in the same statement.
    m_failedStep = step;
    CV_LOG_ERROR(L"The in-game board of \"%s\" stops at step %d: %s; it runs without its scene\n", mSceneName, step,
                 what);
    return code;
}

// The scene is attached when the interface reports no failure. A picture set that does not open is
// no failure here, since BuildInterface then returns CV_OK, but a button that cannot be built
// stops the board without its scene.
CVResultEnum GameBoard::Init()
{
    CVResultEnum r = BuildInterface();
    if (r == CV_OK)
        r = AttachScene();
    // The next board takes the same pictures without decoding them again.
    if (m_pictures)
        m_pictures->KeepLoadedTextures();
    return r;
}

// Shifts the layer by the offset and adds the button unless it is already a child. Each call
// shifts again, so a button must be placed exactly once.
void GameBoard::PlaceButton(widget::Widget* button, layer::Layer* layer)
{
    if (layer)
        layer->SetPositionX(layer->GetPosition().x + OffsetX());
    if (button->GetParent() != this)
        AddWidget(button, nullptr);
}

// Pass place = false for a button that gets more layers: it is added unmoved, and the caller calls
// PlaceButton after the last layer. The chest, the map and the skip button are built that way.
CVResultEnum GameBoard::MakeButton(gui::GButton*& out, const std::wstring& prefix, const wchar_t* normal,
                                   const std::wstring& caption, bool place)
{
    const CVResultEnum r = CreateGButton(this, gGame, m_pictures->m_container, static_cast<widget::ButtonListener*>(this),
                                         &out, prefix, caption, kButtonCaptionFont, normal);
    if (r != CV_OK)
    {
        // Not added: the board holds no button with missing pictures.
        delete out;
        // Update, the cursor code and the destructor all test the button for null, so a failed one
        // is simply passed over.
        out = nullptr;
        return r;
    }
    // A button with layers of its own moves once they are added: they are placed against the
    // button's unmoved pictures, and then move with it.
    if (place)
        PlaceButton(out, out);
    else
        AddWidget(out, nullptr);
    return CV_OK;
}

// The board owns the picture from here on. The rectangle is kept even when the picture is missing,
// and the minigame message still uses that of the paper.
void GameBoard::TakeImage(InterfaceImage& out, const std::wstring& name)
{
    out.rect = m_pictures->GetLayerRect(name);
    out.image.reset(m_pictures->TakeTexture(name));
    if (!out.image)
        CV_LOG_ERROR(L"The interface set \"%s\" has no picture \"%s\"; it is not drawn\n", kInterfaceSet, name);
}

// A button or button layer that fails ends the build with its step number, while a single missing
// picture is just logged and skipped when drawing. Buttons built before a failure stay and are
// deleted with the board.
CVResultEnum GameBoard::BuildInterface()
{
    // 1. The picture set. Without it the board has no interface but still plays its scene.
    m_pictures = GameControllerCommon::Instance()->GetRamka();
    if (!m_pictures->m_container)
    {
        CV_LOG_ERROR(L"The interface set \"%s\" does not open; the board shows its scene without interface\n",
                     kInterfaceSet);
        // With the set gone the buttons and pictures stay empty, which is why the code that uses
        // them tests for null. AttachScene then gives the pool a null set.
        m_pictures = nullptr;
        return CV_OK;
    }
    // The board's pictures share a few textures, so that its frame is a handful of device draws.
    m_pictures->PackTextures(L"int/");
    // 2. The back.
    TakeImage(m_back, L"int/back");

    // 3 to 5. The chest, shown once the totem has been opened.
    if (const CVResultEnum r = MakeButton(m_chest, L"int/chest/", L"in", L"", false); r != CV_OK)
        return Fail(3, L"the chest button's pictures", r);
    for (const auto& [name, mode] : {std::pair{L"int/chest/glow", gui::HIT_MODE_KEEP},
                                     std::pair{L"int/svaya", gui::HIT_MODE_NONE}})
        if (const CVResultEnum r = m_chest->AddLayer(name, mode, m_chest); r != CV_OK)
        {
            // MakeButton has already added the chest, so it must leave the board before it is
            // deleted.
            RemoveWidget(m_chest, true);
            delete m_chest;
            m_chest = nullptr;
            return Fail(3, std::wstring(L"the chest's layer \"") + name + L"\"", r);
        }
    PlaceButton(m_chest, m_chest);
    if (!(gGame && gGame->Player().mTotemData && gGame->Player().mTotemData->m_isOpened))
    {
        // Hidden and fully transparent together, so that UpdateMinigameControls can fade it in
        // from 0 if the totem is opened while this board is up.
        m_chest->SetVisible(false);
        m_chest->SetAlpha(0.0f);
    }

    // 6. Journal, 7. menu.
    if (const CVResultEnum r = MakeButton(m_journal, L"int/book/", L"in", L""); r != CV_OK)
        return Fail(6, L"the journal button's pictures", r);
    if (const CVResultEnum r = MakeButton(m_menu, L"int/menu/", L"in", L"IngameMenu"); r != CV_OK)
        return Fail(7, L"the menu button's pictures", r);

    // 8. The map with its ten hover frames.
    if (const CVResultEnum r = MakeButton(m_map, L"int/map/", L"in", L"", false); r != CV_OK)
        return Fail(8, L"the map button's pictures", r);
    for (int i = 0; i < kMapFrames; ++i)
    {
        // The pictures count from 1 and the array from 0: index 0 takes "int/map/ac_anim/1".
        const std::wstring name = L"int/map/ac_anim/" + std::to_wstring(i + 1);
        if (const CVResultEnum r = m_map->AddLayer(name, gui::HIT_MODE_NONE, m_map, &m_mapFrames[i]); r != CV_OK)
            return Fail(8, L"the map's layer \"" + name + L"\"", r);
        m_mapFrames[i]->SetVisible(false);
    }
    PlaceButton(m_map, m_map);
    // -1 stands for no frame shown, which holds until the pointer first reaches the map.
    m_mapFrame = -1;
    m_mapTimer = 0.0f;
    m_mapState = MAP_IDLE;

    // 9. The hint bottle.
    m_hint = new HintButton(gGame);
    if (const CVResultEnum r = m_hint->Init(m_pictures->m_container, L"int/hint/back", L"int/hint/back",
                                            L"int/hint/back");
        r != CV_OK)
    {
        // Not added to the board yet, so it can be deleted without RemoveWidget.
        delete m_hint;
        m_hint = nullptr;
        return Fail(9, L"the hint bottle's pictures", r);
    }
    m_hint->SetButtonListener(static_cast<widget::ButtonListener*>(this));
    PlaceButton(m_hint, m_hint);

    // 10. Restart, 11. skip with its back behind: both wait hidden for a minigame.
    if (const CVResultEnum r = MakeButton(m_restart, L"int/restart/", L"in", L"RestartButton"); r != CV_OK)
        return Fail(10, L"the restart button's pictures", r);
    // Opacity 0 goes with the hidden state: UpdateMinigameControls sets visibility from opacity,
    // so hiding alone would last just until the next update.
    m_restart->SetVisible(false);
    m_restart->SetAlpha(0.0f);
    if (const CVResultEnum r = MakeButton(m_skip, L"int/skip/", L"button", L"SkipButton", false); r != CV_OK)
        return Fail(11, L"the skip button's pictures", r);
    if (const CVResultEnum r = m_skip->AddLayerBehind(L"int/skip/back", gui::HIT_MODE_NONE, m_skip); r != CV_OK)
        return Fail(11, L"the skip button's back", r);
    PlaceButton(m_skip, m_skip);
    m_skip->SetVisible(false);
    m_skip->SetAlpha(0.0f);

    // 13. The five interface images.
    TakeImage(m_skipBack, L"int/skip/back");
    TakeImage(m_skipBar, L"int/skip/bar");
    TakeImage(m_minigameBack, L"int/minigame_back");
    TakeImage(m_paperBack, L"int/items/paper_back");
    TakeImage(m_itemFrame, L"int/items/frame");
    return CV_OK;
}

// [SECTION] Init: the scene and its pool

CVResultEnum GameBoard::AttachScene()
{
    // 14. The current scene, with the list the board was made for.
    QstGameControllerScene* controller = QstGameControllerScene::Instance();
    // Selected first, because GetLevel takes no name and gives the current scene.
    controller->SetCurrentScene(mSceneName, m_listName);
    QstScene* scene = controller->GetLevel();
    if (!scene)
        return Fail(14, L"no scene", CV_FAIL);
    if (!m_listName.empty())
        scene->SetCurrentRomashka(m_listName);

    // 15. Its pool, with the board's handlers.
    m_pool = controller->GetPool(scene->GetPoolName());
    // The pool belongs to the controller and not to the board, and the handlers hold plain
    // pointers to the board and the scene. They must not be called once either of these is gone.
    m_pool->SetCallbacks(
        m_pictures, 100, [this](QstItem* item, int unused, const std::wstring& action)
        { OnPoolDrop(item, unused, action); },
        [this](const std::wstring& text, const std::wstring& section, const std::wstring& key, float seconds)
        { OnPoolTooltip(text, section, key, seconds); },
        [scene](QstItem* item, QstItemState* state) { return scene->OnPoolClick(item, state); });

    // 16. The scene is shown by this board.
    scene->Activate(m_pool, QstMsgBubbleCallback::Bind<GameBoard, &GameBoard::OnSceneMessage>(this), 0, {}, {}, {},
                    {});
    // Set after Activate, so pool drops that arrive during activation are ignored by OnPoolDrop.
    // Scene messages already work then, since the banner was made in the constructor.
    m_scene = scene;

    // 17. The pool widget, and the top board that draws the dragged item above every frame.
    m_poolWidget = std::make_unique<QstPoolWidget>(m_pool);
    if (widget::FrameManager* frames = Frames())
    {
        // Gets the address of the member so that its destructor can clear it. It also keeps a
        // plain pointer to the pool widget, which therefore has to outlive its use there.
        m_topBoard = new TopBoard(m_poolWidget.get(), &m_topBoard);
        frames->AddFrame(m_topBoard, true, true, true);
    }

    // 18. The board's resources.
    GameBase::Init();
    // The pool must be known by now: DoResLoaded loads the pool's pictures and item resources and
    // does nothing without one.
    LoadRes();
    DoResLoaded();

    // 19. The story flow learns of the scene; its on-complete-load group runs.
    Scenario* scenario = Scenario::Instance();
    // Given before StartGame, so that the scenario has its frame manager when the scene starts.
    if (widget::FrameManager* frames = Frames())
        scenario->SetFrameManager(frames);
    scenario->StartGame(mSceneName);
    m_scene->RunOnCompleteLoad();
    return CV_OK;
}

void GameBoard::OnPoolDrop(QstItem* item, int /*unused*/, const std::wstring& action)
{
    // An empty action means that the drop has nothing to run.
    if (m_scene && !action.empty())
        m_scene->DoItemRunAction(item, action, true, true, false, true);
}

void GameBoard::OnPoolTooltip(const std::wstring& text, const std::wstring& /*section*/, const std::wstring& /*key*/,
                              float seconds)
{
    // Pool texts go to the tooltip, which PostDraw paints over the buttons. Scene texts go to the
    // banner, which PreDraw paints under them.
    m_toolTip->Show(text, 0, 0, seconds);
}

void GameBoard::OnSceneMessage(const std::wstring& text, const std::wstring& /*section*/,
                               const std::wstring& /*key*/, float seconds)
{
    m_bubble->Show(text, 0, 0, seconds);
}

// [SECTION] Update

void GameBoard::StartSceneTransition(QstScene* previous, bool zoomIn, int x, int y)
{
    // The old scene is borrowed, not owned: it must stay alive until the new one has faded in,
    // when Update lets go of the pointer.
    m_previous = previous;
    if (m_previous)
        m_previous->m_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    // The zoom value runs from 1 to 0 when zooming in and from 0 to 1 otherwise. Update starts the
    // fade once it is below 1 in the first case, so almost at once, and above 0.8 in the second,
    // so after four fifths of the zoom time.
    m_zoomValue = zoomIn ? 1.0f : 0.0f;
    m_zoomRunning = true;
    m_zoomIn = zoomIn;
    m_transitionPoint = {float(x), float(y)};
    m_fadeIn = 0.0f;
    // The new scene starts fully transparent; Update raises its opacity with the fade.
    if (m_scene)
        m_scene->m_colour = {1.0f, 1.0f, 1.0f, 0.0f};
    // Arms the entry step again, which Update runs once the old scene has gone.
    m_sceneEntered = false;
}

// The early return freezes scenes, fades, timers and the pool together. The order below matters:
// the fade can release the old scene, that lets the entry run in the same update, and the scene is
// updated after its entry.
CVResultEnum GameBoard::Update(float dt)
{
    // 1. Nothing moves while the game is inactive or its menu is open.
    if (gGame && (gGame->mInactive || gGame->mGameMenuOpen))
        return CV_OK;

    // 2. The start-tutorial question, asked once per player.
    if (PlayerInfo* player = GetPlayerInfo(); player && !player->mSkipTutorialAsk)
    {
        // Set before the configuration is read, so a player who comes by while the dialog is
        // switched off is not asked later either.
        player->mSkipTutorialAsk = true;
        if (gGameConfig.GetString("ShowStartTutorialDialog", "Game", "1") != "0" && !m_questionShown && m_question)
            if (widget::FrameManager* frames = Frames())
            {
                frames->AddModalFrame(m_question, true);
                m_questionShown = true;
                // The frame may wait in the manager's additions for a while; the flag tells the
                // destructor that deleting it directly would be wrong.
                m_questionQueued = true;
            }
    }

    // 3, 4. The hint burst.
    if (gGame && gGame->mHintBurstRequest)
    {
        // Cleared at once, so one request gives one burst. A new request during a burst starts it
        // afresh.
        gGame->mHintBurstRequest = false;
        StartHintBurst();
    }
    if (m_hintBurst)
        m_hintBurst->Update(dt);

    // 5. The new scene fades in once the exit zoom has gone far enough.
    if (((m_zoomIn && m_zoomValue < 1.0f) || (!m_zoomIn && m_zoomValue > 0.8f)) && m_fadeIn != 1.0f)
        if (Approach(m_fadeIn, dt, 1.0f))
            m_previous = nullptr;
    // Written on every running update, so a colour that other code gives the current scene does
    // not last.
    if (m_scene)
        m_scene->m_colour = {1.0f, 1.0f, 1.0f, m_fadeIn};

    // 6. The exit zoom.
    if (m_zoomRunning && Approach(m_zoomValue, dt / m_zoomTime, m_zoomIn ? 0.0f : 1.0f))
        m_zoomRunning = false;

    // 7. The scene's entry, once, after the previous scene has gone.
    if (m_scene && !m_sceneEntered && !m_previous)
    {
        m_scene->RunOnEnter();
        m_sceneEntered = true;
        if (PlayerInfo* player = GetPlayerInfo())
            player->GetInterfaceDataCluster(m_scene->GetPoolName());
    }

    // 8. The panel keeps out of a minigame message's way.
    if (m_scene && m_pool)
        m_pool->SetMinigameMessageShown(!m_scene->GetMinigameMessage().empty());

    // 9. The scenes, the tooltip, the banner, the pool.
    if (m_previous)
        m_previous->Update(dt);
    // The tooltip and the banner run on even when the board has no scene.
    m_toolTip->Update(dt);
    m_bubble->Update(dt);
    if (m_scene)
        m_scene->Update(dt);
    if (m_poolWidget)
        m_poolWidget->Update(dt);

    // 10. The map button and the minigame controls.
    UpdateMapButton(dt);
    // Reads the skip charge before it grows below, so the skip button begins to show one update
    // after the charge is full.
    UpdateMinigameControls(dt);

    // 11. The skip charge fills in 10 s of minigame and never empties.
    if (m_scene && m_scene->IsMinigame())
        Approach(m_skipCharge, 0.1f * dt, 1.0f);

    // 12. The cursor over the buttons.
    UpdateCursor();
    return CV_OK;
}

void GameBoard::StartHintBurst()
{
    // The old burst goes first and the pointer is replaced on the next line. If no emitter can be
    // made it stays null, and updating and drawing skip it.
    delete m_hintBurst;
    m_hintBurst = render::ParticleSystem::Instance()->CreateEmitter(kHintEffect);
    if (!m_hintBurst)
        return;
    m_hintBurst->SetPosition({kHintBurstX, kHintBurstY}, 1);
    m_hintBurst->SetLoopMode(0);
    m_hintBurst->SetState(1);
}

// Plays the frames once when the pointer is over the map, then rests before it can play again.
// Moving off the button does not stop a play that has begun, and a pointer that stays on the
// button starts the next one after the rest.
void GameBoard::UpdateMapButton(float dt)
{
    if (!m_map)
        return;
    if (m_mapState == MAP_IDLE && m_map->IsOver())
        m_mapState = MAP_PLAYING;
    if (m_mapState == MAP_PLAYING)
    {
        // True for the first play alone. Afterwards frame 0 stays visible through rest and idle
        // with the timer run down, so a later play goes straight on to frame 1.
        if (m_mapFrame == -1)
        {
            m_mapFrame = 0;
            m_mapTimer = kMapFrameTime;
        }
        // At most one frame is passed per update, so a long time step slows the animation but
        // skips no picture.
        if (Approach(m_mapTimer, dt, 0.0f))
        {
            ++m_mapFrame;
            m_mapTimer = kMapFrameTime;
            if (m_mapFrame == kMapFrames)
            {
                // Back to the first picture, which remains on show while the button rests.
                m_mapFrame = 0;
                m_mapState = MAP_RESTING;
                m_mapTimer = kMapRestTime;
            }
        }
    }
    else if (m_mapState == MAP_RESTING && Approach(m_mapTimer, dt, 0.0f))
        m_mapState = MAP_IDLE;
    // Shows the current frame and hides the others; at -1 none matches and all are hidden.
    for (int i = 0; i < kMapFrames; ++i)
        if (m_mapFrames[i])
            m_mapFrames[i]->SetVisible(m_mapFrame == i);
}

// Swaps two sets of controls: map and hint bottle in normal play, restart, skip and the message
// panel in a minigame. Each set fades in once the other has gone, so they do not overlap. With a
// step of twice the time, a full fade takes half a second. The chest follows the totem and not the
// minigame.
void GameBoard::UpdateMinigameControls(float dt)
{
    const float step = 2.0f * dt;
    if (m_scene && m_scene->IsMinigame())
    {
        FadeTo(m_map, step, 0.0f);
        FadeTo(m_hint, step, 0.0f);
        // The minigame set waits until the hint bottle has gone.
        if (Opacity(m_hint) == 0.0f)
        {
            Approach(m_messageOpacity, step, 1.0f);
            FadeTo(m_restart, step, 1.0f);
            // The exact test works because Approach stops at 1. The charge is not reset here, so a
            // second minigame on the same board offers the skip button as soon as the set fades
            // in.
            FadeTo(m_skip, step, m_skipCharge == 1.0f ? 1.0f : 0.0f);
        }
    }
    else
    {
        FadeTo(m_skip, step, 0.0f);
        FadeTo(m_restart, step, 0.0f);
        // This one value carries the minigame panel, the charge bar and the message text, which
        // PreDraw draws with it.
        Approach(m_messageOpacity, step, 0.0f);
        // The normal set waits until the restart button has gone.
        if (Opacity(m_restart) == 0.0f)
        {
            FadeTo(m_map, step, 1.0f);
            FadeTo(m_hint, step, 1.0f);
        }
    }
    ShowByOpacity(m_map);
    ShowByOpacity(m_hint);
    ShowByOpacity(m_skip);
    // Seen as its opacity says, like skip: hidden every frame, it could never be pressed.
    ShowByOpacity(m_restart);
    // Read anew on each update, so the chest appears soon after the totem is opened, without
    // rebuilding the interface.
    const bool totemOpen = gGame && gGame->Player().mTotemData && gGame->Player().mTotemData->m_isOpened;
    FadeTo(m_chest, step, totemOpen ? 1.0f : 0.0f);
    ShowByOpacity(m_chest);
}

// Sets the cursor just while the pointer is over one of the board's buttons and leaves it alone
// elsewhere. It runs last in Update, after the scene and the pool, so over a button its choice
// stands.
void GameBoard::UpdateCursor()
{
    if (!gGame)
        return;
    if (m_chest && m_chest->IsOver())
        gGame->SetCursorType(kCursorMagnifier);
    for (widget::Widget* button : std::initializer_list<widget::Widget*>{m_journal, m_menu, m_hint, m_map, m_restart,
                                                                          m_skip})
        if (button && button->IsOver())
            gGame->SetCursorType(kCursorArrow);
}

// [SECTION] Drawing

void GameBoard::DrawImage(render::Graphics* graphics, const InterfaceImage& image) const
{
    // A picture that could not be taken is passed over in silence, because TakeImage has already
    // logged it.
    if (image.image)
        graphics->DrawImage(image.image.get()).Translate2D(float(image.rect.x) + OffsetX(), float(image.rect.y));
}

// Paints from back to front: scene, interface back, pool, banner, then the minigame panel with its
// message. The buttons come after this pass and cover all of it.
CVResultEnum GameBoard::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    if (m_scene)
        m_scene->Draw(graphics);
    // The scene may leave another colour set, which would tint the interface back.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    DrawImage(graphics, m_back);
    if (m_poolWidget)
        m_poolWidget->Draw(graphics);
    m_bubble->Draw(graphics);

    // Kept so that the mode can be put back after the minigame pictures.
    const int32_t shaderMode = graphics->GetShaderMode();
    graphics->SetShaderMode(1);
    graphics->SetColor(1.0f, 1.0f, 1.0f, m_messageOpacity);
    DrawImage(graphics, m_minigameBack);
    // The bar shows while the charge grows; at 1 it gives way to the skip button, which fades in
    // from then on.
    if (m_skipCharge < 1.0f)
    {
        DrawImage(graphics, m_skipBack);
        if (m_skipBar.image)
            graphics
                ->DrawImagePart(m_skipBar.image.get(), 0.0f, 0.0f, float(m_skipBar.rect.width) * m_skipCharge,
                                float(m_skipBar.rect.height))
                .Translate2D(float(m_skipBar.rect.x) + OffsetX(), float(m_skipBar.rect.y));
    }
    graphics->SetColor(1.0f, 1.0f, 1.0f, m_messageOpacity);
    DrawImage(graphics, m_paperBack);
    DrawImage(graphics, m_itemFrame);
    if (m_scene)
        if (const std::wstring& message = m_scene->GetMinigameMessage(); !message.empty())
            if (render::Font* font = gGame ? gGame->mFonts[kMessageFont].Get() : nullptr)
            {
                graphics->SetColor(1.0f, 1.0f, 1.0f, m_messageOpacity);
                render::Font* previous = std::exchange(graphics->font, font);
                // The text is centred on the paper and wraps 80 pixels narrower: a paper 480 wide
                // at x = 100 gives a text width of 400 and a centre at 340 plus the offset.
                const PsdRect& paper = m_paperBack.rect;
                auto draw = graphics->DrawText(message, float(paper.width - 80), 0.0f, 2, false)
                                .Translate2D(float(paper.x) + OffsetX() + float(paper.width) / 2.0f,
                                             float(paper.y) + float(paper.height) / 2.0f);
                draw->alignX = 2;
                draw->alignY = 2;
                graphics->font = previous;
            }
    // The buttons drawn after this pass take the normal mode.
    graphics->SetShaderMode(shaderMode);
    return CV_OK;
}

// Holds what must lie over the buttons: the scene's overlay, the tooltip and the hint burst.
CVResultEnum GameBoard::PostDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    if (m_scene)
        m_scene->DrawOverlay(graphics);
    m_toolTip->Draw(graphics);
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_hintBurst)
        graphics->DrawParticles(m_hintBurst);
    return CV_OK;
}

// [SECTION] Input

CVResultEnum GameBoard::OnWidgetMouseDown(const math::Point3& point, input::MouseButton /*button*/)
{
    if (!m_scene)
        return CV_OK;
    const int x = int(point.x), y = int(point.y);
    // The pool panel gets the press first, and the scene gets it when the pool did not take it. In
    // a scene marked m_isHog the pool is not asked at all.
    const bool poolTook = !m_scene->m_isHog && m_poolWidget && m_poolWidget->OnMouseDown(x, y, 1, 1);
    if (!poolTook)
        m_scene->MouseDown(x, y, 1, 1);
    return CV_OK;
}

CVResultEnum GameBoard::OnWidgetMouseUp(const math::Point3& point, input::MouseButton /*button*/)
{
    if (!m_scene)
        return CV_OK;
    const int x = int(point.x), y = int(point.y);
    // The scene comes first here, the reverse of a press, and taking the release does not keep it
    // from the pool widget.
    m_scene->MouseUp(x, y, 1, 1);
    // The scene's release may have left for another scene; this board still holds its own.
    if (m_scene && !m_scene->m_isHog && m_poolWidget)
        m_poolWidget->OnMouseUp(x, y, 1, 1);
    return CV_OK;
}

CVResultEnum GameBoard::OnWidgetMouseMove(const math::Point3& point)
{
    const int x = int(point.x), y = int(point.y);
    if (gGame)
    {
        // Stored before the scene test, so the game knows the pointer's position even on a board
        // without a scene.
        gGame->mPointerPos[0] = x;
        gGame->mPointerPos[1] = y;
    }
    if (!m_scene)
        return CV_OK;
    m_scene->MouseMove(x, y);
    if (!m_scene->m_isHog && m_poolWidget)
        m_poolWidget->OnMouseMove(x, y);
    return CV_OK;
}

CVResultEnum GameBoard::OnWidgetMouseDrag(const math::Point3& point)
{
    // Drags go to the scene alone; the pool widget hears of plain moves.
    if (m_scene)
        m_scene->MouseDrag(int(point.x), int(point.y));
    return CV_OK;
}

CVResultEnum GameBoard::OnKeyDown(input::KeyboardButton key)
{
    if (m_scene && int(key) == kKeySkipHog)
        m_scene->SkipHog();
    return CV_OK;
}

// [SECTION] Buttons and windows

CVResultEnum GameBoard::OnButtonClick(widget::Button* button)
{
    if (!button)
        return CV_OK;
    widget::FrameManager* frames = Frames();
    if (button == m_chest)
    {
        // An open totem window is removed at once before a new one is made, so there is no more
        // than one.
        DropFrame(m_totem, false);
        auto* totem = new QstTotem(this, gGame);
        // Build gives 0 on success. A window that fails was not handed to the frame manager, so it
        // is deleted here, and m_totem is set on success alone.
        if (const int r = totem->Build(); r != 0 || !frames)
        {
            CV_LOG_ERROR(L"The totem window does not open (%d)", r);
            delete totem;
            return CV_OK;
        }
        m_totem = totem;
        frames->AddFrame(totem, false, true, true);
    }
    else if (button == m_hint)
    {
        if (!m_scene || !m_hint->IsReady())
            return CV_OK;
        PlayerInfo* player = GetPlayerInfo();
        // While the tutorial is showing, the tutorial manager has to agree before a hint is given.
        // TryUse comes last, so the bottle is not used when the scene had no hint to show.
        if (!player || !player->mIsShowTutorial || TutorialManager::Instance()->OnHintUsed())
            if (m_scene->ShowHint())
                m_hint->TryUse();
    }
    else if (button == m_restart)
    {
        if (m_scene)
            m_scene->RestartMinigame();
    }
    else if (button == m_skip)
    {
        if (m_scene)
            m_scene->WinMinigame();
    }
    else if (button == m_journal)
    {
        // Like the totem, an open journal is replaced by a fresh one.
        DropFrame(m_book, false);
        auto* book = new QstBook(this, GetPoolName(), m_scene, gGame);
        if (const int r = book->Build(); r != 0 || !frames)
        {
            CV_LOG_ERROR(L"The journal does not open (%d)", r);
            delete book;
            return CV_OK;
        }
        // The mark for a new record goes once the journal has really been built, so a failed
        // opening keeps it.
        if (gGame)
            gGame->mNewBookRecord = false;
        m_book = book;
        frames->AddModalFrame(book, true);
    }
    else if (button == m_map)
    {
        // An open map is kept and the click ignored, unlike the journal and the totem, which are
        // rebuilt. CloseMap clears the pointer and so allows the next one.
        if (!frames || m_mapWindow)
            return CV_OK;
        auto* map = new QstMap(0, m_scene, this, gGame);
        if (const int r = map->Build(); r != 0)
        {
            CV_LOG_ERROR(L"The map does not open (%d)", r);
            delete map;
            return CV_OK;
        }
        m_mapWindow = map;
        frames->AddModalFrame(map, true);
    }
    else if (button == m_menu)
    {
        if (!frames)
            return CV_OK;
        // The menu clears the flag when it goes.
        if (OpenDialog(frames, new GameMenu(this, gGame), GameMenu::kPictureSet) && gGame)
            gGame->mGameMenuOpen = true;
    }
    return CV_OK;
}

void GameBoard::OnBookClosed()
{
    // Deferred, because the window may still be running the code that reports its closing.
    // OnTotemClosed and CloseMap do the same.
    DropFrame(m_book, true);
}

void GameBoard::OnTotemClosed()
{
    DropFrame(m_totem, true);
}

void GameBoard::CloseMap()
{
    DropFrame(m_mapWindow, true);
}

void GameBoard::OnGameMenuOptions()
{
    // Above the in-game menu, which stays open under it.
    OpenDialog(Frames(), new OptionsDialog(gGame), OptionsDialog::kPictureSet);
}

void GameBoard::OnGameMenuExit()
{
    if (!gGame)
        return;
    // Saved first, while this board is still the one in play.
    gGame->SaveProgress();
    gGame->ShowMainMenu();
}

// Takes the question off the screen without deleting it, since its own code is making this call.
// The frame stays with the board.
void GameBoard::OnStartTutorialYes()
{
    m_questionShown = true;
    if (PlayerInfo* player = GetPlayerInfo())
    {
        player->mIsTutorialStarted = true;
        player->mIsShowTutorial = true;
    }
    if (widget::FrameManager* frames = Frames())
        frames->RemoveFrame(m_question, false, false);
    // No longer with the frame manager, so the destructor deletes the question itself.
    m_questionQueued = false;
}

void GameBoard::OnStartTutorialNo()
{
    if (widget::FrameManager* frames = Frames())
        frames->RemoveFrame(m_question, false, false);
    m_questionQueued = false;
    // Turns the tutorial off, after which the hint button no longer asks the tutorial manager. The
    // started flag is left as it was.
    if (PlayerInfo* player = GetPlayerInfo())
        player->mIsShowTutorial = false;
}

} // namespace Sexy
