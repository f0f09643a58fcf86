#pragma once

#include "Src/Game/quest/actions/QstActionOneShot.h"

#include <string>

namespace Sexy
{

// "AddPopupField": the field (or "scene:field") opens as the top popup of its scene.
class QstActionDataAddPopupField : public QstActionDataOneShot<QstActionDataAddPopupField, kHitOpensField>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    // Names the field it opens, so that a hint can point at the close-up.
    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_fieldName;
};
using QstActionAddPopupField = QstActionOneShot<QstActionDataAddPopupField>;

// "RemovePopupField": closes the field of the current scene, or its top popup without a name,
// while more than one popup is open.
class QstActionDataRemovePopupField : public QstActionDataOneShot<QstActionDataRemovePopupField, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_fieldName;
};
using QstActionRemovePopupField = QstActionOneShot<QstActionDataRemovePopupField>;

// "DisablePopupClose": the player can no longer close the field.
class QstActionDataDisablePopupClose : public QstActionDataOneShot<QstActionDataDisablePopupClose, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_fieldName;
};
using QstActionDisablePopupClose = QstActionOneShot<QstActionDataDisablePopupClose>;

// "SetMinigameMode": the field's minigame mode and skip permission, each true when its attribute
// is absent and, when present, only for "1".
class QstActionDataSetMinigameMode : public QstActionDataOneShot<QstActionDataSetMinigameMode, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_fieldName;
    bool m_isMinigameMode = true;
    bool m_isCanSkip = true;
};
using QstActionSetMinigameMode = QstActionOneShot<QstActionDataSetMinigameMode>;

} // namespace Sexy
