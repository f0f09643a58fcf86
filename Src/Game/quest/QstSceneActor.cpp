// The actor: the actions' operations carried out on the scenes, their fields and the pool.

#include "Src/Game/quest/QstActor.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/app/GamePlayHooks.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/app/SoundTable.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Sexy
{

namespace
{

// The scene play is on; none before a scene was made current.
QstScene* CurrentScene()
{
    // An empty level name counts as no current scene, so callers have to test the result for null.
    QstGameControllerScene* controller = QstGameControllerScene::Instance();
    return controller->GetLevelName().empty() ? nullptr : controller->GetLevel();
}

std::string Utf8(const std::wstring& text)
{
    return base::WStringToString(text, base::STRING_MODE_UTF8);
}

} // namespace

QstItem* QstActor::GetItem(const std::wstring& name) const
{
    return m_scene ? m_scene->FindItem(name) : nullptr;
}

std::wstring QstActor::GetSceneName() const
{
    return m_scene ? m_scene->GetName() : std::wstring();
}

// Looks the pool up on first use and keeps it in m_pool. A lookup that gives null is tried again
// at the next call, but once a pool is found, a change of the scene's pool name is no longer seen
// here.
QstPoolData* QstActor::GetPool()
{
    if (!m_pool && m_scene)
        m_pool = QstGameControllerScene::Instance()->GetPool(m_scene->GetPoolName());
    return m_pool;
}

QstActionData* QstActor::GetActionData(const std::wstring& name) const
{
    return m_scene ? m_scene->GetActionData(name) : nullptr;
}

std::wstring QstActor::GetItemStateName(const std::wstring& name) const
{
    const QstItem* item = GetItem(name);
    return item ? item->GetStateName() : std::wstring();
}

// Moves the layers around the positions recorded in the list, not around where they stand now, so
// the offsets do not add up from call to call. The sine products stay within -1 and 1, which
// limits the shift to 3 units either way, and t = 0 gives the recorded position.
void QstActor::ShakeUpdate(ShakeList& layers, float t)
{
    for (SShakeLayer& entry : layers)
    {
        entry.layer->m_x = entry.x + 3.0f * std::sin(100.0f * t) * std::sin(20.0f * t);
        entry.layer->m_y = entry.y + 3.0f * std::sin(140.0f * t) * std::sin(15.0f * t);
    }
}

// Has to follow the last ShakeUpdate, because the sines seldom end at zero and a layer would stay
// off its place.
void QstActor::ShakeRestore(ShakeList& layers)
{
    for (SShakeLayer& entry : layers)
    {
        entry.layer->m_x = entry.x;
        entry.layer->m_y = entry.y;
    }
}

// [SECTION] own scene

void QstActor::SetState(const std::wstring& name, const std::wstring& state, bool immediately)
{
    if (QstItem* item = GetItem(name))
        item->SetState(state, immediately);
}

void QstActor::UpdatePoolItem(const std::wstring& name)
{
    QstPoolData* pool = QstGameControllerScene::Instance()->GetPool(m_scene->GetPoolName());
    if (QstItem* item = GetItem(name))
        pool->RefreshItem(item);
    pool->RefreshNames();
}

void QstActor::SetVisibleGroup(const std::wstring& group, bool show, bool immediately)
{
    m_scene->SetVisibleGroup(group, show, immediately);
}

void QstActor::AddDialog(const std::wstring& dialog)
{
    m_scene->SetCurrentDialog(dialog);
}

void QstActor::PlaySound(const std::wstring& sound)
{
    if (SoundTable* table = SoundTable::Instance())
        table->Play(sound);
}

// [SECTION] close-up fields

QstScene* QstActor::ResolveField(const std::wstring& reference, QstScene* fallback, std::wstring& field) const
{
    // The whole reference goes in. When FindScene finds a scene, the callers use what field then
    // holds as the field's name.
    field = reference;
    if (QstScene* named = QstGameControllerScene::Instance()->FindScene(field))
        return named;
    // Starts again from the whole reference, so the fallback does not depend on what the failed
    // lookup left in the string. With no scene called attic, "attic:box" gives null, while a plain
    // "box" goes to the fallback.
    field = reference;
    // A prefix naming no scene leaves the reference whole, which no field is called.
    return reference.find(L':') == std::wstring::npos ? fallback : nullptr;
}

// A reference without a scene means the actor's own scene here, unlike in RemovePopupField.
void QstActor::AddPopupField(const std::wstring& reference)
{
    std::wstring field;
    if (QstScene* scene = ResolveField(reference, m_scene, field))
        scene->AddPopupField(field, false, true);
}

void QstActor::DisablePopupClose(const std::wstring& reference)
{
    std::wstring field;
    if (QstScene* scene = ResolveField(reference, m_scene, field))
        scene->DisablePopupClose(field);
}

void QstActor::SetMinigameMode(const std::wstring& reference, bool isMinigameMode, bool isCanSkip)
{
    std::wstring field;
    QstScene* scene = ResolveField(reference, m_scene, field);
    // Scene and field may both be missing; the request is then dropped without a log line.
    if (QstField* target = scene ? scene->GetField(field) : nullptr)
        target->SetMinigameMode(isMinigameMode, isCanSkip);
}

// Falls back to the current scene, so a plain field name closes a close-up where the player is,
// even if the actor belongs to another scene.
void QstActor::RemovePopupField(const std::wstring& reference)
{
    std::wstring field;
    if (QstScene* scene = ResolveField(reference, CurrentScene(), field))
        scene->RemovePopupField(field);
}

// [SECTION] current scene

void QstActor::MsgBubble(const std::wstring& key)
{
    if (QstScene* scene = CurrentScene())
        scene->ShowMsgBubble(lang::Lang::Get(L"MsgBubble", key), L"MsgBubble", key, -1.0f);
}

void QstActor::TextEvent(const std::string& event)
{
    if (QstScene* scene = CurrentScene())
        scene->OnTextEvent(event);
}

void QstActor::AddCoin(const std::wstring& item, int number)
{
    if (QstScene* scene = CurrentScene())
        scene->AddCoin(item, number);
}

void QstActor::MovieMode(bool on)
{
    if (QstScene* scene = CurrentScene())
        scene->SetCinemaMode(on);
}

void QstActor::HogMode(float x, float y)
{
    if (QstScene* scene = CurrentScene())
        scene->StartHogMode(x, y);
}

void QstActor::EnableTheme(QstItem* /*caller*/, const std::wstring& dialog, const std::wstring& theme, bool enabled)
{
    if (QstScene* scene = CurrentScene())
        scene->EnableDialogTheme(dialog, theme, enabled);
}

void QstActor::SetStartDialogText(QstItem* /*caller*/, const std::wstring& dialog, const std::wstring& text)
{
    if (QstScene* scene = CurrentScene())
        scene->SetDialogStartText(dialog, text);
}

void QstActor::RemoveDialog()
{
    if (QstScene* scene = CurrentScene())
        scene->RemoveDialog();
}

void QstActor::EnableTutorial(bool /*enable*/)
{
    if (QstScene* scene = CurrentScene())
        scene->OnEnableTutorial();
}

// Playback is not started here, and the names are not read. The drag in the current scene's pool
// is ended before the scene is told of the movie.
void QstActor::Movie(const std::wstring& /*movie*/, const std::wstring& /*continuation*/, QstItem* /*caller*/)
{
    QstScene* scene = CurrentScene();
    if (!scene)
        return;
    QstGameControllerScene::Instance()->GetPool(scene->GetPoolName())->EndDrag(true);
    scene->OnMovie();
}

// [SECTION] blood spots

void QstActor::ClearBlood()
{
    // The actor's own scene does the clearing and the current scene is told of it. The two may
    // differ, so both calls are needed.
    m_scene->ClearBlood();
    if (QstScene* scene = CurrentScene())
        scene->OnBloodCleared();
}

void QstActor::MarkBloodCleared(int number, bool showMedal)
{
    m_scene->MarkBloodCleared(number, showMedal);
    if (QstScene* scene = CurrentScene())
        scene->NotifyBloodCleared(number, showMedal);
}

// [SECTION] progress and scenes

GameServices* QstActor::Services() const
{
    // The common services are used for an actor without a scene. They do not step in when the
    // scene exists but has none, so callers test for null.
    return m_scene ? m_scene->GetServices() : GameControllerCommon::Services();
}

void QstActor::AddProgress()
{
    if (PlayerInfo* player = GameControllerCommon::GetPlayerInfo())
        player->AddProgressPart();
}

// Records the request, saves, marks the target on the map and then leaves in one of two ways: a
// hidden-object scene is given ExitHog, otherwise a new board is set. With no current scene the
// board is still made.
void QstActor::ToScene(const std::wstring& scene, const std::wstring& list)
{
    CV_LOG(L"Scene \"%s\" asks for scene \"%s\" (list \"%s\")", m_scene ? m_scene->GetName() : std::wstring(),
           scene, list);
    // Recorded before the checks below, so refused and failed requests stand in the list too.
    m_sceneRequests.push_back({scene, list});
    // No board can show a scene of no name (an exit without exit_scene): play stays where it is.
    if (scene.empty())
    {
        CV_LOG_ERROR(L"Scene \"%s\" asks for a scene without a name; nothing changes",
                     m_scene ? m_scene->GetName() : std::wstring());
        return;
    }
    GameServices* services = Services();
    if (services)
        services->SaveProgress();
    ScenesInfo* map = services ? services->ScenesTable() : nullptr;
    if (map)
    {
        map->MarkSceneOpened(Utf8(scene));
        map->FollowChapterStart(scene);
    }
    QstScene* current = CurrentScene();
    if (current && current->m_isHog)
    {
        // ExitHog takes over with the same target; no board is made and no music changed here
        // after it.
        current->ExitHog(scene, list);
        return;
    }
    // Made before the old dialogue goes, so a failure leaves the dialogue and music as they were.
    // A board also proves that services is not null for the calls below.
    widget::BaseBoard* board = services ? services->MakeGameBoard(scene, list) : nullptr;
    if (!board)
        return;
    if (current)
        current->RemoveDialog();
    services->PlaySceneMusic(scene);
    services->SetBoard(board);
}

// Splits callerName at the first colon: "attic:chest" gives the scene part "attic" and the item
// part "chest". Without a colon both parts are the whole name.
void QstActor::ToVideo(const std::wstring& video, const std::wstring& callerName, const std::wstring& continuation,
                       const std::wstring& nextScene, const std::string& sound)
{
    const size_t colon = callerName.find(L':');
    const std::wstring scenePart = colon == std::wstring::npos ? callerName : callerName.substr(0, colon);
    const std::wstring itemPart = colon == std::wstring::npos ? callerName : callerName.substr(colon + 1);
    GameServices* services = Services();
    if (!nextScene.empty() && services && services->ScenesTable())
        services->ScenesTable()->MarkSceneOpened(Utf8(nextScene));
    const std::wstring wideSound = base::StringToWString(sound, base::STRING_MODE_UTF8);
    if (services)
        services->PlayVideo(video, itemPart, continuation, nextScene, scenePart, wideSound);
    // Stands outside the test for services, so the sound is asked for even when no video can be.
    PlaySound(wideSound);
}

// Adds a note to the book of the current scene's pool at most once: the loop leaves at a note with
// the same id. On the way, first grows to the number of the page the new note starts on, so
// earlier notes of 2 and 1 pages make it 4.
void QstActor::MsgBook(const std::string& id)
{
    QstScene* current = CurrentScene();
    PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
    if (!current || !player)
        return;
    const std::wstring& part = current->GetPoolName();
    SInterfaceDataCluster& cluster = player->GetInterfaceDataCluster(part);
    int first = 1;
    for (const SNotebookDataPart::SNoteRec& record : cluster.mNotes)
    {
        if (record.mId == id)
            return;
        first += record.mPages;
    }
    const std::wstring section = part == L"boat" ? L"book_old" : L"book_new";
    char prefix[32];
    // Id "7" gives "rec07_"; an id that does not start with a number counts as 0 and gives
    // "rec00_".
    std::snprintf(prefix, sizeof(prefix), "rec%02d_", std::atoi(id.c_str()));
    const std::wstring key = base::StringToWString(prefix, base::STRING_MODE_UTF8);
    int pages = 1;
    // Stops at the first number without a text, so a gap in the numbering hides what comes after
    // it.
    while (lang::Lang::Exists(section, key + std::to_wstring(pages)))
        ++pages;
    SNotebookDataPart::SNoteRec record;
    record.mId = id;
    record.mPages = pages;
    cluster.mNotes.push_back(record);
    // The zero-based index of the note's first page, rounded down to even: pages 1 and 2 give 0, 3
    // and 4 give 2, 5 gives 4.
    cluster.mNotebookPage = first < 3 ? 0 : static_cast<uint32_t>(first % 2 ? first - 1 : first - 2);
    cluster.mNotebookNew = true;
    current->NotifyBookRecord();
}

// [SECTION] inventory

QstItem* QstActor::FindInventoryItem(QstItem* caller, const std::wstring& name, const char* operation) const
{
    // A given name wins over the caller, which stands in when the name is empty.
    QstItem* item = !name.empty() || !caller ? GetItem(name) : caller;
    if (!item)
        CV_LOG_ERROR(L"QstActor::%s: Item \"%s\" not found", base::StringToWString(operation, 1), name);
    return item;
}

// Outside a hidden-object scene the item goes straight to the current scene's pool. Inside one, an
// item known to FindHogItem just changes its state, one on the current list is left alone, and
// another goes to the pool and starts the exit.
void QstActor::ToPool(QstItem* caller, const std::wstring& name, const std::wstring& newState,
                      const std::wstring& dstItem, bool noFly, const std::wstring& flyFromItem,
                      const float* flyFromPos, const std::wstring& stateFly, const std::wstring& continuation)
{
    QstItem* item = FindInventoryItem(caller, name, "ToPool");
    if (!item)
        return;
    QstScene* current = CurrentScene();
    if (!current)
        return;
    if (!current->m_isHog)
    {
        QstItem* replaced = dstItem.empty() ? nullptr : GetItem(dstItem);
        QstItem* from = flyFromItem.empty() ? nullptr : GetItem(flyFromItem);
        // This is the pool of the scene play is on, not the one GetPool keeps for the actor's own
        // scene.
        QstGameControllerScene::Instance()
            ->GetPool(current->GetPoolName())
            ->AddItem(item, newState, std::wstring(), stateFly, replaced, noFly, from, flyFromPos, true);
        return;
    }
    if (!current->IsNotHogItem(item))
        return;
    const auto runContinuation = [&]
    {
        if (QstAction* action = current->RunAction(caller, continuation, true, true, false, true))
            (void)action;
    };
    if (current->FindHogItem(item))
    {
        PlaySound(L"hog_click");
        item->SetState(newState, false);
        runContinuation();
        return;
    }
    // An item still on the current list stays where it is, and its continuation does not run.
    if (current->IsItemInCurrentRomashka(item))
        return;
    // The exit is scheduled after the continuation and takes effect when UpdateExitTimer has
    // counted one second down.
    current->ItemToPool(item, true);
    runContinuation();
    current->ScheduleExit();
}

void QstActor::Drag(QstItem* caller, const std::wstring& name, const std::wstring& newState,
                    const std::wstring& dropAction)
{
    QstItem* item = FindInventoryItem(caller, name, "Drag");
    if (!item)
        return;
    // State and drag mark are set before the pool starts the drag, and also when there is no pool.
    item->SetState(newState, true);
    item->SetIsDrag(true);
    if (QstPoolData* pool = GetPool())
        pool->StartDrag(item, dropAction);
}

void QstActor::RemoveFromPool(QstItem* caller, const std::wstring& name)
{
    QstItem* item = FindInventoryItem(caller, name, "RemoveFromPool");
    if (!item)
        return;
    if (QstPoolData* pool = GetPool())
        pool->RemoveItem(item);
}

} // namespace Sexy
