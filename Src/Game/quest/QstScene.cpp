// The quest scene: its action registry, the actions it runs and the reading of its scene file.
//
// Index of this file:
// [SECTION] the action registry
// [SECTION] running actions
// [SECTION] reading the scene file

#include "Src/Game/quest/QstScene.h"
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstFieldMinigame.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstRekey.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstXmlDocument.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unordered_set>

namespace Sexy
{
namespace
{

// Loads a scene from XML and a picture set, then runs its actions and its stack of open fields.
// Init calls Load, which fills maps of action descriptions, items, fields, lists and dialogs;
// those maps own their objects, while the popup stack and the delayed list only point into what
// the scene owns elsewhere. RunAction turns a description into an action, and UpdateActions starts
// the delayed ones and updates or frees the running ones. Descriptions reach back into the scene
// through three callbacks bound in the constructor. A non-empty m_loadError marks a failed load
// and shuts the scene's items off from lookups and whole-game passes.
const wchar_t kScenesFolder[] = L"data.dat/scenes/";

std::string Utf8(const std::wstring& text)
{
    return base::WStringToString(text, 1);
}

// The whole file through the file manager, read to its end rather than trusting a stated size.
bool ReadWholeFile(const std::wstring& path, std::string& out)
{
    // Returns false when the file manager knows no such file or the file cannot be opened; out is
    // emptied only once a stream is there.
    std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->CreateFileInfo(path));
    if (!info)
        return false;
    std::unique_ptr<base::Stream> stream(info->Open());
    if (!stream)
        return false;
    out.clear();
    char chunk[64 * 1024];
    for (;;)
    {
        // A read shorter than the buffer marks the end. A file of exactly 131072 bytes gives two
        // full chunks, then a third read of 0 bytes that appends nothing and ends the loop.
        const uint32_t n = stream->Read(chunk, sizeof chunk);
        out.append(chunk, n);
        if (n < sizeof chunk)
            break;
    }
    return true;
}

// Every child of the tag read into a new object kept by its name; the map is emptied first, and a
// later object of one name replaces (and frees) the earlier.
template <class T, class Parse>
bool ReadNamedChildren(const QstXmlElement& root, const char* tag, std::map<std::wstring, std::unique_ptr<T>>& map,
                       GameServices* services, std::string& cause, Parse parse)
{
    map.clear();
    for (QstXmlElement child = root.FirstChild(tag); !child.IsNull(); child = child.NextSibling(tag))
    {
        auto object = std::make_unique<T>(services);
        if (!parse(*object, child))
        {
            // Reading stops at the first refused child. Those read before it stay in the map, and
            // the refused object is freed on return.
            cause = std::string(tag) + " \"" + child.GetString("name", "") + "\" cannot be read";
            return false;
        }
        // The key is asked of the object after parsing rather than taken from the XML attribute,
        // so the map always agrees with GetName at this moment.
        const std::wstring name = object->GetName();
        map[name] = std::move(object);
    }
    return true;
}

} // namespace

QstScene::QstScene(const std::wstring& name, GameServices* services)
    : LevelBase(name), m_filePath(file::JoinDataName(kScenesFolder, name + L".xml", L"a scene's name")),
      m_services(services ? services : GameControllerCommon::Services()), m_actor(new QstActor(this))
{
    // Without services the time is a fixed 15; with them it is drawn once here, between 15 and 20,
    // and so differs between scenes.
    m_autoHintTime = m_services ? m_services->RandomInRange({15.0f, 20.0f}) : 15.0f;
    BindActionCallbacks();
}

// The order matters. Resources are released first, because ReleaseResources walks the fields and
// layers that Clear then empties. The actor outlives Clear because the actions freed there were
// created with it, and the picture set outlives the fields that were built on it.
QstScene::~QstScene()
{
    ReleaseResources();
    delete m_distortion;
    m_distortion = nullptr;
    Clear();
    delete m_actor;
    delete m_pictureSet;
    m_sceneParticles = {};
    m_overlayParticles.reset();
    m_totemParticles.reset();
}

bool QstScene::Init()
{
    if (!Load())
        return false;
    // The field "main" becomes the bottom of the popup stack, which is why the closing methods
    // below treat a stack of one as having nothing to close. A scene without that field still
    // counts as initialised, with an empty stack.
    if (QstField* main = AddPopupField(L"main", false, false))
        main->m_isFrameShown = false;
    return true;
}


// [SECTION] the action registry

bool QstScene::DoItemRegActionData(QstActionData* data)
{
    if (!data)
        return false;
    // Not emplace: a refused node would take the description with it.
    if (auto [slot, added] = m_actionData.try_emplace(data->GetName()); added)
    {
        // try_emplace made an empty slot only because the name was new; the description goes in
        // now. For any non-null description the scene becomes the owner whichever value is
        // returned, so a caller must not delete it on false. The result only tells whether the
        // name was free.
        slot->second.reset(data);
        return true;
    }
    // A taken name keeps its first description. The refused one is still the scene's, kept apart
    // and deleted with it; its group only refers to it.
    CV_LOG_WARNING(L"Scene \"%s\": Action \"%s\" already exists", m_name, data->GetName());
    m_refusedActionData.emplace_back(data);
    return false;
}

QstActionData* QstScene::GetActionData(const std::wstring& name) const
{
    auto it = m_actionData.find(name);
    return it == m_actionData.end() ? nullptr : it->second.get();
}

void QstScene::RegisterGroup(QstActionsGroupData* group)
{
    // m_regAction leads back to DoItemRegActionData, so what the group registers lands in this
    // scene's registry and follows the same duplicate rule. A null group is ignored.
    if (group)
        group->DoRecursiveRegActionData(m_regAction);
}

bool QstScene::DoItemRename(QstItem* /*item*/, const std::wstring& oldName, const std::wstring& newName)
{
    // Only a missing old name is logged. Any other outcome short of kDone comes back as a plain
    // false, so the caller must check the result.
    const ERekey result = Rekey(m_items, oldName, newName);
    if (result == ERekey::kOldNameMissing)
        CV_LOG_ERROR(L"Can't rename item \"%s\": no such item in the scene", oldName);
    return result == ERekey::kDone;
}

bool QstScene::DoItemIsNameFree(QstItem* /*item*/, const std::wstring& name)
{
    return m_items.count(name) == 0;
}

// The target of m_runAction. Since RunAction hands that callback to each action it creates,
// actions can ask for further actions through here, with the same keep, start and delay rules.
QstAction* QstScene::DoItemRunAction(QstItem* caller, const std::wstring& name, bool keep, bool start,
                                     bool delay, bool createChildren)
{
    return RunAction(caller, name, keep, start, delay, createChildren);
}

int QstScene::DoItemHitTestAction(QstItem* /*caller*/, const std::wstring& name, std::wstring& outText,
                                  std::wstring* outName, bool* forceHint, bool* outThird)
{
    QstActionData* data = GetActionData(name);
    if (!data)
    {
        CV_LOG_ERROR(L"Try to create action with type \"%s\" that doesn't exists", name);
        return kHitNothing;
    }
    return data->DoHitTest(m_actor, outText, nullptr, outName, forceHint, outThird);
}

// [SECTION] running actions

void QstScene::BindActionCallbacks()
{
    // All three callbacks lead back to this object: registering to DoItemRegActionData, running to
    // DoItemRunAction, loading to RestoreAction. They hold its address, so they must not be called
    // once the scene is gone.
    m_regAction = QstRegActionCallback(
        new base::MemberDelegate1<QstScene, bool, QstActionData*>(this, &QstScene::DoItemRegActionData));
    m_runAction = QstRunActionCallback(
        new base::MemberDelegateN<QstScene, QstAction*, QstItem*, const std::wstring&, bool, bool, bool,
                                  bool>(this, &QstScene::DoItemRunAction));
    m_loadAction =
        QstLoadActionCallback(new base::MemberDelegate1<QstScene, QstAction*, const QstXmlElement&>(
            this, &QstScene::RestoreAction));
    // Looked up once per scene, at construction. Only the variable's presence counts, not its
    // value, and setting it later does not affect a scene that already exists.
    m_traceActions = std::getenv("CORVANE_TRACE_ACTIONS") != nullptr;
}

void QstScene::TraceAction(const wchar_t* what, const QstAction* action) const
{
    if (m_traceActions)
        CV_LOG(L"action %s %s %s", what, m_name,
               action->GetData() ? action->GetData()->GetName() : std::wstring());
}

// Creates an action from its description and settles who owns it. With keep, the scene does,
// through m_runningActions. Without keep but with start and delay, the scene holds it in
// m_unkeptDelayed until its start. Otherwise the scene holds nothing and the returned pointer is
// the only handle it gives out. The delay flag counts only together with start. Null means an
// unknown name or a description that created nothing.
QstAction* QstScene::RunAction(QstItem* caller, const std::wstring& name, bool keep, bool start, bool delay,
                               bool createChildren)
{
    QstActionData* data = GetActionData(name);
    if (!data)
    {
        CV_LOG_ERROR(L"Try to create action with type \"%s\" that doesn't exists", name);
        return nullptr;
    }
    QstAction* action = data->DoCreateAction(m_actor, caller, m_runAction, createChildren);
    if (!action)
        return nullptr;
    // Listed before it starts, so any action that its own start keeps comes after it in the list.
    // A kept action with start false is listed too, and UpdateActions will reach it.
    if (keep)
        m_runningActions.emplace_back(action);
    if (!start)
        return action;
    if (delay)
    {
        // This list only observes. A kept action is owned by m_runningActions and an unkept one by
        // m_unkeptDelayed, so each delayed action has exactly one owner while it waits.
        m_delayedActions.push_back(action);
        if (!keep)
            m_unkeptDelayed.emplace_back(action);
        return action;
    }
    // Traced before it starts, so that what its start logs follows the line.
    TraceAction(L"start", action);
    action->DoStart();
    // A kept action is reported when the scene deletes it.
    if (!keep && action->IsDone())
        TraceAction(L"done", action);
    return action;
}

// Runs in two passes: the delayed starts, then the updates. An action started in the first pass
// and still running gets its first DoUpdate in the same call. One that finishes during DoUpdate
// stays listed until the next call, where it is traced as done and freed.
void QstScene::UpdateActions(float dt)
{
    if (!m_delayedActions.empty())
    {
        // Starts may schedule more actions; the list grows at its end and they start in this pass.
        for (auto it = m_delayedActions.begin(); it != m_delayedActions.end(); ++it)
        {
            QstAction* action = *it;
            // One restored as finished is not started again.
            if (!action->IsDone())
            {
                TraceAction(L"start", action);
                action->DoStart();
            }
            // Searched only after the start, because the start may add entries to m_unkeptDelayed;
            // nothing between this search and the erase below can disturb the position found.
            auto unkept = std::find_if(m_unkeptDelayed.begin(), m_unkeptDelayed.end(),
                                       [action](const std::unique_ptr<QstAction>& held)
                                       { return held.get() == action; });
            if (unkept == m_unkeptDelayed.end())
                continue;
            // Nobody else would update or free it: the scene keeps it from now on, or frees it.
            std::unique_ptr<QstAction> owned = std::move(*unkept);
            // The pointer was moved out first, so erasing the entry does not free the action. If
            // it is already done, owned frees it at the end of this turn of the loop, after the
            // trace line that still reads it.
            m_unkeptDelayed.erase(unkept);
            if (action->IsDone())
                TraceAction(L"done", action);
            else
                m_runningActions.push_back(std::move(owned));
        }
        m_delayedActions.clear();
    }
    // Updates may append kept actions; a list position survives that and visits them too.
    for (auto it = m_runningActions.begin(); it != m_runningActions.end();)
    {
        QstAction* action = it->get();
        if (action->IsDone())
        {
            // Traced before the erase, which frees the action; the erase gives the position of the
            // next one.
            TraceAction(L"done", action);
            it = m_runningActions.erase(it);
        }
        else
        {
            action->DoUpdate(dt);
            ++it;
        }
    }
}

// Writes the delayed actions first, flagged, then the running ones. Whether a delayed action was
// kept is not saved: after loading, the scene owns it through m_runningActions either way.
void QstScene::SaveActions(QstXmlElement& state)
{
    for (QstAction* action : m_delayedActions)
    {
        QstXmlElement writer(&state, "Action");
        action->DoSaveToProfile(writer);
        // The flag is what makes LoadActions queue the action for its start again. A writer left
        // null has no element to carry it.
        if (!writer.IsNull())
            writer.SetString("delay_action", "1");
    }
    // A kept action still waiting for its start is in both lists and is written once, above.
    const std::unordered_set<QstAction*> delayed(m_delayedActions.begin(), m_delayedActions.end());
    for (const std::unique_ptr<QstAction>& action : m_runningActions)
        if (!delayed.count(action.get()))
        {
            QstXmlElement writer(&state, "Action");
            action->DoSaveToProfile(writer);
        }
}

// Adds to the two action lists without emptying them first. An entry whose description is no
// longer in the scene is skipped and the rest still load.
void QstScene::LoadActions(const QstXmlElement& state)
{
    for (QstXmlElement child = state.FirstChild("Action"); !child.IsNull();
         child = child.NextSibling("Action"))
    {
        QstAction* action = RestoreAction(child);
        if (!action)
            continue;
        // Each restored action is owned here. A flagged one is also queued in m_delayedActions, so
        // the next UpdateActions starts it unless it was restored as done.
        m_runningActions.emplace_back(action);
        if (child.GetString("delay_action", "0") == "1")
            m_delayedActions.push_back(action);
    }
}

// Rebuilds one saved action but does not list it: the result belongs to the caller, as LoadActions
// shows. A lost caller item is logged and the action goes on with null, while an unknown
// description gives null.
QstAction* QstScene::RestoreAction(const QstXmlElement& element)
{
    const std::wstring name = element.GetWString("action_data", std::wstring());
    QstActionData* data = GetActionData(name);
    if (!data)
    {
        CV_LOG_ERROR(L"Try to create and load action with type \"%s\" that doesn't exists", name);
        return nullptr;
    }
    const std::wstring callerName = element.GetWString("caller", std::wstring());
    QstItem* caller = nullptr;
    if (!callerName.empty())
    {
        caller = FindCallerItem(callerName);
        if (!caller)
            CV_LOG(L"Scene \"%s\": saved action \"%s\" names the caller \"%s\", which no longer exists; it "
                   L"goes on without caller",
                   m_name, name, callerName);
    }
    // Created without children, because DoLoadFromProfile gets m_loadAction, which leads back to
    // this method; nested saved actions can be restored through it instead of being created
    // afresh.
    QstAction* action = data->DoCreateAction(m_actor, caller, m_runAction, false);
    if (action)
        action->DoLoadFromProfile(element, m_loadAction);
    return action;
}

// Resolves a saved reference, split at the first colon: "cellar:key" means item "key" of scene
// "cellar", while plain "key" is looked up in this scene. Null when the scene or the item is not
// there.
QstItem* QstScene::FindCallerItem(const std::wstring& reference) const
{
    const size_t colon = reference.find(L':');
    if (colon == std::wstring::npos)
        return GetItem(reference);
    const std::wstring scene = reference.substr(0, colon);
    const std::wstring item = reference.substr(colon + 1);
    // The scene's own name is resolved directly, so such a reference works even when no store
    // exists.
    if (scene == m_name)
        return GetItem(item);
    // Only scenes already loaded: a restore must not load another scene.
    const StoreAll* store = StoreAll::InstancePtr();
    if (!store)
        return nullptr;
    auto it = store->m_levels.find(scene);
    return it == store->m_levels.end() || !it->second ? nullptr : it->second->GetItem(item);
}

void QstScene::CheckActionReferences() const
{
    // Done after the whole file is read, since a group may name an action that is registered
    // later. An unresolved child is only logged and does not fail the load; running that name
    // later gives null from RunAction. A child carrying its own data needs no lookup.
    for (const auto& [name, data] : m_actionData)
        if (const auto* group = dynamic_cast<const QstActionsGroupData*>(data.get()))
            for (const QstActionsGroupData::SChild& child : group->GetChildren())
                if (!child.data && !GetActionData(child.name))
                    CV_LOG_ERROR(L"Scene \"%s\": action \"%s\" uses \"%s\", which the scene does not define",
                                 m_name, name, child.name);
}

bool QstScene::DoItemCanUse(const std::wstring& usedItem, const std::wstring& usedState,
                            const std::wstring& action)
{
    QstActionData* data = GetActionData(action);
    if (!data)
        return false;
    std::wstring field;
    // The hit test is run for the text it puts out, which serves here as the name of the field
    // where the search starts. If it stays empty or names no field, the search finds nothing and
    // the answer is false.
    data->DoHitTest(m_actor, field, nullptr, nullptr, nullptr, nullptr);
    SAvailClicks clicks;
    SAvailUses uses;
    CollectFieldSteps(m_pool, false, 0, clicks, uses);
    return IsUseReachable(field, usedItem, usedState, clicks, uses);
}

bool QstScene::IsUseReachable(const std::wstring& field, const std::wstring& item, const std::wstring& state,
                              const SAvailClicks& clicks, const SAvailUses& uses) const
{
    // A field is followed once: close-ups that open each other must not recurse for ever.
    std::vector<std::wstring> pending{field}, seen;
    // Depth-first search over fields, with pending as a stack. A field matches when one of its
    // uses takes the given item in the given state; otherwise the fields that its clicks and uses
    // open are searched in turn.
    while (!pending.empty())
    {
        const std::wstring name = pending.back();
        pending.pop_back();
        const QstField* f = GetField(name);
        if (!f || std::find(seen.begin(), seen.end(), name) != seen.end())
            continue;
        seen.push_back(name);
        for (const SAvailUse& use : uses)
            if (use.field == f && use.poolItem.item && use.poolItem.item->GetName() == item &&
                use.poolItem.state && use.poolItem.state->GetName() == state)
                return true;
        std::vector<std::wstring> next;
        for (const SAvailClick& click : clicks)
            if (click.field == f && !click.popupField.empty())
                next.push_back(click.popupField);
        for (const SAvailUse& use : uses)
            if (use.field == f && !use.popupField.empty())
                next.push_back(use.popupField);
        // Pushed in reverse so that they are popped in their own order. With next holding A then
        // B, the stack ends in B, A, and A is searched first with everything below it before B.
        pending.insert(pending.end(), next.rbegin(), next.rend());
    }
    return false;
}

void QstScene::EnumHogs(std::vector<SHogData>& hogs)
{
    // Covers the registered descriptions only; those refused for a taken name are not asked.
    for (auto& [name, data] : m_actionData)
        data->DoEnumHogs(hogs);
}

void QstScene::DoShowPopupField(QstField* field)
{
    field->Show();
}

void QstScene::DoClosePopupField(QstField* field)
{
    // The last open field must stay, so with a single field on the stack the request does nothing.
    if (m_popupFields.size() >= 2)
        field->Hide();
}

void QstScene::ShowWrongUseMessage()
{
    // Checked before the random draw, so no number is used up when nobody listens.
    if (!m_onMsgBubble.IsSet())
        return;
    // The added 1 makes the keys start at WrongUse1. Without services the draw counts as 0 and the
    // message is always that one.
    const int n = (m_services ? m_services->RandomInt(3) : 0) + 1;
    const std::wstring key = L"WrongUse" + std::to_wstring(n);
    ShowMsgBubble(lang::Lang::Get(L"Hint", key), L"Hint", key, -1.0f);
}

namespace
{


} // namespace

void QstScene::RenewCoveredFlags()
{
    // Only the last field of the stack is uncovered. This has to run after each change of
    // m_popupFields, otherwise the field that comes to the top would stay marked as covered.
    for (QstField* field : m_popupFields)
        field->m_isCovered = true;
    if (!m_popupFields.empty())
        m_popupFields.back()->m_isCovered = false;
}

// Puts a field on top of the stack and returns it, or null for an unknown name. The stack does not
// own the field; m_fields does.
QstField* QstScene::AddPopupField(const std::wstring& name, bool temporary, bool closable)
{
    QstField* field = GetField(name);
    if (!field)
        return nullptr;
    field->m_isTemporaryPopup = temporary;
    field->Open(closable);
    m_popupFields.push_back(field);
    DropEmitter(m_sceneParticles[0]);
    DropEmitter(m_sceneParticles[1]);
    DoShowPopupField(field);
    RenewCoveredFlags();
    return field;
}

void QstScene::RemovePopupField(const std::wstring& name)
{
    // The bottom field cannot be closed this way, not even by its name, while it is the only one
    // open.
    if (m_popupFields.size() < 2)
        return;
    QstField* field = nullptr;
    if (name.empty())
        field = m_popupFields.back();
    else
        for (QstField* open : m_popupFields)
            if (open->GetName() == name)
            {
                field = open;
                break;
            }
    if (!field)
        return;
    // Only begins the closing. The field stays on the stack, still updated and drawn, until
    // UpdatePopupFields finds m_isClosed set and takes it off.
    field->Hide();
    DropEmitter(m_sceneParticles[0]);
    DropEmitter(m_sceneParticles[1]);
}

void QstScene::RemoveAllPopups()
{
    // Unlike RemovePopupField, this takes each field off at once, without waiting for m_isClosed.
    // With main, A and B open, B goes first, then A, and main stays.
    while (m_popupFields.size() >= 2)
    {
        m_popupFields.back()->Hide();
        m_popupFields.pop_back();
    }
    RenewCoveredFlags();
}

void QstScene::DisablePopupClose(const std::wstring& name)
{
    if (QstField* field = GetField(name))
        field->DisableClose();
}

void QstScene::UpdatePopupFields(float dt)
{
    // A field's update may open or close fields; the ones pushed meanwhile start next frame.
    const std::vector<QstField*> open = m_popupFields;
    for (QstField* field : open)
    {
        field->Update(dt);
        if (!field->m_isClosed)
            continue;
        // Searched afresh because an update, this field's or an earlier one's, may already have
        // taken the field off the stack, for example through RemoveAllPopups.
        auto it = std::find(m_popupFields.begin(), m_popupFields.end(), field);
        if (it != m_popupFields.end())
            m_popupFields.erase(it);
        RenewCoveredFlags();
    }
}

void QstScene::DrawPopupFields(render::Graphics* graphics)
{
    for (QstField* field : m_popupFields)
    {
        // Drawn from the bottom of the stack up, each field complete with its top part before the
        // next begins, so a higher field also covers what a lower one draws on top.
        field->Draw(graphics);
        field->DrawOnTop(graphics);
    }
}

void QstScene::Activate(QstPoolData* pool, const QstMsgBubbleCallback& onMsgBubble, int value,
                        const QstSceneCallback& onBookRecord, const QstTextEventCallback& onTextEvent,
                        const QstBloodClearedCallback& onBloodCleared, const QstSceneCallback& fifth)
{
    // Everything an activation supplies is replaced here, so nothing of an earlier one remains in
    // use. The scene and its actor must get the same pool: actions are created with the actor,
    // while DoItemCanUse reads the scene's own pointer.
    m_entered = false;
    m_pool = pool;
    m_actor->SetPool(pool);
    m_onMsgBubble = onMsgBubble;
    m_activateValue = value;
    m_onBookRecord = onBookRecord;
    m_onTextEvent = onTextEvent;
    m_onBloodCleared = onBloodCleared;
    m_onActivateFifth = fifth;
    m_sceneParticles = {};
    // The emitter of an earlier activation goes at once rather than lingering until the scene dies.
    ReplaceEmitter(m_totemParticles, "totem", {77.0f, 630.0f});
}

void QstEmitterDrop::operator()(render::ParticleEmitter* emitter) const
{
    emitter->SetState(render::ParticleEmitter::STATE_INTERRUPTED);
    delete emitter;
}

void QstScene::LoadResources()
{
    // The flag makes loading and releasing a pair that can be called repeatedly: a second load
    // without a release between does nothing.
    if (m_resourcesLoaded)
        return;
    m_resourcesLoaded = true;
    for (auto& [name, field] : m_fields)
        field->LoadResources();
    for (const auto& layer : m_fieldLayers)
        layer->LoadResources();
}

void QstScene::ReleaseResources()
{
    if (!m_resourcesLoaded)
        return;
    m_resourcesLoaded = false;
    for (auto& [name, field] : m_fields)
        field->ReleaseResources();
    for (const auto& layer : m_fieldLayers)
        layer->ReleaseResources();
}

const std::wstring& QstScene::GetMinigameMessage() const
{
    // The result is a reference, so an empty stack needs a string that outlives the call.
    static const std::wstring kNone;
    return m_popupFields.empty() ? kNone : m_popupFields.back()->GetMinigameMessage();
}

bool QstScene::IsMinigame() const
{
    return !m_popupFields.empty() && m_popupFields.back()->DoIsMinigame();
}

const std::wstring& QstScene::GetPoolName()
{
    // An unset name becomes "1" at the first question and is stored, which is why this method is
    // not const.
    if (m_poolName.empty())
        m_poolName = L"1";
    return m_poolName;
}

void QstScene::SetVisibleGroup(const std::wstring& name, bool visible, bool immediately)
{
    for (auto& [fieldName, field] : m_fields)
        field->SetVisibleGroup(name, visible, immediately);
}

void QstScene::KeepLayers(const SLoadLayerData& record)
{
    // Takes ownership of the layers but leaves the record's pointers in place. Keeping the same
    // record twice would give each layer two owners, so Load empties the record right after.
    for (QstFieldLayer* layer : record.fieldLayers)
        m_fieldLayers.emplace_back(layer);
}

void QstScene::DoReplaceFieldLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer)
{
    // The old one is the caller's from now on.
    for (auto& layer : m_fieldLayers)
        if (layer.get() == oldLayer)
        {
            (void)layer.release();
            // The new layer takes the old one's place in the list, so the order is unchanged. If
            // the old layer is not among the scene's, the new one is not taken and remains the
            // caller's.
            layer.reset(newLayer);
        }
}

QstItem* QstScene::GetItem(const std::wstring& name) const
{
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second.get();
}

QstItem* QstScene::GetLoadedItem(const std::wstring& name) const
{
    // A scene that failed to load keeps what it read, but no use, hint or pool may point into it.
    return m_loadError.empty() ? GetItem(name) : nullptr;
}

// Accepts "key" for this scene or "cellar:key" for another. Unlike FindCallerItem it goes through
// GetLoadedItem, so items of a scene whose load failed are not found.
QstItem* QstScene::FindItem(const std::wstring& name) const
{
    if (name.empty())
        return nullptr;
    const size_t colon = name.find(L':');
    if (colon == std::wstring::npos)
        return GetLoadedItem(name);
    const std::wstring scene = name.substr(0, colon);
    const std::wstring item = name.substr(colon + 1);
    if (scene == m_name)
        return GetLoadedItem(item);
    QstScene* other = StoreAll::Instance()->GetLevel(scene);
    return other ? other->GetLoadedItem(item) : nullptr;
}

void QstScene::ShowMsgBubble(const std::wstring& text, const std::wstring& section, const std::wstring& key,
                             float time)
{
    if (m_traceActions)
        CV_LOG(L"message bubble %s/%s: %s", section, key, text);
    if (m_onMsgBubble.method)
        m_onMsgBubble.method(m_onMsgBubble.object, text, section, key, time);
}

// The whole-game passes leave a scene that failed to load out, as if it were empty.
void QstScene::MarkUseTargets()
{
    if (m_loadError.empty())
        for (auto& [name, item] : m_items)
            item->MarkUseTargets();
}

void QstScene::RelocalizeHints()
{
    if (m_loadError.empty())
        for (auto& [name, item] : m_items)
            item->RelocalizeHints();
}

void QstScene::GenerateHintIds()
{
    if (m_loadError.empty())
        for (auto& [name, item] : m_items)
            item->GenerateHintIds();
}

QstField* QstScene::GetField(const std::wstring& name) const
{
    auto it = m_fields.find(name);
    return it == m_fields.end() ? nullptr : it->second.get();
}

// [SECTION] reading the scene file

bool QstScene::OnXmlError(const std::string& message, TiXmlElement* /*element*/)
{
    // Only the latest report is kept. Load appends it to the cause when the two differ.
    m_lastReport = message;
    return false;
}

QstXmlErrorCallback QstScene::ErrorCallback()
{
    return QstXmlErrorCallback::Bind<QstScene, &QstScene::OnXmlError>(this);
}

bool QstScene::Load()
{
    // Both are reset at the start, because an empty m_loadError is what the lookups and whole-game
    // passes take as a usable scene.
    m_lastReport.clear();
    m_loadError.clear();
    std::string cause;
    bool ok = false;
    std::string text;
    if (!ReadWholeFile(m_filePath, text))
        cause = "Can't load file";
    else
    {
        // The document owns its nodes and lives only in this block, so nothing read by
        // LoadDocument may hold on to an XML element afterwards.
        TiXmlDocument document;
        if (ParseQuestXml(document, text, cause))
            ok = LoadDocument(document.FirstChildElement("Scene"), cause);
    }
    if (ok)
    {
        CheckActionReferences();
        return true;
    }
    // Layers of items read before the failure were never handed to a field; the scene keeps them
    // so they are freed with it.
    for (SLoadLayerData& record : m_pictureLayers.records)
    {
        KeepLayers(record);
        record.fieldLayers.clear();
    }
    // Setting this text also closes the scene to GetLoadedItem. For a repeated item "key" in scene
    // "cellar" the cause is "Items cannot be read", and the report, in brackets after it, says
    // that Item "key" already exists.
    m_loadError = "Scene \"" + Utf8(m_name) + "\" not loaded: " + cause;
    if (!m_lastReport.empty() && m_lastReport != cause)
        m_loadError += " (" + m_lastReport + ")";
    CV_LOG_ERROR(L"%s", base::StringToWString(m_loadError, 1));
    return false;
}

// Makes one record per picture layer, in the reverse of the set's order. A name without image info
// keeps its record with default place and size, so the two counts always match.
bool QstScene::FillPictureLayers(std::string& cause)
{
    const std::vector<std::wstring>& names = m_pictureSet->m_names;
    std::vector<SLoadLayerData>& records = m_pictureLayers.records;
    records.assign(names.size(), SLoadLayerData());
    for (size_t i = 0; i < names.size(); ++i)
    {
        // With three names, record 0 takes names[2] and record 2 takes names[0]. The subtraction
        // cannot wrap, because the loop does not run for an empty set.
        const std::wstring& name = names[names.size() - 1 - i];
        const base::ImageInfo* info = m_pictureSet->GetLayer(name);
        SLoadLayerData& record = records[i];
        record.name = name;
        if (!info)
            continue;
        // z is the index times 100; an index that does not fit would wrap the drawing order.
        if (info->index > INT_MAX / 100 || info->index < INT_MIN / 100)
        {
            cause = "Layer \"" + Utf8(name) + "\" has an index out of range (" + std::to_string(info->index) +
                    ")";
            return false;
        }
        // With a 32-bit int the largest index let through is 21474836, giving 2147483600; the next
        // one would pass INT_MAX.
        record.z = info->index * 100;
        record.x = float(info->x);
        record.y = float(info->y);
        record.width = float(info->width);
        record.height = float(info->height);
    }
    // Built last, when all the records have their names.
    m_pictureLayers.BuildIndex();
    return true;
}

bool QstScene::LoadDocument(TiXmlElement* rootElement, std::string& cause)
{
    // The picture set opens before the root is looked at.
    delete m_pictureSet;
    m_pictureSet = new PsdItemSet(kScenesFolder + m_name, m_services);
    m_pictureSetName = m_pictureSet->m_path;
    m_pictureLayers.pictureSetName = m_pictureSetName;
    // Checked before the root, so when both are missing the picture set is the one reported.
    if (!m_pictureSet->m_container)
    {
        cause = "Picture set \"" + Utf8(m_pictureSetName) + "\" not found";
        return false;
    }
    if (!FillPictureLayers(cause))
        return false;

    if (!rootElement)
    {
        cause = "Root \"Scene\" element not found";
        return false;
    }
    const QstXmlElement root(rootElement, ErrorCallback());
    if (!root.ReadString("ambient_sounds", m_ambientSounds))
    {
        cause = "Attribute \"ambient_sounds\" not found";
        return false;
    }
    // Created once and kept if the scene is read again. Its size is the logical screen, or 1024 by
    // 768 without services.
    if (root.GetBool("distortion", false) && !m_distortion)
        m_distortion = m_services
                           ? new TModGraph(int(m_services->LogicalWidth()), int(m_services->LogicalHeight()))
                           : new TModGraph(1024, 768);

    if (!ReadNamedChildren(root, "Romashka", m_romashkas, m_services, cause,
                           [this](QstRomashka& list, const QstXmlElement& child)
                           {
                               // A list that cannot be read is kept without entries: it completes
                               // at once rather than blocking the scene.
                               list.Parce(child, m_pictureLayers, this);
                               return true;
                           }))
        return false;

    m_isHog = root.GetBool("is_frog", false);
    // exit_scene is looked at only when is_frog is set, and its absence does not fail the load,
    // unlike that of ambient_sounds.
    if (m_isHog)
        root.ReadString("exit_scene", m_exitScene);

    if (!ReadNamedChildren(root, "Dialog", m_dialogs, m_services, cause,
                           [this](QstDlg& dialog, const QstXmlElement& child)
                           {
                               // Kept even half-read: its actions and state stay reachable.
                               dialog.Parse(child, this);
                               return true;
                           }))
        return false;

    // Each row pairs a tag with the member that receives the group's name. The tag itself,
    // widened, also serves as the name passed for the group.
    const struct
    {
        const char* tag;
        std::wstring* name;
    } groups[] = {{"OnEnter", &m_onEnterGroup},
                  {"OnCompleteLoad", &m_onCompleteLoadGroup},
                  {"OnLeave", &m_onLeaveGroup},
                  {"OnPhotoDone", &m_onPhotoDoneGroup}};
    for (const auto& g : groups)
        ParseEventGroup(this, root, g.tag, base::StringToWString(g.tag, 1), *g.name);

    if (!LoadItems(root, m_pictureLayers, std::wstring()))
    {
        cause = "Items cannot be read";
        return false;
    }

    for (QstXmlElement child = root.FirstChild("Field"); !child.IsNull(); child = child.NextSibling("Field"))
    {
        // Create gives null for an element it does not take as a minigame, and an ordinary field
        // is made instead.
        std::unique_ptr<QstField> field(QstFieldMinigame::Create(child, this, m_pictureSet));
        if (!field)
            field = std::make_unique<QstField>(this, m_pictureSet);
        const bool parsed = field->Parce(child, m_pictureLayers);
        // A puzzle short of a picture stays, with an empty board (it said which picture).
        const auto* minigame = dynamic_cast<QstFieldMinigame*>(field.get());
        if (!parsed && !(minigame && minigame->m_isBoardEmpty))
        {
            cause = "Field \"" + child.GetString("name", "") + "\" cannot be read";
            return false;
        }
        // Refused before it is stored, since storing would silently replace and free the earlier
        // field. This is stricter than for lists and dialogs, where the later one wins.
        if (m_fields.count(field->GetName()))
        {
            cause = "Field \"" + Utf8(field->GetName()) + "\" already exists";
            return false;
        }
        const std::wstring name = field->GetName();
        m_fields[name] = std::move(field);
    }

    const QstXmlElement avatar = root.FirstChild("Avatar");
    // The avatar is optional: its absence is fine, but one that is present and cannot be read
    // fails the scene.
    if (!avatar.IsNull() && !ParseOnUse(this, avatar, L"Avatar", m_name, m_avatarUses))
    {
        cause = "Avatar cannot be read";
        return false;
    }

    const QstXmlElement tutorial = root.FirstChild("Tutorial");
    if (!tutorial.IsNull())
        TutorialManager::Instance()->LoadSceneTutorial(m_name, tutorial, m_pictureLayers, m_pictureSet);

    // Starts only after every field has been parsed. Until then the layers are still in the
    // records, where Load can collect them if a later field fails.
    for (auto& [name, field] : m_fields)
    {
        field->CreateLayers(m_pictureLayers);
        field->FillVisibleGroups();
        field->AttachLayers();
    }
    // What no field took stays with the scene.
    for (SLoadLayerData& record : m_pictureLayers.records)
        KeepLayers(record);
    // Nothing that can fail may be added after the loop above. Load's failure path would keep the
    // same records again, and each layer would then be freed twice.
    return true;
}

bool QstScene::LoadItems(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner)
{
    for (QstXmlElement child = element.FirstChild("Item"); !child.IsNull(); child = child.NextSibling("Item"))
    {
        // Made without a name, which Parce supplies; the item therefore enters m_items only after
        // parsing and cannot be found there by name while it is being read.
        auto item = std::make_unique<QstItem>(this, std::wstring());
        if (!item->Parce(child, layers, owner))
            return false;
        if (m_items.count(item->GetName()))
        {
            // The second item of a name is dropped and reading stops. Items stored earlier remain
            // in m_items, which is why lookups from outside go through GetLoadedItem.
            child.ReportError("Item \"" + Utf8(item->GetName()) + "\" already exists");
            return false;
        }
        const std::wstring name = item->GetName();
        m_items[name] = std::move(item);
    }
    return true;
}

bool QstScene::ParseOnUse(QstScene* scene, const QstXmlElement& element, const std::wstring& prefix,
                          const std::wstring& sceneName, std::vector<SUseStruct>& uses)
{
    return ReadOnUse(scene, element, prefix, sceneName, uses);
}

void QstScene::ParseEventGroup(QstScene* scene, const QstXmlElement& element, const char* tag,
                               const std::wstring& name, std::wstring& outName)
{
    ReadEventGroup(scene, element, tag, name, outName);
}

bool QstScene::ParseOnClick(QstScene* scene, const QstXmlElement& element, const std::wstring& prefix,
                            std::wstring& outName)
{
    // The group's name is built from the prefix: "door" gives "door_OnClick". The result is always
    // true, so it does not tell whether the element had an OnClick.
    ParseEventGroup(scene, element, "OnClick", prefix + L"_OnClick", outName);
    return true;
}

bool QstScene::ParseOnComplete(QstScene* scene, const QstXmlElement& element, const std::wstring& prefix,
                               std::wstring& outName)
{
    ParseEventGroup(scene, element, "OnComplete", prefix + L"_OnComplete", outName);
    return true;
}

void QstScene::Clear()
{
    // The stack only points at fields that m_fields owns, so it is emptied before they are freed.
    m_popupFields.clear();
    m_fields.clear();
    m_items.clear();
    // A kept and delayed action sits in both lists; the running list owns it, so it goes once. The
    // observing list is emptied first, so that nothing points into what is being freed.
    m_delayedActions.clear();
    m_runningActions.clear();
    m_unkeptDelayed.clear();
    // Descriptions go after the actions, because an action leads back to its description through
    // GetData.
    m_actionData.clear();
    m_refusedActionData.clear();
    m_fieldLayers.clear();
    // The records only refer to layers that have other owners by now, so their pointers are
    // forgotten rather than deleted.
    for (SLoadLayerData& record : m_pictureLayers.records)
        record.fieldLayers.clear();
    m_romashkas.clear();
    m_dialogs.clear();
}

} // namespace Sexy
