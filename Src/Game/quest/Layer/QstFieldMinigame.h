#pragma once

#include "Src/Game/quest/Layer/QstField.h"

namespace Sexy
{

// The base of the minigame fields.
class QstFieldMinigame : public QstField
{
public:
    using QstField::QstField;

    // The minigame field that the element's type names, or null for a plain close-up.
    static QstFieldMinigame* Create(const QstXmlElement& element, QstScene* scene, PsdItemSet* pictureSet);

    bool DoIsMinigame() override { return true; }
};

} // namespace Sexy
