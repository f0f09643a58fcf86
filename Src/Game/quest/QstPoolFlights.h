#pragma once

#include <functional>
#include <memory>
#include <string>

class PsdItemSet;

namespace render
{
class Graphics;
}

namespace Sexy
{

class QstItem;
class QstItemStateDraw;
class QstPoolData;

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

// Hears a flight start and end.
class FlyToPoolListener
{
public:
    virtual ~FlyToPoolListener() = default;
    virtual void FlyStart() = 0;
    virtual void FlyEnd() = 0;
};

// The motion of an item into the pool: it lingers at its start for the fade time while a fade value
// rises and falls, then moves to the end in distance / 500 seconds, x running ahead of y (the sine
// of the eased progress), so the path curves.
class FlyToPool
{
public:
    static constexpr float kSpeed = 500.0f;

    enum Phase
    {
        PHASE_ARRIVED = 0,
        PHASE_LINGER = 1,
        PHASE_FLYING = 2,
    };

    // The long fade lingers 1.0 s, the short 0.3 s.
    FlyToPool(FlyToPoolListener* listener, bool longFade);
    // A flight that has not arrived still gives its end report.
    ~FlyToPool();
    FlyToPool(const FlyToPool&) = delete;
    FlyToPool& operator=(const FlyToPool&) = delete;

    void Start(const float from[2], const float to[2], bool withFade, bool paused);
    void Update(float dt);

    bool m_active = false;
    FlyToPoolListener* m_listener;
    int m_phase = PHASE_LINGER;
    float m_position[2] = {0.0f, 0.0f};
    float m_start[2] = {0.0f, 0.0f};
    float m_end[2] = {0.0f, 0.0f};
    float m_duration = 0.0f;
    float m_fadeTime;
    float m_elapsed = 0.0f;
    bool m_arrived = false;
    float m_progress = 0.0f;
    float m_alpha = 0.0f;
};

// An item on its way into the pool, drawn along its flight (in its fly state when it has one) with
// its hidden-object list name while it lingers. On arrival, or when deleted before, the action group
// runs in the current scene, then the arrival callback; both exactly once.
class QstPoolItemFly : public QstPoolItemExtBase, public FlyToPoolListener
{
public:
    static constexpr const wchar_t* kLabelSection = L"Hog";
    static constexpr int kLabelFont = 10;

    // The picture set is not used.
    QstPoolItemFly(PsdItemSet* pictures, QstItem* item, const std::wstring& state, const float from[2],
                   const float to[2], const std::wstring& action, bool withFade, const std::wstring& flyState,
                   bool longFade, const std::wstring& label);
    ~QstPoolItemFly() override;

    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    void FlyStart() override {}
    void FlyEnd() override;
    // Forgets the action and the callback.
    void Abandon() { m_ended = true; }

    const FlyToPool& GetFlight() const { return *m_flight; }
    QstItemStateDraw* GetDrawing() const { return m_drawing.get(); }
    QstItemStateDraw* GetFlyDrawing() const { return m_flyDrawing.get(); }

    std::unique_ptr<QstItemStateDraw> m_drawing;
    std::unique_ptr<QstItemStateDraw> m_flyDrawing;
    std::unique_ptr<FlyToPool> m_flight;
    QstItem* m_item;
    std::function<void(QstItem*)> m_onArrived;
    std::wstring m_action;
    float m_from[2];
    float m_to[2];
    bool m_hasFlyDrawing = false;
    std::wstring m_label;
    bool m_ended = false;

private:
    void Place();
};

} // namespace Sexy
