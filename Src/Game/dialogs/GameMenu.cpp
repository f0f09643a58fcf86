/*
 * Builds the in-game menu from its picture set, dims the scene behind it and turns its buttons
 * into calls on the listener. Resume closes the menu and then reports, options are reported with
 * the menu left open, and leaving for the main menu first opens a yes/no dialog whose answer
 * returns through OnDialogYes. The destructor clears the flag that the opener sets.
 */
#include "Src/Game/dialogs/GameMenu.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/story/DialogYesNo.h"

GameMenu::GameMenu(GameMenuListener* listener, GameServices* services) : m_services(services), m_listener(listener)
{
    SetName("GameMenu");
}

GameMenu::~GameMenu()
{
    if (m_services)
        m_services->mGameMenuOpen = false;
    RemoveAllWidgets(true, true);
}

CVResultEnum GameMenu::Init()
{
    if (const CVResultEnum r =
            InitFromPsd(kPictureSet, this, static_cast<widget::WidgetHitTestListener*>(this), nullptr, true);
        r != CV_OK)
        return r;
    if (const CVResultEnum r = AddLayer(L"back", gui::HIT_MODE_NONE); r != CV_OK)
        return r;
    // Where the set places it, not centred.
    const gui::PictureRect back = PictureRectOf(L"back");
    SetHitRect(float(back.x), float(back.y), float(back.width), float(back.height));
    // Missing options or main menu buttons are tolerated; the check below asks only for one way to
    // close the menu.
    m_close = MakeDialogButton(this, m_services, L"close/", L"");
    m_resume = MakeDialogButton(this, m_services, L"resume/resume_", L"resume");
    m_options = MakeDialogButton(this, m_services, L"options/options_", L"options");
    m_mainMenu = MakeDialogButton(this, m_services, L"menu/menu_", L"MainMenu");
    // Without close or resume there is no way out; the opener logs it and shows nothing.
    if (!m_close && !m_resume)
        return CV_FAIL;
    CV_LOG(L"in-game menu: shown");
    return CV_OK;
}

CVResultEnum GameMenu::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    const math::Color previous = graphics->GetColor();
    graphics->SetColor(0.0f, 0.0f, 0.0f, 0.8f);
    // The fill runs from x = -170 to 1195, so it also darkens the strip left of the menu's origin.
    // The previous colour is put back for whatever draws next.
    graphics->FillRect(-170.0f, 0.0f, 1365.0f, 768.0f);
    graphics->SetColor(previous);
    return CV_OK;
}

CVResultEnum GameMenu::OnButtonClick(widget::Button* button)
{
    // A button that could not be made is a null member, and a null argument would match it.
    if (!button)
        return CV_OK;
    // Copied before Close, so that the call after it does not read a member of a menu that is
    // closing.
    GameMenuListener* listener = m_listener;
    if (button == static_cast<widget::Button*>(m_close))
        Close(true);
    else if (button == static_cast<widget::Button*>(m_resume))
    {
        Close(true);
        if (listener)
            listener->OnGameMenuResume();
    }
    else if (button == static_cast<widget::Button*>(m_options))
    {
        // The menu stays under the options dialog.
        if (listener)
            listener->OnGameMenuOptions();
    }
    else if (button == static_cast<widget::Button*>(m_mainMenu))
    {
        CV_LOG(L"in-game menu: asks whether to leave for the main menu");
        OpenDialog(GetFrameManager(),
                   new DialogYesNo(lang::Lang::Get(L"Interface", L"ExitCaption"), L"", false, this, false, m_services),
                   DialogYesNo::kPictureSet);
    }
    return CV_OK;
}

// The menu closes before the listener is told, as with resume, because the listener then leaves
// for the main menu.
void GameMenu::OnDialogYes(const std::wstring& /*text*/)
{
    GameMenuListener* listener = m_listener;
    Close(true);
    if (listener)
        listener->OnGameMenuExit();
}
