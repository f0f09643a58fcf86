#include "Src/Game/quest/QstItemState.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"

namespace Sexy
{

QstItemState::QstItemState(QstItem* item, const std::wstring& name) : m_item(item), m_name(name) {}

void QstItemState::DoLayerRunAction(const std::wstring& group)
{
    m_item->DoStateRunAction(m_item, group, true, true, true, true);
}

std::wstring QstItemState::DoGetLayerOwnerDesc()
{
    return m_item->GetName() + L"." + m_name;
}

bool QstItemState::DoLayerRegActionData(QstActionData* data)
{
    return m_item->DoStateRegActionData(data);
}

render::Image* QstItemState::DoLayerTakeTexture(const std::wstring& name)
{
    QstScene* scene = m_item->GetScene();
    return scene && scene->m_pictureSet ? scene->m_pictureSet->TakeTexture(name) : nullptr;
}

namespace
{

// An image layer over the picture layer of the record, drawn above what the record already holds.
QstImageLayer* MakeRecordLayer(QstItemState* state, const SLoadLayers& layers, const SLoadLayerData& record)
{
    return QstImageLayer::CreateForRecord(state, state, layers, record,
                                          record.z + int(record.fieldLayers.size()));
}

// A name ending in "_over" and two more characters.
bool IsOverName(const std::wstring& name)
{
    return name.size() >= 8 && name.compare(name.size() - 7, 5, L"_over") == 0;
}

} // namespace

bool QstItemState::Parce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& /*owner*/)
{
    if (!element.ReadWString("name", m_name))
        return false;
    m_noHint = element.GetString("no_hint", "unchecked") != "unchecked";
    m_isIgnoreBRect = element.GetBool("is_ignore_brect", false);
    const bool noDraw = element.GetBool("no_draw", false);

    const std::wstring image = element.GetWString("image", std::wstring());
    if (!image.empty())
    {
        const std::vector<size_t> found = layers.FindAll(image);
        for (size_t index : found)
        {
            SLoadLayerData& record = layers.records[index];
            record.used = true;
            QstImageLayer* layer = MakeRecordLayer(this, layers, record);
            QstLayerData* data = layer->m_data;
            if (!data->m_isNoDraw)
                data->m_isNoDraw = noDraw;
            if (IsOverName(record.name))
                data->m_isDrawOnTop = true;
            auto* fieldLayer = new QstFieldItemLayer(layer, this);
            m_layers.push_back(fieldLayer);
            record.fieldLayers.push_back(fieldLayer);
        }
        if (found.empty())
            element.ReportError("Image \"" + base::WStringToString(image, 1) + "\" not found");
    }

    const std::wstring exit = element.GetWString("exit", std::wstring());
    if (!exit.empty())
    {
        if (SLoadLayerData* record = FindLoadLayerData(layers, exit))
        {
            record->used = true;
            QstImageLayer* layer = MakeRecordLayer(this, layers, *record);
            layer->m_data->m_isForceLoad = true;
            layer->SetLayerVisible(false, true);
            auto* fieldLayer = new QstFieldItemLayer(layer, this);
            fieldLayer->m_isNeverDrawn = true;
            m_exitZone = fieldLayer;
            m_layers.push_back(fieldLayer);
            record->fieldLayers.push_back(fieldLayer);
        }
        else
            element.ReportError("Image for \"exit\" not found: \"" + base::WStringToString(exit, 1) + "\"");
    }

    // The layer elements of a state are read by their kinds' readers as those are built.

    QstScene* scene = m_item->GetScene();
    const std::wstring prefix = m_item->GetName() + L"." + m_name;
    QstScene::ParseOnClick(scene, element, prefix, m_onClickGroup);
    if (!QstScene::ParseOnUse(scene, element, prefix, m_item->GetSceneName(), m_uses))
        return false;
    QstScene::ParseOnComplete(scene, element, prefix, m_onCompleteGroup);
    return true;
}

void QstItemState::Show(bool immediately)
{
    for (QstFieldItemLayer* layer : m_layers)
        if (layer->m_layer)
            layer->m_layer->SetVisible(true, immediately);
}

void QstItemState::Hide(bool immediately)
{
    for (QstFieldItemLayer* layer : m_layers)
        if (layer->m_layer)
            layer->m_layer->SetVisible(false, immediately);
}

} // namespace Sexy
