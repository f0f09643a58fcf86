// The in-game board's Init: its interface from the picture set, then the scene with its pool.
//
// Index of this file:
// [SECTION] Init: the interface
// [SECTION] Init: the scene and its pool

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
#include "Src/Game/app/GameConfig.h"
#include "Src/Game/app/GameServices.h"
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

// [SECTION] Init: the interface

CVResultEnum GameBoard::Fail(int step, const std::wstring& what, CVResultEnum code)
{
    m_failedStep = step;
    CV_LOG_ERROR(L"The in-game board of \"%s\" stops at step %d: %s; it runs without its scene\n", mSceneName, step,
                 what);
    return code;
}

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

void GameBoard::PlaceButton(widget::Widget* button, layer::Layer* layer)
{
    if (layer)
        layer->SetPositionX(layer->GetPosition().x + OffsetX());
    if (button->GetParent() != this)
        AddWidget(button, nullptr);
}

CVResultEnum GameBoard::MakeButton(gui::GButton*& out, const std::wstring& prefix, const wchar_t* normal,
                                   const std::wstring& caption, bool place)
{
    const CVResultEnum r = CreateGButton(this, m_services, m_pictures->m_container, static_cast<widget::ButtonListener*>(this),
                                         &out, prefix, caption, kButtonCaptionFont, normal);
    if (r != CV_OK)
    {
        // Not added: the board holds no button with missing pictures.
        delete out;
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

void GameBoard::TakeImage(InterfaceImage& out, const std::wstring& name)
{
    out.rect = m_pictures->GetLayerRect(name);
    out.image.reset(m_pictures->TakeTexture(name));
    if (!out.image)
        CV_LOG_ERROR(L"The interface set \"%s\" has no picture \"%s\"; it is not drawn\n", kInterfaceSet, name);
}

CVResultEnum GameBoard::BuildInterface()
{
    // 1. The picture set. Without it the board has no interface but still plays its scene.
    m_pictures = GameControllerCommon::Instance()->GetRamka();
    if (!m_pictures->m_container)
    {
        CV_LOG_ERROR(L"The interface set \"%s\" does not open; the board shows its scene without interface\n",
                     kInterfaceSet);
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
            RemoveWidget(m_chest, true);
            delete m_chest;
            m_chest = nullptr;
            return Fail(3, std::wstring(L"the chest's layer \"") + name + L"\"", r);
        }
    PlaceButton(m_chest, m_chest);
    if (!IsTotemOpen())
    {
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
        const std::wstring name = L"int/map/ac_anim/" + std::to_wstring(i + 1);
        if (const CVResultEnum r = m_map->AddLayer(name, gui::HIT_MODE_NONE, m_map, &m_mapFrames[i]); r != CV_OK)
            return Fail(8, L"the map's layer \"" + name + L"\"", r);
        m_mapFrames[i]->SetVisible(false);
    }
    PlaceButton(m_map, m_map);
    m_mapFrame = -1;
    m_mapTimer = 0.0f;
    m_mapState = MAP_IDLE;

    // 9. The hint bottle.
    m_hint = new HintButton(m_services);
    if (const CVResultEnum r = m_hint->Init(m_pictures->m_container, L"int/hint/back", L"int/hint/back",
                                            L"int/hint/back");
        r != CV_OK)
    {
        delete m_hint;
        m_hint = nullptr;
        return Fail(9, L"the hint bottle's pictures", r);
    }
    m_hint->SetButtonListener(static_cast<widget::ButtonListener*>(this));
    PlaceButton(m_hint, m_hint);

    // 10. Restart, 11. skip with its back behind: both wait hidden for a minigame.
    if (const CVResultEnum r = MakeButton(m_restart, L"int/restart/", L"in", L"RestartButton"); r != CV_OK)
        return Fail(10, L"the restart button's pictures", r);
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
    controller->SetCurrentScene(mSceneName, m_listName);
    QstScene* scene = controller->GetLevel();
    if (!scene)
        return Fail(14, L"no scene", CV_FAIL);
    if (!m_listName.empty())
        scene->SetCurrentRomashka(m_listName);

    // 15. Its pool, with the board's handlers.
    m_pool = controller->GetPool(scene->GetPoolName());
    m_pool->SetCallbacks(
        m_pictures, 100, [this](QstItem* item, int unused, const std::wstring& action)
        { OnPoolDrop(item, unused, action); },
        [this](const std::wstring& text, const std::wstring& section, const std::wstring& key, float seconds)
        { OnPoolTooltip(text, section, key, seconds); },
        [scene](QstItem* item, QstItemState* state) { return scene->OnPoolClick(item, state); });

    // 16. The scene is shown by this board.
    scene->Activate(m_pool, QstMsgBubbleCallback::Bind<GameBoard, &GameBoard::OnSceneMessage>(this), 0, {}, {}, {},
                    {});
    m_scene = scene;

    // 17. The pool widget, and the top board that draws the dragged item above every frame.
    m_poolWidget = std::make_unique<QstPoolWidget>(m_pool);
    if (widget::FrameManager* frames = GameFrames())
    {
        m_topBoard = new TopBoard(m_poolWidget.get(), &m_topBoard);
        frames->AddFrame(m_topBoard, true, true, true);
    }

    // 18. The board's resources.
    GameBase::Init();
    LoadRes();
    DoResLoaded();

    // 19. The story flow learns of the scene; its on-complete-load group runs.
    Scenario* scenario = Scenario::Instance();
    if (widget::FrameManager* frames = GameFrames())
        scenario->SetFrameManager(frames);
    scenario->StartGame(mSceneName);
    m_scene->RunOnCompleteLoad();
    return CV_OK;
}

void GameBoard::OnPoolDrop(QstItem* item, int /*unused*/, const std::wstring& action)
{
    if (m_scene && !action.empty())
        m_scene->DoItemRunAction(item, action, true, true, false, true);
}

void GameBoard::OnPoolTooltip(const std::wstring& text, const std::wstring& /*section*/, const std::wstring& /*key*/,
                              float seconds)
{
    m_toolTip->Show(text, 0, 0, seconds);
}

void GameBoard::OnSceneMessage(const std::wstring& text, const std::wstring& /*section*/,
                               const std::wstring& /*key*/, float seconds)
{
    m_bubble->Show(text, 0, 0, seconds);
}

} // namespace Sexy
