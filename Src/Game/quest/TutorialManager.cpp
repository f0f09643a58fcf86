#include "Src/Game/quest/TutorialManager.h"

namespace Sexy
{

void TutorialManager::LoadSceneTutorial(const std::wstring& scene, const QstXmlElement& /*element*/,
                                        SLoadLayers& /*layers*/, PsdItemSet* /*pictureSet*/)
{
    m_loadedScenes.push_back(scene);
}

bool TutorialManager::OnItemClick(const std::wstring& /*item*/, const std::wstring& /*state*/)
{
    return m_allowsClicks;
}

bool TutorialManager::OnItemUse(const std::wstring& /*targetItem*/, const std::wstring& /*targetState*/,
                                const std::wstring& /*usedItem*/, const std::wstring& /*usedState*/)
{
    return m_allowsUses;
}

} // namespace Sexy
