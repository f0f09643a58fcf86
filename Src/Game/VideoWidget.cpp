/*
 * Draws the intro's picture, subtitles and skip caption, and tells the game when the player skips.
 * A hidden button supplies the bounds for mSkipRect, which then serves both the pointer tests and
 * the caption's place. Pointer moves set mSkipOver, Update fades mSkipAlpha to match, and PreDraw
 * uses the result. A press in the rectangle and a click of the button both end in Skip.
 */
#include "Src/Game/VideoWidget.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/Game.h"
#include "Src/Game/GameUtil.h"
#include "Src/Game/SoundTable.h"
#include "Src/Game/Subtitles.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/quest/PsdItemSet.h"

// The right and bottom edges are outside: with x 904 and width 120, 1023.9 truncates to 1023 and
// is in, 1024 is out. A rectangle of zero size contains nothing, so without a skip button no press
// can hit.
bool VideoWidget::SkipRect::Contains(float px, float py) const
{
    const int x0 = int(px);
    const int y0 = int(py);
    return x <= x0 && x0 < x + width && y <= y0 && y0 < y + height;
}

VideoWidget::VideoWidget(Game* game, render::DynamicImage* /*image*/) : m_game(game)
{
    SetListener(this, true);
    SetOwner(this);
    if (layer::Layer* l = GetLayer())
        l->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(this));

    // Subtitles without lines are dropped, and a null m_subtitles is what Update and PreDraw test.
    m_subtitles = std::make_unique<Subtitles>(kSubtitles);
    if (!m_subtitles->HasLines())
        m_subtitles.reset();

    m_skipSet = std::make_unique<PsdItemSet>(kSkipSet);
    gui::GButton* button = nullptr;
    if (CreateGButton(this, m_skipSet->m_container, this, &button, L"button/", L"FieldSkip") == CV_OK && button)
    {
        m_skip = button;
        const gui::GameControl::StateBounds& bounds = button->GetStateBounds();
        button->SetPositionX(512.0f);
        button->SetVisible(false);
        // Aligned to end at x 1024: bounds 120 wide at y 700 give a left edge of 904 and a top of
        // 688.
        mSkipRect = {1024 - bounds.width, bounds.y - 12, bounds.width, bounds.height};
    }
    else
    {
        // No caption to press; the video still ends by itself.
        CV_LOG_ERROR(L"The skip button of '%s' could not be made; the intro has no skip", std::wstring(kSkipSet));
        // The pointer may be null or a button left by a failed creation; delete handles both.
        delete button;
    }

    SoundTable::Instance()->Play(kSound);
}

VideoWidget::~VideoWidget()
{
    SoundTable::Instance()->Pause(kSound);
    m_subtitles.reset();
    // The button was made from m_skipSet's container, so it goes before the set.
    if (m_skip)
    {
        RemoveWidget(m_skip, true);
        delete m_skip;
        m_skip = nullptr;
    }
    m_skipSet.reset();
}

CVResultEnum VideoWidget::Update(float dt)
{
    if (m_subtitles)
        m_subtitles->Update(dt);
    Sexy::Approach(mSkipAlpha, dt, mSkipOver ? 1.0f : 0.5f);
    return CV_OK;
}

CVResultEnum VideoWidget::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    // The game's picture, which goes with the player when the intro ends.
    if (render::DynamicImage* image = m_game ? m_game->mVideoImage : nullptr)
    {
        graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        graphics->DrawImage(image).Scale2D(2.0f).Translate2D(-170.0f, 0.0f);
    }
    if (m_subtitles)
        m_subtitles->Draw(graphics);

    if (!m_skip)
        return CV_OK;
    graphics->SetColor(1.0f, 1.0f, 1.0f, mSkipAlpha);
    // The caption's font is set only for this text and put back afterwards. An empty font slot
    // leaves the current font in use.
    render::Font* previous = graphics->font;
    if (m_game)
        if (render::BMFont* font = m_game->mFonts[kSkipFont].Get())
            graphics->font = font;
    auto draw = graphics->DrawText(lang::Lang::Get(L"Interface", L"FieldSkip"))
                    .Translate2D(float(mSkipRect.x + mSkipRect.width / 2), float(mSkipRect.y + mSkipRect.height / 2));
    draw->alignX = 2;
    draw->alignY = 2;
    graphics->font = previous;
    return CV_OK;
}

CVResultEnum VideoWidget::OnWidgetMouseMove(const math::Point3& point)
{
    mSkipOver = mSkipRect.Contains(point.x, point.y);
    return CV_OK;
}

CVResultEnum VideoWidget::OnWidgetMouseDown(const math::Point3& point, input::MouseButton /*button*/)
{
    if (mSkipRect.Contains(point.x, point.y))
        Skip();
    return CV_OK;
}

CVResultEnum VideoWidget::OnButtonClick(widget::Button* button)
{
    if (m_skip && button == static_cast<widget::Button*>(m_skip))
        Skip();
    return CV_OK;
}

// The button is disabled first because OnVideoDone takes this widget's frame away; no member
// should be touched after that call.
void VideoWidget::Skip()
{
    if (m_skip)
        m_skip->SetDisabled(true);
    if (m_game)
        m_game->OnVideoDone();
}
