// The inventory pool: its entries, adding, removing and the drag out of it, and its saved form. The
// panel that shows it is in QstPoolPanel.cpp, the flights into it in QstPoolFlights.cpp.
//
// Index of this file:
// [SECTION] Entries
// [SECTION] The pool
// [SECTION] Saved form

#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstPoolFlights.h"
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

// The centre of the state's bounding rectangle; (0, 0) without a state.
void Centre(QstItemState* state, float out[2])
{
    const SRect r = state ? state->GetBRect() : SRect();
    // Half the size is added to the corner: a box at x 100 with a width of 40 has its centre at
    // 120.
    out[0] = r.x + r.width / 2;
    out[1] = r.y + r.height / 2;
}

} // namespace

// The scene play is on; none before a scene was made current (asking then would make an empty
// scene of no name).
QstScene* QstPoolData::CurrentLevel()
{
    QstGameControllerScene* controller = QstGameControllerScene::Instance();
    return controller->GetLevelName().empty() ? nullptr : controller->GetLevel();
}

// [SECTION] Entries

QstPoolItem::QstPoolItem(QstPoolData* pool, QstItem* item, const std::wstring& state)
    : m_pool(pool), m_item(item), m_drawing(std::make_unique<QstItemStateDraw>(item, state))
{
    // The key holds the drawn state's name, so the name is built after the drawing exists.
    BuildName();
}

// A restored entry starts visible, as no flight will come to reveal it. Each early return leaves
// the drawing null, which is how LoadFromProfile learns through HasDrawing that the entry cannot
// be used.
QstPoolItem::QstPoolItem(QstPoolData* pool, const QstXmlElement& element) : m_pool(pool), m_visible(true)
{
    std::wstring name;
    if (!element.ReadWString("item", name))
        return;
    m_item = QstGameControllerScene::Instance()->FindItem(name);
    std::wstring state;
    if (!m_item || !element.ReadWString("item_state", state))
        return;
    // Tested before the drawing is made, because a drawing given an unknown state logs an error
    // and stays empty.
    if (!m_item->GetState(state))
        return;
    m_drawing = std::make_unique<QstItemStateDraw>(m_item, state);
    BuildName();
}

QstPoolItem::~QstPoolItem()
{
    // The entry owns its emitter through a raw pointer; deleting null does nothing.
    delete m_highlight;
}

// The language key joins the item's full name and the drawn state's name: item "room:key" in state
// "gold" gives "room:key_gold". Without item and drawing the key is a bare "_", so it is not empty
// after the first call.
void QstPoolItem::BuildName()
{
    m_section = kSection;
    m_key = (m_item ? m_item->GetFullName() : std::wstring()) + L"_" + GetStateName();
    m_displayName = lang::Lang::Get(m_section, m_key);
}

// Without force the stored key is looked up again, which is enough when the texts changed. Force
// rebuilds the key as well, which is needed after the drawn state changed. An entry whose
// restoring stopped early has no key yet and gets one here.
void QstPoolItem::RefreshName(bool force)
{
    if (m_key.empty() || force)
    {
        BuildName();
        return;
    }
    m_displayName = lang::Lang::Get(m_section, m_key);
}

// The empty name selects the item's current state, and keeping the centre stops the picture from
// jumping when the new state has another size. The name key is not touched; RefreshNames rebuilds
// it.
void QstPoolItem::RefreshState()
{
    if (m_drawing)
        m_drawing->SetState(std::wstring(), true);
}

// Takes the state's size again around the same centre, without copying the layers anew as
// RefreshState does.
void QstPoolItem::UpdateBRect()
{
    if (m_drawing)
        m_drawing->UpdateBRect(true);
}

// Goes through all states of the item, not just the drawn one, so the pictures are there when the
// item changes state later.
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
                // Marked before the load, so a nested request that checks the flag does not load
                // the same data twice.
                data->m_isLoaded = true;
                data->DoLoadResources();
            }
        }
}

// Writes the two attributes that the constructor from an element reads back. The state is the one
// drawn here, which may differ from the item's current state until RefreshState is called.
bool QstPoolItem::SaveToElement(QstXmlElement& element) const
{
    element.SetWString("item", m_item ? m_item->GetFullName() : std::wstring());
    element.SetWString("item_state", GetStateName());
    return true;
}

// Any earlier emitter is deleted at once, so a repeated call restarts the effect. When the effect
// cannot be created the entry simply has no highlight.
void QstPoolItem::StartHighlight()
{
    delete m_highlight;
    m_highlight = render::ParticleSystem::Instance()->CreateEmitter(QstPoolData::kHighlightEffect);
    if (!m_highlight)
        return;
    float x = float(m_pool->m_panelRect[0]), y = float(m_pool->m_panelRect[1]);
    if (m_drawing)
    {
        // The drawing's corner is relative to the panel: with the panel at x 100, the corner at 30
        // and a width of 40, the effect stands at 150.
        x += m_drawing->m_x + m_drawing->m_width / 2;
        y += m_drawing->m_y + m_drawing->m_height / 2;
    }
    m_highlight->SetPosition({x, y}, 1);
    m_highlight->SetLoopMode(0);
    m_highlight->SetState(render::ParticleEmitter::STATE_PLAYING);
}

// Interrupts the effect but keeps the emitter, which is freed by the next StartHighlight or by the
// destructor.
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
    // The position is worked out again on each update, so the effect follows the drawing when it
    // or the panel moves.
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
    // The transform given here does not reach the particles: they stand where StartHighlight or
    // Update last put them, in the panel's coordinates.
    if (m_highlight)
        graphics->DrawParticles(m_highlight);
}

// The corner is what is stored, so the size must be up to date: centre 200 with a width of 60
// gives 170. If the width then grows to 80, UpdateBRect moves the corner to 160 and the centre
// stays at 200.
void QstPoolItem::SetCenter(float x, float y)
{
    if (!m_drawing)
        return;
    m_drawing->m_x = x - m_drawing->m_width / 2;
    m_drawing->m_y = y - m_drawing->m_height / 2;
}

// Shrinks a picture to leave 20 units free in each direction, but does not enlarge it. A 120 by 90
// picture in a 100 by 100 cell gets min(1, 80/120, 80/90), about 0.67, times the scale. A picture
// with a zero side keeps the plain scale, which avoids dividing by zero. The cell must be larger
// than 20 both ways for a positive result.
void QstPoolItem::FitScale(float scale, float width, float height)
{
    float fit = 1.0f;
    if (m_drawing && m_drawing->m_width != 0.0f && m_drawing->m_height != 0.0f)
        fit = std::min({1.0f, (width - 20.0f) / m_drawing->m_width, (height - 20.0f) / m_drawing->m_height});
    m_fitScale = scale * fit;
}

// The drawing object alone is not enough: one that was given an unknown state exists but has no
// state to show.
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
    : m_sceneName(QstGameControllerScene::Instance()->GetLevelName()),
      m_services(services ? services : GameControllerCommon::Services())
{
}

QstScene* QstPoolData::GetScene() const
{
    // By name: the store deletes its scenes while the pool lives on.
    if (m_sceneName.empty() || !StoreAll::InstancePtr())
        return nullptr;
    // Searching the map directly does not create or load a missing scene. The pointer is good for
    // immediate use; callers ask again instead of keeping it.
    const auto& levels = StoreAll::Instance()->m_levels;
    const auto found = levels.find(m_sceneName);
    return found == levels.end() ? nullptr : found->second.get();
}

QstPoolData::~QstPoolData()
{
    *m_alive = false;
    // The drag object belongs to the widget that took it and may outlive the pool, so its way back
    // is cut here.
    if (m_dragItem)
        m_dragItem->m_pool = nullptr;
}

// Entries already held are shown at once, including one whose flight has not arrived. The handlers
// may be empty; EndDrag, for one, tests its handler before the call.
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
    // Registering the same widget again changes nothing: the first delegate stays.
    for (const auto& entry : m_widgets)
        if (entry.first == widget)
            return;
    m_widgets.emplace_back(widget, std::move(addItem));
    // A drag restored from the profile, or begun without a board, gets its visible object when the
    // first widget arrives. A second widget must not trigger this, because StartDrag ends a drag
    // that is already running.
    if (m_widgets.size() == 1 && m_pendingDrag)
        StartDrag(m_pendingDrag, m_dropAction);
}

void QstPoolData::UnregisterWidget(QstPoolWidget* widget)
{
    // The order of the others is kept, so the last entry is still the newest board.
    std::erase_if(m_widgets, [widget](const auto& entry) { return entry.first == widget; });
}

void QstPoolData::NotifyWidgets(QstPoolItemExtBase* item)
{
    // Ownership is taken before anything else, so without a widget or delegate the item is
    // destroyed on return. Callers must not rely on their pointer after this call.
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

// With an item, finds the place that holds it; with null, the first empty place. When there is
// none a new place is appended, so the result is not null. Places are held by pointer, so the
// address stays good while the list grows, until CompactPlaces drops the place.
QstPoolPlace* QstPoolData::FindPlace(QstItem* item)
{
    for (auto& place : m_places)
        if (item ? place->entry && place->entry->GetItem() == item : !place->entry)
            return place.get();
    if (item)
        CV_LOG_ERROR(L"Item \"%s\" in pool not found", item->GetName());
    auto place = std::make_unique<QstPoolPlace>();
    // Each new place stands one gap further right: with the first cell at 10, a gap of 70 and
    // three places already there, it starts at 220.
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
    // Duplicates are recognised by full name, not by pointer. For one already in the pool the
    // whole call is dropped: no flight, no state change.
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
        // The current state is read before SetState below changes it, because the flight starts
        // from where the item stands now. A state named "pool" takes precedence for size and start
        // when the item is not bound for the inventory.
        QstItemState* current = item->GetState(std::wstring());
        QstItemState* poolState = item->GetState(L"pool");
        QstItemState* sizeState = poolState && !inventory ? poolState : current;
        const SRect size = sizeState ? sizeState->GetBRect() : SRect();

        float from[2] = {0.0f, 0.0f};
        // An explicit source item comes before an explicit position, and the item's own place is
        // the last choice. With a fly state given, none of them is used.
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

        // The flight ends at the middle of the panel's width and nine tenths down its height: a
        // panel at (0, 600) sized 1000 by 100 gives (500, 690).
        const float to[2] = {m_panelRect[0] + m_panelRect[2] * 0.5f, m_panelRect[1] + m_panelRect[3] * 0.9f};
        fly = new QstPoolItemFly(m_pictures, item, state, from, to, action, true, flyState, !inventory, label);
        if (!replaced)
        {
            // A board may keep the flight after the pool is gone.
            fly->m_onArrived = [this, alive = std::weak_ptr<bool>(m_alive)](QstItem* arrived)
            {
                // Both tests count: the lock fails once the flag is freed, and the value turns
                // false as soon as the pool's destructor begins.
                if (const auto live = alive.lock(); live && *live)
                    OnFlightArrived(arrived);
            };
            // For an inventory flight the entry takes its place now and OnFlightArrived shows it
            // later. For any other flight the entry made above is discarded on return, and the
            // arrival serves to mark the item found in its scene.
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

// Destroys the entry, so pointers from GetEntry or CollectItems are dead afterwards. The place
// stays, empty, and the flag leaves closing the gap to a later moment.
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

// Compares the item's name, not the full name that AddItem goes by, so the scene an item comes
// from plays no part.
bool QstPoolData::HasItemNamed(const std::wstring& name) const
{
    return std::any_of(m_places.begin(), m_places.end(), [&name](const auto& place)
                       { return place->entry && place->entry->GetItem() && place->entry->GetItem()->GetName() == name; });
}

// Appends to the list without clearing it. The pointers are borrowed from the pool and end with
// their entries.
void QstPoolData::CollectItems(std::vector<SInPoolItem>& items) const
{
    for (const auto& place : m_places)
        if (place->entry)
            items.push_back({place->entry.get(), place->entry->GetState(), place->entry->GetItem()});
}

// Picks the first entry in place order whose item is flagged m_isArtefact; the drag and the
// highlight have no influence.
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
    // An item that is not in the pool leaves a running highlight as it is.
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
    // The highlight is remembered by item and looked up each time, so an entry removed in the
    // meantime is just not found.
    if (QstPoolItem* entry = m_highlighted ? GetEntry(m_highlighted) : nullptr)
        entry->StopHighlight();
    m_highlighted = nullptr;
    m_highlightTime = 0.0f;
}

// Works as a switch: a call during a running drag finishes that drag and ignores the new item. The
// pending item stays set in that case, and EndDrag settles it.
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
    // Set before the hand-over, because without a widget the drag object is destroyed inside that
    // call.
    m_dragItem->m_pool = this;
    // Without a widget the item is gone again at once and m_dragItem null; the pending drag stays.
    NotifyWidgets(m_dragItem);
}

// Ends both halves of a drag, the visible object and the pending item. The pending item can exist
// alone, when no board was there, and still gets its drop action. True means that the action ran;
// a silent end skips it.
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
    // Cleared before the action runs, so an action that comes back into EndDrag does not handle
    // the same item twice.
    m_pendingDrag = nullptr;
    const bool dropped = !silent && !m_dropAction.empty() && m_runAction;
    if (dropped)
        m_runAction(item, 0, m_dropAction);
    item->SetIsDrag(false);
    return dropped;
}

QstItem* QstPoolData::GetDragItem() const
{
    // Reports the visible drag object; a pending drag that waits for a board counts as none here.
    return m_dragItem ? m_dragItem->GetItem() : nullptr;
}

// The scene in play gets the item first, then the scene this pool shows, which can be a different
// one. When either marks the item found the work is done; otherwise the item's entry in the pool
// is revealed.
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
    // After the partition all empty places are at the end, and at least as many places as entries
    // are kept, so the cut below cannot remove an entry. A list shorter than the minimum is not
    // filled up.
    const size_t keep = std::max(size_t(kMinPlaces), entries);
    while (m_places.size() > keep)
        m_places.pop_back();
}

// [SECTION] Saved form

namespace
{

// The scene a saved item's full name ("scene:item") names when that scene did not load this
// session (its file is missing or damaged); empty otherwise.
std::wstring SceneThatDidNotLoad(const std::wstring& fullName)
{
    // "room:key" gives "room"; a name without a colon, or with nothing before it, names no scene.
    const size_t colon = fullName.find(L':');
    if (colon == std::wstring::npos || colon == 0)
        return std::wstring();
    const std::wstring name = fullName.substr(0, colon);
    const QstScene* scene = StoreAll::Instance()->GetLevel(name);
    return scene && !scene->GetLoadError().empty() ? name : std::wstring();
}

} // namespace

// Live entries and the places kept from scenes that did not load are merged back into their saved
// order. If A, K and B were saved and K was kept with index 1, A is written first, then K because
// one place is already written, then B.
std::string QstPoolData::SaveToProfile() const
{
    QstXmlElement pool("Pool", {});
    size_t written = 0;
    // LoadFromProfile adds the kept places with rising index, so one forward pass is enough.
    auto kept = m_keptPlaces.begin();
    auto writeKept = [&](bool all) {
        for (; kept != m_keptPlaces.end() && (all || kept->index <= written); ++kept, ++written)
        {
            pool.CreateElement();
            // A copy is linked because the parent takes ownership of what it is given, while the
            // kept element is needed again for the next save.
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
    // With fewer live entries than at load time some kept indices are not reached; those places
    // are written at the end so that they are not lost.
    writeKept(true);
    // A drag begun in this session takes precedence over one kept from a scene that did not load.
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
    // With nothing to write the result is an empty string, which LoadFromProfile accepts and
    // ignores.
    if (!pool.GetElement())
        return std::string();
    TiXmlDocument document;
    document.LinkEndChild(pool.GetElement());
    return PrintQuestXml(document);
}

// Meant for a pool without entries: restored ones go into the first empty places, and those
// already there are not removed. Until the Pool element is found, a failure changes nothing, the
// kept places included.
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
    // Counts every saved place, also those kept or dropped, so a kept place remembers its position
    // in the saved list.
    size_t index = 0;
    for (QstXmlElement child = pool.FirstChild("PoolPlace"); !child.IsNull();
         child = child.NextSibling("PoolPlace"), ++index)
    {
        // Tested before an entry is made, because the item of a scene that did not load cannot be
        // found and would be dropped for good.
        const std::wstring itemName = child.GetWString("item", L"");
        if (const std::wstring scene = SceneThatDidNotLoad(itemName); !scene.empty())
        {
            CV_LOG_ERROR(L"Pool: saved place item \"%s\" belongs to scene \"%s\", which did not load; kept as saved",
                         itemName, scene);
            // Cloned because the parsed document, and its elements with it, is gone when this
            // function returns.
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
        // Filled directly and not through AddItem, so restoring starts no flight and leaves the
        // item's own state alone.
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
        // Just the pending drag is set; RegisterWidget creates the visible object when the first
        // board registers.
        m_pendingDrag = item;
        m_dropAction = pool.GetWString("drop_action", L"");
    }
    else
        CV_LOG_ERROR(L"Pool: saved drag item \"%s\" no longer exists; no drag restored\n", drag);
}

} // namespace Sexy
