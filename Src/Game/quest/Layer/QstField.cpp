#include "Src/Game/quest/Layer/QstField.h"

#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstFieldMinigame.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"

#include <algorithm>

namespace Sexy
{
namespace
{

// The two doors whose close-ups never offer a close button.
bool IsDoorWithoutClose(const std::wstring& name)
{
    return name == L"door_gadalka" || name == L"door_bakery";
}

} // namespace

QstField::QstField(QstScene* scene, PsdItemSet* pictureSet) : m_scene(scene), m_pictureSet(pictureSet) {}

QstField::~QstField()
{
    for (QstFieldLayer* layer : m_layers)
        delete layer;
}

bool QstField::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!element.ReadWString("name", m_name) || !element.ReadWString("mask", m_mask))
        return false;
    if (IsDoorWithoutClose(m_name) || !element.HasAttribute("type"))
    {
        m_isCloseHidden = true;
        m_isCloseWanted = false;
    }
    m_isBordered = !element.HasAttribute("border") || element.GetInt("border", 1) != 0;
    if (!m_scene->LoadItems(element, layers, m_mask))
        return false;
    for (QstXmlElement child = element.FirstChild("VisibleGroup"); !child.IsNull();
         child = child.NextSibling("VisibleGroup"))
    {
        SVisibleGroup group;
        if (!child.ReadWString("name", group.name) || !child.ReadWString("mask", group.mask))
            return false;
        m_visibleGroups.emplace(group.name, std::move(group));
    }
    return true;
}

void QstField::CreateLayers(SLoadLayers& layers)
{
    for (SLoadLayerData& record : layers.records)
    {
        if (record.used && record.fieldLayers.empty())
            continue;
        if (record.name.compare(0, m_mask.size(), m_mask) != 0)
            continue;
        if (!record.used)
            m_layers.push_back(
                new QstFieldLayer(QstImageLayer::CreateForRecord(this, nullptr, layers, record, record.z)));
        if (!record.fieldLayers.empty())
        {
            m_layers.insert(m_layers.end(), record.fieldLayers.begin(), record.fieldLayers.end());
            record.fieldLayers.clear();
        }
    }
    std::stable_sort(m_layers.begin(), m_layers.end(),
                     [](const QstFieldLayer* a, const QstFieldLayer* b)
                     { return a->GetZOrder() < b->GetZOrder(); });
}

void QstField::FillVisibleGroups()
{
    for (auto& [name, group] : m_visibleGroups)
        for (QstFieldLayer* layer : m_layers)
            if (layer->IsInVisibleGroup(group.name, group.mask))
                group.layers.push_back(layer);
}

void QstField::AttachLayers()
{
    for (QstFieldLayer* layer : m_layers)
        layer->SetField(this);
}

void QstField::Open(bool closable)
{
    if (IsDoorWithoutClose(m_name))
        m_isCloseWanted = false;
    else
    {
        m_isCloseWanted = closable;
        if (closable)
            return;
    }
    m_fade = m_fadeTarget = 1.0f;
}

void QstField::ReleaseResources()
{
    for (QstFieldLayer* layer : m_layers)
        layer->ReleaseResources();
}

void QstField::Show()
{
    m_fadeTarget = 1.0f;
    m_isClosed = false;
}

bool QstField::DoLayerRegActionData(QstActionData* data)
{
    return m_scene->DoItemRegActionData(data);
}

render::Image* QstField::DoLayerTakeTexture(const std::wstring& name)
{
    return m_scene->m_pictureSet ? m_scene->m_pictureSet->TakeTexture(name) : nullptr;
}

QstFieldMinigame* QstFieldMinigame::Create(const QstXmlElement& /*element*/, QstScene* /*scene*/,
                                           PsdItemSet* /*pictureSet*/)
{
    // The minigames register here as they are built; until then every field is a plain close-up.
    return nullptr;
}

} // namespace Sexy
