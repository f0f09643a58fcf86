#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace Sexy
{

class QstFieldLayer;

// One layer of a scene picture as the scene's readers see it.
struct SLoadLayerData
{
    std::wstring name;
    // The layer's index in its picture times 100: the base of the drawing order of everything
    // made from this layer.
    int z = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // Claimed by an item state or a field.
    bool used = false;
    // Field layers made from this layer and not yet taken by a field; not owned here.
    std::vector<QstFieldLayer*> fieldLayers{};
};

// The layers of a scene picture, last layer of the picture first, and the picture set's path.
struct SLoadLayers
{
    std::vector<SLoadLayerData> records;
    std::wstring pictureSetName;

    // Indexes the records by name, once they are all in place; readers then find a name without
    // walking every record.
    void BuildIndex();
    // The positions of the records of that name, in table order.
    std::vector<size_t> FindAll(const std::wstring& name) const;

private:
    std::unordered_map<std::wstring, std::vector<size_t>> m_index;
    bool m_indexed = false;
};

// The first record of that name, or null.
SLoadLayerData* FindLoadLayerData(SLoadLayers& layers, const std::wstring& name);

} // namespace Sexy
