#pragma once

#include "Src/Game/quest/QstHintSteps.h"

#include <functional>
#include <list>
#include <utility>
#include <memory>
#include <string>
#include <vector>

class GameServices;

class PsdItemSet;
class TiXmlElement;

namespace math
{
class Transform2D;
}

namespace render
{
class Graphics;
class Image;
class ParticleEmitter;
} // namespace render

namespace Sexy
{

class QstItem;
class QstItemState;
class QstItemStateDraw;
class QstPoolData;
class QstPoolItem;
class QstPoolItemDrag;
class QstPoolItemExtBase;
class QstPoolWidget;
class QstScene;
class QstXmlElement;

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
    // The highlight follows the entry's centre.
    void Update(float dt);
    // Only a visible entry: the drawing under the transform, then the highlight.
    void Draw(render::Graphics* graphics, const math::Transform2D& transform);
    void SetCenter(float x, float y);
    // Fit scale = scale times the fit of the drawing into (w - 20, h - 20), at most 1.
    void FitScale(float scale, float width, float height);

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

    // The services (not owned) give the fonts, the pointer, the cursor and the screen; null takes
    // those the game handed the game state.
    explicit QstPoolData(GameServices* services = nullptr);
    virtual ~QstPoolData();
    GameServices* Services() const { return m_services; }
    QstPoolData(const QstPoolData&) = delete;
    QstPoolData& operator=(const QstPoolData&) = delete;

    // The scene play is on; null before a scene was made current.
    static QstScene* CurrentLevel();

    // The integer is not used. Every entry becomes visible.
    void SetCallbacks(PsdItemSet* pictures, int unused, RunActionHandler runAction, TooltipHandler tooltip,
                      ClickHandler click);
    // A widget already registered keeps its first delegate and its place. A widget registered
    // while no other is restarts a pending drag, so the dragged item shows on its board.
    void RegisterWidget(QstPoolWidget* widget, AddItemDelegate addItem);
    void UnregisterWidget(QstPoolWidget* widget);
    // Hands the extension item to the most recently registered widget, whose board owns it from
    // then on; with no widget it is deleted at once (a flight arrives there and then).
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
    // item's drag flag. True when a drop action ran.
    bool EndDrag(bool silent);
    QstItem* GetDragItem() const;
    QstItem* GetPendingDragItem() const { return m_pendingDrag; }
    const std::wstring& GetDropAction() const { return m_dropAction; }

    // A flight made by AddItem has arrived.
    void OnFlightArrived(QstItem* item);
    // Occupied places first, in order; max(6, entries) places kept.
    void CompactPlaces();
    // ---- The panel
    static constexpr float kMargin = 5.0f;
    static constexpr int kSlideHeight = 100;
    static constexpr float kShowTime = 3.0f;
    static constexpr int kGap = 4;
    // The panel's own cells window, in logical screen coordinates.
    static constexpr float kClipRect[4] = {277.0f, 670.0f, 502.0f, 120.0f};
    // Places the row pans across; Scroll steps within the same window.
    static constexpr int kWindowPlaces = 1000;

    // Slide hidden, velocity 0, the pointer long gone.
    void Reset();
    // Takes the panel's pictures from the board's picture set (once) and lays out the panel and
    // the places. A missing picture is logged once and then neither drawn nor hit-tested.
    void LoadImages();
    // Once a frame: slide, pan, highlight, scales and the row; the items no widget took; compaction
    // once fully hidden.
    void Update(float dt);
    // The slots a pool widget forwards to.
    virtual void Draw(render::Graphics* graphics);
    virtual void DrawDrag(render::Graphics* graphics);
    // 0 one place left, 1 one place right (within the 1000-place window); nothing calls it.
    virtual void Scroll(int direction);
    virtual bool IsPointInside(int x, int y) const;
    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseDrag(int x, int y);
    virtual void OnMouseLeave();
    // Handled? A press that does not find the pointer inside only marks it inside.
    virtual bool OnMouseDown(int x, int y, int, int);
    virtual void OnMouseUp(int, int, int, int) {}
    // Panel-relative: the place's drawn rectangle and the half of each neighbouring gap next to it,
    // within the strip.
    bool IsPlaceUnderPoint(const QstPoolPlace& place, float rx, float ry, const QstPoolPlace* previous,
                           const QstPoolPlace* next) const;
    // The first place under the panel-relative point, or null.
    QstPoolPlace* FindPlaceAt(float rx, float ry);
    // (cell x + index * gap, cell y, cell width, cell height).
    void GetPlaceRect(int index, int out[4]) const;
    // slide height * (0.5 - 0.5 * cos(pi * slide)).
    float GetSlideOffset() const;
    const QstPoolPlace* GetHoveredPlace() const { return m_hovered; }

    // A minigame message shows: the panel keeps out of its way.
    void SetMinigameMessageShown(bool shown) { m_suppressed = shown; }

    // The saved text: a Pool element with one PoolPlace per occupied place; empty when there is
    // neither an entry nor a pending drag.
    std::string SaveToProfile() const;
    // The places read fill the first free places; places whose item or state is gone are dropped
    // with a warning, while those (and a drag) of an item whose scene did not load this session are
    // kept as saved and written back unchanged. Empty text changes nothing.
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
    // What the store held for items of scenes that did not load this session: written back as it
    // was, each place at its index among the saved places, so that a damaged or missing scene file
    // costs the player nothing once it is whole again.
    struct KeptPlace
    {
        size_t index;
        std::shared_ptr<const TiXmlElement> element;
    };
    std::vector<KeptPlace> m_keptPlaces;
    std::wstring m_keptDrag, m_keptDropAction;
    float m_margin = kMargin;
    std::unique_ptr<render::Image> m_framePicture;
    float m_frameOffset[2] = {0.0f, 0.0f};
    std::unique_ptr<render::Image> m_backPicture;
    std::unique_ptr<render::Image> m_paperPicture;
    int m_paperRect[4] = {0, 0, 0, 0};
    int m_slideHeight = kSlideHeight;
    // 0 fully shown, 1 fully hidden.
    float m_slide = 1.0f;
    float m_showVelocity = 0.0f;
    float m_sincePointerLeft = kShowTime;
    float m_showTime = kShowTime;
    float m_panX = 0.0f;
    float m_panSpeed = 0.0f;
    std::unique_ptr<render::Image> m_leftPicture;
    int m_leftRect[4] = {0, 0, 0, 0};
    std::unique_ptr<render::Image> m_rightPicture;
    int m_rightRect[4] = {0, 0, 0, 0};
    std::unique_ptr<render::Image> m_cellPicture;
    // Panel-relative once the pictures are laid out.
    int m_cellRect[4] = {0, 0, 0, 0};
    int m_gap = kGap;
    int m_stripRect[4] = {0, 0, 0, 0};
    float m_hoverScale = 1.0f;
    float m_otherScale = 1.0f;
    float m_neighbourScale = 1.0f;
    float m_scrollOffset = 0.0f;
    int m_firstVisible = 0;
    // Screen rectangle of the panel; flights aim at its lower middle.
    int m_panelRect[4] = {0, 0, 0, 0};
    bool m_pointerInside = false;
    // A minigame message is shown: the panel slides out and shows no tooltip.
    bool m_suppressed = false;
    // The current level when the pool was made or last drawn, if the store still holds it.
    QstScene* GetScene() const;
    std::wstring m_sceneName;

private:
    GameServices* m_services;
    void TakePicture(std::unique_ptr<render::Image>& picture, const wchar_t* name);
    void ComputeScales(float& other, float& neighbour) const;
    void LayOutRow(float dt, float rx, float ry);

    std::list<std::unique_ptr<QstPoolPlace>> m_places;
    RunActionHandler m_runAction;
    ClickHandler m_onClick;
    TooltipHandler m_tooltip;
    bool m_compactPending = false;
    QstItem* m_highlighted = nullptr;
    float m_highlightTime = 0.0f;
    // In registration order; the newest widget's board owns what the pool hands out.
    std::vector<std::pair<QstPoolWidget*, AddItemDelegate>> m_widgets;
    QstPoolPlace* m_hovered = nullptr;
    // Arrival callbacks of flights that outlive the pool check it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Sexy
