#pragma once

#include "Src/Game/quest/QstHintSteps.h"

#include <string>

namespace math
{
class Transform2D;
}

namespace render
{
class Graphics;
}

class GameServices;

namespace Sexy
{

class QstFieldItemLayer;
class QstLayerData;
struct SAvailClick;
class QstXmlElement;
struct TModGraph;

// The owner of a runtime layer (an item state).
class QstLayerListener
{
public:
    virtual ~QstLayerListener() = default;
    // Runs the owner's action group of that name.
    virtual void DoLayerRunAction(const std::wstring& group) = 0;
    // The game's services; by default those the game handed the game state.
    virtual GameServices* DoLayerGetServices();
};

// A quest layer in its current state (position, fade, visibility). It owns its description unless
// it is a copy of another layer (Duplicate), which shares the description with it.
class QstLayer
{
public:
    QstLayer(QstLayerListener* listener, QstLayerData* data);
    // The owner's game services, else those the game handed the game state.
    GameServices* Services() const;
    virtual ~QstLayer();
    QstLayer& operator=(const QstLayer&) = delete;

    virtual QstLayer* Duplicate() = 0;
    virtual void SetUnderMouse(bool /*under*/) {}
    virtual void SetIsDrag(bool /*drag*/) {}
    virtual bool GetIsDrag() const { return true; }
    virtual void CreateActionEnd() {}
    // The fade step toward the target alpha.
    virtual void DoUpdate(float dt);
    virtual bool DoSaveToProfile(QstXmlElement& /*writer*/) { return true; }
    virtual bool DoLoadFromProfile(QstXmlElement& /*reader*/) { return true; }
    // Called once after the description was read.
    virtual void DoDataInitialized() {}
    // The transform's origin is the centre of the layer's box; mesh is the scene's distortion
    // record, or null.
    virtual void DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh) = 0;
    // The layer turned from hidden to shown: its alpha jumps to 1.
    virtual void DoShow();
    // Points relative to the layer's top-left corner.
    virtual bool DoIsContainsPoint(int x, int y);
    virtual bool DoIsPointVisible(int x, int y) { return DoIsContainsPoint(x, y); }
    // False only when DoIsPointVisible is false at every point within margin of (x, y) on both
    // axes; a cheap test that lets the pointer's pick pass a layer by.
    virtual bool DoMayHoldPointsNear(int /*x*/, int /*y*/, int /*margin*/) { return true; }
    // Clicks of the layer itself for the hint search (animations and movies have some); layer is
    // the item layer that shows it.
    virtual void DoGetAvailSteps(SAvailClicks& /*clicks*/, bool /*allow*/, int /*depth*/,
                                 QstFieldItemLayer* /*layer*/)
    {
    }
    // A kind that is always disabled, since it never takes clicks, yet has hint steps of its own.
    virtual bool DoHasStepsWhileDisabled() const { return false; }

    // Shown: the description active and group-visible and the layer's own flag set.
    bool IsVisible() const;
    // 1 when shown, else 0.
    float GetTargetAlpha() const { return IsVisible() ? 1.0f : 0.0f; }
    bool IsFading() const { return m_alpha != GetTargetAlpha(); }
    // The second argument asks for the change at once instead of a fade.
    void SetVisible(bool visible, bool instant);
    void SetLayerVisible(bool visible, bool instant);
    void SetGroupVisible(bool visible, bool instant);

    QstLayerData* GetData() const { return m_data; }

    QstLayerData* m_data;
    QstLayerListener* m_listener;
    bool m_isOwnData = true;
    bool m_instantSeen = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_alpha = 0.0f;
    bool m_isVisible = true;

protected:
    // What Duplicate builds on: the other layer's description and listener, not owned, and
    // otherwise a fresh layer.
    QstLayer(const QstLayer& other);

private:
    // Loads a requested description whose layer now qualifies, snaps an immediate change and shows
    // a layer that turned visible.
    void FinishVisibilityChange(bool wasShown, bool qualifies, bool instant);
};

} // namespace Sexy
