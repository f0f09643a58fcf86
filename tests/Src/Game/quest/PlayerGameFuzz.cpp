// libFuzzer target: the input is a player store ("profiles.xml") read over a small fixed game of
// three scenes, the way a returning player's game starts: the progress record and the totem,
// every scene's saved state (items, close-ups, running actions, hidden-object lists, dialogues),
// then the inventory pools; the scenes are prepared, played for a few frames, saved back and
// released. Damaged saves must be refused piece by piece, never crash or leak.
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/AllScenes.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

app::Application* app::CreateApplication()
{
    return nullptr;
}

namespace
{

struct SceneFiles
{
    const char* name;
    const char* layers;
    const char* scene;
};

// hall: items with pool states and uses, a close-up, a dialogue, waits that can be saved mid-way.
// cellar: a hidden-object scene with a list of one whole and one two-part entry.
// attic: no scene file at all (a name the list holds, which the player may have saved).
const SceneFiles kScenes[] = {
    {"hall",
     "<Layers>"
     "<Layer name=\"main/bg\" x=\"0\" y=\"0\" width=\"1024\" height=\"768\" ind=\"0\"/>"
     "<Layer name=\"main/key\" x=\"300\" y=\"400\" width=\"10\" height=\"6\" ind=\"1\"/>"
     "<Layer name=\"main/key_pool\" x=\"10\" y=\"20\" width=\"40\" height=\"30\" ind=\"2\"/>"
     "<Layer name=\"main/door\" x=\"100\" y=\"200\" width=\"50\" height=\"80\" ind=\"3\"/>"
     "<Layer name=\"box/back\" x=\"262\" y=\"134\" width=\"500\" height=\"500\" ind=\"4\"/>"
     "<Layer name=\"box/lid\" x=\"400\" y=\"300\" width=\"200\" height=\"120\" ind=\"5\"/>"
     "</Layers>",
     "<Scene ambient_sounds=\"\">"
     "<Dialog id=\"talk\" pos=\"100,50\" start_text=\"hello\">"
     "<Theme id=\"way\" enabled=\"1\" caption=\"c_way\" text=\"t_way\"><Wait name=\"tw\" time=\"1\"/></Theme>"
     "<Theme id=\"bye\" enabled=\"0\" caption=\"c_bye\" text=\"t_bye\"/></Dialog>"
     "<OnEnter><Wait name=\"enter\" time=\"2\"><Wait name=\"inner\" time_min=\"1\" time_max=\"3\"/></Wait></OnEnter>"
     "<Item name=\"key\"><State name=\"normal\" image=\"main/key\">"
     "<OnClick><ToPool new_state=\"pool\"/></OnClick></State>"
     "<State name=\"pool\" image=\"main/key_pool\">"
     "<OnUse target_item=\"hall:door\" target_item_state=\"closed\"><SetState item=\"hall:door\" "
     "new_state=\"open\"/></OnUse></State></Item>"
     "<Item name=\"lamp\" artefact=\"lamp\" artefact_num=\"3\"><State name=\"normal\" image=\"main/key\"/>"
     "<State name=\"pool\" image=\"main/key_pool\"/></Item>"
     "<Item name=\"door\" start_state=\"closed\"><State name=\"closed\" image=\"main/door\">"
     "<OnClick><Shake name=\"rattle\" time=\"0.5\"/></OnClick></State>"
     "<State name=\"open\" image=\"main/door\"/></Item>"
     "<Item name=\"lid\"><State name=\"shut\" image=\"box/lid\"/><State name=\"up\" image=\"box/lid\"/></Item>"
     "<Field name=\"main\" mask=\"main/\"/>"
     "<Field name=\"box\" mask=\"box/\" type=\"closeup\"/>"
     "</Scene>"},
    {"cellar",
     "<Layers>"
     "<Layer name=\"main/bg\" x=\"0\" y=\"0\" width=\"1024\" height=\"768\" ind=\"0\"/>"
     "<Layer name=\"main/coin\" x=\"50\" y=\"60\" width=\"8\" height=\"8\" ind=\"1\"/>"
     "<Layer name=\"main/coin_pool\" x=\"50\" y=\"60\" width=\"8\" height=\"8\" ind=\"2\"/>"
     "</Layers>",
     "<Scene ambient_sounds=\"\" is_frog=\"1\" exit_scene=\"hall\">"
     "<Romashka name=\"list\" pos=\"0,0\"><RomashkaItem tag=\"c\" item=\"coin\"/>"
     "<RomashkaItem tag=\"p\"><RomashkaItemPart item=\"p1\"/><RomashkaItemPart item=\"p2\"/></RomashkaItem>"
     "</Romashka>"
     "<Item name=\"coin\"><State name=\"normal\" image=\"main/coin\"/><State name=\"pool\" image=\"main/coin_pool\"/></Item>"
     "<Item name=\"p1\"><State name=\"normal\" image=\"main/coin\"/></Item>"
     "<Item name=\"p2\"><State name=\"normal\" image=\"main/coin\"/></Item>"
     "<Field name=\"main\" mask=\"main/\"/>"
     "</Scene>"},
};

// The game data below the current directory, where the scene store looks, for the whole run.
void RemoveGame()
{
    std::error_code ec;
    for (const SceneFiles& s : kScenes)
    {
        std::filesystem::remove_all(std::string("data.dat/scenes/") + s.name, ec);
        std::filesystem::remove(std::string("data.dat/scenes/") + s.name + ".xml", ec);
    }
}

void WriteGame()
{
    static const bool written = []
    {
        for (const SceneFiles& s : kScenes)
        {
            const std::string base = std::string("data.dat/scenes/") + s.name;
            std::filesystem::create_directories(base);
            std::ofstream(base + "/layers.xml") << s.layers;
            std::ofstream(base + ".xml") << s.scene;
        }
        std::atexit(RemoveGame);
        file::RegisterImageContainers();
        g_gameIni.SetValue("Clusters", "Scenes", "hall,cellar,attic");
        g_gameIni.SetValue("Game", "GenerateHintIds", "1");
        return true;
    }();
    (void)written;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteGame();
    fuzz::LoadPlayerStore(data, size);

    if (Sexy::PlayerInfo* player = Sexy::GameControllerCommon::GetPlayerInfo())
        player->Load();
    QstTotemData totem;
    totem.Load();

    Sexy::LoadAllScenesFromProfile();
    Sexy::PrepareAllScenes();
    Sexy::QstGameControllerScene* controller = Sexy::QstGameControllerScene::Instance();
    for (Sexy::QstScene* scene : Sexy::GetAllScenes())
    {
        controller->SetLevelName(scene->GetName());
        for (int frame = 0; frame < 3; ++frame)
            scene->UpdateActions(0.5f);
        scene->SaveToProfile();
    }
    for (const auto& [name, pool] : controller->GetPools())
        pool->LoadFromProfile(pool->SaveToProfile());
    if (Sexy::PlayerInfo* player = Sexy::GameControllerCommon::GetPlayerInfo())
        player->Save();
    totem.Save();

    controller->ReleaseController();
    controller->SetLevelName(L"");
    Sexy::StoreAll::Instance()->ReleaseAll();
    return 0;
}
