#pragma once

#include "Corvane/Core/Math/Point.h"

#include <string>

namespace Sexy
{

class QstField;
class QstItemState;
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
    virtual void Update(float dt);
    // The layer's box: its position and the description's size.
    virtual void GetRect(float& x, float& y, float& width, float& height) const;
    virtual int GetZOrder() const;
    virtual bool IsInVisibleGroup(const std::wstring& name, const std::wstring& mask) const;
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
};

// A field layer of an item state; shows its layer at once when made.
class QstFieldItemLayer : public QstFieldLayer
{
public:
    QstFieldItemLayer(QstLayer* layer, QstItemState* state);

    bool IsIgnoreBRect() const override;
    QstItemState* GetState() const { return m_state; }
    // The owning field's corner; (0, 0) without a field.
    math::Point2<float> GetFieldOffset() const;
    void SetVisible(bool visible, bool immediately);
    // The layer fades in again from transparent.
    void ClearAlpha();

    QstItemState* m_state;
    // The field never draws it as a layer (an exit zone's picture).
    bool m_isNeverDrawn = false;
};

} // namespace Sexy
