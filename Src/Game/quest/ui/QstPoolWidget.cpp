/*
 * Passes drawing, updates and pointer events on to a pool, and keeps beside it a list of extra
 * items that are updated and drawn after it. The constructor gives the pool a callback that
 * appends to this list, and the destructor unregisters before freeing it. Without a pool, pointer
 * calls do nothing or return false, while the list still works.
 */
#include "Src/Game/quest/ui/QstPoolWidget.h"

#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstPoolFlights.h"

namespace Sexy
{

// [SECTION] Extension board

void QstPoolExtBoard::AddItem(std::unique_ptr<QstPoolItemExtBase> item)
{
    if (item)
        m_items.push_back(std::move(item));
}

void QstPoolExtBoard::Draw(render::Graphics* graphics)
{
    if (!graphics)
        return;
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The test comes before the decrement, so the unsigned index runs 2, 1, 0 for three items and
    // an empty list is skipped.
    for (size_t i = m_items.size(); i-- > 0;)
        m_items[i]->Draw(graphics);
}

void QstPoolExtBoard::Update(float dt)
{
    // By index: an update may append (a flight's action putting another item into the pool).
    for (size_t i = 0; i < m_items.size();)
    {
        m_items[i]->Update(dt);
        // After an erase the index stays: if B of A, B, C is done, C moves to index 1 and is
        // updated next.
        if (m_items[i]->m_done)
            m_items.erase(m_items.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

// [SECTION] Widget

QstPoolWidget::QstPoolWidget(QstPoolData* pool) : m_pool(pool), m_extBoard(std::make_unique<QstPoolExtBoard>())
{
    // The callback holds a plain pointer to the board, so it must not be called once m_extBoard is
    // gone.
    if (m_pool)
        m_pool->RegisterWidget(this, [board = m_extBoard.get()](std::unique_ptr<QstPoolItemExtBase> item)
                               { board->AddItem(std::move(item)); });
}

QstPoolWidget::~QstPoolWidget()
{
    if (m_pool)
        m_pool->UnregisterWidget(this);
    // The items go with the board; a dragged one clears the pool's pointer to it.
    m_extBoard.reset();
}

void QstPoolWidget::Update(float dt)
{
    if (m_pool)
        m_pool->Update(dt);
    m_extBoard->Update(dt);
}

void QstPoolWidget::Draw(render::Graphics* graphics)
{
    if (m_pool)
        m_pool->Draw(graphics);
    m_extBoard->Draw(graphics);
}

void QstPoolWidget::DrawDrag(render::Graphics* graphics)
{
    if (m_pool)
        m_pool->DrawDrag(graphics);
}

void QstPoolWidget::OnMouseMove(int x, int y)
{
    if (m_pool)
        m_pool->OnMouseMove(x, y);
}

void QstPoolWidget::OnMouseDrag(int x, int y)
{
    if (m_pool)
        m_pool->OnMouseDrag(x, y);
}

void QstPoolWidget::OnMouseLeave()
{
    if (m_pool)
        m_pool->OnMouseLeave();
}

bool QstPoolWidget::OnMouseDown(int x, int y, int a, int b)
{
    // A false result also covers the case of no pool.
    return m_pool && m_pool->OnMouseDown(x, y, a, b);
}

void QstPoolWidget::OnMouseUp(int x, int y, int a, int b)
{
    if (m_pool)
        m_pool->OnMouseUp(x, y, a, b);
}

bool QstPoolWidget::IsPointInside(int x, int y)
{
    return m_pool && m_pool->IsPointInside(x, y);
}

void QstPoolWidget::RefreshNames()
{
    if (m_pool)
        m_pool->RefreshNames();
}

} // namespace Sexy
