#include "Src/Game/quest/QstGameControllerScene.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Prof.h"
#include "Src/Game/quest/QstScene.h"

namespace Sexy
{

QstGameControllerScene::QstGameControllerScene()
{
    GameControllerCommon* state = GameControllerCommon::Instance();
    state->mListeners.push_back([this] { ReleaseController(); });
    state->mSetCurrentScene = [this](const std::wstring& name, const std::wstring& romashka)
    { SetCurrentScene(name, romashka); };
    state->mSaveScenes = [this] { SaveToProfiles(); };
}

QstGameControllerScene::~QstGameControllerScene()
{
    if (GameControllerCommon* state = GameControllerCommon::InstancePtr())
    {
        state->mSetCurrentScene = nullptr;
        state->mSaveScenes = nullptr;
    }
}

std::vector<base::SingletoneBase*> QstGameControllerScene::GetDependedList()
{
    return {GameControllerCommon::Instance(), StoreAll::Instance(), Prof::Instance()};
}

void QstGameControllerScene::SetCurrentScene(const std::wstring& name, const std::wstring& romashka)
{
    mLevelName = name;
    Prof* prof = Prof::Instance();
    prof->SetValue("Main", "LastScene", "scene:" + base::WStringToString(name, base::STRING_MODE_UTF8));
    prof->SetValue("Main", "LastSceneRomashka", base::WStringToString(romashka, base::STRING_MODE_UTF8));
}

QstItem* QstGameControllerScene::FindItem(const std::wstring& name)
{
    const size_t colon = name.find(L':');
    if (name.empty() || colon == std::wstring::npos)
        return nullptr;
    QstScene* scene = StoreAll::Instance()->GetLevel(name.substr(0, colon));
    return scene ? scene->GetItem(name.substr(colon + 1)) : nullptr;
}

void QstGameControllerScene::SaveToProfiles()
{
    for (auto& [name, scene] : StoreAll::Instance()->m_levels)
        scene->SaveToProfile();
}

void QstGameControllerScene::ReleaseController()
{
    SaveToProfiles();
    mLevel = nullptr;
    StoreAll::Instance()->ReleaseAll();
}

void QstGameControllerScene::PrivateReleaseLevel()
{
    mLevel = nullptr;
}

} // namespace Sexy
