#pragma once

#include "Src/Game/quest/LevelBase.h"
#include "Src/Game/quest/QstItemListener.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/SLoadLayerData.h"
#include "Src/Game/quest/SceneTransform.h"
#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <list>
#include <map>
#include <string>
#include <vector>

class PsdItemSet;
class QstDlg;
class TiXmlElement;

namespace render
{
class ParticleEmitter;
}

namespace Sexy
{

class QstActionData;
class QstActionsGroupData;
class QstActor;
class QstField;
class QstFieldLayer;
class QstPoolData;
class QstRomashka;

// A bound callback of the scene's activation: an object and a method; unset when both are null.
struct QstSceneCallback
{
    void* object = nullptr;
    void (*method)(void* object) = nullptr;
};

// The board's message bubble: (text, language section, language key, seconds, -1 for the
// board's default), bound to an object; unset when both are null.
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
class QstScene : public LevelBase, public QstItemListener
{
public:
    explicit QstScene(const std::wstring& name);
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
    virtual void DoExtraHook1() {}
    virtual void DoExtraHook2() {}
    virtual void DoReplaceFieldLayer(QstFieldLayer* /*oldLayer*/, QstFieldLayer* /*newLayer*/) {}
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
    virtual void DoClosePopupField(QstField* field);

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

    // Puts the named field on the popup stack; null when there is no such field.
    QstField* AddPopupField(const std::wstring& name, bool temporary, bool closable);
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

    QstItem* GetItem(const std::wstring& name) const;
    // An item of this scene by its name, or by scene name, colon and name; null for items of other
    // scenes until the scene controller resolves them.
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
    std::map<std::wstring, QstField*> m_fields;
    std::vector<QstField*> m_popupFields;
    std::map<std::wstring, QstItem*> m_items;
    std::map<std::wstring, QstActionData*> m_actionData;
    // Descriptions handed to the registry under a name already taken: their groups still list
    // them, so they live as long as the scene.
    std::vector<QstActionData*> m_refusedActionData;
    std::list<QstAction*> m_runningActions;
    // Not owning, except for the actions also in m_unkeptDelayed.
    std::list<QstAction*> m_delayedActions;
    // Delayed actions nobody keeps: the scene holds them until they are done.
    std::vector<QstAction*> m_unkeptDelayed;
    QstRegActionCallback m_regAction;
    QstRunActionCallback m_runAction;
    QstLoadActionCallback m_loadAction;
    // CORVANE_TRACE_ACTIONS set: the scene logs every action it starts and every one it finds done.
    bool m_traceActions = false;
    QstActor* m_actor;
    QstPoolData* m_pool = nullptr;
    std::vector<QstFieldLayer*> m_fieldLayers;
    SLoadLayers m_pictureLayers;
    std::wstring m_pictureSetName;
    std::wstring m_poolName;
    QstMsgBubbleCallback m_onMsgBubble;
    QstSceneCallback m_onBookRecord, m_onTextEvent, m_onBloodCleared;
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
    std::map<std::wstring, QstRomashka*> m_romashkas;
    std::wstring m_curRomashka;
    bool m_hogPanelFlyIn = false;
    float m_hogPanelPos[2] = {0.0f, 0.0f};
    float m_hogPanelTime = 0.0f;
    std::string m_exitScene;
    std::map<std::wstring, QstDlg*> m_dialogs;
    std::wstring m_curDialog;
    bool m_entered = false;
    std::wstring m_exitHogScene, m_exitHogRomashka;
    bool m_leavingHog = false;
    float m_cinemaTimeLeft = 0.0f;
    float m_exitTimer = 0.0f;
    render::ParticleEmitter* m_sceneParticles[3] = {nullptr, nullptr, nullptr};
    render::ParticleEmitter* m_overlayParticles = nullptr;
    render::ParticleEmitter* m_totemParticles = nullptr;
    float m_flashBookTime = 0.0f;

private:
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
};

} // namespace Sexy
