/*
 * Lays out, animates and draws one button made of three pictures. The constructor takes the
 * pictures from the set and fits them into one common box, so that the states line up when they
 * blend. The over, pressed and visible flags are written from outside; Update turns them and the
 * countdown into weights, and Draw mixes the pictures by those weights. Until the countdown is
 * full, the over and down weights are steered to 0.
 */
#include "Src/Game/quest/Layer/FieldButton.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>

namespace Sexy
{

namespace
{

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Shows the left part of the picture, its width cut to whole pixels: part 0.5 of a width of 101
// gives 50. Only alpha is replaced, so the red, green and blue set by Draw still tint the picture.
void DrawAt(render::Graphics* graphics, render::Image* image, int x, int y, float alpha, float part = 1.0f)
{
    math::Color colour = graphics->GetColor();
    const math::Color saved = colour;
    colour.a = alpha;
    graphics->SetColor(colour);
    const float width = part >= 1.0f ? float(image->GetWidth()) : float(int(float(image->GetWidth()) * part));
    graphics->DrawImagePart(image, 0, 0, width, float(image->GetHeight())).Translate2D(float(x), float(y));
    graphics->SetColor(saved);
}

} // namespace

FieldButton::FieldButton(QstField* owner, int id, PsdItemSet* set, const std::wstring& normal,
                         const std::wstring& over, const std::wstring& down, int frameMarginX, int frameMarginY)
    : m_owner(owner), m_id(id)
{
    struct Picture
    {
        const std::wstring& name;
        render::Image*& image;
        int& offsetX;
        int& offsetY;
        PsdRect rect;
        bool present = false;
    };
    Picture pictures[] = {{normal, m_normalImage, m_normalOffsetX, m_normalOffsetY, {}},
                          {over, m_overImage, m_overOffsetX, m_overOffsetY, {}},
                          {down, m_downImage, m_downOffsetX, m_downOffsetY, {}}};
    // The box starts from 0,0 on all four sides, so it contains the origin: pictures from x 10 to
    // 50 give a width of 50, not 40.
    int x0 = 0, y0 = 0, right = 0, bottom = 0;
    for (Picture& p : pictures)
    {
        PsdItem* item = set ? set->GetItem(p.name) : nullptr;
        p.image = item ? set->TakeTexture(p.name) : nullptr;
        if (!p.image)
            continue;
        p.present = true;
        p.rect = item->GetRect();
        x0 = std::min(x0, p.rect.x);
        y0 = std::min(y0, p.rect.y);
        right = std::max(right, p.rect.x + p.rect.width);
        bottom = std::max(bottom, p.rect.y + p.rect.height);
    }
    m_width = right - x0;
    m_height = bottom - y0;
    for (Picture& p : pictures)
    {
        if (!p.present)
            continue;
        p.offsetX = p.rect.x - x0;
        p.offsetY = p.rect.y - y0;
    }
    m_x = x0 + 2 * frameMarginX - 5;
    m_y = y0 + frameMarginY + 70;
}

FieldButton::~FieldButton()
{
    delete m_normalImage;
    delete m_overImage;
    delete m_downImage;
}

void FieldButton::SetCountdown(float seconds)
{
    m_progress = 0.0f;
    m_total = seconds;
}

void FieldButton::Update(float dt)
{
    Approach(m_alpha, dt, m_isVisible ? 1.0f : 0.0f);
    if (m_isVisible)
    {
        Approach(m_elapsed, dt, m_total);
        // Equal floats divide to exactly 1, which the exact comparison in IsReady depends on.
        if (m_total != 0.0f)
            m_progress = m_elapsed / m_total;
        else
            m_progress = 1.0f; // no countdown: ready at once
    }
    const float ready = IsReady() ? 1.0f : 0.0f;
    Approach(m_overAlpha, 3.0f * dt, m_isOver ? ready : 0.0f);
    Approach(m_downAlpha, 3.0f * dt, m_isPressed && m_isOver ? ready : 0.0f);
}

void FieldButton::Draw(render::Graphics* graphics) const
{
    // A hidden button disappears at once, while Update still lowers m_alpha, from where the next
    // fade in starts.
    if (m_alpha == 0.0f || !m_isVisible)
        return;
    const math::Color saved = graphics->GetColor();
    const float alpha = Clamp01(Clamp01(m_alpha) * saved.a);
    graphics->SetColor(Clamp01(saved.r), Clamp01(saved.g), Clamp01(saved.b), alpha);
    if (m_progress != 0.0f)
    {
        // The weights share out alpha: over 0.5 and down 0.5 give normal 0.25, over 0.25 and down
        // 0.5. Only the normal picture is uncovered by the countdown.
        if (m_normalImage && m_overAlpha != 1.0f && m_downAlpha != 1.0f)
            DrawAt(graphics, m_normalImage, m_x + m_normalOffsetX, m_y + m_normalOffsetY,
                   alpha * (1.0f - m_overAlpha) * (1.0f - m_downAlpha), m_progress);
        if (IsReady())
        {
            if (m_overImage && m_overAlpha != 0.0f && m_downAlpha != 1.0f)
                DrawAt(graphics, m_overImage, m_x + m_overOffsetX, m_y + m_overOffsetY,
                       alpha * m_overAlpha * (1.0f - m_downAlpha));
            if (m_downImage && m_downAlpha != 0.0f)
                DrawAt(graphics, m_downImage, m_x + m_downOffsetX, m_y + m_downOffsetY, alpha * m_downAlpha);
        }
    }
    graphics->SetColor(saved);
}

bool FieldButton::HitTest(int x, int y) const
{
    // Visibility and countdown play no part here, so a hidden button can still answer true.
    return m_normalImage && m_normalImage->IsPointVisible(x - m_x - m_normalOffsetX, y - m_y - m_normalOffsetY);
}

} // namespace Sexy
