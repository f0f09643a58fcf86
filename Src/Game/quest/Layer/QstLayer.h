#pragma once

#include <string>

namespace Sexy
{

class QstLayerData;

// The owner of a runtime layer (an item state).
class QstLayerListener
{
public:
    virtual ~QstLayerListener() = default;
    // Runs the owner's action group of that name.
    virtual void DoLayerRunAction(const std::wstring& group) = 0;
};

// A quest layer in its current state (position, fade, visibility). It owns its description unless
// it is a copy of another layer.
class QstLayer
{
public:
    QstLayer(QstLayerListener* listener, QstLayerData* data);
    virtual ~QstLayer();
    QstLayer(const QstLayer&) = delete;
    QstLayer& operator=(const QstLayer&) = delete;

    virtual QstLayer* Duplicate() = 0;
    virtual void DoUpdate(float /*dt*/) {}
    virtual void DoDataInitialized() {}
    // The layer turned from hidden to shown: its alpha jumps to 1.
    virtual void DoShow();

    // Shown: the description active and group-visible and the layer's own flag set.
    bool IsVisible() const;
    void SetVisible(bool visible, bool instant);
    void SetLayerVisible(bool visible, bool instant);

    QstLayerData* GetData() const { return m_data; }

    QstLayerData* m_data;
    QstLayerListener* m_listener;
    bool m_isOwnData = true;
    bool m_instantSeen = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_alpha = 0.0f;
    bool m_isVisible = true;

private:
    // The alpha jump of an immediate change and the show of a layer that turned visible.
    void FinishVisibilityChange(bool wasShown, bool instant);
};

} // namespace Sexy
