#pragma once

#include "Src/Game/quest/SLoadLayerData.h"

#include <string>
#include <vector>

namespace render
{
class Image;
}

namespace Sexy
{

class QstScene;
class QstXmlElement;

// One piece of a hidden-object entry.
class QstRomashkaItemPart
{
public:
    bool m_isFound = false;
    std::wstring m_name;
};

// One entry of a hidden-object list: an item to find, or pieces to collect. Owns its pieces.
class QstRomashkaItem
{
public:
    QstRomashkaItem() = default;
    ~QstRomashkaItem();
    QstRomashkaItem(const QstRomashkaItem&) = delete;
    QstRomashkaItem& operator=(const QstRomashkaItem&) = delete;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers);

    std::wstring m_tag;
    bool m_isFound = false;
    std::vector<QstRomashkaItemPart*> m_parts;
    std::wstring m_itemName;
    bool m_in = false;
};

// A hidden-object list of a scene; the scene owns it, it owns its entries.
class QstRomashka
{
public:
    QstRomashka();
    ~QstRomashka();
    QstRomashka(const QstRomashka&) = delete;
    QstRomashka& operator=(const QstRomashka&) = delete;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers, QstScene* scene);

    const std::wstring& GetName() const { return m_name; }
    // The tag of the first entry of that item, else of the first entry with a piece of that name;
    // empty when none.
    std::wstring GetItemNameByPart(const std::wstring& name) const;
    // An entry is that item or has a piece of that name.
    bool HasItem(const std::wstring& name) const;
    // The entry of the item (or the piece of that name) is found.
    void MarkFound(const std::wstring& name);

    std::wstring m_name;
    std::vector<QstRomashkaItem*> m_items;
    std::wstring m_completeGroup;
    bool m_isDone = false;
    int m_posX = 0;
    int m_posY = 0;
    QstScene* m_scene = nullptr;
    bool m_isLeaving = false;
    float m_panelAlpha = 1.0f;
    render::Image* m_blackHole = nullptr;
    int m_slots[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

} // namespace Sexy
