#pragma once

#include "Corvane/Core/Math/Point.h"
#include "Src/Game/quest/QstHintSteps.h"

#include <string>
#include <vector>

namespace render
{
class Graphics;
}

namespace Sexy
{

class QstField;
class QstItem;
class QstStateListener;
class QstLayer;

// How a field sees one quest layer: it owns the runtime layer and knows the field that holds it.
class QstFieldLayer
{
public:
    explicit QstFieldLayer(QstLayer* layer) : m_layer(layer) {}
    virtual ~QstFieldLayer();
    QstFieldLayer(const QstFieldLayer&) = delete;
    QstFieldLayer& operator=(const QstFieldLayer&) = delete;

    virtual void SetIsDrag(bool drag) { m_isDrag = drag; }
    virtual bool GetIsDrag() const { return m_isDrag; }
    // Asks for the description's resources: a hidden layer that has faded out (and is not
    // force-loaded) only notes the request and loads when it is next shown.
    virtual void LoadResources();
    // Gives the description's resources back when it holds them; the request stays, so a later
    // show loads again.
    virtual void ReleaseResources();
    virtual bool HasAlpha() const;
    // The normal pass: layers with some alpha that are neither drawn on top nor dragged.
    virtual void Draw(render::Graphics* graphics);
    // The on-top pass: draw-on-top layers whose own flag is set, whatever their alpha.
    virtual void DrawOnTop(render::Graphics* graphics);
    virtual bool IsActive(bool a, bool b, bool c, bool d, bool e) const;
    virtual void Update(float dt);
    virtual void DoMouseEnter(int /*x*/, int /*y*/) {}
    virtual void DoMouseLeave() {}
    virtual void DoMouseMove(int /*x*/, int /*y*/) {}
    virtual void DoMouseDrag(int /*x*/, int /*y*/) {}
    virtual void DoMouseDown(int x, int y);
    virtual void DoMouseUp(int /*x*/, int /*y*/) {}
    virtual bool DoGetUseItem(std::wstring& /*item*/, std::wstring& /*state*/) { return false; }
    virtual bool DoUseItem(QstItem* /*used*/, int /*x*/, int /*y*/) { return false; }
    // True when the layer handles the move itself; the field then forgets its hover.
    virtual bool DoCheckItemMove(int /*x*/, int /*y*/, int& /*cursor*/) { return false; }
    virtual bool DoAutoOpenFieldOnUse(int /*x*/, int /*y*/, const std::wstring& /*item*/,
                                      const std::wstring& /*state*/)
    {
        return false;
    }
    // Shown, mouse-visible and an opaque pixel at the point (scene coordinates).
    virtual bool IsPointVisible(int x, int y) const;
    // False only when IsPointVisible is false at every point within margin of (x, y); a kind
    // that answers IsPointVisible its own way answers this with it.
    virtual bool MayHoldPointsNear(int x, int y, int margin) const;
    // The layer's box: its position and the description's size.
    virtual void GetRect(float& x, float& y, float& width, float& height) const;
    virtual int GetZOrder() const;
    virtual bool IsInVisibleGroup(const std::wstring& name, const std::wstring& mask) const;
    virtual int DoHitTest(std::wstring& /*text*/, bool* /*forceHint*/) { return 0; }
    // The item state of an exit zone under this layer, with the scene it leads to; null for none.
    virtual QstStateListener* DoGetExitZone(std::wstring& /*targetScene*/) { return nullptr; }
    virtual bool IsMouseVisible() const;
    virtual void DoGetAvailSteps(const std::vector<SInPoolItem>& /*carried*/, SAvailClicks& /*clicks*/,
                                 SAvailUses& /*uses*/, bool /*allow*/, int /*depth*/)
    {
    }
    virtual bool DoIsActiveHog() { return false; }
    virtual bool IsIgnoreBRect() const;

    // The description's descriptive name; empty without a runtime layer.
    const std::wstring& GetStringDesc() const;
    void SetUnderMouse(bool under);
    QstLayer* GetLayer() const { return m_layer; }
    QstField* GetField() const { return m_field; }
    void SetField(QstField* field) { m_field = field; }

    bool m_isMouseInside = false;
    QstLayer* m_layer;
    QstField* m_field = nullptr;
    bool m_isDrag = false;

protected:
    // Shown: the runtime layer exists and is visible.
    bool IsShown() const;
    void DrawLayer(render::Graphics* graphics) const;
};

// A field layer of an item state: presses click the state, drops use the carried item on it and
// hint questions ask the item's current state. Shows its layer at once when made.
class QstFieldItemLayer : public QstFieldLayer
{
public:
    QstFieldItemLayer(QstLayer* layer, QstStateListener* state);

    bool IsActive(bool a, bool b, bool c, bool d, bool e) const override;
    void DoMouseDown(int x, int y) override;
    bool DoGetUseItem(std::wstring& item, std::wstring& state) override;
    bool DoUseItem(QstItem* used, int x, int y) override;
    bool DoCheckItemMove(int x, int y, int& cursor) override;
    bool DoAutoOpenFieldOnUse(int x, int y, const std::wstring& item, const std::wstring& state) override;
    int DoHitTest(std::wstring& text, bool* forceHint) override;
    QstStateListener* DoGetExitZone(std::wstring& targetScene) override;
    void DoGetAvailSteps(const std::vector<SInPoolItem>& carried, SAvailClicks& clicks, SAvailUses& uses,
                         bool allow, int depth) override;
    bool DoIsActiveHog() override;
    bool IsIgnoreBRect() const override;

    QstStateListener* GetState() const { return m_state; }
    // The owning field's corner; (0, 0) without a field.
    math::Point2<float> GetFieldOffset() const;
    void SetVisible(bool visible, bool immediately);
    // The layer fades in again from transparent.
    void ClearAlpha();
    // Hands the runtime layer to a new plain field layer that takes this one's place in the field
    // and the scene; this layer keeps no runtime layer afterwards.
    QstFieldLayer* DetachToFieldLayer();

    QstStateListener* m_state;
    // The field never draws it as a layer (an exit zone's picture).
    bool m_isNeverDrawn = false;
};

// A movie's field layer: draws and updates nothing itself.
class QstFieldMovieLayer : public QstFieldLayer
{
public:
    using QstFieldLayer::QstFieldLayer;

    void Draw(render::Graphics* /*graphics*/) override {}
    void Update(float /*dt*/) override {}

    std::wstring m_movieName;
    std::wstring m_movieGroup;
};

} // namespace Sexy
