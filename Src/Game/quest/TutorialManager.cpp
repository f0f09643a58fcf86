/*
 * Gates the player's clicks, item uses and hints behind the steps of the current scene's tutorial.
 * LoadSceneTutorial fills a sequence with steps, SetScene then selects it and restores its
 * position from the player's progress, and Update opens a box when showPending is set. The On...
 * tests compare the player's act with the current step and hand the answer to Pass, which
 * advances, stores the position and requests the next box. m_current points into m_sequences, so
 * it must be cleared before the map is.
 */
#include "Src/Game/quest/TutorialManager.h"

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Framework/GameApplication.h"
#include "Src/Game/app/BaseBoard.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/TutorialBox.h"

namespace Sexy
{

// Defined here rather than in the header, which only forward-declares the arrow and image info
// classes; their unique_ptr members need the full types to delete them.
TutorialRecord::TutorialRecord() = default;
TutorialRecord::~TutorialRecord() = default;
TutorialRecord::TutorialRecord(TutorialRecord&&) noexcept = default;
TutorialRecord& TutorialRecord::operator=(TutorialRecord&&) noexcept = default;

// Here for the same reason: the header knows TutorialBox only by name.
TutorialSequence::TutorialSequence() = default;
TutorialSequence::~TutorialSequence() = default;
TutorialSequence::TutorialSequence(TutorialSequence&&) noexcept = default;
TutorialSequence& TutorialSequence::operator=(TutorialSequence&&) noexcept = default;

namespace
{

GameServices* Services()
{
    const GameControllerCommon* state = GameControllerCommon::InstancePtr();
    return state ? state->mServices : nullptr;
}

// Null while there is no game state, so callers must test it before touching the progress.
PlayerInfo* Player()
{
    return GameControllerCommon::InstancePtr() ? GameControllerCommon::GetPlayerInfo() : nullptr;
}

// A required attribute into out; a missing one is logged.
bool ReadRequired(const QstXmlElement& element, const char* name, std::wstring& out)
{
    if (!element.HasAttribute(name))
    {
        CV_LOG_ERROR("'%s' attr required", name);
        return false;
    }
    out = element.GetWString(name, std::wstring());
    return true;
}

// Leaves the step's arrow null when there is no picture set or no such layer; otherwise the step
// takes ownership of both the layer and its image info.
void TakeArrow(const std::wstring& scene, size_t stepIndex, const std::wstring& name, SLoadLayers& layers,
               PsdItemSet* pictureSet, TutorialRecord& step)
{
    if (!pictureSet)
        return;
    if (!FindLoadLayerData(layers, name))
    {
        CV_LOG_ERROR(L"Tutorial of %s, step %d: no picture layer \"%s\" for the arrow; the step has none", scene,
                     int(stepIndex), name);
        return;
    }
    CreatedLayer<layer::ImageLayer> arrow = CreateImageLayer(pictureSet->m_container, name, nullptr);
    step.arrow.reset(arrow.layer);
    step.arrowInfo.reset(arrow.info);
}

void TakeCenter(const GameServices* services, const std::wstring& scene, size_t stepIndex,
                const std::wstring& name, SLoadLayers& layers, TutorialRecord& step)
{
    if (const SLoadLayerData* record = FindLoadLayerData(layers, name))
    {
        step.centerX = int(record->x);
        step.centerY = int(record->y);
        return;
    }
    // Half of the logical screen, so 1024 by 768 gives 512, 384, the same point used when there
    // are no services.
    step.centerX = services ? int(services->LogicalWidth() / 2) : 512;
    step.centerY = services ? int(services->LogicalHeight() / 2) : 384;
    CV_LOG_ERROR(L"Tutorial of %s, step %d: no picture layer \"%s\" for the box centre; the box stands in "
                 L"the middle of the screen",
                 scene, int(stepIndex), name);
}

} // namespace

TutorialManager::~TutorialManager()
{
    // Destroying the map alone would let a ticked box call SkipAll on a manager that is already
    // going away; Reset withdraws the boxes first.
    Reset();
}

std::vector<base::SingletoneBase*> TutorialManager::GetDependedList()
{
    if (base::SingletoneBase* application = app::Application::InstancePtr())
        return {application};
    return {};
}

void TutorialManager::Reset()
{
    m_scene.clear();
    // Cleared before the map, since it points at one of the map's entries.
    m_current = nullptr;
    // Off the screen without ending anything: each box goes with its sequence.
    for (auto& [name, sequence] : m_sequences)
        if (sequence.box)
            sequence.box->Withdraw();
    m_sequences.clear();
    m_skipped = false;
}

TutorialSequence* TutorialManager::FindSequence(const std::wstring& scene)
{
    auto it = m_sequences.find(scene);
    return it == m_sequences.end() ? nullptr : &it->second;
}

void TutorialManager::LoadSceneTutorial(const std::wstring& scene, const QstXmlElement& element,
                                        SLoadLayers& layers, PsdItemSet* pictureSet)
{
    TutorialSequence& sequence = GetSequence(scene);
    // A scene read again replaces its steps rather than doubling them.
    if (sequence.box)
    {
        // The box holds a pointer to one of the steps, so it has to go before the steps are
        // cleared.
        sequence.box->Withdraw();
        sequence.box.reset();
    }
    sequence.steps.clear();
    sequence.current = 0;
    sequence.showPending = false;

    // An unknown tag is logged and passed over, while a missing attribute ends the load and keeps
    // the steps read before it.
    for (QstXmlElement child = element.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        TutorialRecord step;
        const std::string tag = child.GetTag();
        bool needsItem = true;
        if (tag == "Click")
            step.kind = TutorialRecord::KIND_CLICK;
        else if (tag == "Use")
        {
            step.kind = TutorialRecord::KIND_USE;
            if (!child.HasAttribute("drag_name") || !child.HasAttribute("drag_state"))
                return;
            step.dragName = child.GetWString("drag_name", std::wstring());
            step.dragState = child.GetWString("drag_state", std::wstring());
        }
        else if (tag == "UseHint")
        {
            step.kind = TutorialRecord::KIND_USE_HINT;
            needsItem = false;
        }
        else
        {
            CV_LOG_ERROR("Undefined tag received\n");
            continue;
        }
        // A hint step names no item, so these two attributes are read just for clicks and uses.
        if (needsItem && (!ReadRequired(child, "item_name", step.itemName) ||
                          !ReadRequired(child, "item_state", step.itemState)))
            return;
        std::wstring arrow, center;
        if (!ReadRequired(child, "lang_id", step.textId) || !ReadRequired(child, "arrow", arrow) ||
            !ReadRequired(child, "dialog_center", center))
            return;
        // The step is not in the vector yet, so the vector's size is the index it will get,
        // counted from 0 in the log.
        TakeArrow(scene, sequence.steps.size(), arrow, layers, pictureSet, step);
        TakeCenter(Services(), scene, sequence.steps.size(), center, layers, step);
        sequence.steps.push_back(std::move(step));
    }
}

void TutorialManager::SetScene(const std::wstring& scene)
{
    m_scene = scene;
    // The lookup adds nothing, so a scene without a loaded tutorial leaves m_current null and Pass
    // lets everything through. A scene's steps must therefore be loaded before this call.
    m_current = FindSequence(scene);
    if (!m_current || m_current->done)
        return;
    const PlayerInfo* player = Player();
    // Stays 0 when there is no player or no saved entry, which starts the scene at its first step.
    size_t index = 0;
    if (player)
        if (auto it = player->mCurTutor.find(base::WStringToString(scene, base::STRING_MODE_UTF8));
            it != player->mCurTutor.end())
            index = it->second;
    const bool showTutorial = player && player->mIsShowTutorial;
    const bool askDealtWith = player && player->mSkipTutorialAsk;
    // With three steps, a saved 2 resumes at the last one and a saved 3 counts as finished.
    // Without a player both flags are false, so the tutorial is shown.
    if ((showTutorial || !askDealtWith) && index < m_current->steps.size())
    {
        m_current->current = index;
        m_current->showPending = true;
        m_current->done = false;
    }
    else
    {
        // One past the last step, which makes GetCurrentStep return null.
        m_current->current = m_current->steps.size();
        m_current->done = true;
    }
}

void TutorialManager::Update()
{
    if (!m_current || m_skipped || !m_current->showPending)
        return;
    if (TutorialBox* box = m_current->box.get())
    {
        // Read before the box is withdrawn and deleted, because Withdraw forgets the tick.
        const bool skip = box->IsSkip();
        // Off the screen without ending anything: a ticked box ends only this sequence here.
        box->Withdraw();
        m_current->box.reset();
        if (skip)
        {
            // Nothing is saved at this point; the next call to Pass finds the sequence done and
            // stores it.
            m_current->done = true;
            m_current->showPending = false;
            return;
        }
    }
    // The box gets a pointer into the steps vector, which must not grow or be cleared while the
    // box lives. The callback runs SkipAll if the box is deleted while ticked.
    if (const TutorialRecord* step = m_current->GetCurrentStep())
        m_current->box = std::make_unique<TutorialBox>(step, Services(), [this] { SkipAll(); });
    // Cleared even when no step was left, so the next Update returns at once.
    m_current->showPending = false;
}

bool TutorialManager::BlocksFieldClose() const
{
    // Index 1 is the second step: the close-up stays open until that step is passed.
    return m_current && !m_skipped && m_scene == L"cabin_2048" && !m_current->done && m_current->current == 1;
}

// False means the act must be refused: a step is active and the act does not match it. Any other
// case returns true, so a refused act changes neither the position nor the saved progress.
bool TutorialManager::Pass(bool matches)
{
    if (!m_current || m_skipped)
        return true;
    if (m_current->done)
    {
        // Stores again on each call, which also catches an ending set by Update or SkipAll, as
        // neither saves by itself.
        StoreStep();
        return true;
    }
    if (!matches)
        return false;
    TutorialSequence& sequence = *m_current;
    ++sequence.current;
    if (sequence.current >= sequence.steps.size())
    {
        sequence.current = sequence.steps.size();
        sequence.showPending = false;
        sequence.done = true;
        // A ticked box ends every tutorial here, once the sequence no longer holds it.
        std::unique_ptr<TutorialBox> box = std::move(sequence.box);
        // Deleting a ticked box runs SkipAll right here, before StoreStep, so the save below also
        // carries the switched-off tutorial flag.
        box.reset();
    }
    else
        sequence.showPending = true;
    StoreStep();
    return true;
}

void TutorialManager::StoreStep() const
{
    PlayerInfo* player = Player();
    if (!player || !m_current)
        return;
    // A finished sequence is saved as its step count, so three steps give 3, which SetScene reads
    // back as finished.
    const size_t index = m_current->done ? m_current->steps.size() : m_current->current;
    player->mCurTutor[base::WStringToString(m_scene, base::STRING_MODE_UTF8)] = uint32_t(index);
    player->Save();
}

namespace
{

bool StateMatches(const std::wstring& wanted, const std::wstring& state)
{
    return wanted.empty() || wanted == state;
}

} // namespace

bool TutorialManager::OnItemClick(const std::wstring& item, const std::wstring& state)
{
    const TutorialRecord* step = m_current ? m_current->GetCurrentStep() : nullptr;
    // A null step gives false here, yet the click still goes on, because Pass checks for a missing
    // or finished sequence before it looks at the match.
    return Pass(step && step->kind == TutorialRecord::KIND_CLICK && step->itemName == item &&
                StateMatches(step->itemState, state));
}

bool TutorialManager::OnItemUse(const std::wstring& targetItem, const std::wstring& targetState,
                                const std::wstring& usedItem, const std::wstring& usedState)
{
    const TutorialRecord* step = m_current ? m_current->GetCurrentStep() : nullptr;
    // Both item names must be equal, while either state may be left empty in the step to accept
    // any.
    return Pass(step && step->kind == TutorialRecord::KIND_USE && step->itemName == targetItem &&
                StateMatches(step->itemState, targetState) && step->dragName == usedItem &&
                StateMatches(step->dragState, usedState));
}

bool TutorialManager::OnHintUsed()
{
    const TutorialRecord* step = m_current ? m_current->GetCurrentStep() : nullptr;
    return Pass(step && step->kind == TutorialRecord::KIND_USE_HINT);
}

void TutorialManager::SkipAll()
{
    // Stays set until Reset and keeps Update from opening further boxes, whatever showPending
    // says.
    m_skipped = true;
    if (PlayerInfo* player = Player())
        player->mIsShowTutorial = false;
    // Marks the sequences without erasing any or touching their boxes, because this can run from
    // inside a box's destructor. A sequence of four steps ends with current at 4.
    for (auto& [name, sequence] : m_sequences)
    {
        sequence.done = true;
        sequence.current = sequence.steps.size();
    }
}

} // namespace Sexy
