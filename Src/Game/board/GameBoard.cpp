// The in-game board: the frame that draws the dragged item, and the board's making and teardown.
// Init is in GameBoardInit.cpp, the frame step and the drawing in GameBoardFrame.cpp, the input,
// the buttons and the windows in GameBoardInput.cpp.
//
// Index of this file:
// [SECTION] Top board
// [SECTION] Construction and teardown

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

namespace
{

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

GameBoard::GameBoard(const std::wstring& scene, GameServices* services)
    : GameBase(true, scene), m_services(services ? services : GameControllerCommon::Services()),
      m_toolTip(std::make_unique<ToolTip>(m_services))
{
    MessageBubbleArea area;
    area.width = skin::LogicalWidth(m_services);
    area.marginLeft = kBannerMarginLeft;
    area.marginTop = kBannerMarginTop;
    area.marginRight = kBannerMarginRight;
    area.marginBottom = kBannerMarginBottom;
    m_bubble = std::make_unique<MessageBubble>(area, math::Color(1.0f, 1.0f, 1.0f, 1.0f), m_services);
    // The one place the board makes its start-tutorial question.
    m_question = new QuestionDialog(
        GetTutorialText(L"start"),
        std::make_shared<base::MemberDelegate0<GameBoard, void>>(this, &GameBoard::OnStartTutorialYes),
        std::make_shared<base::MemberDelegate0<GameBoard, void>>(this, &GameBoard::OnStartTutorialNo), m_services);
    // The configuration does not change while the game runs.
    const float zoomTime = gGameConfig.GetFloat("TimeZoom", "SceneExit", 0.0f);
    m_zoomTime = zoomTime > 0.0f ? zoomTime : kMinZoomTime;
}

GameBoard::~GameBoard()
{
    // A board switch gives the held item back; at exit the item stays held, as it was saved.
    if (m_scene && m_pool && !(m_services && m_services->IsExiting()))
        m_pool->EndDrag(false);
    // The set is the game state's, which may have released it already.
    m_pictures = nullptr;
    m_back = {};
    if (TopBoard* top = m_topBoard)
    {
        top->Forget();
        m_topBoard = nullptr;
        // Not taken off by UnloadRes (a board dropped without it): it must not outlive the board.
        if (widget::FrameManager* frames = top->GetFrameManager())
            frames->RemoveFrame(top, true, true);
        else if (IsListedPending(top))
            GameFrames()->RemoveFrame(top, true, true);
        else
            delete top;
    }
    m_poolWidget.reset();
    m_toolTip.reset();
    m_bubble.reset();
    DropButton(m_chest);
    DropButton(m_journal);
    DropButton(m_menu);
    DropButton(m_hint);
    DropButton(m_map);
    DropButton(m_restart);
    DropButton(m_skip);
    if (m_question)
    {
        // Its answers reach this board: it goes with it, now when it is on the screen, with the
        // frame manager's additions when it is still waiting to be shown.
        m_question->Forget();
        widget::FrameManager* frames = GameFrames();
        if (IsListed(frames, m_question))
            frames->RemoveFrame(m_question, true, false);
        else if (m_questionQueued && frames)
            frames->RemoveFrame(m_question, true, true);
        else
            delete m_question;
    }
    delete m_hintBurst;
}

template <class Button> void GameBoard::DropButton(Button*& button)
{
    if (!button)
        return;
    RemoveWidget(button, true);
    delete button;
    button = nullptr;
}

bool GameBoard::IsListedPending(const widget::Frame* frame) const
{
    const widget::FrameManager* frames = GameFrames();
    if (!frames)
        return false;
    for (const auto& add : frames->GetPendingAdds())
        if (add.frame == frame)
            return true;
    return false;
}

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
            widget::Frame* top = m_topBoard;
            m_topBoard = nullptr;
            DropFrame(top, true);
        }
    }
    if (m_services)
        m_services->SetCursorType(kCursorArrow);
    return CV_OK;
}

void GameBoard::DropFrame(widget::Frame*& frame, bool deferred)
{
    if (!frame)
        return;
    if (widget::FrameManager* frames = GameFrames())
        frames->RemoveFrame(frame, true, deferred);
    frame = nullptr;
}

std::string GameBoard::GetAmbientSoundsId()
{
    return m_scene ? m_scene->m_ambientSounds : std::string();
}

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

CVResultEnum GameBoard::OnCompleteStartTransform()
{
    if (m_scene)
        m_scene->RunOnCompleteLoad();
    return CV_OK;
}

void GameBoard::DoResLoaded()
{
    if (!m_pool)
        return;
    m_pool->LoadImages();
    m_pool->LoadItemResources();
}

widget::FrameManager* GameBoard::GameFrames() const
{
    return m_services ? m_services->Frames() : nullptr;
}

bool GameBoard::IsTotemOpen() const
{
    const QstTotemData* totem = m_services ? m_services->TotemRecord() : nullptr;
    return totem && totem->m_isOpened;
}

float GameBoard::OffsetX() const
{
    return m_services ? 2.0f * float(m_services->mInterfaceOffset[0]) : 0.0f;
}

layer::Layer* GameBoard::GetMapFrameLayer(int index) const
{
    return index >= 0 && index < kMapFrames ? m_mapFrames[index] : nullptr;
}

} // namespace Sexy
