#pragma once

#include <string>
#include <vector>

namespace Sexy
{

class QstItem;
class QstItemState;

// One record of a carried item.
struct SInPoolItem
{
    int entry = 0;
    QstItemState* state = nullptr;
    QstItem* item = nullptr;
};

// One inventory pool; the scene controller makes, keeps and deletes the pools.
class QstPoolData
{
public:
    QstPoolData() = default;
    ~QstPoolData() = default;

    void AddItem(QstItem* item, const std::wstring& state, bool flyIn);
    // Appends one record per carried item.
    void CollectItems(std::vector<SInPoolItem>& items) const;
    QstItem* GetDragItem() const { return m_dragItem; }
    void SetDragItem(QstItem* item) { m_dragItem = item; }
    void EndDrag(bool used);
    bool HasItem(const QstItem* item) const;
    QstItem* GetSelectedItem() const;
    void HighlightItem(QstItem* item);
    // The pool's XML text, empty when there is nothing to save.
    std::string Save() const;
    void Load(const std::string& text);

    std::vector<SInPoolItem> m_items;
    QstItem* m_dragItem = nullptr;
    // What the pool was asked, in order.
    std::vector<bool> m_endDragCalls;
    std::vector<QstItem*> m_highlighted;
};

} // namespace Sexy
