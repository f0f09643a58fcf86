#pragma once

#include "Corvane/Core/Base/Singletone.h"
#include "Src/Game/quest/GameControllerCommon.h"
#include "Src/Game/quest/GameControllerDer.h"
#include "Src/Game/quest/StoreAll.h"

#include <string>
#include <vector>

namespace Sexy
{

class QstItem;
class QstScene;

// The scene controller: the current scene by name over the scene store. Made on first use, when
// it registers its release of every scene with the game state.
class QstGameControllerScene : public GameControllerDer<QstScene, GameControllerCommon, StoreAll>,
                               public base::Singletone<QstGameControllerScene>
{
public:
    QstGameControllerScene();
    ~QstGameControllerScene() override;
    // Gone before the game state it is registered with, and before the store and the player store.
    std::vector<base::SingletoneBase*> GetDependedList() override;

    // The scene play is on: its name becomes the current level name and "Main"/"LastScene" in the
    // player store ("scene:" + name), the hidden-object list "Main"/"LastSceneRomashka".
    void SetCurrentScene(const std::wstring& name, const std::wstring& romashka);
    // Saves every stored scene's state, then deletes every scene.
    virtual void ReleaseController();
    // Every stored scene's state into the player store.
    void SaveToProfiles();
    // The item of "scene:item", the scene made and loaded when not stored yet; null without a colon.
    QstItem* FindItem(const std::wstring& name);

protected:
    void PrivateReleaseLevel() override;
};

} // namespace Sexy
