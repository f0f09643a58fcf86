/*
 * Builds the list of scenes from the configuration and runs the passes that cover all of them:
 * restoring saved state, then marking use targets and building hint ids. Both passes get their
 * scenes through GetAllScenes, so calling either one can load scenes that the store doesn't hold
 * yet.
 */
#include "Src/Game/quest/AllScenes.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Path.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"

#include <string>

namespace Sexy
{

std::vector<QstScene*> GetAllScenes()
{
    std::vector<std::string> names;
    g_gameIni.GetList(names, "Clusters", "Scenes");
    std::vector<QstScene*> scenes;
    scenes.reserve(names.size());
    StoreAll* store = StoreAll::Instance();
    bool emptyName = false;
    for (const std::string& name : names)
    {
        // An empty piece ("a,,b" or a trailing comma) would make a scene without a name.
        if (name.empty())
        {
            emptyName = true;
            continue;
        }
        const std::wstring wide = base::StringToWString(name, base::STRING_MODE_UTF8);
        // A name for which no path comes back is skipped without a log line, before the store is
        // asked for its level.
        if (file::JoinDataName(L"data.dat/scenes/", wide + L".xml", L"res/game.xml").empty())
            continue;
        scenes.push_back(store->GetLevel(wide));
    }
    if (emptyName)
        CV_LOG_ERROR(L"The scene list Clusters/Scenes holds empty names; they are left out");
    return scenes;
}

void LoadAllScenesFromProfile()
{
    for (QstScene* scene : GetAllScenes())
        scene->LoadFromProfile();
    QstGameControllerScene::Instance()->LoadPools();
}

void PrepareAllScenes()
{
    // The list is fetched once, so both loops below visit the same scenes in the same order.
    const std::vector<QstScene*> scenes = GetAllScenes();
    for (QstScene* scene : scenes)
        scene->MarkUseTargets();
    if (g_gameIni.GetInt("GenerateHintIds", "Game", 0) != 1)
        return;
    for (QstScene* scene : scenes)
        scene->GenerateHintIds();
}

} // namespace Sexy
