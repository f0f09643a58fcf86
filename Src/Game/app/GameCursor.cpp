/*
 * Loads the pointer's pictures, chooses one by the current kind and draws it at the position of
 * the widget's layer. LoadImages has to succeed before every kind can show, because a missing
 * picture draws nothing. Update flips a toggle on a timer, GetCurrentPicture reads that toggle for
 * the active kind, and PreDraw draws whatever it returns.
 */
#include "Src/Game/app/GameCursor.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Framework/GameApplication.h"
#include "Src/Game/util/GameUtil.h"

const wchar_t* const GameCursor::kPictureNames[PICTURE_COUNT] = {
    L"data.dat/images/cursor_arrow", L"data.dat/images/cursor_ac1",  L"data.dat/images/cursor_ac2",
    L"data.dat/images/cursor_door",  L"data.dat/images/cursor_item", L"data.dat/images/cursor_magn",
    L"data.dat/images/cursor_red",
};

GameCursor::GameCursor()
{
    SetListener(this, true);
    SetLayer(new layer::Layer, true, true);
}

GameCursor::~GameCursor() = default;

CVResultEnum GameCursor::LoadImages(render::Render* render)
{
    if (!render && framework::gGameApplication)
        render = framework::gGameApplication->GetRender();
    for (int i = 0; i < PICTURE_COUNT; ++i)
    {
        // Slots already filled are skipped, so a call after a failure resumes at the picture that
        // failed.
        if (m_pictures[i])
            continue;
        // Starting from failure makes a missing renderer end in the error branch below.
        CVResultEnum result = CV_FAIL;
        render::Image* made = nullptr;
        if (render)
            result = render->CreateImage(kPictureNames[i], nullptr, &made);
        m_pictures[i].reset(made);
        // A loader that reports CV_OK but hands back no image counts as CV_FAIL, so the caller
        // never takes an empty slot for success.
        if (result != CV_OK || !m_pictures[i])
        {
            CV_LOG_ERROR(L"Cursor picture \"%s\" could not be loaded (code %d)", std::wstring(kPictureNames[i]), int(result));
            return result != CV_OK ? result : CV_FAIL;
        }
    }
    return CV_OK;
}

render::Image* GameCursor::GetCurrentPicture() const
{
    switch (m_kind)
    {
    case Sexy::CURSOR_RED:
        return m_pictures[PICTURE_RED].get();
    case Sexy::CURSOR_DOOR:
        return m_pictures[PICTURE_DOOR].get();
    case Sexy::CURSOR_ACTIVE:
        return m_pictures[m_activeToggle ? PICTURE_ACTIVE1 : PICTURE_ACTIVE2].get();
    case Sexy::CURSOR_MAGNIFIER:
        return m_pictures[PICTURE_MAGNIFIER].get();
    // SetKind accepts any number, so both arrow kinds and every unknown value end here.
    default:
        return m_pictures[PICTURE_ARROW].get();
    }
}

CVResultEnum GameCursor::PreDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!m_visible || !graphics || !layer)
        return CV_OK;
    // A kind whose picture did not load draws nothing rather than a null picture.
    render::Image* picture = GetCurrentPicture();
    if (!picture)
        return CV_OK;
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    const math::Point3& at = layer->GetPosition();
    // With the layer at (400, 300) the picture's corner lies at (350, 250).
    graphics->DrawImage(picture).Scale2D(0.5f).Translate(at.x - 50.0f, at.y - 50.0f);
    return CV_OK;
}

CVResultEnum GameCursor::Update(float dt)
{
    // The count is neither reset by a kind change nor by hiding: it goes on where it stopped.
    if (!m_visible || m_kind != Sexy::CURSOR_ACTIVE)
        return CV_OK;
    if (Sexy::Approach(m_toggleTimer, dt, 0.0f))
    {
        // Set rather than added to, so time beyond the end of one interval is not carried into the
        // next.
        m_toggleTimer = kToggleSeconds;
        m_activeToggle = !m_activeToggle;
    }
    return CV_OK;
}
