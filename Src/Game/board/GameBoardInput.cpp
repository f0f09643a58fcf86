// The in-game board's input, its buttons and the windows they open.
//
// Index of this file:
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
#include "Src/Game/app/GameConfig.h"
#include "Src/Game/app/GameServices.h"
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

// [SECTION] Input

CVResultEnum GameBoard::OnWidgetMouseDown(const math::Point3& point, input::MouseButton /*button*/)
{
    // Init can stop before a scene is attached, at step 14 for instance, and the board then keeps
    // running, so every input handler has to cope with a null m_scene.
    if (!m_scene)
        return CV_OK;
    // The cast drops the fraction, so a press at 412.9 reaches the scene and the pool as 412.
    const int x = int(point.x), y = int(point.y);
    // The pool widget is offered the press first, and the scene gets it only if the pool did not
    // take it. When m_isHog is set the pool is left out and the scene gets the press directly.
    const bool poolTook = !m_scene->m_isHog && m_poolWidget && m_poolWidget->OnMouseDown(x, y, 1, 1);
    if (!poolTook)
        m_scene->MouseDown(x, y, 1, 1);
    return CV_OK;
}

// The order is the reverse of a press: the scene comes first, and it gets the release even when
// the pool took the press.
CVResultEnum GameBoard::OnWidgetMouseUp(const math::Point3& point, input::MouseButton /*button*/)
{
    if (!m_scene)
        return CV_OK;
    const int x = int(point.x), y = int(point.y);
    m_scene->MouseUp(x, y, 1, 1);
    // The scene's release may have left for another scene; this board still holds its own.
    if (m_scene && !m_scene->m_isHog && m_poolWidget)
        m_poolWidget->OnMouseUp(x, y, 1, 1);
    return CV_OK;
}

CVResultEnum GameBoard::OnWidgetMouseMove(const math::Point3& point)
{
    const int x = int(point.x), y = int(point.y);
    // The shared pointer position is stored before the scene check, so it stays current on a board
    // without a scene.
    if (m_services)
    {
        m_services->mPointerPos[0] = x;
        m_services->mPointerPos[1] = y;
    }
    if (!m_scene)
        return CV_OK;
    m_scene->MouseMove(x, y);
    if (!m_scene->m_isHog && m_poolWidget)
        m_poolWidget->OnMouseMove(x, y);
    return CV_OK;
}

// A drag goes to the scene alone; the pool widget is told of movement in OnWidgetMouseMove.
CVResultEnum GameBoard::OnWidgetMouseDrag(const math::Point3& point)
{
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
    // A button whose pictures failed to load is left null by Init, so a null argument would match
    // it in the chain below.
    if (!button)
        return CV_OK;
    widget::FrameManager* frames = GameFrames();
    if (button == m_chest)
    {
        // The previous totem window is dropped first, because m_totem is about to be overwritten.
        DropFrame(m_totem, false);
        auto* totem = new QstTotem(this, m_services);
        // Build also runs when there is no frame manager. The finished window is then deleted like
        // a failed one, and the log shows code 0.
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
        // While the tutorial is on, the tutorial manager must agree before a hint is shown;
        // without a player or a tutorial it is not asked. The bottle is used up only if the scene
        // really showed a hint, so a click with nothing to show costs the player nothing.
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
        DropFrame(m_book, false);
        auto* book = new QstBook(this, GetPoolName(), m_scene, m_services);
        if (const int r = book->Build(); r != 0 || !frames)
        {
            CV_LOG_ERROR(L"The journal does not open (%d)", r);
            delete book;
            return CV_OK;
        }
        // The new-record mark is cleared only once the journal has been built, so a failed opening
        // leaves it set.
        if (m_services)
            m_services->mNewBookRecord = false;
        m_book = book;
        frames->AddModalFrame(book, true);
    }
    else if (button == m_map)
    {
        // Unlike the totem and the journal, an open map is not replaced: a second click is ignored
        // until m_mapWindow is null again.
        if (!frames || m_mapWindow)
            return CV_OK;
        auto* map = new QstMap(0, m_scene, this, m_services);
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
        if (OpenDialog(frames, new GameMenu(this, m_services), GameMenu::kPictureSet) && m_services)
            m_services->mGameMenuOpen = true;
    }
    return CV_OK;
}

// A window that closes goes through DropFrame with true, while replacing an old one in
// OnButtonClick passes false.
void GameBoard::OnBookClosed()
{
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
    OpenDialog(GameFrames(), new OptionsDialog(m_services), OptionsDialog::kPictureSet);
}

// Reached from GameMenu::OnDialogYes once the player has confirmed. Progress is saved before the
// switch to the main menu.
void GameBoard::OnGameMenuExit()
{
    if (!m_services)
        return;
    m_services->SaveProgress();
    m_services->ShowMainMenu();
}

// With both tutorial flags set, later clicks on the hint bottle go through
// TutorialManager::OnHintUsed first.
void GameBoard::OnStartTutorialYes()
{
    m_questionShown = true;
    if (PlayerInfo* player = GetPlayerInfo())
    {
        player->mIsTutorialStarted = true;
        player->mIsShowTutorial = true;
    }
    if (widget::FrameManager* frames = GameFrames())
        frames->RemoveFrame(m_question, false, false);
    m_questionQueued = false;
}

void GameBoard::OnStartTutorialNo()
{
    if (widget::FrameManager* frames = GameFrames())
        frames->RemoveFrame(m_question, false, false);
    m_questionQueued = false;
    // With this flag off, the hint bottle works without asking the tutorial manager.
    if (PlayerInfo* player = GetPlayerInfo())
        player->mIsShowTutorial = false;
}

} // namespace Sexy
