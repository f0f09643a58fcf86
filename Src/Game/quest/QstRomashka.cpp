#include "Src/Game/quest/QstRomashka.h"

#include "Corvane/Core/Render/Image.h"
#include "Src/Game/Game.h"
#include "Src/Game/GameUtil.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"

namespace Sexy
{

QstRomashkaItem::~QstRomashkaItem()
{
    for (QstRomashkaItemPart* part : m_parts)
        delete part;
}

bool QstRomashkaItem::Parce(const QstXmlElement& element, SLoadLayers& /*layers*/)
{
    m_tag = element.GetWString("tag", std::wstring());
    m_itemName = element.GetWString("item", std::wstring());
    m_in = element.GetWString("in", L"0") == L"1";
    for (QstXmlElement child = element.FirstChild("RomashkaItemPart"); !child.IsNull();
         child = child.NextSibling("RomashkaItemPart"))
    {
        // A piece without item is kept, with an empty name that is never found.
        auto* part = new QstRomashkaItemPart;
        child.ReadWString("item", part->m_name);
        m_parts.push_back(part);
    }
    return true;
}

QstRomashka::QstRomashka()
{
    m_blackHole = gGame ? gGame->LoadImage(L"data.dat/gui/black_hole") : nullptr;
}

QstRomashka::~QstRomashka()
{
    for (QstRomashkaItem* item : m_items)
        delete item;
    delete m_blackHole;
}

bool QstRomashka::Parce(const QstXmlElement& element, SLoadLayers& layers, QstScene* scene)
{
    m_scene = scene;
    if (!element.ReadWString("name", m_name))
        return false;
    std::vector<int> pos;
    ParseIntList(element.GetString("pos", "0,0"), pos);
    if (pos.size() != 2)
        return false;
    m_posX = pos[0];
    m_posY = pos[1];
    for (QstXmlElement child = element.FirstChild("RomashkaItem"); !child.IsNull();
         child = child.NextSibling("RomashkaItem"))
    {
        auto* item = new QstRomashkaItem;
        item->Parce(child, layers);
        m_items.push_back(item);
    }
    const std::wstring sceneName = scene ? scene->GetName() : std::wstring();
    QstScene::ParseEventGroup(scene, element, "Complete", sceneName + L"_" + m_name + L"_OnCompleteRomashka",
                              m_completeGroup);
    return true;
}

std::wstring QstRomashka::GetItemNameByPart(const std::wstring& name) const
{
    for (const QstRomashkaItem* item : m_items)
        if (item->m_itemName == name)
            return item->m_tag;
    for (const QstRomashkaItem* item : m_items)
        for (const QstRomashkaItemPart* part : item->m_parts)
            if (part->m_name == name)
                return item->m_tag;
    return std::wstring();
}

bool QstRomashka::HasItem(const std::wstring& name) const
{
    for (const QstRomashkaItem* item : m_items)
    {
        if (item->m_itemName == name)
            return true;
        for (const QstRomashkaItemPart* part : item->m_parts)
            if (part->m_name == name)
                return true;
    }
    return false;
}

void QstRomashka::MarkFound(const std::wstring& name)
{
    for (QstRomashkaItem* item : m_items)
    {
        if (item->m_itemName == name)
            item->m_isFound = true;
        for (QstRomashkaItemPart* part : item->m_parts)
            if (part->m_name == name)
                part->m_isFound = true;
    }
}

} // namespace Sexy
