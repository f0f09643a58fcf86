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
//     --shot FILE      the scene drawn as the board draws it (scene, then overlay) into a
//                      1024 x 768 off-screen target over opaque black, written as a PNG; the
//                      scene's pictures, the list font and the texts are loaded for it (SDL's
//                      offscreen driver unless SDL_VIDEODRIVER says otherwise)
// With any option the summary ends with "open <names>": the open close-ups, bottom to top.
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Platform/OpenGL/OpenGL.h"
#include "Platform/OpenGL/PngWrite.h"
#include "Src/Game/Game.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/QstGameControllerScene.h"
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
    std::string restore, list, state, shot;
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
        else if (option == "--shot")
            options.shot = value;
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

constexpr int kShotWidth = 1024, kShotHeight = 768;

// The game object over a renderer of an off-screen window, so that scenes load their pictures and
// the list font as in the game.
struct ShotContext
{
    std::unique_ptr<app::WindowOSX> window;
    Game* game = nullptr;
    render::RenderTarget* target = nullptr;

    bool Open()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = std::make_unique<app::WindowOSX>(nullptr, false, false, false);
        if (window->Create(0, 0, 64, 64, false, L"cvscene") != CV_OK)
            return false;
        auto render = std::make_unique<render::RenderOSX>();
        render::tagRenderSettings settings;
        settings.width = 64;
        settings.height = 64;
        if (render->Init(window.get(), settings) != CV_OK)
            return false;
        if (render->CreateRenderTarget(kShotWidth, kShotHeight, &target, true) != CV_OK)
            return false;
        game = new Game;
        game->SetRender(std::move(render));
        return true;
    }
    void LoadListFont()
    {
        game->m_listFont = resource::ResourceManager::Instance()->Get<render::BMFont>(L"data.dat/fonts/Franklin18");
        if (game->m_listFont.Get())
        {
            game->m_listFont->SetRender(game->GetRender());
            if (game->m_listFont->Load() != CV_OK)
                game->m_listFont = resource::ResPtr<render::BMFont>();
        }
    }
    bool Shoot(Sexy::QstScene& scene, const std::string& path)
    {
        {
            // The graphics began the scene outside a frame: its end replays the drawing.
            render::Graphics g(target);
            const float clear[4] = {0, 0, 0, 1};
            g.Clear(render::CLEAR_COLOR, clear, 1, 0);
            scene.Draw(&g);
            scene.DrawOverlay(&g);
        }
        std::vector<uint8_t> rgba(size_t(kShotWidth) * kShotHeight * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<render::TextureOSX*>(target->GetTexture())->GetFramebuffer());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kShotWidth, kShotHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return png::WritePng(path, kShotWidth, kShotHeight, rgba);
    }
    void Close()
    {
        if (game)
            game->m_listFont = resource::ResPtr<render::BMFont>();
        delete target;
        delete game;
        window.reset();
    }
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc < 3 || !ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: cvscene <data folder or data pack> <scene> [--restore FILE] [--list NAME] "
                             "[--open FIELD]... [--frames N] [--state FILE] [--panel]\n");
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
    const fs::path shotPath = options.shot.empty() ? fs::path() : fs::absolute(options.shot, ec);
    fs::current_path(folder, ec);
    if (ec)
    {
        std::fprintf(stderr, "cvscene: cannot enter %s\n", folder.string().c_str());
        return 2;
    }
    // As the game maps its data prefix; the pack answers only while it exists.
    file::FileManager::Instance()->archives[L"data.dat/"] = pack;
    file::RegisterImageContainers();

    ShotContext shot;
    if (!options.shot.empty() && !shot.Open())
    {
        std::fprintf(stderr, "cvscene: no off-screen renderer for the shot\n");
        shot.Close();
        return 1;
    }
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
    if (!shotPath.empty())
    {
        lang::Lang::Instance()->Load(L"res/en_lang.xml");
        shot.LoadListFont();
        scene->LoadResources();
        const bool written = shot.Shoot(*scene, shotPath.string());
        controller->ReleaseController();
        shot.Close();
        if (!written)
        {
            std::fprintf(stderr, "cvscene: cannot write %s\n", shotPath.string().c_str());
            return 1;
        }
    }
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
