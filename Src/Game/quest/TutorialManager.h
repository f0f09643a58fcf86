#pragma once

#include "Corvane/Core/Base/Singletone.h"
#include "Src/Game/quest/SLoadLayerData.h"
#include "Src/Game/quest/TutorialRecord.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class PsdItemSet;

namespace base
{
class ImageInfo;
}
namespace layer
{
class ImageLayer;
}

namespace Sexy
{

class QstXmlElement;
class TutorialBox;

// One scene's steps and how far the player got.
struct TutorialSequence
{
    TutorialSequence();
    ~TutorialSequence();
    TutorialSequence(TutorialSequence&&) noexcept;
    TutorialSequence& operator=(TutorialSequence&&) noexcept;

    const TutorialRecord* GetCurrentStep() const { return current < steps.size() ? &steps[current] : nullptr; }

    std::vector<TutorialRecord> steps;
    size_t current = 0;
    std::unique_ptr<TutorialBox> box;
    bool showPending = false;
    bool done = false;
};

// The tutorial: scene steps that gate clicks, uses, the hint button and closing a close-up.
// The game's play hooks, the boards and the quest engine call it, on the main thread only.
class TutorialManager : public base::Singletone<TutorialManager>
{
public:
    ~TutorialManager() override;
    // Goes before the application: the steps' arrows and an open box hold pictures of its renderer,
    // and the box is a frame of its frame manager.
    std::vector<base::SingletoneBase*> GetDependedList() override;

    void Reset();
    void LoadSceneTutorial(const std::wstring& scene, const QstXmlElement& element, SLoadLayers& layers,
                           PsdItemSet* pictureSet);
    void SetScene(const std::wstring& scene);
    // Opens the box of the current step when due.
    void Update();
    bool BlocksFieldClose() const;
    // True when the click may go on.
    bool OnItemClick(const std::wstring& item, const std::wstring& state);
    // True when the use may go on.
    bool OnItemUse(const std::wstring& targetItem, const std::wstring& targetState, const std::wstring& usedItem,
                   const std::wstring& usedState);
    // True when the hint may be shown.
    bool OnHintUsed();
    void SkipAll();

    const std::wstring& GetSceneName() const { return m_scene; }
    bool IsSkipped() const { return m_skipped; }
    TutorialSequence* GetCurrent() const { return m_current; }
    TutorialSequence* FindSequence(const std::wstring& scene);
    // The scene's sequence, made empty when absent.
    TutorialSequence& GetSequence(const std::wstring& scene) { return m_sequences[scene]; }

private:
    // Answers a test: no sequence, skipped or done let everything through; a passed test advances.
    bool Pass(bool matches);
    void StoreStep() const;

    std::wstring m_scene;
    std::map<std::wstring, TutorialSequence> m_sequences;
    TutorialSequence* m_current = nullptr;
    bool m_skipped = false;
};

} // namespace Sexy
