#pragma once

#include "Src/Game/app/ButtonListener.h"

#include <memory>
#include <vector>

namespace render
{
class Graphics;
}

namespace Sexy
{

class QstPoolData;
class QstPoolItemExtBase;

// The items a pool widget's board draws over the pool: flights and the dragged item. It owns
// them and deletes each once it reports done.
class QstPoolExtBoard
{
public:
    QstPoolExtBoard() = default;
    virtual ~QstPoolExtBoard() = default;
    QstPoolExtBoard(const QstPoolExtBoard&) = delete;
    QstPoolExtBoard& operator=(const QstPoolExtBoard&) = delete;

    virtual void Reserved() {}
    // Opaque white, then the items from the last appended back to the first: the earliest ends on
    // top.
    virtual void Draw(render::Graphics* graphics);

    void AddItem(std::unique_ptr<QstPoolItemExtBase> item);
    // Each item in list order, deleted right after its own update once it is done. Items added
    // meanwhile (a flight's arrival action adding another) are updated in the same call.
    void Update(float dt);

    const std::vector<std::unique_ptr<QstPoolItemExtBase>>& GetItems() const { return m_items; }

private:
    std::vector<std::unique_ptr<QstPoolItemExtBase>> m_items;
};

// The in-game board's view of one pool: it registers with the pool, whose new extension items its
// board then owns, and forwards drawing and the pointer to the pool. It lives as long as its
// board; the pool is the scene controller's and outlives it.
class QstPoolWidget : public ButtonListener
{
public:
    explicit QstPoolWidget(QstPoolData* pool);
    ~QstPoolWidget() override;
    QstPoolWidget(const QstPoolWidget&) = delete;
    QstPoolWidget& operator=(const QstPoolWidget&) = delete;

    void ButtonDepress(int /*id*/, int /*clickCount*/) override {}
    using ButtonListener::ButtonDepress;

    // The pool, then the extension items.
    virtual void Draw(render::Graphics* graphics);
    virtual void DrawDrag(render::Graphics* graphics);
    virtual void OnMouseMove(int x, int y);
    virtual void OnMouseDrag(int x, int y);
    virtual void OnMouseLeave();
    virtual bool OnMouseDown(int x, int y, int a, int b);
    virtual void OnMouseUp(int x, int y, int a, int b);
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual bool IsPointInside(int x, int y);

    // The pool's update, then the extension items'.
    void Update(float dt);
    // Every entry of the pool rebuilds its key and name.
    void RefreshNames();

    QstPoolData* GetPool() const { return m_pool; }
    QstPoolExtBoard* GetExtBoard() const { return m_extBoard.get(); }

private:
    QstPoolData* m_pool;
    std::unique_ptr<QstPoolExtBoard> m_extBoard;
};

} // namespace Sexy
