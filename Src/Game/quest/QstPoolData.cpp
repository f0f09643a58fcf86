#include "Src/Game/quest/QstPoolData.h"

#include "Src/Game/quest/QstItem.h"

#include <algorithm>

namespace Sexy
{

void QstPoolData::AddItem(QstItem* item, const std::wstring& /*state*/, bool /*flyIn*/)
{
    m_items.push_back({int(m_items.size()), nullptr, item});
}

void QstPoolData::CollectItems(std::vector<SInPoolItem>& items) const
{
    for (SInPoolItem record : m_items)
    {
        // A carried item counts in the state it is in now.
        if (record.item)
            record.state = record.item->GetState(std::wstring());
        items.push_back(record);
    }
}

void QstPoolData::EndDrag(bool used)
{
    m_endDragCalls.push_back(used);
    m_dragItem = nullptr;
}

bool QstPoolData::HasItem(const QstItem* item) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [item](const SInPoolItem& i) { return i.item == item; });
}

QstItem* QstPoolData::GetSelectedItem() const
{
    return m_items.empty() ? nullptr : m_items.front().item;
}

void QstPoolData::HighlightItem(QstItem* item)
{
    m_highlighted.push_back(item);
}

std::string QstPoolData::Save() const
{
    return std::string();
}

void QstPoolData::Load(const std::string& /*text*/) {}

} // namespace Sexy
