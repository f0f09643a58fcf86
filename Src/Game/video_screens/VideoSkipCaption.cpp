/*
 * Gives a video its skip caption, and holds helpers that draw the video picture and load
 * subtitles. Create makes a hidden button from the picture set and derives the press area from its
 * bounds, while Draw writes the visible label over that area. If Create fails, m_button stays null
 * and Draw and IsButton do nothing with it. The owner calls Release while its list of children is
 * still usable.
 */
#include "Src/Game/video_screens/VideoSkipCaption.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/app/Subtitles.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>

bool VideoSkipCaption::Area::Contains(float px, float py) const
{
    // The casts drop the fraction, and the far edges are outside: x = 900 with width 100 takes 900
    // to 999, so 999.9 is in and 1000.0 is not.
    const int x0 = int(px);
    const int y0 = int(py);
    return x <= x0 && x0 < x + width && y <= y0 && y0 < y + height;
}

VideoSkipCaption::VideoSkipCaption() = default;

VideoSkipCaption::~VideoSkipCaption() = default;

void VideoSkipCaption::Create(widget::Widget* owner, widget::ButtonListener* listener, const wchar_t* what,
                              const GameServices* services)
{
    m_set = std::make_unique<PsdItemSet>(kSkipSet);
    gui::GButton* button = nullptr;
    if (CreateGButton(owner, services, m_set->m_container, listener, &button, L"button/", L"FieldSkip") == CV_OK && button)
    {
        m_button = button;
        const gui::GameControl::StateBounds& bounds = button->GetStateBounds();
        button->SetPositionX(512.0f);
        button->SetVisible(false);
        // The area ends at the right screen edge and starts 12 above the button's bounds: width
        // 150 and y 700 give x 874 and y 688.
        m_area = {1024 - bounds.width, bounds.y - 12, bounds.width, bounds.height};
        return;
    }
    // No caption to press; the video still ends by itself.
    CV_LOG_ERROR(L"The skip button of '%s' could not be made; %s has no skip", std::wstring(kSkipSet), what);
    delete button;
}

void VideoSkipCaption::Release(widget::Widget* owner)
{
    // A frame manager that takes a frame down with its children has deleted the button already.
    if (m_button && owner)
    {
        // Only the pointer is compared, so the search is valid even when the button is already
        // deleted.
        const auto& children = owner->GetWidgets();
        if (std::find(children.begin(), children.end(), m_button) != children.end())
        {
            owner->RemoveWidget(m_button, true);
            delete m_button;
        }
    }
    m_button = nullptr;
    // The set goes after the button that was made from its container.
    m_set.reset();
}

void VideoSkipCaption::Update(float dt)
{
    // Alpha moves by dt toward its target, so going from 0.5 to 1.0 takes updates whose dt adds up
    // to 0.5.
    Sexy::Approach(m_alpha, dt, m_over ? 1.0f : 0.5f);
}

bool VideoSkipCaption::IsButton(const widget::Button* button) const
{
    // Without the first test, a null argument would match a button that was not made.
    return m_button && button == static_cast<const widget::Button*>(m_button);
}

void VideoSkipCaption::Draw(render::Graphics* graphics, const GameServices* services) const
{
    if (!graphics || !m_button)
        return;
    graphics->SetColor(1.0f, 1.0f, 1.0f, m_alpha);
    // The font is put back at the end, so later drawing does not inherit the caption's. Without
    // services or a font in the slot, the current one is used.
    render::Font* previous = graphics->font;
    if (services)
        if (render::BMFont* font = services->mFonts[kFontSlot].Get())
            graphics->font = font;
    auto draw = graphics->DrawText(lang::Lang::Get(L"Interface", L"FieldSkip"))
                    .Translate2D(float(m_area.x + m_area.width / 2), float(m_area.y + m_area.height / 2));
    draw->alignX = 2;
    draw->alignY = 2;
    graphics->font = previous;
}

namespace video_screen
{

void DrawPicture(render::Graphics* graphics, render::DynamicImage* image)
{
    if (!graphics || !image)
        return;
    // 682 x 384 covers 1364 x 768, centred on the 1024-wide screen.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Of the 1364 pixels, 340 do not fit, 170 on each side. Scale and offset are fixed, so they
    // suit only that picture size.
    graphics->DrawImage(image).Scale2D(2.0f).Translate2D(-170.0f, 0.0f);
}

std::unique_ptr<Subtitles> LoadSubtitles(const std::wstring& path)
{
    auto subtitles = std::make_unique<Subtitles>(path);
    // A null result stands for no lines, so callers need to test only the pointer.
    if (!subtitles->HasLines())
        subtitles.reset();
    return subtitles;
}

} // namespace video_screen
