// The inventory pool: its entries, the items' flights into it, the panel that shows it and its saved form.
//
// Index of this file:
// [SECTION] Extension items
// [SECTION] Flights
// [SECTION] Entries
// [SECTION] The pool
// [SECTION] The panel
// [SECTION] Saved form

#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstItemStateDraw.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlDocument.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/util/GameUtil.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Sexy
{
namespace
{

// The scene play is on; none before a scene was made current (asking then would make an empty
// scene of no name).
QstScene* CurrentLevel()
{
    QstGameControllerScene* controller = QstGameControllerScene::Instance();
    return controller->GetLevelName().empty() ? nullptr : controller->GetLevel();
}

// The centre of the state's bounding rectangle; (0, 0) without a state.
void Centre(QstItemState* state, float out[2])
{
    const SRect r = state ? state->GetBRect() : SRect();
    out[0] = r.x + r.width / 2;
    out[1] = r.y + r.height / 2;
}

} // namespace

// [SECTION] Extension items

QstPoolItemDrag::QstPoolItemDrag(QstItem* item, const std::wstring& state)
    : m_drawing(std::make_unique<QstItemStateDraw>(item, state))
{
}

QstPoolItemDrag::~QstPoolItemDrag()
{
    if (m_pool && m_pool->m_dragItem == this)
        m_pool->m_dragItem = nullptr;
}

QstPoolItemDrag::Placement QstPoolItemDrag::Place(int x, int y, float width, float height)
{
    Placement placement;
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
    math::Approach(m_alpha, 3.0f * dt, shown ? 1.0f : 0.0f);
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

// [SECTION] Flights

FlyToPool::FlyToPool(FlyToPoolListener* listener, bool longFade)
    : m_listener(listener), m_fadeTime(longFade ? 1.0f : 0.3f)
{
}

FlyToPool::~FlyToPool()
{
    if (!m_arrived && m_listener)
        m_listener->FlyEnd();
}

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
        if (m_elapsed < 0.2f)
            Approach(m_alpha, 5.0f * dt, 1.0f);
        else
            m_alpha = std::min(1.0f, (m_fadeTime - m_elapsed) * 5.0f);
        m_elapsed += dt;
        if (m_elapsed >= m_fadeTime)
        {
            m_elapsed = 0.0f;
            m_phase = PHASE_FLYING;
        }
        return;
    }
    if (m_phase != PHASE_FLYING)
        return;
    m_elapsed += dt;
    if (m_elapsed >= m_duration)
    {
        m_phase = PHASE_ARRIVED;
        m_position[0] = m_end[0];
        m_position[1] = m_end[1];
        m_arrived = true;
        if (m_listener)
            m_listener->FlyEnd();
        return;
    }
    const double t = double(m_elapsed) / double(m_duration);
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
    m_flight->Start(from, to, withFade, true);
    m_flight->m_active = true;
    Place();
}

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
    m_ended = true;
    if (!m_action.empty())
        if (QstScene* level = CurrentLevel())
            level->DoItemRunAction(nullptr, m_action, true, true, false, true);
    if (m_onArrived)
        m_onArrived(m_item);
    m_done = true;
}

// [SECTION] Entries

QstPoolItem::QstPoolItem(QstPoolData* pool, QstItem* item, const std::wstring& state)
    : m_pool(pool), m_item(item), m_drawing(std::make_unique<QstItemStateDraw>(item, state))
{
    BuildName();
}

QstPoolItem::QstPoolItem(QstPoolData* pool, const QstXmlElement& element) : m_pool(pool), m_visible(true)
{
    std::wstring name;
    if (!element.ReadWString("item", name))
        return;
    m_item = QstGameControllerScene::Instance()->FindItem(name);
    std::wstring state;
    if (!m_item || !element.ReadWString("item_state", state))
        return;
    if (!m_item->GetState(state))
        return;
    m_drawing = std::make_unique<QstItemStateDraw>(m_item, state);
    BuildName();
}

QstPoolItem::~QstPoolItem()
{
    delete m_highlight;
}

void QstPoolItem::BuildName()
{
    m_section = kSection;
    m_key = (m_item ? m_item->GetFullName() : std::wstring()) + L"_" + GetStateName();
    m_displayName = lang::Lang::Get(m_section, m_key);
}

void QstPoolItem::RefreshName(bool force)
{
    if (m_key.empty() || force)
    {
        BuildName();
        return;
    }
    m_displayName = lang::Lang::Get(m_section, m_key);
}

void QstPoolItem::RefreshState()
{
    if (m_drawing)
        m_drawing->SetState(std::wstring(), true);
}

void QstPoolItem::UpdateBRect()
{
    if (m_drawing)
        m_drawing->UpdateBRect(true);
}

void QstPoolItem::LoadResources()
{
    if (!m_item)
        return;
    for (auto& [name, state] : m_item->m_states)
        for (QstFieldItemLayer* layer : state->m_layers)
        {
            QstLayerData* data = layer && layer->GetLayer() ? layer->GetLayer()->GetData() : nullptr;
            if (data && !data->m_isLoaded)
            {
                data->m_isLoaded = true;
                data->DoLoadResources();
            }
        }
}

bool QstPoolItem::SaveToElement(QstXmlElement& element) const
{
    element.SetWString("item", m_item ? m_item->GetFullName() : std::wstring());
    element.SetWString("item_state", GetStateName());
    return true;
}

void QstPoolItem::StartHighlight()
{
    delete m_highlight;
    m_highlight = render::ParticleSystem::Instance()->CreateEmitter(QstPoolData::kHighlightEffect);
    if (!m_highlight)
        return;
    float x = float(m_pool->m_panelRect[0]), y = float(m_pool->m_panelRect[1]);
    if (m_drawing)
    {
        x += m_drawing->m_x + m_drawing->m_width / 2;
        y += m_drawing->m_y + m_drawing->m_height / 2;
    }
    m_highlight->SetPosition({x, y}, 1);
    m_highlight->SetLoopMode(0);
    m_highlight->SetState(render::ParticleEmitter::STATE_PLAYING);
}

void QstPoolItem::StopHighlight()
{
    if (m_highlight)
        m_highlight->SetState(render::ParticleEmitter::STATE_INTERRUPTED);
}

void QstPoolItem::Update(float dt)
{
    if (!m_highlight || m_highlight->GetState() != render::ParticleEmitter::STATE_PLAYING)
        return;
    m_highlight->Update(dt);
    float x = float(m_pool->m_panelRect[0]), y = float(m_pool->m_panelRect[1]);
    if (m_drawing)
    {
        x += m_drawing->m_x + m_drawing->m_width / 2;
        y += m_drawing->m_y + m_drawing->m_height / 2;
    }
    m_highlight->SetPosition({x, y}, 1);
}

void QstPoolItem::Draw(render::Graphics* graphics, const math::Transform2D& transform)
{
    if (!m_visible)
        return;
    if (m_drawing)
        m_drawing->Draw(graphics, transform);
    if (m_highlight)
        graphics->DrawParticles(m_highlight);
}

void QstPoolItem::SetCenter(float x, float y)
{
    if (!m_drawing)
        return;
    m_drawing->m_x = x - m_drawing->m_width / 2;
    m_drawing->m_y = y - m_drawing->m_height / 2;
}

void QstPoolItem::FitScale(float scale, float width, float height)
{
    float fit = 1.0f;
    if (m_drawing && m_drawing->m_width != 0.0f && m_drawing->m_height != 0.0f)
        fit = std::min({1.0f, (width - 20.0f) / m_drawing->m_width, (height - 20.0f) / m_drawing->m_height});
    m_fitScale = scale * fit;
}

bool QstPoolItem::HasDrawing() const
{
    return m_drawing && m_drawing->GetState();
}

QstItemState* QstPoolItem::GetState() const
{
    return m_drawing ? m_drawing->GetState() : nullptr;
}

std::wstring QstPoolItem::GetStateName() const
{
    return m_drawing ? m_drawing->GetStateName() : std::wstring();
}

// [SECTION] The pool

// The level the controller names (each draw names it anew): asking it for the scene here would
// load one while the pool is made.
QstPoolData::QstPoolData(GameServices* services)
    : m_services(services ? services : GameControllerCommon::Services()),
      m_sceneName(QstGameControllerScene::Instance()->GetLevelName())
{
}

QstScene* QstPoolData::GetScene() const
{
    // By name: the store deletes its scenes while the pool lives on.
    if (m_sceneName.empty() || !StoreAll::InstancePtr())
        return nullptr;
    const auto& levels = StoreAll::Instance()->m_levels;
    const auto found = levels.find(m_sceneName);
    return found == levels.end() ? nullptr : found->second.get();
}

QstPoolData::~QstPoolData()
{
    *m_alive = false;
    for (render::Image* picture : {m_framePicture, m_backPicture, m_paperPicture, m_leftPicture, m_rightPicture,
                                   m_cellPicture})
        delete picture;
    if (m_dragItem)
        m_dragItem->m_pool = nullptr;
}

void QstPoolData::SetCallbacks(PsdItemSet* pictures, int /*unused*/, RunActionHandler runAction,
                               TooltipHandler tooltip, ClickHandler click)
{
    m_pictures = pictures;
    m_runAction = std::move(runAction);
    m_tooltip = std::move(tooltip);
    m_onClick = std::move(click);
    for (auto& place : m_places)
        if (place->entry)
            place->entry->SetVisible();
}

void QstPoolData::RegisterWidget(QstPoolWidget* widget, AddItemDelegate addItem)
{
    for (const auto& entry : m_widgets)
        if (entry.first == widget)
            return;
    m_widgets.emplace_back(widget, std::move(addItem));
    if (m_widgets.size() == 1 && m_pendingDrag)
        StartDrag(m_pendingDrag, m_dropAction);
}

void QstPoolData::UnregisterWidget(QstPoolWidget* widget)
{
    std::erase_if(m_widgets, [widget](const auto& entry) { return entry.first == widget; });
}

void QstPoolData::NotifyWidgets(QstPoolItemExtBase* item)
{
    std::unique_ptr<QstPoolItemExtBase> owned(item);
    // Two widgets live together only for a moment during a board switch: the newer board is the
    // one that stays, so it takes the item.
    if (!m_widgets.empty() && m_widgets.back().second)
        m_widgets.back().second(std::move(owned));
}

QstPoolItem* QstPoolData::GetEntry(const QstItem* item) const
{
    for (const auto& place : m_places)
        if (place->entry && place->entry->GetItem() == item)
            return place->entry.get();
    return nullptr;
}

QstPoolPlace* QstPoolData::FindPlace(QstItem* item)
{
    for (auto& place : m_places)
        if (item ? place->entry && place->entry->GetItem() == item : !place->entry)
            return place.get();
    if (item)
        CV_LOG_ERROR(L"Item \"%s\" in pool not found", item->GetName());
    auto place = std::make_unique<QstPoolPlace>();
    place->baseRect[0] = m_cellRect[0] + int(m_places.size()) * m_gap;
    place->baseRect[1] = m_cellRect[1];
    place->baseRect[2] = m_cellRect[2];
    place->baseRect[3] = m_cellRect[3];
    m_places.push_back(std::move(place));
    return m_places.back().get();
}

void QstPoolData::AddItem(QstItem* item, const std::wstring& state, const std::wstring& action,
                          const std::wstring& flyState, QstItem* replaced, bool noFly, QstItem* flyFrom,
                          const float* flyFromPos, bool inventory)
{
    if (!item)
        return;
    for (const auto& place : m_places)
        if (place->entry && place->entry->GetItem() && place->entry->GetItem()->GetFullName() == item->GetFullName())
            return;

    QstPoolPlace* place = FindPlace(replaced);
    QstPoolItemFly* fly = nullptr;
    std::unique_ptr<QstPoolItem> entry;
    if (!replaced)
        entry = std::make_unique<QstPoolItem>(this, item, state);

    if (noFly)
    {
        if (!replaced)
        {
            entry->SetVisible();
            place->entry = std::move(entry);
            place->targetScale = place->scale = 1.0f;
        }
    }
    else
    {
        QstItemState* current = item->GetState(std::wstring());
        QstItemState* poolState = item->GetState(L"pool");
        QstItemState* sizeState = poolState && !inventory ? poolState : current;
        const SRect size = sizeState ? sizeState->GetBRect() : SRect();

        float from[2] = {0.0f, 0.0f};
        if (flyState.empty())
        {
            if (flyFrom)
                Centre(flyFrom->GetState(std::wstring()), from);
            else if (flyFromPos)
            {
                from[0] = flyFromPos[0];
                from[1] = flyFromPos[1];
            }
            else
                Centre(poolState && !inventory ? poolState : current, from);
        }
        from[0] += size.width / 2;
        from[1] += size.height / 2;

        std::wstring label;
        if (QstScene* scene = inventory ? nullptr : GetScene())
            if (QstRomashka* list = scene->GetCurrentRomashka())
                label = scene->GetName() + L"_" + list->GetName() + L"_" + list->GetItemNameByPart(item->GetName());

        const float to[2] = {m_panelRect[0] + m_panelRect[2] * 0.5f, m_panelRect[1] + m_panelRect[3] * 0.9f};
        fly = new QstPoolItemFly(m_pictures, item, state, from, to, action, true, flyState, !inventory, label);
        if (!replaced)
        {
            // A board may keep the flight after the pool is gone.
            fly->m_onArrived = [this, alive = std::weak_ptr<bool>(m_alive)](QstItem* arrived)
            {
                if (const auto live = alive.lock(); live && *live)
                    OnFlightArrived(arrived);
            };
            if (inventory)
            {
                place->entry = std::move(entry);
                place->targetScale = place->scale = 1.0f;
            }
        }
    }

    item->SetState(state, false);
    if (place->entry)
        place->entry->UpdateBRect();
    // Handed over last: without a board it arrives at once, and then sees the item's new state.
    if (fly)
        NotifyWidgets(fly);
}

void QstPoolData::RemoveItem(QstItem* item)
{
    for (auto& place : m_places)
        if (place->entry && place->entry->GetItem() == item)
            place->entry.reset();
    m_compactPending = true;
}

void QstPoolData::RefreshItem(QstItem* item)
{
    if (QstPoolItem* entry = GetEntry(item))
        entry->RefreshState();
}

void QstPoolData::RefreshNames()
{
    for (auto& place : m_places)
        if (place->entry)
            place->entry->RefreshName(true);
}

bool QstPoolData::HasItem(const QstItem* item) const
{
    return GetEntry(item) != nullptr;
}

bool QstPoolData::HasItemNamed(const std::wstring& name) const
{
    return std::any_of(m_places.begin(), m_places.end(), [&name](const auto& place)
                       { return place->entry && place->entry->GetItem() && place->entry->GetItem()->GetName() == name; });
}

void QstPoolData::CollectItems(std::vector<SInPoolItem>& items) const
{
    for (const auto& place : m_places)
        if (place->entry)
            items.push_back({place->entry.get(), place->entry->GetState(), place->entry->GetItem()});
}

QstItem* QstPoolData::GetSelectedItem() const
{
    for (const auto& place : m_places)
        if (place->entry && place->entry->GetItem() && place->entry->GetItem()->m_isArtefact)
            return place->entry->GetItem();
    return nullptr;
}

void QstPoolData::LoadItemResources()
{
    for (auto& place : m_places)
        if (place->entry)
            place->entry->LoadResources();
}

void QstPoolData::HighlightItem(QstItem* item)
{
    QstPoolItem* entry = GetEntry(item);
    if (!entry)
        return;
    if (QstPoolItem* previous = m_highlighted ? GetEntry(m_highlighted) : nullptr)
        previous->StopHighlight();
    m_highlighted = item;
    entry->StartHighlight();
    m_highlightTime = kHighlightTime;
}

void QstPoolData::ClearHighlight()
{
    if (QstPoolItem* entry = m_highlighted ? GetEntry(m_highlighted) : nullptr)
        entry->StopHighlight();
    m_highlighted = nullptr;
    m_highlightTime = 0.0f;
}

void QstPoolData::StartDrag(QstItem* item, const std::wstring& dropAction)
{
    if (m_dragItem)
    {
        m_dragItem->Finish();
        m_dragItem = nullptr;
        return;
    }
    if (!item)
        return;
    m_pendingDrag = item;
    m_dropAction = dropAction;
    m_dragItem = new QstPoolItemDrag(item, std::wstring());
    m_dragItem->m_pool = this;
    // Without a widget the item is gone again at once and m_dragItem null; the pending drag stays.
    NotifyWidgets(m_dragItem);
}

bool QstPoolData::EndDrag(bool silent)
{
    if (m_dragItem)
    {
        m_dragItem->Finish();
        m_dragItem = nullptr;
    }
    if (!m_pendingDrag)
        return false;
    QstItem* item = m_pendingDrag;
    m_pendingDrag = nullptr;
    const bool dropped = !silent && !m_dropAction.empty() && m_runAction;
    if (dropped)
        m_runAction(item, 0, m_dropAction);
    item->SetIsDrag(false);
    return dropped;
}

QstItem* QstPoolData::GetDragItem() const
{
    return m_dragItem ? m_dragItem->GetItem() : nullptr;
}

void QstPoolData::OnFlightArrived(QstItem* item)
{
    QstScene* level = CurrentLevel();
    if (level && level->m_isHog && level->IsNotHogItem(item))
    {
        level->MarkHogItemFound(item);
        return;
    }
    QstScene* own = GetScene();
    if (own && own->m_isHog && own->IsNotHogItem(item))
    {
        own->MarkHogItemFound(item);
        return;
    }
    for (auto& place : m_places)
        if (place->entry && place->entry->GetItem() == item)
            place->entry->SetVisible();
}

void QstPoolData::CompactPlaces()
{
    // A stable partition keeps the entries' order.
    std::stable_partition(m_places.begin(), m_places.end(), [](const auto& place) { return bool(place->entry); });
    const size_t entries = size_t(std::count_if(m_places.begin(), m_places.end(),
                                                [](const auto& place) { return bool(place->entry); }));
    const size_t keep = std::max(size_t(kMinPlaces), entries);
    while (m_places.size() > keep)
        m_places.pop_back();
}

// [SECTION] The panel

namespace
{

// Twice the interface offset moves the picture set's x positions to the screen.
float Shift(const GameServices* services)
{
    return 2.0f * float(services ? services->mInterfaceOffset[0] : -82);
}

float ScreenHeight(const GameServices* services)
{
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
    return v >= from && v < from + size;
}

bool IsHogLevel(const QstScene* level)
{
    return level && level->m_isHog;
}

} // namespace

void QstPoolData::Reset()
{
    m_slide = 1.0f;
    m_showVelocity = 0.0f;
    m_sincePointerLeft = m_showTime;
}

void QstPoolData::TakePicture(render::Image*& picture, const wchar_t* name)
{
    if (picture || !m_pictures)
        return;
    picture = m_pictures->TakeTexture(name);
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
    while (m_places.size() < size_t(kMinPlaces))
    {
        auto place = std::make_unique<QstPoolPlace>();
        place->targetScale = place->scale = 1.0f;
        m_places.push_back(std::move(place));
    }
    int index = 0;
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
    return float(m_slideHeight) * (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * m_slide));
}

void QstPoolData::Scroll(int direction)
{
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
    if (x >= px && x < px + m_backPicture->GetWidth() && y >= py && y < py + m_backPicture->GetHeight())
        return true;
    return m_backPicture->IsPointVisible(x - px, y - py - int(GetSlideOffset()));
}

void QstPoolData::OnMouseMove(int x, int y)
{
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
    const float slid = float(int(GetSlideOffset()));
    if (!InHalfOpen(rx, float(m_stripRect[0]), float(m_stripRect[2])) ||
        !InHalfOpen(ry - slid, float(m_stripRect[1]), float(m_stripRect[3])))
        return false;
    const float* p = place.drawnRect;
    if (InHalfOpen(rx, p[0], p[2]) && InHalfOpen(ry, p[1], p[3]))
        return true;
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
    if (!m_pointerInside)
    {
        if (m_backPicture &&
            m_backPicture->IsPointVisible(x - m_panelRect[0], y - m_panelRect[1] - int(GetSlideOffset())))
            m_pointerInside = true;
        return false;
    }
    if (m_dragItem)
    {
        if (GetEntry(m_dragItem->GetItem()))
        {
            m_dragItem->Finish();
            m_dragItem = nullptr;
        }
        return true;
    }
    QstPoolPlace* place = FindPlaceAt(float(x - m_panelRect[0]), float(y - m_panelRect[1]));
    if (!place || !place->entry || !place->entry->IsVisible())
        return true;
    QstItem* item = place->entry->GetItem();
    QstItemState* state = place->entry->GetState();
    if (m_onClick && !m_onClick(item, state))
        return true;
    m_dragItem = new QstPoolItemDrag(item, place->entry->GetStateName());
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
        x += place.drawnRect[2] + float(m_gap);
        const QstPoolPlace* previous = it == m_places.begin() ? nullptr : std::prev(it)->get();
        const auto next = std::next(it);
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
    const bool shown = (m_showVelocity > 0.0f || m_highlightTime > 0.0f) && !m_suppressed;
    if (!Approach(m_slide, std::abs(m_showVelocity) * 2.0f * dt, shown ? 0.0f : 1.0f))
        OnMouseMove(int(px), int(py));
    else if (m_slide >= 1.0f)
    {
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
    if (m_pointerInside)
        m_panSpeed = std::clamp(std::abs(px - m_panX) * 10.0f, 300.0f, 10000.0f);
    else
        Approach(m_panSpeed, 100000.0f * dt, 0.0f);
    Approach(m_panX, m_panSpeed * dt, px);

    const float shift = Shift(m_services);
    const float cellWidth = float(m_cellRect[2]);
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
        target = std::max(0.0f, std::min(ahead, whole - float(m_stripRect[2])));
    }
    Approach(m_scrollOffset, std::max(std::abs(m_scrollOffset - target) * 10.0f * dt, 150.0f * dt), target);

    if (m_places.size() <= 8)
        m_otherScale = m_neighbourScale = m_hoverScale;
    else
    {
        m_hoverScale = 1.0f;
        ComputeScales(m_otherScale, m_neighbourScale);
    }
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
    const auto draw = [graphics](render::Image* picture, float x, float y)
    {
        if (picture)
            graphics->DrawImage(picture).Translate2D(x, y);
    };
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
    graphics->SetClipRect(kClipRect[0], kClipRect[1], kClipRect[2], kClipRect[3]);
    const QstItem* dragged = GetDragItem();
    for (const auto& place : m_places)
    {
        const float* r = place->drawnRect;
        draw(m_cellPicture, px + r[0], py + r[1]);
        QstPoolItem* entry = place->entry.get();
        if (!entry || !entry->GetItem())
            continue;
        if (dragged && entry->GetItem()->GetFullName() == dragged->GetFullName())
            continue;
        QstItemState* state = entry->GetState();
        const SRect box = state ? state->GetBRect() : SRect();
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
    if (m_dragItem && graphics)
        m_dragItem->Draw(graphics);
}

// [SECTION] Saved form

namespace
{

// The scene a saved item's full name ("scene:item") names when that scene did not load this
// session (its file is missing or damaged); empty otherwise.
std::wstring SceneThatDidNotLoad(const std::wstring& fullName)
{
    const size_t colon = fullName.find(L':');
    if (colon == std::wstring::npos || colon == 0)
        return std::wstring();
    const std::wstring name = fullName.substr(0, colon);
    const QstScene* scene = StoreAll::Instance()->GetLevel(name);
    return scene && !scene->GetLoadError().empty() ? name : std::wstring();
}

} // namespace

std::string QstPoolData::SaveToProfile() const
{
    QstXmlElement pool("Pool", {});
    size_t written = 0;
    auto kept = m_keptPlaces.begin();
    auto writeKept = [&](bool all) {
        for (; kept != m_keptPlaces.end() && (all || kept->index <= written); ++kept, ++written)
        {
            pool.CreateElement();
            pool.GetElement()->LinkEndChild(kept->element->Clone());
        }
    };
    for (const auto& place : m_places)
    {
        if (!place->entry)
            continue;
        writeKept(false);
        QstXmlElement child(&pool, "PoolPlace");
        place->entry->SaveToElement(child);
        ++written;
    }
    writeKept(true);
    if (m_pendingDrag)
    {
        pool.SetWString("drag_item", m_pendingDrag->GetFullName());
        pool.SetWString("drop_action", m_dropAction);
    }
    else if (!m_keptDrag.empty())
    {
        pool.SetWString("drag_item", m_keptDrag);
        pool.SetWString("drop_action", m_keptDropAction);
    }
    if (!pool.GetElement())
        return std::string();
    TiXmlDocument document;
    document.LinkEndChild(pool.GetElement());
    return PrintQuestXml(document);
}

void QstPoolData::LoadFromProfile(const std::string& text)
{
    if (text.empty())
        return;
    TiXmlDocument document;
    std::string error;
    if (!ParseQuestXml(document, text, error))
    {
        CV_LOG_ERROR(L"Pool: the saved pool cannot be read (%s); the pool stays as it was\n", error);
        return;
    }
    TiXmlElement* root = document.FirstChildElement("Pool");
    if (!root)
    {
        CV_LOG_ERROR(L"Pool: the saved pool has no Pool element; the pool stays as it was\n");
        return;
    }
    const QstXmlElement pool(root, {});
    m_keptPlaces.clear();
    m_keptDrag.clear();
    m_keptDropAction.clear();
    size_t index = 0;
    for (QstXmlElement child = pool.FirstChild("PoolPlace"); !child.IsNull();
         child = child.NextSibling("PoolPlace"), ++index)
    {
        const std::wstring itemName = child.GetWString("item", L"");
        if (const std::wstring scene = SceneThatDidNotLoad(itemName); !scene.empty())
        {
            CV_LOG_ERROR(L"Pool: saved place item \"%s\" belongs to scene \"%s\", which did not load; kept as saved",
                         itemName, scene);
            m_keptPlaces.push_back(
                {index, std::shared_ptr<const TiXmlElement>(child.GetElement()->Clone()->ToElement())});
            continue;
        }
        auto entry = std::make_unique<QstPoolItem>(this, child);
        // An entry without a drawing could be neither shown nor saved: the item is gone from the game.
        if (!entry->HasDrawing())
        {
            CV_LOG_ERROR(L"Pool: saved place item \"%s\" state \"%s\" no longer exists; dropped\n",
                           child.GetWString("item", L""), child.GetWString("item_state", L""));
            continue;
        }
        QstPoolPlace* place = FindPlace(nullptr);
        place->targetScale = place->scale = 1.0f;
        place->entry = std::move(entry);
    }
    const std::wstring drag = pool.GetWString("drag_item", L"");
    if (drag.empty())
        return;
    if (const std::wstring scene = SceneThatDidNotLoad(drag); !scene.empty())
    {
        CV_LOG_ERROR(L"Pool: saved drag item \"%s\" belongs to scene \"%s\", which did not load; kept as saved", drag,
                     scene);
        m_keptDrag = drag;
        m_keptDropAction = pool.GetWString("drop_action", L"");
        return;
    }
    if (QstItem* item = QstGameControllerScene::Instance()->FindItem(drag))
    {
        m_pendingDrag = item;
        m_dropAction = pool.GetWString("drop_action", L"");
    }
    else
        CV_LOG_ERROR(L"Pool: saved drag item \"%s\" no longer exists; no drag restored\n", drag);
}

} // namespace Sexy
