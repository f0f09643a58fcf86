#pragma once

#include "Corvane/Core/Base/Singletone.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/GameControllerDer.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Sexy
{

class QstItem;
class QstPoolData;
class QstScene;

// The scene controller: the current scene by name over the scene store, the two scenes used last
// (only they keep their pictures), and the inventory pools by name. Made on first use, when it
// registers its release of every scene and pool with the game state.
// The game's play hooks, the boards, the video screens and the quest engine call it, on the main
// thread only.
class QstGameControllerScene : public GameControllerDer<QstScene, GameControllerCommon, StoreAll>,
                               public base::Singletone<QstGameControllerScene>
{
public:
    QstGameControllerScene();
    // The pools and scenes are gone by now (ReleaseController); what is left goes with the store.
    ~QstGameControllerScene() override;
    // Gone before the game state it is registered with, the store, the player store and the
    // resources the scenes hold.
    std::vector<base::SingletoneBase*> GetDependedList() override;

    // The scene play is on: its name becomes the current level name and "Main"/"LastScene" in the
    // player store ("scene:" + name), the hidden-object list "Main"/"LastSceneRomashka". A third
    // scene in a row releases the pictures of the oldest of the recent two.
    virtual void SetCurrentScene(const std::wstring& name, const std::wstring& romashka);
    // Saves the pools and every stored scene, then deletes every pool and every scene.
    void ReleaseController() override;
    // Every stored scene's state (only while a scene is current), then the pools.
    void SaveToProfile() override;

    // The pool of the name, made empty (with the game state's services) when there is none yet.
    QstPoolData* GetPool(const std::wstring& name);
    // A pool made elsewhere (a probe) under the name; the controller owns it and deletes the one it
    // replaces.
    void AdoptPool(const std::wstring& name, QstPoolData* pool);
    // "Main"/"Pools" lists the pools; each pool's text is "Pools"/<name>.
    void SavePools();
    void LoadPools();

    // "scene:item": the item of the scene, which is made and loaded on first use; null for a name
    // without ':' or an item the scene does not have.
    QstItem* FindItem(const std::wstring& qualified);
    // "scene:rest": the scene, with name replaced by the rest; null (name unchanged) without ':'.
    QstScene* FindScene(std::wstring& name);
    // The hidden-object descriptions of every stored scene, in scene name order.
    void EnumHogs(std::vector<SHogData>& hogs);
    // Every stored scene in name order; the vector is refilled, not reallocated, each frame.
    void GetLoadedScenes(std::vector<QstScene*>& scenes) const;

    const std::list<std::wstring>& GetRecentScenes() const { return m_recentScenes; }
    const std::map<std::wstring, std::unique_ptr<QstPoolData>>& GetPools() const { return m_pools; }

protected:
    void PrivateReleaseLevel() override;

private:
    void DeletePools();

    std::map<std::wstring, std::unique_ptr<QstPoolData>> m_pools;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Oldest first; at most two after each change.
    std::list<std::wstring> m_recentScenes;
};

} // namespace Sexy
