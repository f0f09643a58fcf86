/*
 * Shows two kinds of pop-up text, a box beside the pointer and a banner at the top edge. In both,
 * m_text is the text on screen and m_pending the one waiting for it to leave. Show records the
 * request, Update moves fades, slides and timers on by dt, and Draw paints the state without
 * changing it. TakePending makes the waiting text current and measures it only then, so the stored
 * sizes belong to m_text.
 */
#include "Src/Game/gui/ToolTip.h"

#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Sexy
{
namespace
{

constexpr int kToolTipFont = 10;
constexpr int kBannerFont = 3;
constexpr float kToolTipLayoutWidth = 300.0f;
constexpr float kToolTipDelay = 3.0f;

// The laid-out size of a text; zero without a font.
void Measure(render::Font* font, const std::wstring& text, float layoutWidth, float& width, float& height)
{
    width = height = 0.0f;
    if (!font)
        return;
    auto measure = font->MeasureText(text, layoutWidth);
    measure->widthOut = &width;
    measure->heightOut = &height;
}

using skin::FontScope;

float Clamped(float alpha)
{
    return std::clamp(alpha, 0.0f, 1.0f);
}

} // namespace

// The current text given again drops a waiting one and cancels a fade-out, so the box fades back
// in. A new text waits until Update has faded the old one out, but is taken at once when there is
// none yet.
void ToolTip::Show(const std::wstring& text, int, int, float seconds)
{
    m_hideDelay = seconds == -1.0f ? kToolTipDelay : seconds;
    m_hideRequest = text.empty();
    if (text == m_text)
    {
        m_pending.clear();
        return;
    }
    m_pending = text;
    if (m_text.empty())
        TakePending();
}

void ToolTip::TakePending()
{
    m_opacity = 0.0f;
    m_text = std::move(m_pending);
    // A moved-from string has an unspecified value, and Update reads a non-empty m_pending as a
    // waiting text.
    m_pending.clear();
    float width = 0, height = 0;
    Measure(skin::GameFont(m_services, kToolTipFont).Get(), m_text, kToolTipLayoutWidth, width, height);
    m_textHeight = int(height);
    // A text of 100 by 18 gives a box width of 124 and a slide of 63; the plate in Draw is then
    // 114 wide.
    m_boxWidth = int(width) + 24;
    m_slideY = m_textHeight + 45;
}

void ToolTip::Update(float dt)
{
    if (m_text.empty())
        return;
    const float step = 10.0f * dt;
    if (!m_pending.empty())
    {
        m_opacity -= step;
        if (m_opacity <= 0.0f)
            TakePending();
    }
    else
        Sexy::Approach(m_opacity, step, m_hideRequest ? 0.0f : 1.0f);

    const skin::Pointer pointer = skin::PointerPosition(m_services);
    m_x = pointer.x + 10;
    m_y = pointer.y + 40;
    Sexy::Approach(m_slide, step, 1.0f);
    m_x -= int(m_slide * float(m_slideX));
    // Once m_slide is 1 the plate ends just above the pointer: for a text height of 18 it runs
    // from pointer.y - 19 to pointer.y - 1.
    m_y -= int(m_slide * float(m_slideY));
    const int screenWidth = skin::LogicalWidth(m_services);
    if (m_x + m_boxWidth >= screenWidth)
        m_x = screenWidth - m_boxWidth;

    // A text taken over above is current, so the delay runs for it too.
    if (!m_text.empty())
    {
        m_hideDelay -= dt;
        if (m_hideDelay <= 0.0f)
            Show(L"");
    }
}

void ToolTip::Draw(render::Graphics* graphics)
{
    if (m_text.empty())
        return;
    const float x = float(m_x + 6), y = float(m_y + 4);
    const math::Color previous = graphics->GetColor();
    graphics->SetColor(0.5f, 0.5f, 0.5f, Clamped(0.3f * m_opacity));
    graphics->FillRect(x, y, float(m_boxWidth - 10), float(m_textHeight));
    graphics->SetColor(1.0f, 1.0f, 1.0f, Clamped(m_opacity));
    {
        FontScope font(graphics, m_services, kToolTipFont);
        auto draw = graphics->DrawText(m_text, float(m_boxWidth - 10))
                        .Translate2D(float(m_x + 6 + m_boxWidth / 2 - 5), y);
        draw->alignX = 2;
        draw->alignY = 0;
    }
    graphics->SetColor(previous);
}

MessageBubble::MessageBubble(const MessageBubbleArea& area, const math::Color& colour,
                             const GameServices* services)
    : m_area(area), m_colour(colour), m_services(services)
{
}

// While the banner goes up, even its own text is queued again, so that it comes back down; while
// it comes down or shows, the same text just renews the time. The time can be set early, because
// Update counts it only in STATE_SHOWING.
void MessageBubble::Show(const std::wstring& text, int, int, float seconds)
{
    m_showTime = seconds == -1.0f ? Sexy::GetTextShowTime(text) : seconds;
    m_hideRequest = text.empty();
    if (text != m_text || m_state == STATE_UP)
        m_pending = text;
    else
        m_pending.clear();
}

void MessageBubble::Hide()
{
    Show(L"", 0, 0, 0.0f);
}

bool MessageBubble::IsCovering(int, int y) const
{
    return float(y) <= m_slide;
}

void MessageBubble::TakePending()
{
    m_text = std::move(m_pending);
    m_pending.clear();
    if (m_text.empty())
        return;
    float width = 0, height = 0;
    Measure(skin::GameFont(m_services, kBannerFont).Get(), m_text, float(GetLayoutWidth()), width, height);
    m_bannerHeight = int(height);
    m_state = STATE_DOWN;
}

void MessageBubble::Update(float dt)
{
    switch (m_state)
    {
    case STATE_IDLE:
        if (!m_pending.empty())
            TakePending();
        break;
    case STATE_DOWN:
        if (Sexy::Approach(m_slide, 300.0f * dt, float(m_bannerHeight)))
            m_state = STATE_SHOWING;
        break;
    case STATE_SHOWING:
        // A hide asked for while the banner comes down waits until this state. The old text and
        // height stay until the banner is up, and STATE_IDLE takes the next text one Update later.
        if (!m_pending.empty() || m_hideRequest)
        {
            m_state = STATE_UP;
            m_hideRequest = false;
            break;
        }
        m_showTime -= dt;
        if (m_showTime <= 0.0f)
            Show(L"");
        break;
    case STATE_UP:
        if (Sexy::Approach(m_slide, 500.0f * dt, 0.0f))
        {
            m_state = STATE_IDLE;
            m_text.clear();
        }
        break;
    default:
        break;
    }
}

float MessageBubble::GetOffset() const
{
    // Without a font the measured height is 0, and the division below would be 0 / 0.
    if (m_bannerHeight == 0)
        return 0.0f;
    const float h = float(m_bannerHeight);
    // With h 40, a slide of 10 gives about 5.9, 20 gives 20 and 40 gives 40.
    return (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * m_slide / h)) * h;
}

void MessageBubble::Draw(render::Graphics* graphics)
{
    const float offset = GetOffset();
    const float h = float(m_bannerHeight);
    const math::Color previous = graphics->GetColor();
    if (!m_text.empty() && offset > 0.0f)
    {
        graphics->SetColor(0.0f, 0.0f, 0.0f, 0.6f);
        graphics->FillRect(-170.0f, offset - h, float(skin::WideWidth(m_services)), h + 3.0f);
    }
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (!m_text.empty())
    {
        FontScope font(graphics, m_services, kBannerFont);
        auto draw = graphics->DrawText(m_text, float(GetLayoutWidth()), 0.0f, 2, true)
                        .Translate2D(float(skin::LogicalWidth(m_services) / 2), offset - h);
        draw->alignX = 2;
        draw->alignY = 0;
    }
    graphics->SetColor(previous);
}

} // namespace Sexy
