#pragma once

#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Math/Point.h"
#include "Src/Game/quest/Layer/QstFieldHost.h"
#include "Src/Game/quest/LevelBase.h"
#include "Src/Game/quest/QstPartHost.h"
#include "Src/Game/quest/QstHintSteps.h"
#include "Src/Game/quest/QstItemListener.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/SLoadLayerData.h"
#include "Src/Game/quest/SceneTransform.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <array>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GameServices;
class PsdItemSet;
class QstDlg;
class TiXmlDocument;
class TiXmlElement;

namespace render
{
class Graphics;
class ParticleEmitter;
} // namespace render

namespace Sexy
{

class QstActionData;
class QstActionsGroupData;
class QstActor;
class QstField;
class QstFieldLayer;
class QstPoolData;
class QstRomashka;

// A bound callback of the scene's activation: an object and a method taking the arguments; unset
// when both are null, and then calling it does nothing.
template <class... Args> struct QstBoundCallback
{
    using Method = void (*)(void* object, Args... args);

    void* object = nullptr;
    Method method = nullptr;

    bool IsSet() const { return object || method; }
    void operator()(Args... args) const
    {
        if (method)
            method(object, args...);
    }

    template <class T, void (T::*M)(Args...)> static QstBoundCallback Bind(T* object)
    {
        return {object, [](void* o, Args... args) { (static_cast<T*>(o)->*M)(args...); }};
    }
};

using QstSceneCallback = QstBoundCallback<>;
// (mode, enable, flag): mode 0 photo, 1 note, 2 album.
using QstTextEventCallback = QstBoundCallback<int, int, int>;
// (spot number, show the medal).
using QstBloodClearedCallback = QstBoundCallback<int, bool>;

// The board's message bubble: (text, language section, language key, seconds, -1 for the
// board's default), bound to an object; unset when both are null.
// A scene's emitter is interrupted before it goes.
struct QstEmitterDrop
{
    void operator()(render::ParticleEmitter* emitter) const;
};
using QstEmitterPtr = std::unique_ptr<render::ParticleEmitter, QstEmitterDrop>;

struct QstMsgBubbleCallback
{
    using Method = void (*)(void* object, const std::wstring& text, const std::wstring& section,
                            const std::wstring& key, float time);

    void* object = nullptr;
    Method method = nullptr;

    bool IsSet() const { return object || method; }

    template <class T, void (T::*M)(const std::wstring&, const std::wstring&, const std::wstring&, float)>
    static QstMsgBubbleCallback Bind(T* object)
    {
        return {object,
                [](void* o, const std::wstring& text, const std::wstring& section, const std::wstring& key,
                   float time) { (static_cast<T*>(o)->*M)(text, section, key, time); }};
    }
};

// One scene of the game: the layers of its picture, its items, close-up fields, hidden-object
// lists, dialogues, scripted event groups and saved state. It owns everything it reads; items and
// fields hold plain pointers back to it.
class QstScene : public LevelBase, public QstItemListener, public QstFieldHost, public QstPartHost
{
public:
    // The services (not owned) are the game's, handed on to what the scene makes; null takes those
    // the game handed the game state (none in a run without a game).
    explicit QstScene(const std::wstring& name, GameServices* services = nullptr);
    GameServices* GetServices() const { return m_services; }

    // What the fields use of their scene.
    QstScene* FieldScene() override { return this; }
    GameServices* FieldServices() const override { return m_services; }
    const std::wstring& FieldSceneName() const override { return GetName(); }
    QstItem* FieldItem(const std::wstring& name) const override { return GetItem(name); }
    QstPoolData* FieldPool() const override { return m_pool; }
    bool FieldLoadItems(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner) override;
    bool FieldRegActionData(QstActionData* data) override;
    void FieldRegisterEventGroup(const QstXmlElement& element, const char* tag, const std::wstring& name,
                                 std::wstring& outName) override;
    render::Image* FieldTakeTexture(const std::wstring& name) override;
    size_t FieldPopupCount() const override { return m_popupFields.size(); }
    void FieldRemovePopup(const std::wstring& name) override;
    void FieldClosePopup(QstField* field) override;
    void FieldReplaceLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer) override;
    void FieldRunGroup(const std::wstring& group) override;
    void FieldWrongUse() override;
    void FieldMissClick() override;
    void FieldUse() override;
    void FieldItemUse() override;
    const math::Color& FieldTint() const override { return m_colour; }
    float FieldCinemaFade() const override { return m_cinemaFade; }
    bool FieldIsHog() const override { return m_isHog; }
    bool FieldDialogueOpen() const override { return !m_curDialog.empty(); }
    bool FieldButtonsLocked() const override { return IsMinigameButtonsLocked(); }
    TModGraph* FieldDistortion() const override { return m_distortion; }

    // What the dialogues and hidden-object lists use of their scene.
    QstScene* PartScene() override { return this; }
    const std::wstring& PartSceneName() override { return DoItemGetSceneName(); }
    QstActor* PartActor() override { return m_actor; }
    void PartRegisterEventGroup(const QstXmlElement& element, const char* tag, const std::wstring& name,
                                std::wstring& outName) override;
    void PartRegisterGroup(QstActionsGroupData* group) override { RegisterGroup(group); }
    void PartRunGroup(const std::wstring& group) override;
    void PartDialogClosed() override { SetCurrentDialog(std::wstring()); }
    GameServices* DoItemGetServices() override { return m_services; }
    render::Image* DoItemTakeTexture(const std::wstring& name) override { return FieldTakeTexture(name); }
    void DoItemRegisterGroup(QstActionsGroupData* group) override { RegisterGroup(group); }
    QstActionData* DoItemGetActionData(const std::wstring& name) override { return GetActionData(name); }
    QstActor* DoItemGetActor() override { return m_actor; }
    QstItem* DoItemFindItem(const std::wstring& name) override { return FindItem(name); }
    void DoItemShowHint(const std::wstring& text, const std::wstring& hintId) override;
    void DoItemReplaceFieldLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer) override
    {
        DoReplaceFieldLayer(oldLayer, newLayer);
    }
    ~QstScene() override;

    // Load, then open the field "main" without its close-up frame; no field opens when the load
    // fails, and the scene is kept either way.
    bool Init() override;
    bool SaveToProfile() override;
    bool LoadFromProfile() override;
    // Every state of every item marks the targets of its uses.
    virtual void MarkUseTargets();
    // Every state of every item builds its hint id and text again.
    virtual void RelocalizeHints();
    // Every state of every item, in name order, builds its hint id and text.
    void GenerateHintIds();
    virtual void DoExtraHook1() {}
    virtual void DoExtraHook2() {}
    // Every occurrence of the old layer among the field layers the scene keeps.
    virtual void DoReplaceFieldLayer(QstFieldLayer* oldLayer, QstFieldLayer* newLayer);
    bool DoItemRegActionData(QstActionData* data) override;
    bool DoItemRename(QstItem* item, const std::wstring& oldName, const std::wstring& newName) override;
    QstAction* DoItemRunAction(QstItem* caller, const std::wstring& name, bool keep, bool start, bool delay,
                               bool createChildren) override;
    int DoItemHitTestAction(QstItem* caller, const std::wstring& name, std::wstring& outText,
                            std::wstring* outName, bool* forceHint, bool* outThird) override;
    const std::wstring& DoItemGetSceneName() override { return m_name; }
    QstScene* DoItemGetScene() override { return this; }
    bool DoItemIsNameFree(QstItem* item, const std::wstring& name) override;
    bool DoItemCanUse(const std::wstring& usedItem, const std::wstring& usedState,
                      const std::wstring& action) override;
    virtual void DoShowPopupField(QstField* field);
    // Fades the field out unless it is the only open one.
    virtual void DoClosePopupField(QstField* field);
    // A failed use of an inventory item: one of the three wrong-use hints in the message bubble.
    virtual void ShowWrongUseMessage();
    // Notifications of the close-ups: a click that hit nothing, a use or click a field layer took,
    // a use an item state took.
    virtual void OnMissClick() {}
    virtual void OnFieldUse() {}
    virtual void OnItemUse() {}

    // Reads the scene file and its picture set; false on the first failure, keeping what was
    // read. A failed load writes one error line naming the scene and the cause.
    bool Load();
    // Every Item child of the element becomes an item of this scene.
    bool LoadItems(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner);
    static bool ParseOnUse(QstScene* scene, const QstXmlElement& element, const std::wstring& prefix,
                           const std::wstring& sceneName, std::vector<SUseStruct>& uses);
    static bool ParseOnClick(QstScene* scene, const QstXmlElement& element, const std::wstring& prefix,
                             std::wstring& outName);
    static bool ParseOnComplete(QstScene* scene, const QstXmlElement& element, const std::wstring& prefix,
                                std::wstring& outName);
    // When the element has a child of the tag: the group made from it under the name, its
    // registered name into outName, and the group registered with the scene.
    static void ParseEventGroup(QstScene* scene, const QstXmlElement& element, const char* tag,
                                const std::wstring& name, std::wstring& outName);
    // Empties the popup stack and deletes every field, item, action, field layer, list and dialogue.
    void Clear();

    // Opens the named field and puts it on the popup stack (again, when it is already open); null
    // when there is no such field.
    QstField* AddPopupField(const std::wstring& name, bool temporary, bool closable);
    // ---- hints

    // Every field's steps, with the pool's carried items.
    void CollectFieldSteps(QstPoolData* pool, bool allow, int depth, SAvailClicks& clicks, SAvailUses& uses);
    // The steps of the field that lead somewhere, by hint key. A null pool is the scene's own;
    // steps toward the excluded scene are skipped.
    void CollectAvailSteps(SHintMap& map, QstField* field, bool allow, const std::wstring& excluded,
                           QstPoolData* pool, int depth);
    // Whether the step in the named field leads somewhere; a way out to another scene takes the
    // depth of the nearest useful step found there.
    bool IsStepUseful(SAvailClick& step, const std::wstring& fieldName, SAvailClicks& clicks, SAvailUses& uses,
                      bool own, bool allow, QstPoolData* pool, int depth);
    // Some step of the field; minDepth is lowered to the smallest depth found. A minigame is put
    // into minigame mode, or counts at once when it can be won by the hint.
    bool FindStepsInField(QstField* field, const std::wstring& excluded, QstPoolData* pool, int depth,
                          int& minDepth);
    // Marks the best step; true when it stays in this scene.
    bool ShowHint();
    // The "hint" marker (primary) or the spark's "hint_active" marker on the step.
    void ShowHintAt(const SAvailClick& step, bool primary);
    void HintCloseButton();
    // Interrupts and deletes the emitter in the slot, then puts a playing, once-only emitter of the
    // effect there; false when the effect is not known (the slot is then empty).
    static bool ReplaceEmitter(QstEmitterPtr& slot, const char* effect, const math::Point2<float>& at);
    // Interrupts and deletes the emitter in the slot.
    static void DropEmitter(QstEmitterPtr& emitter) { emitter.reset(); }
    // Some step in "main" with the scene's pool, or a minigame in minigame mode on top.
    bool IsHintAvailable();

    // Leaves the scene one second from now, toward its exit_scene (a hidden-object scene whose
    // reward went to the inventory). A second call restarts the second.
    void ScheduleExit();
    // The scripted "anvil" zoom and pan; nothing while a transform runs.
    void StartAnvilTransform();
    // Frame steps of the exit timer, the transform and the distortion clock.
    void UpdateExitTimer(float dt);
    void UpdateTransform(float dt);
    void UpdateDistortion(float dt);
    // End of drawing: a running transform's scale becomes the scene zoom value.
    void PublishSceneZoom() const;
    // Starts the fade-out of the top field (empty name) or of the lowest open one of the name;
    // nothing while only one field is open.
    void RemovePopupField(const std::wstring& name);
    // Closes and drops every field above the bottom one at once.
    void RemoveAllPopups();
    void ClosePopupField(QstField* field) { DoClosePopupField(field); }
    void DisablePopupClose(const std::wstring& name);
    // Updates the open fields bottom to top and drops those whose fade-out has ended.
    void UpdatePopupFields(float dt);
    // Each open field, bottom to top, with its on-top pass before the next.
    void DrawPopupFields(render::Graphics* graphics);
    // Marks every stacked field covered but the top one.
    void RenewCoveredFlags();
    // The board shows the scene: the pool, its callbacks, the list reset and a new totem emitter.
    void Activate(QstPoolData* pool, const QstMsgBubbleCallback& onMsgBubble, int value,
                  const QstSceneCallback& onBookRecord, const QstTextEventCallback& onTextEvent,
                  const QstBloodClearedCallback& onBloodCleared, const QstSceneCallback& fifth);
    void ReleaseResources();
    // The top popup field's minigame message; empty with no field open.
    const std::wstring& GetMinigameMessage() const;
    // Whether the top popup field is a minigame.
    bool IsMinigame() const;
    // The pool's name, "1" unless something set another.
    const std::wstring& GetPoolName();
    void SetVisibleGroup(const std::wstring& name, bool visible, bool immediately);
    // Every hidden-object description of the registry, in name order.
    void EnumHogs(std::vector<SHogData>& hogs);
    // Whether the carried item in that state can be used in the field, or in a field its clicks
    // and uses open.
    bool IsUseReachable(const std::wstring& field, const std::wstring& item, const std::wstring& state,
                        const SAvailClicks& clicks, const SAvailUses& uses) const;
    // The registered description of exactly that name, or null.
    QstActionData* GetActionData(const std::wstring& name) const;
    // Registers a group and every action inside it.
    void RegisterGroup(QstActionsGroupData* group);

    // Makes the running action of the registered name (null, with an error line, for a name
    // not registered). keep: the scene owns it from now on, updates it every frame, saves it
    // and deletes it when it is done; without keep the caller owns it. start: start it now, or
    // with delay at the scene's next UpdateActions. createChildren: groups make their children
    // now (false when they are restored instead).
    QstAction* RunAction(QstItem* caller, const std::wstring& name, bool keep, bool start, bool delay,
                         bool createChildren);
    // Starts the delayed actions, then deletes the kept actions that are done and updates the
    // others; actions added meanwhile are visited in the same call.
    void UpdateActions(float dt);
    // Writes one "Action" child of the scene's state per delayed action (with delay_action),
    // then per other kept action.
    void SaveActions(QstXmlElement& state);
    // Rebuilds every "Action" child of the scene's state into the kept actions, and those
    // saved as delayed into the delayed list as well; nothing is started.
    void LoadActions(const QstXmlElement& state);
    // One saved action rebuilt, with its nested actions, without starting it; null (with an
    // error line) when its description is not registered.
    QstAction* RestoreAction(const QstXmlElement& element);
    // Writes an error line for every UseAction that names no registered action.
    void CheckActionReferences() const;
    const QstRunActionCallback& GetRunActionCallback() const { return m_runAction; }
    // The resources of every field, loaded once per scene.
    void LoadResources();

    // ---- the shown scene, frame by frame

    // The frame step: exit timer, transform, hidden-object list, panel fly-in, tutorial, dialogue,
    // popup fields, the actions of every stored scene, distortion, cinema fade, hint sparks,
    // cinema time, particles, journal flash.
    void Update(float dt);
    // The popup fields bottom to top, then the hint sparks.
    void Draw(render::Graphics* graphics);
    // Above the board's own interface: the list panel and spotlight, the journal flash and
    // totem, the dialogue, the exit zones of every popup field.
    void DrawOverlay(render::Graphics* graphics);
    // Only the top popup field sees the mouse; the list and the dialogue are told of presses and
    // moves whatever the field answered.
    bool MouseDown(int x, int y, int a, int b);
    void MouseDrag(int x, int y);
    void MouseUp(int x, int y, int a, int b);
    void MouseMove(int x, int y);
    // An inventory item pressed: the top field may refuse its drag.
    bool OnPoolClick(QstItem* item, QstItemState* state);
    // The OnEnter group, started at the next action update.
    void RunOnEnter();
    // Marks the scene entered and schedules the OnCompleteLoad group; the tutorial follows the scene.
    void RunOnCompleteLoad();

    // ---- hidden-object scenes

    void SetCurrentRomashka(const std::wstring& name);
    QstRomashka* GetCurrentRomashka() const;
    void StartHogMode(float x, float y);
    bool IsItemInCurrentRomashka(const QstItem* item) const;
    // A list item on the panel goes to the inventory.
    bool FindHogItem(QstItem* item);
    void ItemToPool(QstItem* item, bool inventory);
    // False when a list other than the current one has the item.
    bool IsNotHogItem(const QstItem* item) const;
    void MarkHogItemFound(const QstItem* item);
    void SkipHog();
    void ExitHog(const std::wstring& scene, const std::wstring& romashka);
    // Some step of "main" leads to a hidden-object scene (the map lights such places).
    bool IsHogHintAvailable();
    // A new board for the exit scene, with the direction and point of res/game.xml.
    void LeaveHogScene();

    // ---- story operations

    void SetCinemaMode(bool on);
    void SetCurrentDialog(const std::wstring& name);
    void EnableDialogTheme(const std::wstring& dialog, const std::wstring& theme, bool enabled);
    void SetDialogStartText(const std::wstring& dialog, const std::wstring& text);
    void RemoveDialog();
    void RestartMinigame();
    void WinMinigame();
    bool IsMinigameButtonsLocked() const { return false; }
    // Exact names: "enable_note", "enable_photo", "disable_album", "end", "anvil", "the_end".
    void OnTextEvent(const std::string& event);
    void ClearBlood() { m_isBlood = false; }
    void MarkBloodCleared(int spot, bool showMedal);
    void NotifyBloodCleared(int spot, bool showMedal);
    // The board is told, and the journal button flashes at the next update.
    void NotifyBookRecord();
    // The centre of the first exit zone leading to the scene, over the fields in name order.
    math::Point2<float> GetExitZonePoint(const std::wstring& scene) const;
    void UpdateBookFlash(float dt);
    // Hooks kept for their callers; nothing happens in this game.
    void OnMovie() {}
    void OnEnableTutorial() {}
    void OnBloodCleared() {}
    void AddCoin(const std::wstring& /*item*/, int /*number*/) {}
    QstItem* GetItem(const std::wstring& name) const;
    // GetItem, but null in a scene whose load failed: what other scenes and the pool look up.
    QstItem* GetLoadedItem(const std::wstring& name) const;
    // An item of this scene by its name, or by scene name, colon and name; an item of another
    // scene comes from the level store, which loads that scene first when needed.
    QstItem* FindItem(const std::wstring& name) const;
    // Hands the text to the board's message bubble when one is set.
    void ShowMsgBubble(const std::wstring& text, const std::wstring& section, const std::wstring& key,
                       float time);
    QstField* GetField(const std::wstring& name) const;
    // The cause of the last failed load ("" after a successful one).
    const std::string& GetLoadError() const { return m_loadError; }

    std::string m_ambientSounds;
    bool m_resourcesLoaded = false;
    std::wstring m_filePath;
    std::map<std::wstring, std::unique_ptr<QstField>> m_fields;
    std::vector<QstField*> m_popupFields;
    std::map<std::wstring, std::unique_ptr<QstItem>> m_items;
    std::map<std::wstring, std::unique_ptr<QstActionData>> m_actionData;
    // Descriptions handed to the registry under a name already taken: their groups still list
    // them, so they live as long as the scene.
    std::vector<std::unique_ptr<QstActionData>> m_refusedActionData;
    std::list<std::unique_ptr<QstAction>> m_runningActions;
    // Not owning: each is also in m_runningActions (kept) or in m_unkeptDelayed.
    std::list<QstAction*> m_delayedActions;
    // Delayed actions nobody keeps: the scene holds them until they are done.
    std::vector<std::unique_ptr<QstAction>> m_unkeptDelayed;
    QstRegActionCallback m_regAction;
    QstRunActionCallback m_runAction;
    QstLoadActionCallback m_loadAction;
    // CORVANE_TRACE_ACTIONS set: the scene logs every action it starts and every one it finds done.
    bool m_traceActions = false;
    GameServices* m_services;
    QstActor* m_actor;
    QstPoolData* m_pool = nullptr;
    std::vector<std::unique_ptr<QstFieldLayer>> m_fieldLayers;
    SLoadLayers m_pictureLayers;
    std::wstring m_pictureSetName;
    std::wstring m_poolName;
    QstMsgBubbleCallback m_onMsgBubble;
    QstSceneCallback m_onBookRecord;
    QstTextEventCallback m_onTextEvent;
    QstBloodClearedCallback m_onBloodCleared;
    float m_autoHintTime = 0.0f;
    TModGraph* m_distortion = nullptr;
    std::vector<SUseStruct> m_avatarUses;
    bool m_isBlood = false;
    bool m_isPhotoMode = false;
    bool m_isAutoPhoto = false;
    PsdItemSet* m_pictureSet = nullptr;
    std::wstring m_onEnterGroup, m_onLeaveGroup, m_onPhotoDoneGroup, m_onCompleteLoadGroup;
    SceneTransform m_transform;
    bool m_transformActive = false;
    float m_cinemaFade = 0.0f;
    bool m_isCinemaMode = false;
    bool m_isHog = false;
    // The board's tint of the whole scene (its fade-in after a scene exit); the fields draw with it.
    math::Color m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    std::map<std::wstring, std::unique_ptr<QstRomashka>> m_romashkas;
    std::wstring m_curRomashka;
    bool m_hogPanelFlyIn = false;
    float m_hogPanelPos[2] = {0.0f, 0.0f};
    float m_hogPanelTime = 0.0f;
    std::string m_exitScene;
    std::map<std::wstring, std::unique_ptr<QstDlg>> m_dialogs;
    std::wstring m_curDialog;
    bool m_entered = false;
    std::wstring m_exitHogScene, m_exitHogRomashka;
    bool m_leavingHog = false;
    float m_cinemaTimeLeft = 0.0f;
    float m_exitTimer = 0.0f;
    std::array<QstEmitterPtr, 3> m_sceneParticles;
    QstEmitterPtr m_overlayParticles;
    QstEmitterPtr m_totemParticles;
    float m_flashBookTime = 0.0f;
    // Refilled every frame by the update of the actions of every scene.
    std::vector<QstScene*> m_loadedScenes;
    // How often the hint countdown has run out.
    int m_hintSparks = 0;
    int m_activateValue = 0;
    QstSceneCallback m_onActivateFifth;

private:
    void ChooseHintSpark();
    // The record's layers no field took become the scene's.
    void KeepLayers(const SLoadLayerData& record);
    // Writes the saved state into error1.xml / error2.xml of the user-data folder.
    static void DumpState(const TiXmlDocument& document, const char* fileName);
    // Restores the children of a parsed state; false on the first refusal.
    void LoadStateChildren(const QstXmlElement& root, const TiXmlDocument& document);
    // The scene's report receiver: silent, it answers false and keeps the last message.
    bool OnXmlError(const std::string& message, TiXmlElement* element);
    QstXmlErrorCallback ErrorCallback();
    // Steps 2 to 8 of the load, on the parsed root (null when the document has none).
    bool LoadDocument(TiXmlElement* root, std::string& cause);
    bool FillPictureLayers(std::string& cause);
    void BindActionCallbacks();
    // A saved caller: an item of this scene, or scene:item of this or another loaded scene.
    QstItem* FindCallerItem(const std::wstring& reference) const;
    void TraceAction(const wchar_t* what, const QstAction* action) const;

    std::string m_lastReport;
    std::string m_loadError;
    bool m_keptStateLogged = false;
};

} // namespace Sexy
