#pragma once

#include <list>
#include <string>
#include <vector>

class GameServices;

namespace Sexy
{

class QstActionData;
class QstItem;
class QstLayer;
class QstPoolData;
class QstScene;

// Carries the actions' operations out on its scene; the scene makes and owns it. The operations
// the actions call are virtual so that a scene can be given an actor that records them.
class QstActor
{
public:
    explicit QstActor(QstScene* scene) : m_scene(scene) {}
    virtual ~QstActor() = default;
    QstActor(const QstActor&) = delete;
    QstActor& operator=(const QstActor&) = delete;

    // The item of that name in the actor's scene, or null.
    QstItem* GetItem(const std::wstring& name) const;
    // The description registered in the actor's scene under exactly that name, or null.
    QstActionData* GetActionData(const std::wstring& name) const;
    // ---- own scene

    virtual void SetState(const std::wstring& item, const std::wstring& state, bool immediately);
    // Redraws the item's inventory entry, in the pool of the scene's pool name looked up anew.
    virtual void UpdatePoolItem(const std::wstring& item);
    virtual void SetVisibleGroup(const std::wstring& group, bool show, bool immediately);
    virtual void AddDialog(const std::wstring& dialog);
    virtual void PlaySound(const std::wstring& sound);

    // ---- close-up fields; a field reference may be "scene:field"

    // Own scene by default.
    virtual void AddPopupField(const std::wstring& field);
    virtual void DisablePopupClose(const std::wstring& field);
    virtual void SetMinigameMode(const std::wstring& field, bool isMinigameMode, bool isCanSkip);
    // Current scene by default; an empty name closes the top popup.
    virtual void RemovePopupField(const std::wstring& field);

    // ---- current scene; each does nothing without one

    virtual void MsgBubble(const std::wstring& key);
    virtual void TextEvent(const std::string& event);
    virtual void AddCoin(const std::wstring& item, int number);
    virtual void MovieMode(bool on);
    virtual void HogMode(float x, float y);
    virtual void EnableTheme(QstItem* caller, const std::wstring& dialog, const std::wstring& theme, bool enabled);
    virtual void SetStartDialogText(QstItem* caller, const std::wstring& dialog, const std::wstring& text);
    virtual void RemoveDialog();
    virtual void EnableTutorial(bool enable);
    // Ends a drag of the current scene's pool silently; the movie itself is not played here.
    virtual void Movie(const std::wstring& movie, const std::wstring& continuation, QstItem* caller);

    // ---- blood spots

    virtual void ClearBlood();
    virtual void MarkBloodCleared(int number, bool showMedal);

    // ---- progress and scenes

    virtual void AddProgress();
    // Saves the game and leaves for another scene (and hidden-object list).
    virtual void ToScene(const std::wstring& scene, const std::wstring& list);
    // callerName is "scene:item" of the caller.
    virtual void ToVideo(const std::wstring& video, const std::wstring& callerName, const std::wstring& continuation,
                         const std::wstring& nextScene, const std::string& sound);
    // A journal record of the current scene's part; an id already recorded adds nothing.
    virtual void MsgBook(const std::string& id);

    // ---- inventory; an empty item name with a caller means the caller

    void ToPool(QstItem* caller, const std::wstring& item, const std::wstring& newState, const std::wstring& dstItem,
                bool noFly, const std::wstring& flyFromItem, const float* flyFromPos, const std::wstring& stateFly,
                const std::wstring& continuation);
    void Drag(QstItem* caller, const std::wstring& item, const std::wstring& newState, const std::wstring& dropAction);
    void RemoveFromPool(QstItem* caller, const std::wstring& item);

    // Hooks this game leaves empty. ToHOG: scene, items, the caller's plain name (empty without
    // one), win group, hidden-object item, no_to_pool, fly state. ToMovie: as ToVideo.
    virtual void ToHOG(const std::string& /*scene*/, const std::vector<std::string>& /*items*/,
                       const std::wstring& /*caller*/, const std::wstring& /*winGroup*/,
                       const std::string& /*hogItem*/, bool /*noToPool*/, const std::string& /*stateFly*/)
    {
    }
    virtual void ToMovie(const std::wstring& /*movie*/, const std::wstring& /*callerName*/,
                         const std::wstring& /*continuation*/, const std::wstring& /*nextScene*/,
                         const std::string& /*sound*/)
    {
    }
    // The quest log's entries: id, text and caption keys, their texts, complete, continuation,
    // caller and visible.
    struct SQuest
    {
        std::string id;
        std::wstring textKey;
        std::wstring captionKey;
        std::wstring text;
        std::wstring caption;
        bool complete = false;
        std::wstring continuation;
        QstItem* caller = nullptr;
        bool visible = false;
    };
    virtual void AddQuest(const SQuest& /*quest*/) {}
    virtual void CompleteQuest(const SQuest& /*quest*/) {}

    // The current state's name of the own scene's item, or empty when the scene has no such item.
    std::wstring GetItemStateName(const std::wstring& item) const;

    // A layer being shaken and where it rests.
    struct SShakeLayer
    {
        QstLayer* layer = nullptr;
        float x = 0.0f;
        float y = 0.0f;
    };
    using ShakeList = std::list<SShakeLayer>;
    // Would fill the list with the layers to shake; this game shakes none.
    void Shake(const std::wstring& /*item*/, const std::wstring& /*state*/, ShakeList& /*layers*/) {}
    // Every listed layer off its rest by the shake's offsets t seconds in.
    static void ShakeUpdate(ShakeList& layers, float t);
    static void ShakeRestore(ShakeList& layers);

    void SetPool(QstPoolData* pool) { m_pool = pool; }
    // The controller's pool of the own scene's pool name, fetched once.
    QstPoolData* GetPool();
    QstScene* GetScene() const { return m_scene; }
    // The own scene's name; empty without a scene.
    std::wstring GetSceneName() const;
    // The scene's game services, else those the game handed the game state.
    GameServices* Services() const;

    struct SceneRequest
    {
        std::wstring scene;
        std::wstring list;
    };
    // Every ToScene asked for, in order.
    std::vector<SceneRequest> m_sceneRequests;

private:
    // The item of an inventory operation; logs "QstActor::<operation>: Item ... not found".
    QstItem* FindInventoryItem(QstItem* caller, const std::wstring& name, const char* operation) const;
    // The scene a field reference points into, with the field's own name; null without one.
    QstScene* ResolveField(const std::wstring& reference, QstScene* fallback, std::wstring& field) const;

    QstScene* m_scene;
    QstPoolData* m_pool = nullptr;
};

} // namespace Sexy
