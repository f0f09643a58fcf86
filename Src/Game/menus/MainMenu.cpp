#include "Src/Game/menus/MainMenu.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/gui/GButton.h"

MainMenu::~MainMenu()
{
    for (gui::GButton* button : {m_play, m_bonus, m_exit})
        if (button)
        {
            RemoveWidget(button, true);
            delete button;
        }
}

gui::GButton* MainMenu::MakeButton(const std::wstring& prefix, const std::wstring& captionId)
{
    gui::GButton* button = nullptr;
    if (CreateGButton(this, gGame, GetContainer(), this, &button, prefix, captionId) != CV_OK)
    {
        // Not added: ours to delete.
        delete button;
        return nullptr;
    }
    return button;
}

CVResultEnum MainMenu::Init()
{
    if (GetContainer())
        return CV_OK;
    // A menu without its pictures still runs: the log says what is missing.
    if (const CVResultEnum r = m_pictures.InitFromPsd(kPictureSet, this, this, nullptr, true); r != CV_OK)
    {
        CV_LOG_ERROR(L"main menu: picture set '%s' cannot be shown (code %d)", std::wstring(kPictureSet), int(r));
        return CV_OK;
    }
    for (const wchar_t* picture : {L"back", L"logo_back", L"logos/en"})
        if (const CVResultEnum r = m_pictures.AddLayer(picture, gui::HIT_MODE_NONE); r != CV_OK)
            CV_LOG_ERROR(L"main menu: picture '%s' cannot be shown (code %d)", std::wstring(picture), int(r));
    m_play = MakeButton(L"play_", L"MainMenuPlay");
    m_bonus = MakeButton(L"bonus_", L"MainMenuBonus");
    m_exit = MakeButton(L"exit_", L"MainMenuExit");
    CV_LOG(L"main menu: shown");
    return CV_OK;
}

CVResultEnum MainMenu::OnButtonClick(widget::Button* button)
{
    if (!gGame || !button)
        return CV_OK;
    if (button == static_cast<widget::Button*>(m_play))
    {
        CV_LOG(L"main menu: %s", lang::Lang::Get(L"Interface", L"MainMenuPlay"));
        gGame->OnPlayPressed(this);
    }
    else if (button == static_cast<widget::Button*>(m_bonus))
    {
        CV_LOG(L"main menu: %s", lang::Lang::Get(L"Interface", L"MainMenuBonus"));
        gGame->ShowAboutScreen();
    }
    else if (button == static_cast<widget::Button*>(m_exit))
    {
        CV_LOG(L"main menu: %s", lang::Lang::Get(L"Interface", L"MainMenuExit"));
        gGame->ShowQuestion(L"ExitCaption", L"", false, this, false);
    }
    return CV_OK;
}

void MainMenu::OnDialogYes(const std::wstring& /*text*/)
{
    // The run loop ends once the application's task has stopped; the game saves on its way out.
    CV_LOG(L"main menu: the game ends");
    if (gGame)
        gGame->Shutdown();
}
