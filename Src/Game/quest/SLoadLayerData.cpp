/*
 * Looks up layer records by name, through a map of positions once BuildIndex has run and by a walk
 * before that; both list positions in ascending order, so the first match is the same.
 */
#include "Src/Game/quest/SLoadLayerData.h"

namespace Sexy
{

void SLoadLayers::BuildIndex()
{
    // Later changes to the records do not reach the index, so it must be built again after them.
    m_index.clear();
    for (size_t i = 0; i < records.size(); ++i)
        m_index[records[i].name].push_back(i);
    m_indexed = true;
}

std::vector<size_t> SLoadLayers::FindAll(const std::wstring& name) const
{
    if (m_indexed)
    {
        auto it = m_index.find(name);
        return it == m_index.end() ? std::vector<size_t>() : it->second;
    }
    // A table made by hand is walked.
    std::vector<size_t> found;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].name == name)
            found.push_back(i);
    return found;
}

SLoadLayerData* FindLoadLayerData(SLoadLayers& layers, const std::wstring& name)
{
    const std::vector<size_t> found = layers.FindAll(name);
    return found.empty() ? nullptr : &layers.records[found.front()];
}

} // namespace Sexy
