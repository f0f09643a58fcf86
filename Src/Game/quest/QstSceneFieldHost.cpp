// The scene as its fields' host.

#include "Src/Game/quest/QstScene.h"

#include "Src/Game/quest/PsdItemSet.h"

namespace Sexy
{

bool QstScene::FieldLoadItems(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner)
{
    return LoadItems(element, layers, owner);
}

bool QstScene::FieldRegActionData(QstActionData* data)
{
    return DoItemRegActionData(data);
}

void QstScene::FieldRegisterEventGroup(const QstXmlElement& element, const char* tag, const std::wstring& name,
                                       std::wstring& outName)
{
    ParseEventGroup(this, element, tag, name, outName);
}

render::Image* QstScene::FieldTakeTexture(const std::wstring& name)
{
    return m_pictureSet ? m_pictureSet->TakeTexture(name) : nullptr;
}

void QstScene::FieldRemovePopup(const std::wstring& name)
{
    RemovePopupField(name);
}

void QstScene::FieldClosePopup(QstField* field)
{
    DoClosePopupField(field);
}

void QstScene::FieldReplaceLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer)
{
    DoReplaceFieldLayer(oldLayer, newLayer);
}

void QstScene::FieldRunGroup(const std::wstring& group)
{
    DoItemRunAction(nullptr, group, true, true, false, true);
}

void QstScene::FieldWrongUse()
{
    ShowWrongUseMessage();
}

void QstScene::FieldMissClick()
{
    OnMissClick();
}

void QstScene::FieldUse()
{
    OnFieldUse();
}

void QstScene::FieldItemUse()
{
    OnItemUse();
}

} // namespace Sexy
