#pragma once

#include "Corvane/Core/Base/Singletone.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <string>
#include <vector>

class PsdItemSet;

namespace Sexy
{

class QstXmlElement;

// The tutorial: scene steps that gate clicks, uses and closing a close-up.
class TutorialManager : public base::Singletone<TutorialManager>
{
public:
    void LoadSceneTutorial(const std::wstring& scene, const QstXmlElement& element, SLoadLayers& layers,
                           PsdItemSet* pictureSet);
    void SetScene(const std::wstring& scene) { m_scene = scene; }
    // A new player: no scene's steps, everything allowed.
    void Reset()
    {
        m_scene.clear();
        m_loadedScenes.clear();
        m_blocksFieldClose = false;
        m_allowsClicks = m_allowsUses = true;
    }
    void Update() {}
    bool BlocksFieldClose() const { return m_blocksFieldClose; }
    // True when the click is allowed.
    bool OnItemClick(const std::wstring& item, const std::wstring& state);
    // True when the use is allowed.
    bool OnItemUse(const std::wstring& targetItem, const std::wstring& targetState,
                   const std::wstring& usedItem, const std::wstring& usedState);

    std::wstring m_scene;
    // The scenes whose tutorial steps were handed over, in order.
    std::vector<std::wstring> m_loadedScenes;
    bool m_blocksFieldClose = false;
    bool m_allowsClicks = true;
    bool m_allowsUses = true;
};

} // namespace Sexy
