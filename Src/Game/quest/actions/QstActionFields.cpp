/*
 * Lets quest scripts open, close, lock and configure popup fields. For these four kinds, DoParce
 * copies the attributes of an XML element into the description, and Run later passes them to the
 * actor in a single call. Run changes nothing in the description, so the result depends on the
 * parsed values and the actor alone.
 */
#include "Src/Game/quest/actions/QstActionFields.h"

#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstXmlElement.h"

namespace Sexy
{

// [SECTION] AddPopupField

bool QstActionDataAddPopupField::DoParce(const QstXmlElement& element)
{
    // The base reads first, and a failure there skips "field_name"; an absent name fails the
    // description.
    return QstActionData::DoParce(element) && element.ReadWString("field_name", m_fieldName);
}

int QstActionDataAddPopupField::DoHitTest(QstActor* /*actor*/, std::wstring& fieldOut, bool* conditionalOut,
                                          std::wstring* /*targetOut*/, bool* /*forceHintOut*/, bool* /*videoOut*/)
{
    if (conditionalOut)
        *conditionalOut = false;
    fieldOut = m_fieldName;
    return kHitOpensField;
}

void QstActionDataAddPopupField::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->AddPopupField(m_fieldName);
}

// [SECTION] RemovePopupField

bool QstActionDataRemovePopupField::DoParce(const QstXmlElement& element)
{
    // The name is optional here, so the base parse is the one thing that can fail.
    if (!QstActionData::DoParce(element))
        return false;
    // "no_fade" is accepted and changes nothing.
    m_fieldName = element.GetWString("field_name", L"");
    return true;
}

void QstActionDataRemovePopupField::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->RemovePopupField(m_fieldName);
}

// [SECTION] DisablePopupClose

bool QstActionDataDisablePopupClose::DoParce(const QstXmlElement& element)
{
    return QstActionData::DoParce(element) && element.ReadWString("field_name", m_fieldName);
}

void QstActionDataDisablePopupClose::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->DisablePopupClose(m_fieldName);
}

// [SECTION] SetMinigameMode

bool QstActionDataSetMinigameMode::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element) || !element.ReadWString("field_name", m_fieldName))
        return false;
    // Passing true as the default keeps both flags independent: with is_can_skip="0" and no
    // is_minigame_mode, the field is in minigame mode and can't be skipped.
    m_isMinigameMode = element.GetBool("is_minigame_mode", true);
    m_isCanSkip = element.GetBool("is_can_skip", true);
    return true;
}

void QstActionDataSetMinigameMode::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->SetMinigameMode(m_fieldName, m_isMinigameMode, m_isCanSkip);
}

} // namespace Sexy
