/*
 * Shows the main menu and the about screen and turns their input into calls on gGame.
 * MainMenu::Init loads the picture set, adds the background, then builds the Play button; m_play
 * is filled only when the button's own Init succeeds, so it stays null after a failure. A mouse
 * release on the about screen leads back to the menu.
 */
#include "Src/Game/MainMenu.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/Game.h"

MainMenu::~MainMenu()
{
    // The button leaves the widget list while it still exists, since m_play destroys it after this
    // body.
    if (m_play)
        RemoveWidget(m_play.get(), true);
}

CVResultEnum MainMenu::Init()
{
    // Once the container exists, a second Init stops here and adds no second button.
    if (m_pictures.GetContainer())
        return CV_OK;
    // A menu without its pictures still runs: the log says what is missing.
    if (const CVResultEnum r = m_pictures.InitFromPsd(kPictureSet, this, this, nullptr, true); r != CV_OK)
    {
        CV_LOG_ERROR(L"main menu: picture set '%s' cannot be shown (code %d)\n", std::wstring(kPictureSet), int(r));
        return CV_OK;
    }
    if (const CVResultEnum r = m_pictures.AddLayer(L"back", gui::HIT_MODE_NONE); r != CV_OK)
        CV_LOG_ERROR(L"main menu: picture 'back' cannot be shown (code %d)\n", int(r));
    auto play = std::make_unique<gui::GameButton>();
    if (const CVResultEnum r = play->Init(m_pictures.GetContainer(), L"play_in", L"play_ac", L"play_ac"); r != CV_OK)
    {
        CV_LOG_ERROR(L"main menu: the Play button cannot be shown (code %d)\n", int(r));
        return CV_OK;
    }
    play->SetButtonListener(this);
    m_play = std::move(play);
    AddWidget(m_play.get());
    return CV_OK;
}

CVResultEnum MainMenu::OnButtonClick(widget::Button* button)
{
    if (button == static_cast<widget::Button*>(m_play.get()) && gGame)
    {
        CV_LOG(L"main menu: %s\n", lang::Lang::Get(L"Interface", L"MainMenuPlay"));
        gGame->OnPlayPressed(this);
    }
    return CV_OK;
}

namespace Sexy
{

CVResultEnum AboutScreen::Init()
{
    m_text = lang::Lang::Get(L"Credits", L"Text1");
    CV_LOG(L"about screen: %s\n", m_text);
    return CV_OK;
}

CVResultEnum AboutScreen::OnWidgetMouseUp(const math::Point3& /*point*/, input::MouseButton /*button*/)
{
    if (gGame)
        gGame->ShowMainMenu();
    return CV_OK;
}

} // namespace Sexy
