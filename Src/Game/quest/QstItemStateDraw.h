#pragma once

#include <string>

namespace render
{
class Graphics;
}

namespace math
{
class Transform2D;
}

namespace Sexy
{

class QstItem;
class QstItemState;

// One state of an item drawn away from its scene (the inventory, the dragged and the flying
// item). It keeps the state's bounding-rectangle size and a top-left corner its user places.
// The item is not owned. For now it measures and names the state; the layer copies it draws with
// come with the inventory's drawing.
class QstItemStateDraw
{
public:
    QstItemStateDraw(QstItem* item, const std::wstring& state);

    // An empty name takes the item's current state. An unknown state logs an error and leaves
    // the drawing empty (no state), its rectangle as it was.
    void SetState(const std::wstring& name, bool keepCentre);
    // Takes the state's rectangle size again; keepCentre moves the corner so the centre stays.
    void UpdateBRect(bool keepCentre);
    void Draw(render::Graphics* graphics, const math::Transform2D& transform);

    // Empty when there is no state.
    std::wstring GetStateName() const;
    QstItemState* GetState() const { return m_state; }
    QstItem* GetItem() const { return m_item; }

    QstItem* m_item;
    QstItemState* m_state = nullptr;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

} // namespace Sexy
