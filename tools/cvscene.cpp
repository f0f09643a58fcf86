// Loads one quest scene with the game's own loader and prints what it read:
//
//     cvscene <data folder or data pack> <scene>
//
// The data folder is the game's working folder (its "data.dat/" below it, as a folder or as the
// pack "data.dat.dat"); given a pack file, its folder is the data folder and the pack serves
// "data.dat/". The summary lists the picture layers with their drawing order, items with their
// states and each state's layers (drawing order, place, flags, kind), fields with their layers,
// hidden-object lists, dialogues and event groups, one line per thing. A scene that does not load
// prints the load's error line on standard error and exits 1. No window, renderer or sound is
// made: pictures are not loaded.
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstSceneReport.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

app::Application* app::CreateApplication()
{
    return nullptr;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: cvscene <data folder or data pack> <scene>\n");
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
    fs::current_path(folder, ec);
    if (ec)
    {
        std::fprintf(stderr, "cvscene: cannot enter %s\n", folder.string().c_str());
        return 2;
    }
    // As the game maps its data prefix; the pack answers only while it exists.
    file::FileManager::Instance()->archives[L"data.dat/"] = pack;
    file::RegisterImageContainers();

    Sexy::QstScene scene(base::StringToWString(argv[2], 1));
    if (!scene.Init())
    {
        std::fprintf(stderr, "%s\n", scene.GetLoadError().c_str());
        return 1;
    }
    const std::string summary = Sexy::DescribeScene(scene);
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    return 0;
}
