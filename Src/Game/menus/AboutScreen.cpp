/*
 * Scrolls the credits text once up over a picture and returns to the main menu on a mouse press.
 * Init fetches the picture and the text and measures its height, which tells Update when the text
 * has left the top. Update moves m_scrollY and clears m_scrolling at the end; PreDraw reads both.
 */
#include "Src/Game/menus/AboutScreen.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/quest/PsdItemSet.h"

namespace Sexy
{

namespace
{

// "data.dat/fonts/MyriadPro31".
constexpr int kCreditsFont = 8;

} // namespace

AboutScreen::AboutScreen(GameServices* services)
    : m_services(services), m_pictures(std::make_unique<PsdItemSet>(kPictureSet, services))
{
}

AboutScreen::~AboutScreen()
{
    delete m_back;
}

CVResultEnum AboutScreen::Init()
{
    m_back = m_pictures->TakeTexture(L"back");
    if (!m_back)
        CV_LOG_ERROR(L"about screen: the picture 'back' of '%s' is missing; the text scrolls on black",
                     std::wstring(kPictureSet));
    m_text = lang::Lang::Get(L"Credits", L"Text1");
    m_textHeight = 0.0f;
    if (render::Font* font = skin::GameFont(m_services, kCreditsFont).Get())
    {
        float size[2] = {0.0f, 0.0f};
        {
            // The inner block destroys measure before size[1] is read, so a result written as late
            // as its destruction is still seen.
            auto measure = font->MeasureText(m_text, kTextWidth, 0.0f, 2, true);
            measure->widthOut = &size[0];
            measure->heightOut = &size[1];
        }
        m_textHeight = size[1];
    }
    CV_LOG(L"about screen: %g px of credits", double(m_textHeight));
    return CV_OK;
}

CVResultEnum AboutScreen::Update(float dt)
{
    if (!m_scrolling)
        return CV_OK;
    m_scrollY -= kSpeed * dt;
    // A text 1000 high travels from 768 to -1000, so it stops after 1768 / 50 = 35.36 of dt. An
    // unmeasured text counts as height 0 and stops when its top reaches 0.
    if (m_scrollY <= -m_textHeight)
        m_scrolling = false;
    return CV_OK;
}

CVResultEnum AboutScreen::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    if (m_back)
        graphics->DrawImage(m_back);
    // Once above the screen the text is not drawn again.
    if (!m_scrolling)
        return CV_OK;
    const skin::FontScope font(graphics, m_services, kCreditsFont);
    if (!graphics->font)
        return CV_OK;
    const math::Color previous = graphics->GetColor();
    graphics->SetColor(201.0f / 255.0f, 203.0f / 255.0f, 179.0f / 255.0f, 1.0f);
    {
        auto draw = graphics->DrawText(m_text, kTextWidth, 0.0f, 2, true).Translate2D(512.0f, m_scrollY);
        draw->alignX = 2;
        draw->alignY = 0;
    }
    // The colour belongs to the shared graphics object, so the one found on entry is put back.
    graphics->SetColor(previous);
    return CV_OK;
}

CVResultEnum AboutScreen::OnWidgetMouseDown(const math::Point3& /*point*/, input::MouseButton /*button*/)
{
    CV_LOG(L"about screen: back to the main menu");
    if (m_services)
        m_services->ShowMainMenu();
    return CV_OK;
}

} // namespace Sexy
