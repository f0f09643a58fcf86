// The hint search: every step the player could take now, kept when it leads somewhere, ranked,
// and the best one marked.

#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"

#include <algorithm>
#include <climits>

namespace Sexy
{

namespace
{

// The scenes and close-ups on the search's current path. A step back onto the path leads nowhere
// new, so exits that form a cycle and close-ups that open each other end the search.
std::vector<const void*> g_searchPath;

// Keeps a node on the path for the object's lifetime. The destructor drops the last entry, so
// these objects have to be locals destroyed in reverse order; a copy would drop an entry twice.
class OnSearchPath
{
public:
    explicit OnSearchPath(const void* node) { g_searchPath.push_back(node); }
    ~OnSearchPath() { g_searchPath.pop_back(); }
    OnSearchPath(const OnSearchPath&) = delete;
    OnSearchPath& operator=(const OnSearchPath&) = delete;

    static bool Contains(const void* node)
    {
        return std::find(g_searchPath.begin(), g_searchPath.end(), node) != g_searchPath.end();
    }
};

// The rank of a click, lowest first: -3 for a plain click that blocks hints, -2 for other plain
// clicks, -1 for opening a close-up, and the step's depth for an exit, so something to do here
// comes before going elsewhere.
int HintKey(const SAvailClick& click)
{
    if (!click.targetScene.empty())
        return click.depth;
    if (!click.popupField.empty())
        return -1;
    return click.blocksHint ? -3 : -2;
}

math::Point2<float> StateCentre(const QstStateListener* state)
{
    if (!state)
        return {0.0f, 0.0f};
    const SRect r = state->GetBRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// A hidden-object scene hints only what its current list lets the player find now.
bool IsHiddenByLists(const QstScene& scene, const QstRomashka& current, const QstItem& item)
{
    const std::wstring& name = item.GetName();
    // With the current list complete, an item on some list is hidden and one on no list stays.
    // Before that, items of other lists are hidden, and those of the current list unless they are
    // shown.
    if (current.IsComplete())
    {
        for (const auto& [listName, list] : scene.m_romashkas)
            if (list->HasItem(name))
                return true;
        return false;
    }
    for (const auto& [listName, list] : scene.m_romashkas)
        if (list.get() != &current && list->HasItem(name))
            return true;
    return current.HasItem(name) && !current.IsShown(name);
}

} // namespace

bool QstScene::ReplaceEmitter(QstEmitterPtr& slot, const char* effect, const math::Point2<float>& at)
{
    // The old emitter goes even when the new one cannot be made.
    slot.reset(render::ParticleSystem::Instance()->CreateEmitter(effect));
    if (!slot)
        return false;
    slot->SetPosition(at, 1);
    slot->SetLoopMode(0);
    slot->SetState(render::ParticleEmitter::STATE_PLAYING);
    return true;
}

void QstScene::CollectFieldSteps(QstPoolData* pool, bool allow, int depth, SAvailClicks& clicks, SAvailUses& uses)
{
    std::vector<SInPoolItem> carried;
    if (pool)
        pool->CollectItems(carried);
    // Asks the fields of the whole scene, not just the wanted one, because IsStepUseful follows
    // the steps inside a close-up through the same two lists.
    for (auto& [name, field] : m_fields)
        field->GetAvailSteps(carried, clicks, uses, allow, depth);
}

void QstScene::CollectAvailSteps(SHintMap& map, QstField* field, bool allow, const std::wstring& excluded,
                                 QstPoolData* pool, int depth)
{
    if (!pool)
        pool = m_pool;
    SAvailClicks clicks;
    SAvailUses uses;
    CollectFieldSteps(pool, allow, depth, clicks, uses);

    const OnSearchPath path(this);
    const std::wstring fieldName = field ? field->GetName() : std::wstring();
    const QstRomashka* list = m_isHog ? GetCurrentRomashka() : nullptr;
    for (SAvailClick& click : clicks)
    {
        if (!click.targetScene.empty() && click.targetScene == excluded)
            continue;
        if (list && click.item && IsHiddenByLists(*this, *list, *click.item))
            continue;
        // IsStepUseful may write the step's depth, so it has to run before HintKey reads it.
        if (IsStepUseful(click, fieldName, clicks, uses, click.forced, allow, pool, depth))
            map.emplace(HintKey(click), SAvailClickOrUse{click, {}, true});
    }
    for (SAvailUse& use : uses)
    {
        if (!use.targetScene.empty() && use.targetScene == excluded)
            continue;
        if (IsStepUseful(use, fieldName, clicks, uses, use.canUse, allow, pool, depth))
            map.emplace(-1, SAvailClickOrUse{{}, use, false});
    }
}

// Tells whether a step in the named field leads anywhere. Forced clicks and uses that can be made
// now pass at once; a close-up passes when a step inside it does, and a searched exit when the
// scene behind it has something to do.
bool QstScene::IsStepUseful(SAvailClick& step, const std::wstring& fieldName, SAvailClicks& clicks,
                            SAvailUses& uses, bool own, bool allow, QstPoolData* pool, int depth)
{
    if (step.item && step.item->GetScene() != this)
        return false;
    if (!step.field || step.field->GetName() != fieldName)
        return false;
    if (own)
        return true;

    if (!step.popupField.empty())
    {
        // A prefix has to name this scene: in scene attic, "attic:box" is searched as "box", while
        // in another scene the step is turned down.
        std::wstring name = step.popupField;
        if (const size_t colon = name.find(L':'); colon != std::wstring::npos)
        {
            if (name.compare(0, colon, m_name) != 0)
                return false;
            name.erase(0, colon + 1);
        }
        QstField* popup = GetField(name);
        if (!popup || OnSearchPath::Contains(popup))
            return false;
        if (popup->DoIsMinigame() && popup->IsMinigameMode())
            return true;
        const OnSearchPath path(popup);
        for (SAvailClick& click : clicks)
            if (IsStepUseful(click, name, clicks, uses, click.forced, allow, pool, depth))
                return true;
        for (SAvailUse& use : uses)
            if (IsStepUseful(use, name, clicks, uses, use.canUse, allow, pool, depth))
                return true;
        return false;
    }

    // A click that neither opens a close-up nor leaves the scene is enough by itself.
    if (step.targetScene.empty() || step.noSearch)
        return true;
    QstScene* target = StoreAll::Instance()->GetLevel(step.targetScene);
    if (!target || OnSearchPath::Contains(target))
        return false;
    if (target->m_isHog)
        return true;
    // The search starts from the first entry, and front() needs one to exist.
    if (target->m_popupFields.empty())
        return false;
    // 10000 means that no depth was found. It stays so when FindStepsInField succeeds through a
    // minigame, and step.depth is then left alone.
    int minimum = 10000;
    // The player's pool is taken along, and exits straight back to this scene are excluded by its
    // name.
    if (!target->FindStepsInField(target->m_popupFields.front(), m_name, m_pool ? m_pool : pool, depth + 1,
                                  minimum))
        return false;
    if (minimum < 10000)
        step.depth = minimum;
    return true;
}

bool QstScene::FindStepsInField(QstField* field, const std::wstring& excluded, QstPoolData* pool, int depth,
                                int& minDepth)
{
    // The search can change the field: minigame mode is switched on where it was off. Where it was
    // on, a true answer from CheatWinMinigame counts as a step without setting minDepth.
    if (field->DoIsMinigame())
    {
        if (!field->IsMinigameMode())
            field->SetMinigameMode(true, true);
        else if (field->CheatWinMinigame())
            return true;
    }
    SHintMap map;
    CollectAvailSteps(map, field, true, excluded, pool, depth);
    if (map.empty())
        return false;
    for (const auto& [key, entry] : map)
        minDepth = std::min(minDepth, entry.Step().depth);
    return true;
}

// Marks the best step from the top field, or shows a message when there is none. True is returned
// for a use, a silent click or a click that stays in the scene; an exit is marked too but gives
// false.
bool QstScene::ShowHint()
{
    if (m_popupFields.empty())
        return false;
    QstField* top = m_popupFields.back();
    SHintMap map;
    CollectAvailSteps(map, top, true, std::wstring(), m_pool, 0);
    if (!map.empty())
    {
        // Looks through the whole map, because a blocking click that opens a close-up has rank -1
        // and need not stand first.
        for (const auto& [key, entry] : map)
            if (entry.isClick && entry.click.blocksHint)
                return false;
        const SAvailClickOrUse& best = map.begin()->second;
        if (best.isClick)
        {
            if (best.click.silent)
                return true;
            ShowHintAt(best.click, true);
            return best.click.targetScene.empty();
        }
        ShowHintAt(best.use, true);
        if (m_pool)
            m_pool->HighlightItem(best.use.poolItem.item);
        return true;
    }

    if (!top->GetMinigameMessage().empty())
    {
        ShowMsgBubble(lang::Lang::Get(L"Interface", L"Tarnwick"), L"Interface", L"Tarnwick", -1.0f);
        return false;
    }
    if (QstItem* item = m_pool ? m_pool->GetSelectedItem() : nullptr)
    {
        m_pool->HighlightItem(item);
        if (m_services)
            m_services->mHintBurstRequest = true;
        return false;
    }
    ShowMsgBubble(lang::Lang::Get(L"Interface", L"NoMoreHints"), L"Interface", L"NoMoreHints", -1.0f);
    // The close button is pointed out from the second open field on; with one field open there is
    // none underneath to return to.
    if (m_popupFields.size() >= 2)
        HintCloseButton();
    return false;
}

// Slot 0 holds the main mark, slot 1 the target of a hidden-object item and slot 2 the mark of a
// step that is not primary, so a new mark replaces the one of its kind.
void QstScene::ShowHintAt(const SAvailClick& step, bool primary)
{
    if (!step.field)
        return;
    const math::Point2<float> centre = StateCentre(step.state);
    if (primary)
    {
        ReplaceEmitter(m_sceneParticles[0], "hint", centre);
        if (m_isHog && step.item)
        {
            const std::vector<STargetItem> targets = step.item->GetTargetItems();
            const std::wstring own = m_name + L":";
            // In scene attic the target "attic:lamp" is looked up as "lamp"; a target in another
            // scene gets no mark.
            if (!targets.empty() && targets[0].targetItem.compare(0, own.size(), own) == 0)
                if (QstItem* target = GetItem(targets[0].targetItem.substr(own.size())))
                    ReplaceEmitter(m_sceneParticles[1], "hint", StateCentre(target->GetState(std::wstring())));
        }
    }
    else
        ReplaceEmitter(m_sceneParticles[2], "hint_active", centre);
    if (!step.targetScene.empty())
        step.field->HintExitZone(step.targetScene);
}

void QstScene::HintCloseButton()
{
    if (m_popupFields.empty())
        return;
    QstField* top = m_popupFields.back();
    if (!top->m_isBordered)
        ReplaceEmitter(m_sceneParticles[0], "hint", top->GetCloseButtonCenter());
}

// Searches from the first field, not the top one as ShowHint does, so steps in a close-up count
// when they can be reached from there. A running minigame on top answers yes without a search.
bool QstScene::IsHintAvailable()
{
    if (m_popupFields.empty())
        return false;
    QstField* top = m_popupFields.back();
    if (top->DoIsMinigame() && top->IsMinigameMode())
        return true;
    QstPoolData* pool = QstGameControllerScene::Instance()->GetPool(GetPoolName());
    if (!pool)
        return false;
    SHintMap map;
    CollectAvailSteps(map, m_popupFields.front(), false, std::wstring(), pool, 0);
    return !map.empty();
}

} // namespace Sexy
