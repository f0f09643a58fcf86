#include "Src/Game/quest/AllScenes.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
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
    StoreAll* store = StoreAll::Instance();
    for (const std::string& name : names)
        if (!name.empty())
            scenes.push_back(store->GetLevel(base::StringToWString(name, base::STRING_MODE_UTF8)));
    return scenes;
}

void LoadAllScenesFromProfile()
{
    for (QstScene* scene : GetAllScenes())
        scene->LoadFromProfile();
}

void PrepareAllScenes()
{
    for (QstScene* scene : GetAllScenes())
        scene->MarkUseTargets();
}

} // namespace Sexy
