// Loads one quest scene with the game's own loader, through the scene controller, and prints what
// it read:
//
//     cvscene <data folder or data pack> <scene> [options]
//
// The data folder is the game's working folder (its "data.dat/" below it, as a folder or as the
// pack "data.dat.dat"); given a pack file, its folder is the data folder and the pack serves
// "data.dat/". The summary lists the picture layers with their drawing order, items with their
// states and each state's layers (drawing order, place, flags, kind), fields with their layers,
// hidden-object lists, dialogues and event groups, one line per thing. A scene that does not load
// prints the load's error line on standard error and exits 1. No window, renderer or sound is
// made: pictures are not loaded.
//
// Options, applied in this order before the summary is printed:
//     --restore FILE   the saved state in FILE is loaded into the scene first
//     --list NAME      the hidden-object list NAME is made current and the scene entered
//     --open FIELD     the close-up FIELD is opened as a click would (repeatable)
//     --frames N       N frame updates of 1/60 s
//     --state FILE     the scene's saved state is written to FILE at the end
//     --panel          after the summary, one line per text of the current list's panel:
//                      "panel <x>,<y> <text>" (texts from res/en_lang.xml)
// With any option the summary ends with "open <names>": the open close-ups, bottom to top.
//
//     cvscene <data folder or data pack> --all
//
// prepares the whole game as a player's start does: every scene of res/game.xml's list
// Clusters/Scenes is made, restored from the (empty) player store and prepared, and one line per
// listed scene tells what it holds: "scene <name> items=<n> fields=<n> use_targets=<n>
// hint_ids=<n>", or "scene <name> error <the load's cause>"; the exit code is 1 when any failed.
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/quest/AllScenes.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstSceneReport.h"
#include "tools/StderrLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

app::Application* app::CreateApplication()
{
    return nullptr;
}

namespace
{

struct Options
{
    std::string restore, list, state;
    std::vector<std::string> open;
    int frames = 0;
    bool panel = false;
};

// False on an unknown option or a missing value.
bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 3; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--panel")
        {
            options.panel = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const std::string value = argv[++i];
        if (option == "--restore")
            options.restore = value;
        else if (option == "--list")
            options.list = value;
        else if (option == "--state")
            options.state = value;
        else if (option == "--open")
            options.open.push_back(value);
        else if (option == "--frames")
        {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (*end || n < 0 || n > 100000)
                return false;
            options.frames = int(n);
        }
        else
            return false;
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return true;
}

// The whole game's preparation over the configured scene list, one line per listed scene.
int RunAll()
{
    g_gameIni.Load(L"res/game.xml");
    base::MainLog::Instance()->AddPlainTextLog(new StderrLog("cvscene"));
    Sexy::LoadAllScenesFromProfile();
    Sexy::PrepareAllScenes();
    int code = 0;
    std::string out;
    for (Sexy::QstScene* scene : Sexy::GetAllScenes())
    {
        out += "scene " + base::WStringToString(scene->GetName(), 1);
        if (!scene->GetLoadError().empty())
        {
            out += " error " + scene->GetLoadError() + "\n";
            code = 1;
            continue;
        }
        int targets = 0, hints = 0;
        for (const auto& [itemName, item] : scene->m_items)
            for (const auto& [stateName, state] : item->m_states)
            {
                targets += state->m_isUseTarget;
                hints += !state->m_hintId.empty();
            }
        out += " items=" + std::to_string(scene->m_items.size()) +
               " fields=" + std::to_string(scene->m_fields.size()) +
               " use_targets=" + std::to_string(targets) + " hint_ids=" + std::to_string(hints) + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    const bool all = argc == 3 && std::string(argv[2]) == "--all";
    Options options;
    if (argc < 3 || (!all && !ParseOptions(argc, argv, options)))
    {
        std::fprintf(stderr,
                     "usage: cvscene <data folder or data pack> <scene> [--restore FILE] [--list NAME] "
                     "[--open FIELD]... [--frames N] [--state FILE] [--panel]\n"
                     "       cvscene <data folder or data pack> --all\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path data = argv[1];
    std::error_code ec;
    std::wstring pack = L"data.dat.dat";
    fs::path folder = data;
    if (fs::is_regular_file(data, ec))
    {
        folder = data.has_parent_path() ? data.parent_path() : fs::path(".");
        pack = base::StringToWString(data.filename().string(), 1);
    }
    else if (!fs::is_directory(data, ec))
    {
        std::fprintf(stderr, "cvscene: no data folder or pack at %s\n", argv[1]);
        return 2;
    }
    std::string restored;
    if (!options.restore.empty() && !ReadFile(options.restore, restored))
    {
        std::fprintf(stderr, "cvscene: cannot read %s\n", options.restore.c_str());
        return 2;
    }
    // Relative output paths stay where the caller is.
    const fs::path statePath = options.state.empty() ? fs::path() : fs::absolute(options.state, ec);
    fs::current_path(folder, ec);
    if (ec)
    {
        std::fprintf(stderr, "cvscene: cannot enter %s\n", folder.string().c_str());
        return 2;
    }
    // As the game maps its data prefix; the pack answers only while it exists.
    file::FileManager::Instance()->archives[L"data.dat/"] = pack;
    file::RegisterImageContainers();
    if (all)
        return RunAll();

    const std::wstring name = base::StringToWString(argv[2], 1);
    const std::wstring list = base::StringToWString(options.list, 1);
    Sexy::QstGameControllerScene* controller = Sexy::QstGameControllerScene::Instance();
    controller->SetCurrentScene(name, list);
    Sexy::QstScene* scene = controller->GetLevel();
    if (!scene || !scene->GetLoadError().empty())
    {
        std::fprintf(stderr, "%s\n", scene ? scene->GetLoadError().c_str() : "cvscene: no scene");
        return 1;
    }
    // What the runtime and the state load report goes to the standard error; the load's own
    // failure is the one line above.
    base::MainLog::Instance()->AddPlainTextLog(new StderrLog("cvscene"));
    if (!options.restore.empty())
    {
        Prof::Instance()->SetValue("Scenes", argv[2], restored);
        scene->LoadFromProfile();
    }
    if (!options.list.empty())
    {
        scene->SetCurrentRomashka(list);
        scene->RunOnCompleteLoad();
    }
    for (const std::string& field : options.open)
        if (!scene->AddPopupField(base::StringToWString(field, 1), false, true))
            std::fprintf(stderr, "cvscene: no field %s\n", field.c_str());
    for (int i = 0; i < options.frames; ++i)
        scene->Update(1.0f / 60.0f);

    std::string summary = Sexy::DescribeScene(*scene);
    std::string open;
    for (const Sexy::QstField* field : scene->m_popupFields)
        open += (open.empty() ? "" : ",") + base::WStringToString(field->GetName(), 1);
    if (argc > 3)
        summary += "open " + open + "\n";
    if (options.panel)
        if (Sexy::QstRomashka* current = scene->GetCurrentRomashka())
        {
            lang::Lang::Instance()->Load(L"res/en_lang.xml");
            std::vector<Sexy::QstRomashka::SPanelText> texts;
            current->LayoutPanel(texts);
            for (const auto& text : texts)
                summary += "panel " + std::to_string(int(text.x)) + "," + std::to_string(int(text.y)) + " " +
                           base::WStringToString(text.text, 1) + "\n";
        }
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    if (!statePath.empty())
    {
        scene->SaveToProfile();
        const std::string text = Prof::Instance()->GetString("Scenes", argv[2]);
        std::ofstream out(statePath, std::ios::binary);
        if (!(out << text))
        {
            std::fprintf(stderr, "cvscene: cannot write %s\n", statePath.string().c_str());
            return 1;
        }
    }
    return 0;
}
