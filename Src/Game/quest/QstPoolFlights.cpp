// What the pool hands its widgets' boards besides the places: the dragged item and the items
// flying into the pool.

#include "Src/Game/quest/QstPoolFlights.h"

#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemStateDraw.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Sexy
{

QstPoolItemDrag::QstPoolItemDrag(QstItem* item, const std::wstring& state)
    : m_drawing(std::make_unique<QstItemStateDraw>(item, state))
{
}

// The comparison matters when the pool already shows another drag: only a pointer to this very
// object is cleared, so a replaced drag that goes late leaves its successor in place.
QstPoolItemDrag::~QstPoolItemDrag()
{
    if (m_pool && m_pool->m_dragItem == this)
        m_pool->m_dragItem = nullptr;
}

// Works on sizes in pixels and never enlarges. An item of 100 x 50 gets the scale min(1, 0.5, 1) =
// 0.5 and is drawn 50 x 25, so its corner lies at x - 25 + 54 = x + 29 and y - 12.5 + 59 = y +
// 46.5.
QstPoolItemDrag::Placement QstPoolItemDrag::Place(int x, int y, float width, float height)
{
    Placement placement;
    // An empty drawing keeps the scale of 1, which also avoids a division by zero.
    if (width > 0.0f && height > 0.0f)
        placement.scale = std::min({1.0f, 50.0f / width, 50.0f / height});
    placement.x = float(x) - width * placement.scale * 0.5f + 54.0f;
    placement.y = float(y) - height * placement.scale * 0.5f + 59.0f;
    return placement;
}

void QstPoolItemDrag::Draw(render::Graphics* graphics)
{
    if (m_alpha == 0.0f || !graphics)
        return;
    graphics->SetColor(1.0f, 1.0f, 1.0f, std::clamp(m_alpha, 0.0f, 1.0f));
    // The input's own last point, as the cursor's: the board hears neither held-button moves nor
    // moves over its buttons.
    const GameServices* services = m_pool ? m_pool->Services() : nullptr;
    // The pool, its services and the frame manager may each be absent; the pointer then counts as
    // (0, 0) and the item is still drawn.
    const widget::FrameManager* frames = services ? services->Frames() : nullptr;
    const int x = frames ? int(frames->GetLastPoint().x) : 0;
    const int y = frames ? int(frames->GetLastPoint().y) : 0;
    // A missing drag picture is not drawn; the item still is.
    if (render::Image* cursor = services ? services->mItemCursorImage : nullptr)
    {
        math::Transform2D at;
        at.Scale(0.5f, 0.5f);
        at.Translate(float(x), float(y));
        render::DrawTransform2DParam<render::DrawImageParam> draw(render::DrawImageParam(graphics, cursor), at);
    }
    const Placement placement = Place(x, y, m_drawing->m_width, m_drawing->m_height);
    math::Transform2D at;
    at.Scale(placement.scale, placement.scale);
    at.Translate(placement.x, placement.y);
    m_drawing->Draw(graphics, at);
}

void QstPoolItemDrag::Update(float dt)
{
    const bool shown = m_visible && !m_finishing;
    // A full fade takes a third of a second either way. Finish only sets flags, so a drag ended
    // halfway fades out from the alpha it had reached.
    math::Approach(m_alpha, 3.0f * dt, shown ? 1.0f : 0.0f);
    // Zero alpha alone is not the end, since a new drag starts there too; Finish must have been
    // called. The owner deletes the object once this flag is set.
    if (m_alpha <= 0.0f && !m_visible && m_finishing)
        m_done = true;
}

void QstPoolItemDrag::Finish()
{
    m_visible = false;
    m_finishing = true;
}

QstItem* QstPoolItemDrag::GetItem() const
{
    return m_drawing->GetItem();
}

// ---- Flights

FlyToPool::FlyToPool(FlyToPoolListener* listener, bool longFade)
    : m_listener(listener), m_fadeTime(longFade ? 1.0f : 0.3f)
{
}

FlyToPool::~FlyToPool()
{
    if (!m_arrived && m_listener)
        m_listener->FlyEnd();
}

// Both points are where the centre of the drawing goes. Without a fade the linger is skipped. The
// duration comes from the straight distance: 300 across and 400 down is 500 px, so 1 second,
// although the path itself curves.
void FlyToPool::Start(const float from[2], const float to[2], bool withFade, bool paused)
{
    m_active = !paused;
    m_start[0] = m_position[0] = from[0];
    m_start[1] = m_position[1] = from[1];
    m_end[0] = to[0];
    m_end[1] = to[1];
    m_phase = withFade ? PHASE_LINGER : PHASE_FLYING;
    m_elapsed = 0.0f;
    m_duration = std::hypot(to[0] - from[0], to[1] - from[1]) / kSpeed;
    if (m_listener)
        m_listener->FlyStart();
}

void FlyToPool::Update(float dt)
{
    if (!m_active)
        return;
    if (m_phase == PHASE_LINGER)
    {
        // The value reaches 1 in 0.2 s. With the long fade it stays at 1 until 0.8 s, as (1.0 -
        // 0.8) * 5 = 1, and then falls to 0 at 1.0 s.
        if (m_elapsed < 0.2f)
            Approach(m_alpha, 5.0f * dt, 1.0f);
        else
            m_alpha = std::min(1.0f, (m_fadeTime - m_elapsed) * 5.0f);
        m_elapsed += dt;
        if (m_elapsed >= m_fadeTime)
        {
            // The clock restarts for the travel, which begins with the next update; time beyond
            // the linger is not carried over.
            m_elapsed = 0.0f;
            m_phase = PHASE_FLYING;
        }
        return;
    }
    if (m_phase != PHASE_FLYING)
        return;
    m_elapsed += dt;
    // A flight of zero length ends here on its first flying step, so the division by the duration
    // below never sees zero. The position is set to the exact end, whatever the last step
    // overshot.
    if (m_elapsed >= m_duration)
    {
        m_phase = PHASE_ARRIVED;
        m_position[0] = m_end[0];
        m_position[1] = m_end[1];
        // Set before the listener is told, so that the destructor does not report the end a second
        // time.
        m_arrived = true;
        if (m_listener)
            m_listener->FlyEnd();
        return;
    }
    const double t = double(m_elapsed) / double(m_duration);
    // Cosine easing, slow at both ends. Halfway in time p is 0.5: y has covered half its way, x
    // already sin(pi / 4), about 0.71 of its own.
    const double p = 0.5 - 0.5 * std::cos(std::numbers::pi * t);
    m_progress = float(p);
    m_position[0] = float(m_start[0] + (m_end[0] - m_start[0]) * std::sin(std::numbers::pi / 2.0 * p));
    m_position[1] = float(m_start[1] + (m_end[1] - m_start[1]) * p);
}

QstPoolItemFly::QstPoolItemFly(PsdItemSet* /*pictures*/, QstItem* item, const std::wstring& state,
                               const float from[2], const float to[2], const std::wstring& action, bool withFade,
                               const std::wstring& flyState, bool longFade, const std::wstring& label)
    : m_drawing(std::make_unique<QstItemStateDraw>(item, state)), m_item(item), m_action(action),
      m_from{from[0], from[1]}, m_to{to[0], to[1]}, m_label(label)
{
    if (!flyState.empty())
    {
        m_flyDrawing = std::make_unique<QstItemStateDraw>(item, flyState);
        m_hasFlyDrawing = true;
    }
    m_flight = std::make_unique<FlyToPool>(this, longFade);
    // Started paused and then released by hand; the flight must have its start position before
    // Place reads it.
    m_flight->Start(from, to, withFade, true);
    m_flight->m_active = true;
    Place();
}

// Members are destroyed in reverse order of declaration, so the action name and the callback would
// be gone before the flight if it were left to its turn, and FlyEnd reads both.
QstPoolItemFly::~QstPoolItemFly()
{
    // Before the members go: an early end still reaches FlyEnd of this object.
    m_flight.reset();
}

void QstPoolItemFly::Place()
{
    // The fly drawing takes the main drawing's place and size.
    QstItemStateDraw* moved = m_flyDrawing ? m_flyDrawing.get() : m_drawing.get();
    moved->m_x = m_flight->m_position[0] - m_drawing->m_width * 0.5f;
    moved->m_y = m_flight->m_position[1] - m_drawing->m_height * 0.5f;
}

void QstPoolItemFly::Update(float dt)
{
    // Runs before the flight moves, so the drawing's stored corner is that of the previous step.
    // Draw works out its own corner from the flight and does not depend on it.
    Place();
    m_flight->Update(dt);
}

void QstPoolItemFly::Draw(render::Graphics* graphics)
{
    if (!graphics)
        return;
    const float x = m_flight->m_position[0] - m_drawing->m_width * 0.5f;
    const float y = m_flight->m_position[1] - m_drawing->m_height * 0.5f;
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    math::Transform2D transform;
    transform.Translate(x, y);
    (m_flyDrawing ? m_flyDrawing : m_drawing)->Draw(graphics, transform);
    if (m_flight->m_phase == FlyToPool::PHASE_LINGER)
    {
        // The label borrows the graphics' font, which is put back below for whatever is drawn
        // next.
        render::Font* previous = graphics->font;
        const GameServices* services = m_item ? m_item->GetServices() : nullptr;
        if (services && services->mFonts[kLabelFont])
            graphics->font = services->mFonts[kLabelFont].Get();
        graphics->SetColor(1.0f, 1.0f, 1.0f, m_flight->m_alpha);
        if (!m_label.empty() && graphics->font)
        {
            auto draw = graphics->DrawText(lang::Lang::Get(kLabelSection, m_label));
            draw->alignX = 2;
            draw->alignY = 2;
            draw.Translate2D(x, m_flight->m_position[1] + 8.0f);
        }
        graphics->font = previous;
    }
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void QstPoolItemFly::FlyEnd()
{
    if (m_ended)
        return;
    // Set before anything runs, so a repeated end report, even from within the action or the
    // callback, does nothing. Abandon sets the same flag to suppress both.
    m_ended = true;
    if (!m_action.empty())
        if (QstScene* level = QstPoolData::CurrentLevel())
            level->DoItemRunAction(nullptr, m_action, true, true, false, true);
    if (m_onArrived)
        m_onArrived(m_item);
    m_done = true;
}

} // namespace Sexy
