// Loads one quest scene with the game's own loader, through the scene controller, and prints what
// it read, or plays it:
//
//     cvscene <data folder or data pack> <scene>
//     cvscene <data folder or data pack> <scene> [--restore FILE] [--list NAME] [--open FIELD]...
//             [--frames N] [--script STEPS] [--png out.png] [--state FILE] [--panel]
//
// The data folder is the game's working folder (its "data.dat/" below it, as a folder or as the
// pack "data.dat.dat"); given a pack file, its folder is the data folder and the pack serves
// "data.dat/". The first form prints the summary: the picture layers with their drawing order,
// items with their states and each state's layers (drawing order, place, flags, kind), fields with
// their layers, hidden-object lists, dialogues and event groups, one line per thing. No window,
// renderer or sound is made: pictures are not loaded.
//
// The second form plays the scene off-screen (1024 x 768, SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise): it activates the scene with an empty pool, loads its pictures,
// the list font and the texts (res/en_lang.xml); --restore loads the saved state in FILE, --list
// makes that hidden-object list current and enters the scene, and each --open opens that close-up
// as the scene's actions do; then it runs N frames of 1/60 s (1 unless given), each the scene's
// frame update (the actions of every stored scene, the popup fields, the list ...) and its drawing
// with the overlay. STEPS are the game's scripted input ("<seconds> <command> [arguments]"
// separated by ';'): move, down, up and click X Y go to the scene's mouse at the first frame at or
// after their time, and shot PATH writes that frame as a PNG. Every change of the hovered layer, of
// the cursor kind and of the popup stack is printed ("hover <layer>", "cursor <kind>", "push
// <field>", "pop <field>", with the frame number first). --png writes the last frame; --state
// writes the scene's saved state at the end; --panel prints the current list's panel texts
// ("panel <x>,<y> <text>"). With --restore, --list, --state or --panel the run ends with
// "open <fields>", the open close-ups bottom to top. Relative output paths start at the data
// folder. A scene that does not load prints the load's error line on standard error and exits 1.
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Platform/AppKit/TestScript.h"
#include "Platform/OpenGL/OpenGL.h"
#include "Platform/OpenGL/PngWrite.h"
#include "Src/Game/Game.h"
#include "Src/Game/quest/GameControllerCommon.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstSceneReport.h"
#include "tools/StderrLog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

app::Application* app::CreateApplication()
{
    return nullptr;
}

namespace
{

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kFrame = 1.0f / 60.0f;

struct Options
{
    std::vector<std::string> open;
    int frames = 1;
    std::string script;
    std::string png;
    std::string restore, list, state;
    bool panel = false;
    bool play = false;
    // The run ends with the open close-ups.
    bool reportOpen = false;
};

int Fail(const char* what)
{
    std::fprintf(stderr, "cvscene: %s\n", what);
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 3; i < argc; ++i)
    {
        const std::string option = argv[i];
        options.play = true;
        if (option == "--panel")
        {
            options.panel = options.reportOpen = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (option == "--open")
            options.open.push_back(value);
        else if (option == "--restore")
            options.restore = value;
        else if (option == "--list")
            options.list = value;
        else if (option == "--state")
            options.state = value;
        else if (option == "--frames")
        {
            char* end = nullptr;
            const long n = std::strtol(value, &end, 10);
            if (*value == '\0' || *end != '\0' || n < 1 || n > 100000)
                return false;
            options.frames = int(n);
        }
        else if (option == "--script")
            options.script = value;
        else if (option == "--png")
            options.png = value;
        else
            return false;
        options.reportOpen |= option == "--restore" || option == "--list" || option == "--state";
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

void LoadListFont(Game& game)
{
    game.m_listFont = resource::ResourceManager::Instance()->Get<render::BMFont>(L"data.dat/fonts/Franklin18");
    if (!game.m_listFont.Get())
        return;
    game.m_listFont->SetRender(game.GetRender());
    if (game.m_listFont->Load() != CV_OK)
        game.m_listFont = resource::ResPtr<render::BMFont>();
}

// Prints what changed since the last look: the hover, the cursor kind and the popup stack.
class Watch
{
public:
    explicit Watch(Sexy::QstScene& scene) : m_scene(scene), m_stack(scene.m_popupFields) {}

    void Look(int frame)
    {
        const Sexy::QstField* top = m_scene.m_popupFields.empty() ? nullptr : m_scene.m_popupFields.back();
        const std::wstring hover = top && top->m_hoverLayer ? top->m_hoverLayer->GetStringDesc() : L"-";
        if (hover != m_hover)
            std::printf("%d hover %s\n", frame, base::WStringToString(hover, 1).c_str());
        m_hover = hover;
        const int cursor = gGame->GetCursorType();
        if (cursor != m_cursor)
            std::printf("%d cursor %d\n", frame, cursor);
        m_cursor = cursor;
        const std::vector<Sexy::QstField*>& now = m_scene.m_popupFields;
        size_t same = 0;
        while (same < now.size() && same < m_stack.size() && now[same] == m_stack[same])
            ++same;
        for (size_t i = m_stack.size(); i > same; --i)
            std::printf("%d pop %s\n", frame, base::WStringToString(m_stack[i - 1]->GetName(), 1).c_str());
        for (size_t i = same; i < now.size(); ++i)
            std::printf("%d push %s\n", frame, base::WStringToString(now[i]->GetName(), 1).c_str());
        m_stack = now;
        std::fflush(stdout);
    }

private:
    Sexy::QstScene& m_scene;
    std::vector<Sexy::QstField*> m_stack;
    std::wstring m_hover = L"-";
    int m_cursor = -1;
};

bool WriteTarget(render::RenderTarget* target, const std::string& path)
{
    // The target's rows run bottom-up in the device with its own projection: row 0 is the top.
    std::vector<uint8_t> rgba(size_t(kWidth) * size_t(kHeight) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER,
                      static_cast<render::TextureOSX*>(target->GetTexture())->GetFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return png::WritePng(path, kWidth, kHeight, rgba);
}

// One scripted pointer step through the scene's mouse; false for a command this tool does not play.
bool Apply(Sexy::QstScene& scene, const appkit::ScriptStep& step)
{
    if (step.command == "shot")
        return true;
    if (step.arguments.size() != 2)
        return false;
    const int x = std::atoi(step.arguments[0].c_str());
    const int y = std::atoi(step.arguments[1].c_str());
    if (step.command == "move")
        scene.MouseMove(x, y);
    else if (step.command == "down")
        scene.MouseDown(x, y, 0, 1);
    else if (step.command == "up")
        scene.MouseUp(x, y, 0, 1);
    else if (step.command == "click")
    {
        scene.MouseDown(x, y, 0, 1);
        scene.MouseUp(x, y, 0, 1);
    }
    else
        return false;
    return true;
}

int Play(const std::wstring& name, const Options& options)
{
    std::string restored;
    if (!options.restore.empty() && !ReadFile(options.restore, restored))
    {
        std::fprintf(stderr, "cvscene: cannot read %s\n", options.restore.c_str());
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    base::MainLog::Instance()->AddPlainTextLog(new StderrLog("cvscene"));
    // The window outlives the game, whose renderer draws into it.
    auto window = std::make_unique<app::WindowOSX>(nullptr, false, false, false);
    Game game;
    if (window->Create(0, 0, 64, 64, false, L"cvscene") != CV_OK)
        return Fail("no OpenGL window");
    auto owned = std::make_unique<render::RenderOSX>();
    render::tagRenderSettings settings;
    settings.width = 64;
    settings.height = 64;
    if (owned->Init(window.get(), settings) != CV_OK)
        return Fail("no OpenGL renderer");
    render::Render* render = owned.get();
    game.SetRender(std::move(owned));
    render::RenderTarget* target = nullptr;
    if (render->CreateRenderTarget(kWidth, kHeight, &target, true) != CV_OK)
        return Fail("no off-screen target");
    std::unique_ptr<render::RenderTarget> ownedTarget(target);

    if (file::FileManager::Instance()->IsFileExist(L"data.dat/fx/fx.ptc"))
    {
        render::ParticleSystem::Instance()->directory = "data.dat/fx/";
        render::ParticleSystem::Instance()->Load("fx.ptc", render);
    }
    Sexy::GameControllerCommon::Instance();
    lang::Lang::Instance()->Load(L"res/en_lang.xml");
    LoadListFont(game);

    int status = 0;
    {
        // Through the controller, as the game fetches its scenes: the frame update drives the
        // actions of every stored scene.
        Sexy::QstGameControllerScene* controller = Sexy::QstGameControllerScene::Instance();
        controller->SetCurrentScene(name, base::StringToWString(options.list, 1));
        Sexy::QstScene& scene = *controller->GetLevel();
        if (!scene.GetLoadError().empty())
        {
            std::fprintf(stderr, "%s\n", scene.GetLoadError().c_str());
            controller->ReleaseController();
            game.m_listFont = resource::ResPtr<render::BMFont>();
            return 1;
        }
        const std::string key = base::WStringToString(name, 1);
        if (!options.restore.empty())
        {
            Prof::Instance()->SetValue("Scenes", key, restored);
            scene.LoadFromProfile();
        }
        Sexy::QstPoolData pool;
        scene.Activate(&pool, {}, 0, {}, {}, {}, {});
        scene.LoadResources();
        if (!options.list.empty())
            scene.SetCurrentRomashka(base::StringToWString(options.list, 1));
        scene.RunOnCompleteLoad();
        Watch watch(scene);
        watch.Look(0);
        for (const std::string& field : options.open)
            if (!scene.AddPopupField(base::StringToWString(field, 1), false, true))
            {
                std::fprintf(stderr, "cvscene: no field \"%s\"\n", field.c_str());
                status = 1;
            }
        watch.Look(0);

        const std::vector<appkit::ScriptStep> steps = appkit::ParseTestScript(options.script);
        size_t next = 0;
        for (int frame = 0; frame < options.frames; ++frame)
        {
            const double now = frame * double(kFrame);
            std::vector<std::string> shots;
            // A step belongs to the first frame at or after its time.
            while (next < steps.size() && steps[next].time <= now + 1e-9)
            {
                const appkit::ScriptStep& step = steps[next++];
                if (!Apply(scene, step))
                {
                    std::fprintf(stderr, "cvscene: the step \"%s\" is not played here\n",
                                 step.command.c_str());
                    status = 1;
                }
                if (step.command == "shot" && !step.arguments.empty())
                    shots.push_back(step.arguments[0]);
                watch.Look(frame);
            }
            scene.Update(kFrame);
            watch.Look(frame);
            {
                // The graphics began the scene outside a frame: its end replays the drawing.
                render::Graphics g(target);
                const float clear[4] = {0, 0, 0, 1};
                g.Clear(render::CLEAR_COLOR, clear, 1, 0);
                scene.Draw(&g);
                scene.DrawOverlay(&g);
            }
            for (const std::string& shot : shots)
                if (!WriteTarget(target, shot))
                {
                    std::fprintf(stderr, "cvscene: cannot write %s\n", shot.c_str());
                    status = 1;
                }
        }
        if (!options.png.empty() && !WriteTarget(target, options.png))
        {
            std::fprintf(stderr, "cvscene: cannot write %s\n", options.png.c_str());
            status = 1;
        }
        if (options.panel)
            if (Sexy::QstRomashka* list = scene.GetCurrentRomashka())
            {
                std::vector<Sexy::QstRomashka::SPanelText> texts;
                list->LayoutPanel(texts);
                for (const auto& text : texts)
                    std::printf("panel %d,%d %s\n", int(text.x), int(text.y),
                                base::WStringToString(text.text, 1).c_str());
            }
        if (options.reportOpen)
        {
            std::string open;
            for (const Sexy::QstField* field : scene.m_popupFields)
                open += (open.empty() ? "" : ",") + base::WStringToString(field->GetName(), 1);
            std::printf("open %s\n", open.c_str());
        }
        if (!options.state.empty())
        {
            scene.SaveToProfile();
            std::ofstream out(options.state, std::ios::binary);
            if (!(out << Prof::Instance()->GetString("Scenes", key)))
            {
                std::fprintf(stderr, "cvscene: cannot write %s\n", options.state.c_str());
                status = 1;
            }
        }
        // The pictures go while their renderer is still there.
        controller->ReleaseController();
    }
    game.m_listFont = resource::ResPtr<render::BMFont>();
    render::ParticleSystem::Instance()->ReleaseAtlases();
    Sexy::GameControllerCommon::Instance()->DeletePictureSets();
    ownedTarget.reset();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc < 3 || !ParseOptions(argc, argv, options))
        return Fail("usage: cvscene <data folder or data pack> <scene> [--restore FILE] [--list NAME] "
                    "[--open FIELD]... [--frames N] [--script STEPS] [--png out.png] [--state FILE] [--panel]");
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

    const std::wstring name = base::StringToWString(argv[2], 1);
    if (options.play)
        return Play(name, options);
    Sexy::QstGameControllerScene* controller = Sexy::QstGameControllerScene::Instance();
    controller->SetCurrentScene(name, std::wstring());
    Sexy::QstScene& scene = *controller->GetLevel();
    if (!scene.GetLoadError().empty())
    {
        std::fprintf(stderr, "%s\n", scene.GetLoadError().c_str());
        return 1;
    }
    const std::string summary = Sexy::DescribeScene(scene);
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    return 0;
}
