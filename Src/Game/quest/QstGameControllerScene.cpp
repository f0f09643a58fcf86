#include "Src/Game/quest/QstGameControllerScene.h"

#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"

#include <algorithm>

namespace Sexy
{
namespace
{

std::string Utf8(const std::wstring& text)
{
    return base::WStringToString(text, base::STRING_MODE_UTF8);
}

} // namespace

QstGameControllerScene::QstGameControllerScene()
{
    // Registered when first used rather than before main, so that the game state exists by then.
    GameControllerCommon* state = GameControllerCommon::Instance();
    // The game object saves and releases the scenes from its destructor at exit, through this
    // controller: made after the game, the controller would otherwise go first and the player's
    // scenes would be neither saved nor deleted while the renderer still exists.
    if (base::SingletoneBase* application = app::Application::InstancePtr())
        base::SingletoneBase::AddDependency(application, this);
    // The game state outlives the controller (the game object releases it once more at exit): the
    // listener must know when the controller is gone.
    state->mListeners.push_back(
        [this, alive = m_alive]
        {
            if (*alive)
                ReleaseController();
        });
    state->mSaveScenes = [this]
    {
        SavePools();
        SaveToProfiles();
    };
}

// The pools and scenes are gone by now (ReleaseController); what is left goes with the store.
QstGameControllerScene::~QstGameControllerScene()
{
    *m_alive = false;
    if (GameControllerCommon* state = GameControllerCommon::InstancePtr())
    {
        state->mSaveScenes = nullptr;
        // The game state can outlive the controller at exit (the game object releases its level
        // from its own destructor): the release it was handed must not call into a deleted one.
        state->mReleaseLevel = nullptr;
        state->mLevel = nullptr;
    }
    DeletePools();
}

std::vector<base::SingletoneBase*> QstGameControllerScene::GetDependedList()
{
    return {GameControllerCommon::Instance(), StoreAll::Instance(), Prof::Instance(),
            resource::ResourceManager::Instance()};
}

void QstGameControllerScene::SetCurrentScene(const std::wstring& name, const std::wstring& romashka)
{
    SetCurrentLevel(name);
    Prof* prof = Prof::Instance();
    std::wstring& keepOn = GameControllerCommon::Instance()->mKeepLastSceneOn;
    if (!keepOn.empty() && keepOn == name)
        CV_LOG(L"\"%s\" stands in for the stored last scene, which stays as stored", name);
    else
    {
        keepOn.clear();
        prof->SetValue("Main", "LastScene", "scene:" + Utf8(name));
        prof->SetValue("Main", "LastSceneRomashka", Utf8(romashka));
    }
    if (!m_recentScenes.empty() && m_recentScenes.back() == name)
        return;
    m_recentScenes.remove(name);
    m_recentScenes.push_back(name);
    if (m_recentScenes.size() < 3)
        return;
    // Only the current scene and the one before keep their pictures.
    StoreAll::Instance()->GetLevel(m_recentScenes.front())->ReleaseResources();
    m_recentScenes.pop_front();
}

void QstGameControllerScene::SaveToProfile()
{
    if (mLevel)
        SaveLevels();
    SavePools();
}

void QstGameControllerScene::ReleaseController()
{
    SavePools();
    SaveLevels();
    // The pools' drawings share their layers' descriptions with the scenes: they go first.
    DeletePools();
    DeleteLevels();
    // The scenes it names are gone; kept, it would make them anew only to release them.
    m_recentScenes.clear();
}

void QstGameControllerScene::DeletePools()
{
    // In name order, as always.
    while (!m_pools.empty())
        m_pools.erase(m_pools.begin());
}

QstPoolData* QstGameControllerScene::GetPool(const std::wstring& name)
{
    std::unique_ptr<QstPoolData>& pool = m_pools[name];
    if (!pool)
        pool = std::make_unique<QstPoolData>(GameControllerCommon::Instance()->mServices);
    return pool.get();
}

void QstGameControllerScene::AdoptPool(const std::wstring& name, QstPoolData* pool)
{
    std::unique_ptr<QstPoolData>& held = m_pools[name];
    if (held.get() != pool)
        held.reset(pool);
}

void QstGameControllerScene::SavePools()
{
    Prof* prof = Prof::Instance();
    std::string list;
    for (const auto& [name, pool] : m_pools)
    {
        const std::string key = Utf8(name);
        if (!list.empty())
            list += ",";
        list += key;
        const std::string text = pool->SaveToProfile();
        // An empty pool writes nothing new, but clears what it once saved.
        if (!text.empty() || prof->HasValue("Pools", key))
            prof->SetValue("Pools", key, text);
    }
    prof->SetValue("Main", "Pools", list);
}

void QstGameControllerScene::LoadPools()
{
    Prof* prof = Prof::Instance();
    base::basic_val_chain<char> names(prof->GetString("Main", "Pools"), ',', true);
    for (std::string name; names.get(&name);)
    {
        const std::string text = prof->GetString("Pools", name);
        if (!text.empty())
            GetPool(base::StringToWString(name, base::STRING_MODE_UTF8))->LoadFromProfile(text);
    }
}

QstItem* QstGameControllerScene::FindItem(const std::wstring& qualified)
{
    const size_t colon = qualified.find(L':');
    if (colon == std::wstring::npos)
        return nullptr;
    return StoreAll::Instance()->GetLevel(qualified.substr(0, colon))->GetLoadedItem(qualified.substr(colon + 1));
}

QstScene* QstGameControllerScene::FindScene(std::wstring& name)
{
    const size_t colon = name.find(L':');
    if (colon == std::wstring::npos)
        return nullptr;
    const std::wstring scene = name.substr(0, colon);
    name.erase(0, colon + 1);
    return StoreAll::Instance()->GetLevel(scene);
}

void QstGameControllerScene::GetLoadedScenes(std::vector<QstScene*>& scenes) const
{
    const auto& levels = StoreAll::Instance()->m_levels;
    scenes.resize(levels.size());
    std::transform(levels.begin(), levels.end(), scenes.begin(),
                   [](const auto& entry) { return entry.second.get(); });
}

void QstGameControllerScene::EnumHogs(std::vector<SHogData>& hogs)
{
    for (auto& [name, scene] : StoreAll::Instance()->m_levels)
        scene->EnumHogs(hogs);
}

void QstGameControllerScene::PrivateReleaseLevel()
{
    mLevel = nullptr;
}

} // namespace Sexy
