// The life of a shown scene: the frame update, drawing, the mouse, hidden-object lists and the
// story operations the actions reach through the scene actor.
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/app/GamePlayHooks.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/progress/ScenarioBase.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/TutorialManager.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Sexy
{
namespace
{

// Exactly count integers separated by commas, blanks around them allowed.
bool IsNumberList(const std::string& text, int count)
{
    int found = 0;
    size_t at = 0;
    for (;;)
    {
        // Walks the text comma by comma. For "12, 34" and a count of 2, the first pass takes "12",
        // the second trims " 34" to "34" and finds no further comma, so two items were found and
        // the answer is true. An empty text, a doubled comma or a trailing comma leaves a blank
        // item and fails.
        const size_t comma = text.find(',', at);
        const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        if (first == std::string::npos)
            return false;
        const std::string number = item.substr(first, last - first + 1);
        // One leading sign is allowed: digits are checked from index 0 without a sign and from
        // index 1 with one. A lone "-" fails the size test, and "--5" fails because its second
        // character is not a digit.
        const size_t digits = number.find_first_not_of("+-") == 0 ? 0 : 1;
        if (number.size() <= digits || number.find_first_not_of("0123456789", digits) != std::string::npos)
            return false;
        ++found;
        if (comma == std::string::npos)
            return found == count;
        at = comma + 1;
    }
}

bool IsPlaying(const render::ParticleEmitter* emitter)
{
    // A null emitter counts as not playing, so Update can pass its optional emitters without
    // testing them first.
    return emitter && emitter->GetState() == 1;
}

} // namespace

// [SECTION] the frame

void QstScene::Update(float dt)
{
    UpdateExitTimer(dt);
    UpdateTransform(dt);

    // The list only runs after RunOnCompleteLoad has set m_entered. A list stays hidden over many
    // frames, so m_leavingHog is what keeps LeaveHogScene from being called again in each of them.
    if (m_isHog && m_entered)
        if (QstRomashka* list = GetCurrentRomashka())
        {
            list->Update(dt);
            if (list->IsHidden() && !m_leavingHog)
                LeaveHogScene();
        }

    if (m_hogPanelFlyIn && Approach(m_hogPanelTime, dt, 0.0f))
        m_hogPanelFlyIn = false;

    if (GameControllerCommon::GetPlayerInfo()->mIsShowTutorial)
        TutorialManager::Instance()->Update();

    if (auto it = m_dialogs.find(m_curDialog); it != m_dialogs.end())
        it->second->Update(dt);

    UpdatePopupFields(dt);

    // Actions are updated for every scene in the loaded list, not just for this one, so whichever
    // scene is being updated drives the actions of the others too.
    QstGameControllerScene::Instance()->GetLoadedScenes(m_loadedScenes);
    for (QstScene* scene : m_loadedScenes)
        scene->UpdateActions(dt);

    UpdateDistortion(dt);

    // The fade follows the flag in both directions. The time limit below clears the flag after
    // this step, so a cinema mode that runs out starts fading back in the next frame.
    Approach(m_cinemaFade, dt, m_isCinemaMode ? 1.0f : 0.0f);

    const PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
    const bool sparks = player->mIsExpertMode ? player->mIsExpertHintSparks : player->mIsCasualHintSparks;
    // The conditions short-circuit, so the hint timer stands still while sparks are off or in a
    // hidden-object scene, and goes on from the same value afterwards. When it runs out it is set
    // to a random 15 to 20, or to 15 without services.
    if (sparks && !m_isHog && Approach(m_autoHintTime, dt, 0.0f))
    {
        m_autoHintTime = m_services ? m_services->RandomInRange({15.0f, 20.0f}) : 15.0f;
        ChooseHintSpark();
    }

    if (m_isCinemaMode && Approach(m_cinemaTimeLeft, dt, 0.0f))
        m_isCinemaMode = false;

    // Scene emitters are updated whatever their state, while the overlay and totem emitters
    // advance only in state 1.
    for (const QstEmitterPtr& emitter : m_sceneParticles)
        if (emitter)
            emitter->Update(dt);
    for (render::ParticleEmitter* emitter : {m_overlayParticles.get(), m_totemParticles.get()})
        if (IsPlaying(emitter))
            emitter->Update(dt);

    UpdateBookFlash(dt);
}

// Picks one random step that is available in the topmost popup field and shows a hint there. The
// counter goes up even when there is no field or no step to point at.
void QstScene::ChooseHintSpark()
{
    ++m_hintSparks;
    if (m_popupFields.empty())
        return;
    SHintMap map;
    CollectAvailSteps(map, m_popupFields.back(), false, std::wstring(), m_pool, 0);
    // A spark never points out of the scene.
    std::vector<const SAvailClickOrUse*> steps;
    // The list holds pointers into the map, so the map must stay alive and unchanged until
    // ShowHintAt has its step. A click entry that names a target scene is left out; uses are kept.
    for (const auto& [key, entry] : map)
        if (!entry.isClick || entry.click.targetScene.empty())
            steps.push_back(&entry);
    if (steps.empty())
        return;
    // Without services the first step is taken. The clamp keeps the index within the list whatever
    // the random source returns; with three steps it lies between 0 and 2.
    const int pick = m_services ? m_services->RandomInt(int(steps.size())) : 0;
    ShowHintAt(steps[size_t(std::clamp(pick, 0, int(steps.size()) - 1))]->Step(), false);
}

// Plays the journal flash for a record announced by NotifyBookRecord. The timer runs only while
// that flag is up, so after one flash the next record waits for the full 5.0 to count down again.
void QstScene::UpdateBookFlash(float dt)
{
    if (!m_services || !m_services->mNewBookRecord)
        return;
    if (!Approach(m_flashBookTime, dt, 0.0f))
        return;
    m_flashBookTime = 5.0f;
    if (!ReplaceEmitter(m_overlayParticles, "flash_book", {195.0f, 733.0f}))
        CV_LOG_ERROR("The journal flash \"flash_book\" cannot be made; the journal button does not flash");
    // Cleared even when the emitter could not be made; otherwise the error would be logged again
    // each time the timer ran out.
    m_services->mNewBookRecord = false;
}

void QstScene::Draw(render::Graphics* graphics)
{
    // The particles come after the popup fields and therefore lie over them.
    DrawPopupFields(graphics);
    for (const QstEmitterPtr& emitter : m_sceneParticles)
        if (emitter)
            graphics->DrawParticles(emitter.get());
    PublishSceneZoom();
}

void QstScene::DrawOverlay(render::Graphics* graphics)
{
    if (m_isHog)
        if (QstRomashka* list = GetCurrentRomashka())
        {
            list->Draw(graphics);
            if (m_hogPanelFlyIn)
                list->DrawSpotlight(graphics, m_hogPanelPos, m_hogPanelTime);
        }
    // Back to opaque white, so that no colour set while the list was drawn tints the particles.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_overlayParticles)
        graphics->DrawParticles(m_overlayParticles.get());
    // The emitter is updated whether or not the totem is open, but it becomes visible only once
    // the record says it was opened.
    if (m_totemParticles && m_services && m_services->TotemRecord() && m_services->TotemRecord()->m_isOpened)
        graphics->DrawParticles(m_totemParticles.get());
    if (auto it = m_dialogs.find(m_curDialog); it != m_dialogs.end())
        it->second->Draw(graphics);
    // Exit zones come last and so stay above the list, the particles and the dialogue.
    for (QstField* field : m_popupFields)
        field->DrawExitZones(graphics);
}

// [SECTION] the mouse

bool QstScene::MouseDown(int x, int y, int a, int b)
{
    // Only the topmost field gets the press, and only its answer is returned. The list and the
    // current dialogue receive the same press regardless, and their reaction does not show in the
    // result.
    const bool handled = !m_popupFields.empty() && m_popupFields.back()->MouseDown(x, y, a, b);
    if (m_isHog)
        if (QstRomashka* list = GetCurrentRomashka())
            list->MouseDown(x, y);
    if (auto it = m_dialogs.find(m_curDialog); it != m_dialogs.end())
        it->second->OnMouseDown(x, y);
    return handled;
}

void QstScene::MouseDrag(int x, int y)
{
    if (!m_popupFields.empty())
        m_popupFields.back()->MouseDrag(x, y);
}

void QstScene::MouseUp(int x, int y, int a, int b)
{
    if (!m_popupFields.empty())
        m_popupFields.back()->MouseUp(x, y, a, b);
    if (auto it = m_dialogs.find(m_curDialog); it != m_dialogs.end())
        it->second->OnMouseUp(x, y);
}

void QstScene::MouseMove(int x, int y)
{
    // Once: the field works its hover out of the point, so a second call would change nothing.
    if (!m_popupFields.empty())
        m_popupFields.back()->MouseMove(x, y);
    if (m_isHog)
        if (QstRomashka* list = GetCurrentRomashka())
            list->MouseMove(x, y);
    if (auto it = m_dialogs.find(m_curDialog); it != m_dialogs.end())
        it->second->OnMouseMove(x, y);
}

bool QstScene::OnPoolClick(QstItem* item, QstItemState* state)
{
    return !m_popupFields.empty() && m_popupFields.back()->OnPoolClick(item, state);
}

// [SECTION] entering

void QstScene::RunOnEnter()
{
    if (!m_onEnterGroup.empty())
        DoItemRunAction(nullptr, m_onEnterGroup, true, true, true, true);
}

void QstScene::RunOnCompleteLoad()
{
    // Set before the group runs: from now on Update also advances the hidden-object list.
    m_entered = true;
    if (!m_onCompleteLoadGroup.empty())
        DoItemRunAction(nullptr, m_onCompleteLoadGroup, true, true, true, true);
    TutorialManager::Instance()->SetScene(m_name);
}

// [SECTION] hidden-object scenes

void QstScene::SetCurrentRomashka(const std::wstring& name)
{
    // The name may be empty or unknown; GetCurrentRomashka then returns null and the list code is
    // skipped. Clearing both leaving flags lets the new list run and lets Update call
    // LeaveHogScene again when it hides.
    m_curRomashka = name;
    if (QstRomashka* list = GetCurrentRomashka())
        list->m_isLeaving = false;
    m_leavingHog = false;
}

QstRomashka* QstScene::GetCurrentRomashka() const
{
    auto it = m_romashkas.find(m_curRomashka);
    return it == m_romashkas.end() ? nullptr : it->second.get();
}

void QstScene::StartHogMode(float x, float y)
{
    // Starts the spotlight at the given point. Update counts the 3.0 down and clears the flag at
    // the end, and DrawOverlay passes the remaining time to the list until then.
    m_hogPanelFlyIn = true;
    m_hogPanelPos[0] = x;
    m_hogPanelPos[1] = y;
    m_hogPanelTime = 3.0f;
}

bool QstScene::IsItemInCurrentRomashka(const QstItem* item) const
{
    const QstRomashka* list = m_isHog && item ? GetCurrentRomashka() : nullptr;
    return list && list->HasItem(item->GetName());
}

bool QstScene::FindHogItem(QstItem* item)
{
    // Stricter than IsItemInCurrentRomashka: the item must also be among those the list shows at
    // the moment. This only sends the item to the pool; ticking it off the list is the job of
    // MarkHogItemFound.
    const QstRomashka* list = m_isHog && item ? GetCurrentRomashka() : nullptr;
    if (!list || !list->HasItem(item->GetName()) || !list->IsShown(item->GetName()))
        return false;
    ItemToPool(item, false);
    return true;
}

void QstScene::ItemToPool(QstItem* item, bool inventory)
{
    // Always with a flight; a find of the list (not for the inventory) leaves the pool as it was.
    QstGameControllerScene::Instance()->GetPool(GetPoolName())->AddItem(item, L"pool", L"", L"", nullptr, false, nullptr,
                                                                        nullptr, inventory);
}

// False only when a list other than the current one holds the item. An item of the current list
// alone gives true, as does an item in no list, a null item or a scene that is not a hidden-object
// one.
bool QstScene::IsNotHogItem(const QstItem* item) const
{
    if (!m_isHog || !item)
        return true;
    for (const auto& [name, list] : m_romashkas)
        if (name != m_curRomashka && list->HasItem(item->GetName()))
            return false;
    return true;
}

void QstScene::MarkHogItemFound(const QstItem* item)
{
    QstRomashka* list = m_isHog && item ? GetCurrentRomashka() : nullptr;
    if (list && list->HasItem(item->GetName()))
        list->MarkFound(item->GetName());
}

void QstScene::SkipHog()
{
    if (QstRomashka* list = m_isHog ? GetCurrentRomashka() : nullptr)
        list->CompleteAll();
}

void QstScene::ExitHog(const std::wstring& scene, const std::wstring& romashka)
{
    // Leaving takes two stages. The destination is stored here and the list is told to leave;
    // Update calls LeaveHogScene, which reads these two names, once the list reports itself
    // hidden.
    m_exitHogScene = scene;
    m_exitHogRomashka = romashka;
    if (QstRomashka* list = m_isHog ? GetCurrentRomashka() : nullptr)
        list->m_isLeaving = true;
    RemovePopupField(std::wstring());
}

void QstScene::LeaveHogScene()
{
    // Set before the board is requested, so a failed attempt is not repeated every frame. When no
    // board comes back, the music and the current board stay as they are.
    m_leavingHog = true;
    widget::BaseBoard* board =
        m_services ? m_services->MakeGameBoard(m_exitHogScene, m_exitHogRomashka) : nullptr;
    if (!board)
        return;
    m_services->PlaySceneMusic(m_exitHogScene);
    m_services->SetBoard(board);
    // The way is looked up by both scene names: going from "Attic" to "Hall" reads
    // "AtticToHallDir" and "AtticToHallPoint" from the SceneExit section.
    const std::string section = base::WStringToString(m_name + L"To" + m_exitHogScene, base::STRING_MODE_UTF8);
    const int direction = g_gameIni.GetInt(section + "Dir", "SceneExit", 0);
    const std::pair<int, int> point = g_gameIni.GetIntPair(section + "Point", "SceneExit");
    // This check only decides whether a line is logged. The raw texts are read again because the
    // parsed numbers cannot tell a missing entry from a real 0; the transition starts with the
    // parsed values either way.
    if (!IsNumberList(g_gameIni.GetString(section + "Dir", "SceneExit", ""), 1) ||
        !IsNumberList(g_gameIni.GetString(section + "Point", "SceneExit", ""), 2))
        CV_LOG(L"Scene \"%s\": res/game.xml has no usable SceneExit for the way to \"%s\"; the board starts at "
               L"(%d, %d), direction %d",
               m_name, m_exitHogScene, point.first, point.second, direction);
    m_services->StartSceneTransition(board, this, direction == 1, point.first, point.second);
}

// [SECTION] cinema and dialogues

void QstScene::SetCinemaMode(bool on)
{
    // Each switch-on restarts the limit of 15 that Update counts down, so cinema mode ends by
    // itself if no one switches it off.
    m_isCinemaMode = on;
    if (on)
        m_cinemaTimeLeft = 15.0f;
}

void QstScene::SetCurrentDialog(const std::wstring& name)
{
    // A name without a dialogue, such as an empty one, leaves none current: update, drawing and
    // mouse look the name up each time and skip it. In that case the pool's drag is not touched.
    m_curDialog = name;
    auto it = m_dialogs.find(name);
    if (it == m_dialogs.end())
        return;
    it->second->Reset();
    // The window takes the mouse while it is open: what the player carried goes back where it
    // came from, without being used or dropped.
    if (m_pool)
        m_pool->EndDrag(true);
}

void QstScene::EnableDialogTheme(const std::wstring& dialog, const std::wstring& theme, bool enabled)
{
    if (auto it = m_dialogs.find(dialog); it != m_dialogs.end())
        it->second->SetThemeEnabled(theme, enabled);
}

void QstScene::SetDialogStartText(const std::wstring& dialog, const std::wstring& text)
{
    if (auto it = m_dialogs.find(dialog); it != m_dialogs.end())
        it->second->m_startText = text;
}

void QstScene::RemoveDialog()
{
    // The current dialogue's name is not cleared here, so Update and DrawOverlay can still reach
    // the dialogue after Close.
    if (auto it = m_dialogs.find(m_curDialog); it != m_dialogs.end())
        it->second->Close();
    RemovePopupField(std::wstring());
}

void QstScene::RestartMinigame()
{
    if (!m_popupFields.empty())
        m_popupFields.back()->Restart();
}

void QstScene::WinMinigame()
{
    if (!m_popupFields.empty())
        m_popupFields.back()->OnWinMinigame();
}

// [SECTION] story operations

void QstScene::OnTextEvent(const std::string& event)
{
    // Unknown events do nothing. Both "end" and "the_end" mark the game complete, but only "end"
    // tells the scenario, and only "the_end" opens the about screen.
    PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
    if (event == "enable_note")
        m_onTextEvent(1, 1, 0);
    else if (event == "enable_photo")
        m_onTextEvent(0, 1, 0);
    else if (event == "disable_album")
        m_onTextEvent(2, 0, 0);
    else if (event == "end")
    {
        player->mIsGameComplete = true;
        if (ScenarioBase* scenario = GameControllerCommon::Instance()->mScenario)
            scenario->OnGameComplete();
    }
    else if (event == "anvil")
        StartAnvilTransform();
    else if (event == "the_end")
    {
        if (m_services)
            m_services->ShowAboutScreen();
        player->mIsGameComplete = true;
    }
}

void QstScene::MarkBloodCleared(int spot, bool showMedal)
{
    SInterfaceDataCluster& record = GameControllerCommon::GetPlayerInfo()->GetInterfaceDataCluster(GetPoolName());
    // A spot of -1 means no particular spot, and showMedal counts only then: (3, true) marks spot
    // 3 and leaves the medal alone, while (-1, true) records the medal. This writes the record
    // only; listeners are told by NotifyBloodCleared.
    if (spot != -1)
        record.mSpots[spot].mCleared = true;
    else if (showMedal)
        record.mMedal = true;
}

void QstScene::NotifyBloodCleared(int spot, bool showMedal)
{
    m_onBloodCleared(spot, showMedal);
}

void QstScene::NotifyBookRecord()
{
    m_onBookRecord();
    // Raises the flag that UpdateBookFlash waits for.
    if (m_services)
        m_services->mNewBookRecord = true;
}

bool QstScene::IsHogHintAvailable()
{
    if (m_popupFields.empty())
        return false;
    // Searches from the bottom field, not the topmost one as ChooseHintSpark does, and looks for
    // the entries that one leaves out: clicks leading to another scene, here a hidden-object one.
    SHintMap map;
    CollectAvailSteps(map, m_popupFields.front(), true, std::wstring(),
                      QstGameControllerScene::Instance()->GetPool(GetPoolName()), 0);
    for (const auto& [key, entry] : map)
        if (entry.isClick && !entry.click.targetScene.empty() &&
            StoreAll::Instance()->GetLevel(entry.click.targetScene)->m_isHog)
            return true;
    return false;
}

math::Point2<float> QstScene::GetExitZonePoint(const std::wstring& scene) const
{
    for (const auto& [name, field] : m_fields)
    {
        // A point of (0, 0) stands for no exit zone. One coordinate beyond 0.0002 is enough to
        // count, so (0, 50) is accepted, and the first field with such a point decides.
        const math::Point2<float> point = field->GetExitZonePoint(scene);
        if (std::fabs(point.x) > 0.0002f || std::fabs(point.y) > 0.0002f)
            return point;
    }
    return {0.0f, 0.0f};
}

} // namespace Sexy
