#include "Src/Game/quest/TutorialBox.h"

#include "Src/Game/quest/TutorialManager.h"

namespace Sexy
{

TutorialBox::TutorialBox(const TutorialRecord* step) : m_step(step) {}

TutorialBox::~TutorialBox()
{
    if (m_skip)
        TutorialManager::Instance()->SkipAll();
}

void TutorialBox::Withdraw()
{
    m_skip = false;
}

} // namespace Sexy
