// The pool's panel: how it lays itself out, slides, pans, draws and answers the pointer.

#include "Src/Game/quest/QstPoolData.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstPoolFlights.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Sexy
{

namespace
{

// Twice the interface offset moves the picture set's x positions to the screen.
float Shift(const GameServices* services)
{
    // Without services the offset counts as -82, which makes the shift -164 px.
    return 2.0f * float(services ? services->mInterfaceOffset[0] : -82);
}

float ScreenHeight(const GameServices* services)
{
    // A logical height of 0 is treated like missing services: both give 768, so the panel height
    // worked out in LoadImages does not start from zero.
    return services && services->LogicalHeight() ? float(services->LogicalHeight()) : 768.0f;
}

void CopyRect(const PsdRect& r, int out[4])
{
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.width;
    out[3] = r.height;
}

bool InHalfOpen(float v, float from, float size)
{
    // The far edge is left out, so two areas that touch do not both claim the point on their
    // border. A size of zero or less matches nothing, which IsPlaceUnderPoint relies on when two
    // neighbours leave no gap.
    return v >= from && v < from + size;
}

bool IsHogLevel(const QstScene* level)
{
    return level && level->m_isHog;
}

} // namespace

// Puts the panel in its fully lowered state: a slide of 1 gives the whole m_slideHeight as offset,
// and the timer starts at its upper limit, as if the pointer had left long ago.
void QstPoolData::Reset()
{
    m_slide = 1.0f;
    m_showVelocity = 0.0f;
    m_sincePointerLeft = m_showTime;
}

void QstPoolData::TakePicture(std::unique_ptr<render::Image>& picture, const wchar_t* name)
{
    // A picture already held is kept, so LoadImages can run again without taking the texture a
    // second time.
    if (picture || !m_pictures)
        return;
    picture.reset(m_pictures->TakeTexture(name));
    if (!picture)
        CV_LOG_ERROR(L"Pool: no picture \"%s\" in the interface; it is not drawn\n", std::wstring(name));
}

void QstPoolData::LoadImages()
{
    Reset();
    m_margin = kMargin;
    // Without a picture set (the board has said so) the panel has nothing to draw.
    TakePicture(m_framePicture, L"int/items/frame");
    TakePicture(m_backPicture, L"int/items/back");
    TakePicture(m_leftPicture, L"int/items/left/in");
    TakePicture(m_paperPicture, L"int/items/paper_back");
    TakePicture(m_rightPicture, L"int/items/right/in");
    TakePicture(m_cellPicture, L"int/items/cell");
    int back[4] = {0, 0, 0, 0};
    if (m_pictures)
    {
        CopyRect(m_pictures->GetLayerRect(L"int/items/back"), back);
        CopyRect(m_pictures->GetLayerRect(L"int/items/left/in"), m_leftRect);
        CopyRect(m_pictures->GetLayerRect(L"int/items/paper_back"), m_paperRect);
        CopyRect(m_pictures->GetLayerRect(L"int/items/right/in"), m_rightRect);
        CopyRect(m_pictures->GetLayerRect(L"int/items/cell"), m_cellRect);
    }
    const float shift = Shift(m_services);
    m_panelRect[0] = back[0] + int(shift);
    m_panelRect[1] = int(float(back[1]) - m_margin);
    m_panelRect[2] = back[2];
    m_panelRect[3] = int(ScreenHeight(m_services)) - back[1];
    m_frameOffset[0] = m_frameOffset[1] = 0.0f;
    // From here on the cell rectangle is relative to the panel, and the strip and the places below
    // are derived from it, so this must come first. With the back at x 200, the cell at 230 and a
    // shift of -164, the panel starts at 36 and the cell becomes 194; adding the shift again below
    // gives a strip x of 194 - 164 - 4 = 26, four pixels left of the cell's offset of 30 in the
    // back picture.
    m_cellRect[0] -= m_panelRect[0];
    m_cellRect[1] -= m_panelRect[1];
    m_gap = kGap;
    const int cellWidth = m_cellRect[2], cellHeight = m_cellRect[3];
    m_stripRect[0] = m_cellRect[0] + int(shift) - 4;
    m_stripRect[1] = int(float(m_cellRect[1]) - m_margin) - 4;
    m_stripRect[2] = 6 * cellWidth + 24;
    m_stripRect[3] = cellHeight + 4;

    for (auto& place : m_places)
        if (place->entry)
            place->entry->UpdateBRect();
    // Places that already exist keep their entries; only the shortfall is added, empty and at full
    // scale.
    while (m_places.size() < size_t(kMinPlaces))
    {
        auto place = std::make_unique<QstPoolPlace>();
        place->targetScale = place->scale = 1.0f;
        m_places.push_back(std::move(place));
    }
    int index = 0;
    // LayOutRow uses only the width and height of these rectangles, as the size an entry is fitted
    // into; where a place appears comes from drawnRect.
    for (auto& place : m_places)
        GetPlaceRect(index++, place->baseRect);
    m_hoverScale = 1.0f;
    ComputeScales(m_otherScale, m_neighbourScale);
    m_hovered = nullptr;
}

void QstPoolData::ComputeScales(float& other, float& neighbour) const
{
    // Without a cell picture of any width there is nothing to shrink.
    const int cellWidth = m_cellRect[2];
    // Seven shrunken cells take the width of six full ones less one gap, and a neighbour of the
    // hovered place gets the scale halfway between shrunken and full. With a cell width of 80 and
    // a gap of 4, other is 476 / 560 = 0.85 and neighbour is 1 - 0.5 * 0.15 = 0.925.
    other = cellWidth > 0 ? float(6 * cellWidth - m_gap) / float(7 * cellWidth) : 1.0f;
    neighbour = cellWidth > 0 ? 1.0f - 0.5f * (1.0f - other) : 1.0f;
}

void QstPoolData::GetPlaceRect(int index, int out[4]) const
{
    out[0] = m_cellRect[0] + index * m_gap;
    out[1] = m_cellRect[1];
    out[2] = m_cellRect[2];
    out[3] = m_cellRect[3];
}

float QstPoolData::GetSlideOffset() const
{
    // The cosine eases both ends of the movement: a slide of 0 gives no offset, 0.25 about 15 % of
    // the height, 0.5 half of it and 1 all of it.
    return float(m_slideHeight) * (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * m_slide));
}

void QstPoolData::Scroll(int direction)
{
    // Direction 0 steps back and 1 steps forward, one place per call. The window stops at the
    // first place and where its end meets the last one; other directions do nothing.
    if (direction == 0 && m_firstVisible > 0)
        --m_firstVisible;
    else if (direction == 1 && int(m_places.size()) > m_firstVisible + kWindowPlaces)
        ++m_firstVisible;
}

bool QstPoolData::IsPointInside(int x, int y) const
{
    if (!m_backPicture)
        return false;
    const int px = m_panelRect[0], py = m_panelRect[1];
    // The picture's rectangle in its raised position counts as inside whatever the slide is, so
    // pointing at the spot where the panel would stand is enough to bring it up. The test below
    // adds the visible pixels of the picture where it currently is.
    if (x >= px && x < px + m_backPicture->GetWidth() && y >= py && y < py + m_backPicture->GetHeight())
        return true;
    return m_backPicture->IsPointVisible(x - px, y - py - int(GetSlideOffset()));
}

void QstPoolData::OnMouseMove(int x, int y)
{
    // Update calls this too while the panel slides, because the panel can move under a pointer
    // that stands still.
    m_pointerInside = IsPointInside(x, y);
    if (m_pointerInside && !IsHogLevel(CurrentLevel()) && m_services)
        m_services->SetCursorType(1);
}

void QstPoolData::OnMouseDrag(int x, int y)
{
    OnMouseMove(x, y);
}

void QstPoolData::OnMouseLeave()
{
    m_pointerInside = false;
}

bool QstPoolData::IsPlaceUnderPoint(const QstPoolPlace& place, float rx, float ry, const QstPoolPlace* previous,
                                    const QstPoolPlace* next) const
{
    // drawnRect already contains the slide and m_stripRect does not, so the slide is taken off the
    // point for the strip test only. The strip comes first because places scrolled out of it still
    // have rectangles but must not react.
    const float slid = float(int(GetSlideOffset()));
    if (!InHalfOpen(rx, float(m_stripRect[0]), float(m_stripRect[2])) ||
        !InHalfOpen(ry - slid, float(m_stripRect[1]), float(m_stripRect[3])))
        return false;
    const float* p = place.drawnRect;
    if (InHalfOpen(rx, p[0], p[2]) && InHalfOpen(ry, p[1], p[3]))
        return true;
    // Each place also owns the near half of the gap on either side, so the pointer does not fall
    // between two places while it crosses the row. If one ends at 84 and the next starts at 88,
    // the first takes 84 to 86 and the second 86 to 88, at heights both of them cover.
    if (previous)
    {
        const float* n = previous->drawnRect;
        const float g = (p[0] - (n[0] + n[2])) / 2.0f;
        const float top = std::max(p[1], n[1]);
        if (InHalfOpen(rx, p[0] - g, g) && InHalfOpen(ry, top, std::min(p[3], n[3])))
            return true;
    }
    if (next)
    {
        const float* m = next->drawnRect;
        const float g = (m[0] - (p[0] + p[2])) / 2.0f;
        const float top = std::max(p[1], m[1]);
        if (InHalfOpen(rx, p[0] + p[2], g) && InHalfOpen(ry, top, std::min(p[3], m[3])))
            return true;
    }
    return false;
}

QstPoolPlace* QstPoolData::FindPlaceAt(float rx, float ry)
{
    for (auto it = m_places.begin(); it != m_places.end(); ++it)
    {
        const QstPoolPlace* previous = it == m_places.begin() ? nullptr : std::prev(it)->get();
        const auto after = std::next(it);
        const QstPoolPlace* next = after == m_places.end() ? nullptr : after->get();
        if (IsPlaceUnderPoint(**it, rx, ry, previous, next))
            return it->get();
    }
    return nullptr;
}

bool QstPoolData::OnMouseDown(int x, int y, int, int)
{
    // A press that arrives before any move has marked the pointer as inside only sets the mark and
    // is reported as not handled; it takes another press to pick up an item.
    if (!m_pointerInside)
    {
        if (m_backPicture &&
            m_backPicture->IsPointVisible(x - m_panelRect[0], y - m_panelRect[1] - int(GetSlideOffset())))
            m_pointerInside = true;
        return false;
    }
    if (m_dragItem)
    {
        // The entry stays in the pool during a drag, so finding it means the item can go back. The
        // drag object lives on to fade out under its owner, and clearing the pointer lets a new
        // drag begin meanwhile.
        if (GetEntry(m_dragItem->GetItem()))
        {
            m_dragItem->Finish();
            m_dragItem = nullptr;
        }
        return true;
    }
    // The places' rectangles are relative to the panel, hence the subtraction. A press on an empty
    // or hidden place is still reported as handled.
    QstPoolPlace* place = FindPlaceAt(float(x - m_panelRect[0]), float(y - m_panelRect[1]));
    if (!place || !place->entry || !place->entry->IsVisible())
        return true;
    QstItem* item = place->entry->GetItem();
    QstItemState* state = place->entry->GetState();
    // The click callback can refuse the drag by returning false; without a callback the drag
    // starts.
    if (m_onClick && !m_onClick(item, state))
        return true;
    m_dragItem = new QstPoolItemDrag(item, place->entry->GetStateName());
    // Must be set before NotifyWidgets, which may delete the item at once: its destructor reaches
    // m_dragItem through this pointer.
    m_dragItem->m_pool = this;
    // Without a widget the item is gone again at once and m_dragItem null.
    NotifyWidgets(m_dragItem);
    return true;
}

void QstPoolData::LayOutRow(float dt, float rx, float ry)
{
    const float shift = Shift(m_services);
    const float cellWidth = float(m_cellRect[2]), cellHeight = float(m_cellRect[3]);
    float x = shift + float(m_cellRect[0]) - m_scrollOffset;
    // The common centre line of the row. Places shrink about it: a cell 100 high at scale 0.85
    // starts 42.5 px above the line.
    const float y0 = GetSlideOffset() + float(m_cellRect[1]) + 0.5f * cellHeight - m_margin;
    m_hovered = nullptr;
    QstPoolPlace* before = nullptr;
    QstPoolPlace* after = nullptr;
    for (auto it = m_places.begin(); it != m_places.end(); ++it)
    {
        QstPoolPlace& place = **it;
        if (place.entry)
            place.entry->Update(dt);
        Approach(place.scale, 2.0f * dt, place.targetScale);
        place.drawnRect[0] = x;
        place.drawnRect[1] = y0 - 0.5f * cellHeight * place.scale;
        place.drawnRect[2] = cellWidth * place.scale;
        place.drawnRect[3] = cellHeight * place.scale;
        if (place.entry)
        {
            place.entry->SetCenter(place.drawnRect[0] + place.drawnRect[2] * 0.5f,
                                   place.drawnRect[1] + place.drawnRect[3] * 0.5f);
            place.entry->FitScale(place.scale, float(place.baseRect[2]), float(place.baseRect[3]));
        }
        // The next place starts after the current drawn width, not the full one, so the row closes
        // up smoothly while scales change.
        x += place.drawnRect[2] + float(m_gap);
        const QstPoolPlace* previous = it == m_places.begin() ? nullptr : std::prev(it)->get();
        const auto next = std::next(it);
        // The next place has not been laid out yet in this pass, so the gap on that side is
        // measured with its rectangle from the previous update.
        if (IsPlaceUnderPoint(place, rx, ry, previous, next == m_places.end() ? nullptr : next->get()))
        {
            place.targetScale = m_hoverScale;
            m_hovered = &place;
            before = it == m_places.begin() ? nullptr : std::prev(it)->get();
            after = next == m_places.end() ? nullptr : next->get();
            if (place.entry && !m_suppressed && m_tooltip)
                m_tooltip(place.entry->m_displayName, place.entry->m_section, place.entry->m_key, 0.1f);
        }
        else
            place.targetScale = m_otherScale;
    }
    if (!m_hovered)
        return;
    // The neighbours are set after the loop because the loop resets the following place to
    // m_otherScale when it gets there.
    m_hovered->targetScale = m_hoverScale;
    if (after)
        after->targetScale = m_neighbourScale;
    if (before)
        before->targetScale = m_neighbourScale;
}

void QstPoolData::Update(float dt)
{
    const float px = float(m_services ? m_services->mPointerPos[0] : 0);
    const float py = float(m_services ? m_services->mPointerPos[1] : 0);
    const float rx = px - float(m_panelRect[0]), ry = py - float(m_panelRect[1]);
    if (m_pointerInside)
        m_sincePointerLeft = 0.0f;
    if (m_dragItem && m_services)
        m_services->SetCursorType(1);
    Approach(m_sincePointerLeft, dt, m_showTime);
    // A fixed step per update, as the game always did.
    Approach(m_showVelocity, 0.3f, m_pointerInside || m_sincePointerLeft < kShowTime ? 1.0f : -1.0f);
    // The velocity gains 0.3 per update, so from -1 it goes -0.7, -0.4, -0.1 and turns positive on
    // the fourth. A highlight raises the panel without waiting for that, and m_suppressed
    // overrules both.
    const bool shown = (m_showVelocity > 0.0f || m_highlightTime > 0.0f) && !m_suppressed;
    // At full velocity the slide takes half a second. Its size sets the speed, so the panel slows
    // down before it turns back.
    if (!Approach(m_slide, std::abs(m_showVelocity) * 2.0f * dt, shown ? 0.0f : 1.0f))
        OnMouseMove(int(px), int(py));
    else if (m_slide >= 1.0f)
    {
        // While the panel is fully lowered the pan position follows the pointer directly, so the
        // next opening starts there instead of sweeping across. Postponed compacting of the places
        // also waits for this moment.
        m_panX = px;
        m_panSpeed = 0.0f;
        if (m_compactPending)
        {
            m_compactPending = false;
            CompactPlaces();
        }
    }

    float widthBefore = 0.0f;
    int index = 0;
    for (const auto& place : m_places)
    {
        if (index++ >= m_firstVisible)
            break;
        widthBefore += place->drawnRect[2] + float(m_gap);
    }
    // The pan chases the pointer at ten times its distance per second: 50 px away gives 500 px/s,
    // and 10 px is raised to the minimum of 300. Once the pointer is outside, the speed drops to
    // zero within a tenth of a second.
    if (m_pointerInside)
        m_panSpeed = std::clamp(std::abs(px - m_panX) * 10.0f, 300.0f, 10000.0f);
    else
        Approach(m_panSpeed, 100000.0f * dt, 0.0f);
    Approach(m_panX, m_panSpeed * dt, px);

    const float shift = Shift(m_services);
    const float cellWidth = float(m_cellRect[2]);
    // Pointing at the centre of the first cell gives f = 0, and span pixels further right gives 1.
    // Cells 80 wide with a gap of 4 make the strip 504 and the span 416.
    const float span = float(m_stripRect[2]) - cellWidth - 2.0f * float(m_gap);
    const float f = span > 0.0f ? std::clamp((m_panX - float(m_panelRect[0]) - float(m_cellRect[0]) - shift -
                                              cellWidth * 0.5f) / span,
                                             0.0f, 1.0f)
                                : 0.0f;
    float windowWidth = 0.0f;
    index = 0;
    for (const auto& place : m_places)
    {
        if (index >= m_firstVisible && index < m_firstVisible + kWindowPlaces)
            windowWidth += place->drawnRect[2] + float(m_gap);
        ++index;
    }
    // f = 0 shows the window's start and f = 1 its end. Ten places drawn 68 wide with gaps of 4
    // measure 720, and six full cells with gaps 504, so the scroll ranges over 216 px. The widths
    // are those of the previous layout.
    float target = widthBefore + f * (windowWidth - 6.0f * (cellWidth + float(m_gap)));

    if (m_highlightTime > 0.0f)
    {
        Approach(m_highlightTime, dt, 0.0f);
        if (m_highlightTime <= 0.0f)
            ClearHighlight();
    }
    if (m_highlightTime > 0.0f && m_highlighted)
    {
        // The highlighted entry into the middle of the strip, within the row.
        float whole = 0.0f, ahead = 0.0f;
        bool passed = false;
        index = 0;
        for (const auto& place : m_places)
        {
            if (index >= m_firstVisible + kWindowPlaces)
                break;
            const float step = place->drawnRect[2] + (index > 0 ? float(m_gap) : 0.0f);
            if (place->entry && place->entry->GetItem() == m_highlighted && !passed)
            {
                passed = true;
                ahead += place->drawnRect[2] * 0.5f - float(m_stripRect[2]) * 0.5f;
            }
            if (!passed)
                ahead += step;
            whole += step;
            ++index;
        }
        // With ten such places and the sixth highlighted, ahead is 356 + 34 - 252 = 138 and the
        // limit 716 - 504 = 212, so the target is 138. A row shorter than the strip stays at 0; an
        // entry that is not found leads to the row's end.
        target = std::max(0.0f, std::min(ahead, whole - float(m_stripRect[2])));
    }
    // The scroll covers ten times the remaining distance per second but at least 150 px/s, so it
    // slows near the target and still arrives.
    Approach(m_scrollOffset, std::max(std::abs(m_scrollOffset - target) * 10.0f * dt, 150.0f * dt), target);

    // Up to eight places keep one size, hovered or not; longer rows shrink to make room.
    if (m_places.size() <= 8)
        m_otherScale = m_neighbourScale = m_hoverScale;
    else
    {
        m_hoverScale = 1.0f;
        ComputeScales(m_otherScale, m_neighbourScale);
    }
    // Comes last, since it needs this update's slide and scroll. The target scales it sets take
    // effect in the next update.
    LayOutRow(dt, rx, ry);
}

void QstPoolData::Draw(render::Graphics* graphics)
{
    // The pool serves whichever scene is current: its finds are labelled and marked there.
    m_sceneName = QstGameControllerScene::Instance()->GetLevelName();
    if (!graphics)
        return;
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    const float px = float(m_panelRect[0]), py = float(m_panelRect[1]);
    const auto draw = [graphics](const std::unique_ptr<render::Image>& picture, float x, float y)
    {
        if (picture)
            graphics->DrawImage(picture.get()).Translate2D(x, y);
    };
    // On a hidden-object level the panel stands still: paper and frame are drawn without the
    // slide, and no places are shown.
    if (IsHogLevel(CurrentLevel()))
    {
        draw(m_paperPicture, px, py);
        draw(m_framePicture, px - m_frameOffset[0], py - m_frameOffset[1]);
        return;
    }
    const float slid = GetSlideOffset();
    const float shift = Shift(m_services);
    draw(m_backPicture, px, py + slid);
    draw(m_leftPicture, float(m_leftRect[0]) + shift, float(m_leftRect[1]) + slid - m_margin);
    draw(m_rightPicture, float(m_rightRect[0]) + shift, float(m_rightRect[1]) + slid - m_margin);
    draw(m_framePicture, px - m_frameOffset[0], py + slid - m_frameOffset[1]);
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Cells scrolled partly out of the strip are cut here. The rectangle stays in force on the
    // graphics until it is reset after the loop, so the loop must not return early.
    graphics->SetClipRect(kClipRect[0], kClipRect[1], kClipRect[2], kClipRect[3]);
    const QstItem* dragged = GetDragItem();
    for (const auto& place : m_places)
    {
        const float* r = place->drawnRect;
        draw(m_cellPicture, px + r[0], py + r[1]);
        QstPoolItem* entry = place->entry.get();
        if (!entry || !entry->GetItem())
            continue;
        // The dragged item's entry is still in the pool; skipping it leaves its cell empty while
        // the item follows the pointer. Items are matched by full name.
        if (dragged && entry->GetItem()->GetFullName() == dragged->GetFullName())
            continue;
        QstItemState* state = entry->GetState();
        const SRect box = state ? state->GetBRect() : SRect();
        // The fitted drawing is centred in its cell: a box 100 wide at a fit scale of 0.5 takes 50
        // px of a 68 px cell and starts 9 px in. An entry without a state has an empty box.
        const float w = box.width * entry->m_fitScale, h = box.height * entry->m_fitScale;
        math::Transform2D transform;
        transform.Scale(entry->m_fitScale, entry->m_fitScale);
        transform.Translate(px + r[0] + (r[2] - w) * 0.5f, py + r[1] + (r[3] - h) * 0.5f);
        entry->Draw(graphics, transform);
    }
    graphics->ResetClipRect();
}

void QstPoolData::DrawDrag(render::Graphics* graphics)
{
    // A drag ended by OnMouseDown is no longer in m_dragItem, so its fading out is not drawn from
    // here.
    if (m_dragItem && graphics)
        m_dragItem->Draw(graphics);
}

} // namespace Sexy
