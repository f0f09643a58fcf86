// The scene as the host of its fields, dialogues, hidden-object lists and item states.

#include "Src/Game/quest/QstScene.h"

#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstPoolData.h"

namespace Sexy
{

// The pool may be missing, and then nothing counts as being dragged.
QstItem* QstFieldHost::FieldDragItem() const
{
    QstPoolData* pool = FieldPool();
    return pool ? pool->GetDragItem() : nullptr;
}

bool QstFieldHost::FieldPoolHasItem(QstItem* item) const
{
    QstPoolData* pool = FieldPool();
    return pool && pool->HasItem(item);
}

// False covers both a missing pool and an EndDrag that answers false, so the caller cannot tell
// the two apart.
bool QstFieldHost::FieldEndDrag(bool silent)
{
    QstPoolData* pool = FieldPool();
    return pool && pool->EndDrag(silent);
}

void QstScene::DoItemShowHint(const std::wstring& text, const std::wstring& hintId)
{
    // The text comes ready from the caller; the section Hint and the id go with it, just as the
    // actor's MsgBubble passes its own section and key.
    ShowMsgBubble(text, L"Hint", hintId, -1.0f);
}

void QstScene::PartRegisterEventGroup(const QstXmlElement& element, const char* tag, const std::wstring& name,
                                      std::wstring& outName)
{
    // Takes the same path as FieldRegisterEventGroup, so a change to ParseEventGroup reaches parts
    // and fields alike.
    ParseEventGroup(this, element, tag, name, outName);
}

void QstScene::PartRunGroup(const std::wstring& group)
{
    // No item starts the group, so the caller is null; FieldRunGroup passes the same arguments.
    DoItemRunAction(nullptr, group, true, true, false, true);
}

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
    // A scene may have no picture set; the field gets null then and has to be ready for it.
    return m_pictureSet ? m_pictureSet->TakeTexture(name) : nullptr;
}

void QstScene::FieldRemovePopup(const std::wstring& name)
{
    // Goes by name, while FieldClosePopup hands over the field itself.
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
