#include "Src/Game/quest/QstPoolData.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/Game.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstItemStateDraw.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlDocument.h"
#include "Src/Game/quest/QstXmlElement.h"

#include <tinyxml.h>

#include <algorithm>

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

// ---- Extension items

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
    const int x = gGame ? gGame->mPointerPos[0] : 0;
    const int y = gGame ? gGame->mPointerPos[1] : 0;
    // A missing drag picture is not drawn; the item still is.
    if (render::Image* cursor = gGame ? gGame->mItemCursorImage : nullptr)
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

QstPoolItemFly::QstPoolItemFly(QstItem* item, const std::wstring& state, const float from[2], const float to[2],
                               const std::wstring& action, const std::wstring& flyState, bool longFade,
                               const std::wstring& label)
    : m_item(item), m_state(state), m_from{from[0], from[1]}, m_to{to[0], to[1]}, m_action(action),
      m_flyState(flyState), m_longFade(longFade), m_label(label)
{
}

QstPoolItemFly::~QstPoolItemFly()
{
    FlyEnd();
}

void QstPoolItemFly::Update(float /*dt*/)
{
    FlyEnd();
    m_done = true;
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
}

// ---- Entries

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

// ---- The pool

// The level the controller holds: asking it for one here would load a scene while the pool is made.
QstPoolData::QstPoolData() : m_scene(QstGameControllerScene::Instance()->GetHeldLevel()) {}

QstPoolData::~QstPoolData()
{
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
        CV_LOG_ERROR(L"Item \"%s\" in pool not found\n", item->GetName());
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
        if (!inventory && m_scene)
            if (QstRomashka* list = m_scene->GetCurrentRomashka())
                label = m_scene->GetName() + L"_" + list->GetName() + L"_" + list->GetItemNameByPart(item->GetName());

        const float to[2] = {m_panelRect[0] + m_panelRect[2] * 0.5f, m_panelRect[1] + m_panelRect[3] * 0.9f};
        auto* fly = new QstPoolItemFly(item, state, from, to, action, flyState, !inventory, label);
        if (!replaced)
        {
            fly->m_onArrived = [this](QstItem* arrived) { OnFlightArrived(arrived); };
            if (inventory)
            {
                place->entry = std::move(entry);
                place->targetScale = place->scale = 1.0f;
            }
        }
        NotifyWidgets(fly);
    }

    item->SetState(state, false);
    if (place->entry)
        place->entry->UpdateBRect();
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

void QstPoolData::EndDrag(bool silent)
{
    if (m_dragItem)
    {
        m_dragItem->Finish();
        m_dragItem = nullptr;
    }
    if (!m_pendingDrag)
        return;
    QstItem* item = m_pendingDrag;
    m_pendingDrag = nullptr;
    if (!silent && !m_dropAction.empty() && m_runAction)
        m_runAction(item, 0, m_dropAction);
    item->SetIsDrag(false);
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
    if (m_scene && m_scene->m_isHog && m_scene->IsNotHogItem(item))
    {
        m_scene->MarkHogItemFound(item);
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

void QstPoolData::Update(float dt)
{
    if (m_highlightTime > 0.0f)
    {
        math::Approach(m_highlightTime, dt, 0.0f);
        if (m_highlightTime <= 0.0f)
            ClearHighlight();
    }
    if (m_slide >= 1.0f && m_compactPending)
    {
        m_compactPending = false;
        CompactPlaces();
    }
}

// ---- Saved form

std::string QstPoolData::SaveToProfile() const
{
    QstXmlElement pool("Pool", {});
    for (const auto& place : m_places)
    {
        if (!place->entry)
            continue;
        QstXmlElement child(&pool, "PoolPlace");
        place->entry->SaveToElement(child);
    }
    if (m_pendingDrag)
    {
        pool.SetWString("drag_item", m_pendingDrag->GetFullName());
        pool.SetWString("drop_action", m_dropAction);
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
    for (QstXmlElement child = pool.FirstChild("PoolPlace"); !child.IsNull(); child = child.NextSibling("PoolPlace"))
    {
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
    if (QstItem* item = QstGameControllerScene::Instance()->FindItem(drag))
    {
        m_pendingDrag = item;
        m_dropAction = pool.GetWString("drop_action", L"");
    }
    else
        CV_LOG_ERROR(L"Pool: saved drag item \"%s\" no longer exists; no drag restored\n", drag);
}

} // namespace Sexy
