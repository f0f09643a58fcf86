#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PsdItemSet;
class TiXmlElement;

namespace render
{
class Graphics;
class ParticleEmitter;
} // namespace render

namespace Sexy
{

class QstItem;
class QstItemState;
class QstItemStateDraw;
class QstPoolData;
class QstPoolItem;
class QstPoolWidget;
class QstScene;
class QstXmlElement;

// An item shown by a pool widget's board besides the places (the dragged item, a flying item).
// It has one owner, the board of the pool's most recently registered widget, which deletes it once
// it is done; with no widget registered the pool deletes it at once.
class QstPoolItemExtBase
{
public:
    virtual ~QstPoolItemExtBase() = default;
    virtual void Draw(render::Graphics* /*graphics*/) {}
    virtual void Update(float dt) = 0;

    bool m_done = false;
};

// The item taken out of the pool, following the pointer; it fades in while held and out once the
// drag ends. Owns its drawing.
class QstPoolItemDrag : public QstPoolItemExtBase
{
public:
    // An empty state name draws the item's current state.
    QstPoolItemDrag(QstItem* item, const std::wstring& state);
    // Clears the pool's pointer to it.
    ~QstPoolItemDrag() override;

    // The drag cursor at half size at the pointer, the item fitted into 50 x 50 and centred 54 px
    // right of and 59 px below it.
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    // The drag is over: fade out, then done.
    void Finish();
    QstItem* GetItem() const;

    // The scale and the top-left corner of the item's drawing for the pointer at (x, y).
    struct Placement
    {
        float scale = 1.0f;
        float x = 0.0f;
        float y = 0.0f;
    };
    static Placement Place(int x, int y, float width, float height);

    std::unique_ptr<QstItemStateDraw> m_drawing;
    bool m_visible = true;
    bool m_finishing = false;
    float m_alpha = 0.0f;
    // The pool whose shown drag this is, until either goes.
    QstPoolData* m_pool = nullptr;
};

// An item on its way into the pool. For now it arrives at its first update: the action group runs
// in the current scene, then the arrival callback; both exactly once, also when it is deleted
// before it arrived.
class QstPoolItemFly : public QstPoolItemExtBase
{
public:
    QstPoolItemFly(QstItem* item, const std::wstring& state, const float from[2], const float to[2],
                   const std::wstring& action, const std::wstring& flyState, bool longFade,
                   const std::wstring& label);
    ~QstPoolItemFly() override;

    void Update(float dt) override;
    void FlyEnd();
    // Forgets the action and the callback: the pool that would hear of the arrival is going.
    void Abandon() { m_ended = true; }

    QstItem* m_item;
    std::wstring m_state;
    float m_from[2];
    float m_to[2];
    std::wstring m_action;
    std::wstring m_flyState;
    bool m_longFade;
    std::wstring m_label;
    std::function<void(QstItem*)> m_onArrived;
    bool m_ended = false;
};

// One record of a carried item, as the hint search collects them.
struct SInPoolItem
{
    QstPoolItem* entry = nullptr;
    QstItemState* state = nullptr;
    QstItem* item = nullptr;
};

// One entry of a pool: a scene item drawn in one of its states, with its tooltip name. The place
// owns it; it owns its drawing and its highlight effect.
class QstPoolItem
{
public:
    static constexpr const wchar_t* kSection = L"PoolItems";

    QstPoolItem(QstPoolData* pool, QstItem* item, const std::wstring& state);
    // From a saved PoolPlace element: the item by its full name, the drawing of "item_state". An
    // unresolved item or a missing state leaves the entry without a drawing (see HasDrawing).
    QstPoolItem(QstPoolData* pool, const QstXmlElement& element);
    ~QstPoolItem();
    QstPoolItem(const QstPoolItem&) = delete;
    QstPoolItem& operator=(const QstPoolItem&) = delete;

    // Key = full item name + "_" + drawn state name; the display name from the language file.
    void BuildName();
    void RefreshName(bool force);
    // The drawing follows the item's current state.
    void RefreshState();
    void UpdateBRect();
    // Every layer of every state of the item loads its resources.
    void LoadResources();
    // "item" and "item_state". Always true.
    bool SaveToElement(QstXmlElement& element) const;

    void StartHighlight();
    void StopHighlight();

    bool HasDrawing() const;
    QstItemState* GetState() const;
    std::wstring GetStateName() const;
    QstItem* GetItem() const { return m_item; }
    void SetVisible() { m_visible = true; }
    bool IsVisible() const { return m_visible; }

    QstPoolData* m_pool;
    QstItem* m_item = nullptr;
    std::unique_ptr<QstItemStateDraw> m_drawing;
    bool m_visible = false;
    float m_fitScale = 1.0f;
    std::wstring m_displayName;
    std::wstring m_section;
    std::wstring m_key;
    render::ParticleEmitter* m_highlight = nullptr;
};

// One place of the pool's row; it owns its entry, null for a free place.
struct QstPoolPlace
{
    QstPoolPlace() = default;
    QstPoolPlace(const QstPoolPlace&) = delete;
    QstPoolPlace& operator=(const QstPoolPlace&) = delete;

    std::unique_ptr<QstPoolItem> entry;
    // Width and height fit the entry; x and y are not used.
    int baseRect[4] = {0, 0, 0, 0};
    float drawnRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float targetScale = 0.0f;
    float scale = 0.0f;
};

// One inventory pool: an ordered row of places, each showing at most one entry. The scene
// controller makes one per pool name, keeps it and deletes it; the in-game board attaches its
// handlers and its widgets. Items and scenes are not owned; an item shows in one entry at most.
class QstPoolData
{
public:
    // (item, 0, action group): runs a group of the current scene for an item.
    using RunActionHandler = std::function<void(QstItem*, int, const std::wstring&)>;
    // (display name, language section, key, seconds).
    using TooltipHandler =
        std::function<void(const std::wstring&, const std::wstring&, const std::wstring&, float)>;
    // May the entry be picked up?
    using ClickHandler = std::function<bool(QstItem*, QstItemState*)>;
    // Hands an extension item over to a widget's board.
    using AddItemDelegate = std::function<void(std::unique_ptr<QstPoolItemExtBase>)>;

    static constexpr int kMinPlaces = 6;
    static constexpr float kHighlightTime = 3.0f;
    static constexpr const char* kHighlightEffect = "h_pool";

    QstPoolData();
    virtual ~QstPoolData();
    QstPoolData(const QstPoolData&) = delete;
    QstPoolData& operator=(const QstPoolData&) = delete;

    // The integer is not used. Every entry becomes visible.
    void SetCallbacks(PsdItemSet* pictures, int unused, RunActionHandler runAction, TooltipHandler tooltip,
                      ClickHandler click);
    // A widget already registered keeps its first delegate and its place. A widget registered
    // while no other is restarts a pending drag, so the dragged item shows on its board.
    void RegisterWidget(QstPoolWidget* widget, AddItemDelegate addItem);
    void UnregisterWidget(QstPoolWidget* widget);
    // Hands the extension item to the most recently registered widget, whose board owns it from
    // then on; with no widget it is deleted at once (a flight still arrives).
    void NotifyWidgets(QstPoolItemExtBase* item);
    size_t GetWidgetCount() const { return m_widgets.size(); }

    // Puts the item into the pool in the state (see the source for the steps). An item whose full
    // name an entry shows already is ignored, its scene state untouched.
    void AddItem(QstItem* item, const std::wstring& state, const std::wstring& action,
                 const std::wstring& flyState, QstItem* replaced, bool noFly, QstItem* flyFrom,
                 const float* flyFromPos, bool inventory);
    // The first place showing the item (the first free place for null); none found, a new place
    // at the end (with an error line for an item).
    QstPoolPlace* FindPlace(QstItem* item);
    // Deletes the item's entries; their places stay free until the next full hide compacts them.
    void RemoveItem(QstItem* item);
    void RefreshItem(QstItem* item);
    void RefreshNames();
    bool HasItem(const QstItem* item) const;
    bool HasItemNamed(const std::wstring& name) const;
    // Appends one record per entry, in place order.
    void CollectItems(std::vector<SInPoolItem>& items) const;
    // The first artefact entry's item, or null.
    QstItem* GetSelectedItem() const;
    void LoadItemResources();
    // An item not in the pool changes nothing, not even a running highlight.
    void HighlightItem(QstItem* item);
    void ClearHighlight();

    // With a drag shown, only ends that drag. Otherwise starts one for the item in its current
    // state, which also becomes the pending drag with its drop action.
    void StartDrag(QstItem* item, const std::wstring& dropAction);
    // Ends the shown drag; a pending drag runs its drop action (unless silent) and loses its
    // item's drag flag.
    void EndDrag(bool silent);
    QstItem* GetDragItem() const;
    QstItem* GetPendingDragItem() const { return m_pendingDrag; }
    const std::wstring& GetDropAction() const { return m_dropAction; }

    // A flight made by AddItem has arrived.
    void OnFlightArrived(QstItem* item);
    // Occupied places first, in order; max(6, entries) places kept.
    void CompactPlaces();
    // Once a frame: the highlight's time and compaction once hidden.
    void Update(float dt);

    // ---- The panel's drawing and pointer (the slots a pool widget forwards to). Until the panel
    // is drawn, they draw nothing and take no pointer.
    virtual bool IsPointInside(int x, int y);
    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseDrag(int x, int y);
    virtual void OnMouseLeave();
    // Whether the pool took the press.
    virtual bool OnMouseDown(int x, int y, int a, int b);
    virtual void OnMouseUp(int x, int y, int a, int b);
    virtual void Draw(render::Graphics* graphics);
    virtual void DrawDrag(render::Graphics* graphics);
    // A minigame message shows: the panel keeps out of its way.
    void SetMinigameMessageShown(bool shown) { m_suppressed = shown; }

    // The saved text: a Pool element with one PoolPlace per occupied place; empty when there is
    // neither an entry nor a pending drag.
    std::string SaveToProfile() const;
    // The places read fill the first free places; places whose item or state is gone are dropped
    // with a warning. Empty text changes nothing.
    void LoadFromProfile(const std::string& text);

    const std::list<std::unique_ptr<QstPoolPlace>>& GetPlaces() const { return m_places; }
    QstPoolItem* GetEntry(const QstItem* item) const;
    QstItem* GetHighlightedItem() const { return m_highlighted; }
    float GetHighlightTime() const { return m_highlightTime; }
    bool IsCompactionPending() const { return m_compactPending; }

    PsdItemSet* m_pictures = nullptr;
    QstPoolItemDrag* m_dragItem = nullptr;
    QstItem* m_pendingDrag = nullptr;
    std::wstring m_dropAction;
    // The cell and the gap new places are laid out with; the panel's pictures set them.
    int m_cellRect[4] = {0, 0, 0, 0};
    int m_gap = 4;
    // 0 fully shown, 1 fully hidden; the panel moves it.
    float m_slide = 1.0f;
    // Screen rectangle of the panel; flights aim at its lower middle.
    int m_panelRect[4] = {0, 0, 0, 0};
    bool m_suppressed = false;
    QstScene* m_scene = nullptr;

private:
    std::list<std::unique_ptr<QstPoolPlace>> m_places;
    RunActionHandler m_runAction;
    ClickHandler m_onClick;
    TooltipHandler m_tooltip;
    bool m_compactPending = false;
    QstItem* m_highlighted = nullptr;
    float m_highlightTime = 0.0f;
    // In registration order.
    std::vector<std::pair<QstPoolWidget*, AddItemDelegate>> m_widgets;
};

} // namespace Sexy
