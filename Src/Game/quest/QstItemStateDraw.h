#pragma once

#include <memory>
#include <string>
#include <vector>

namespace math
{
class Transform2D;
}

namespace render
{
class Graphics;
}

namespace Sexy
{

class QstItem;
class QstItemState;
class QstLayer;

// One state of an item drawn away from its scene, as the inventory shows what the player carries:
// copies of the state's runtime layers placed relative to the state's bounding rectangle, drawn
// through the user's transform, which maps the rectangle (0, 0, width, height). The copies are
// owned; they share their descriptions with the scene's layers, so a drawing must go before the
// scene that owns the item.
class QstItemStateDraw
{
public:
    QstItemStateDraw(QstItem* item, const std::wstring& stateName);
    ~QstItemStateDraw();
    QstItemStateDraw(const QstItemStateDraw&) = delete;
    QstItemStateDraw& operator=(const QstItemStateDraw&) = delete;

    // Copies the layers of the named state (empty: the item's current state), loading their
    // resources so that the pictures exist while the scene is not shown. An unknown name logs and
    // leaves the drawing empty, its rectangle as it was.
    void SetState(const std::wstring& stateName, bool keepCentre);
    // The drawn state's name; empty when there is none.
    std::wstring GetStateName() const;
    // Takes the size of the state's bounding rectangle again; keeping the centre moves the corner
    // by half the change.
    void UpdateBRect(bool keepCentre);
    // Each copy at its place under the transform; a description the scene released meanwhile is
    // loaded again first.
    void Draw(render::Graphics* graphics, const math::Transform2D& transform);

    QstItem* GetItem() const { return m_item; }
    QstItemState* GetState() const { return m_state; }
    const std::vector<std::unique_ptr<QstLayer>>& GetCopies() const { return m_copies; }

    QstItem* m_item;
    QstItemState* m_state = nullptr;
    std::vector<std::unique_ptr<QstLayer>> m_copies;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;

private:
    void DeleteCopies();
};

} // namespace Sexy
