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
//     --script STEPS   the game's scripted input ("<seconds> <command> [arguments]" separated by
//                      ';'): move, down, up and click X Y go to the scene as the board hands them
//                      on, at the first frame at or after their time; shot PATH writes that frame;
//                      hint presses the hint button as the board does ("<frame> hint <stays>
//                      [marker <x>,<y>]", and "<frame> bubble <section>/<key>" for a message)
//     --png FILE       the last frame as a PNG file
// With --script or --png the scene is drawn off-screen (1024 x 768, SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise) after each frame update, its pictures loaded, and every change of
// the hovered layer, of the cursor kind and of the popup stack is printed before the summary
// ("<frame> hover <layer>", "<frame> cursor <kind>", "<frame> push <field>", "<frame> pop <field>").
// With any option the summary ends with "open <names>": the open close-ups, bottom to top.
//
//     cvscene <data folder or data pack> --all
//
// prepares the whole game as a player's start does: every scene of res/game.xml's list
// Clusters/Scenes is made, restored from the (empty) player store and prepared, and one line per
// listed scene tells what it holds: "scene <name> items=<n> fields=<n> use_targets=<n>
// hint_ids=<n>", or "scene <name> error <the load's cause>"; the exit code is 1 when any failed.
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/IniXml.h"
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
#include "Src/Game/app/Game.h"
#include "Src/Game/quest/AllScenes.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstSceneReport.h"
#include "Src/Game/quest/StoreAll.h"
#include "tools/StderrLog.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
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
    std::string restore, list, state, script, png;
    std::vector<std::string> open;
    int frames = 0;
    bool panel = false;

    bool Draws() const { return !script.empty() || !png.empty(); }
};

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr float kFrame = 1.0f / 60.0f;

// The off-screen picture the scene is drawn into, with the game object whose renderer loads the
// scene's pictures; the window outlives the game, whose renderer draws into it.
struct Screen
{
    std::unique_ptr<app::WindowOSX> window;
    std::unique_ptr<Game> game;
    std::unique_ptr<render::RenderTarget> target;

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
        render::RenderTarget* made = nullptr;
        if (render->CreateRenderTarget(kWidth, kHeight, &made, true) != CV_OK)
            return false;
        target.reset(made);
        game = std::make_unique<Game>();
        render::Render* shared = render.get();
        game->SetRender(std::move(render));
        if (file::FileManager::Instance()->IsFileExist(L"data.dat/fx/fx.ptc"))
        {
            render::ParticleSystem::Instance()->directory = "data.dat/fx/";
            render::ParticleSystem::Instance()->Load("fx.ptc", shared);
        }
        // The texts and the fonts, as the game has them when a scene shows its list and text layers.
        lang::Lang::Instance()->Load(L"res/en_lang.xml");
        for (int slot = 0; slot < Game::kFontCount; ++slot)
            game->LoadFont(Game::kFontNames[slot], slot);
        return true;
    }
    void Draw(Sexy::QstScene& scene)
    {
        // The graphics began the scene outside a frame: its end replays the drawing.
        render::Graphics g(target.get());
        const float clear[4] = {0, 0, 0, 1};
        g.Clear(render::CLEAR_COLOR, clear, 1, 0);
        scene.Draw(&g);
        scene.DrawOverlay(&g);
    }
    bool Write(const std::string& path)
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
    void Close()
    {
        render::ParticleSystem::Instance()->ReleaseAtlases();
        target.reset();
        game.reset();
        window.reset();
    }
};

// Prints what changed since the last look: the hover, the cursor kind and the popup stack.
class Watch
{
public:
    explicit Watch(Sexy::QstScene& scene) : m_scene(scene) {}

    void Look(int frame)
    {
        const Sexy::QstField* top = m_scene.m_popupFields.empty() ? nullptr : m_scene.m_popupFields.back();
        const std::wstring hover = top && top->m_hoverLayer ? top->m_hoverLayer->GetStringDesc() : L"-";
        if (hover != m_hover)
            std::printf("%d hover %s\n", frame, base::WStringToString(hover, 1).c_str());
        m_hover = hover;
        const int cursor = gGame ? gGame->GetCursorType() : 0;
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

// The frame the scripted steps play in, for the lines the scene's callbacks print.
int g_frame = 0;

void PrintBubble(void*, const std::wstring&, const std::wstring& section, const std::wstring& key, float)
{
    std::printf("%d bubble %s/%s\n", g_frame, base::WStringToString(section, 1).c_str(),
                base::WStringToString(key, 1).c_str());
}

// The hint button's press: its answer and where the hint marker stands.
void Hint(Sexy::QstScene& scene)
{
    scene.m_onMsgBubble = {nullptr, &PrintBubble};
    const bool stays = scene.ShowHint();
    std::printf("%d hint %d", g_frame, stays ? 1 : 0);
    if (const render::ParticleEmitter* marker = scene.m_sceneParticles[0].get())
        std::printf(" marker %g,%g", double(marker->GetPosition().x), double(marker->GetPosition().y));
    std::printf("\n");
}

// The script without this tool's own "hint" steps, whose times go to hints.
std::string TakeHintSteps(const std::string& script, std::vector<double>& hints)
{
    std::string rest;
    std::stringstream all(script);
    for (std::string item; std::getline(all, item, ';');)
    {
        std::istringstream words(item);
        double time = 0;
        std::string command, extra;
        if (words >> time >> command && command == "hint" && !(words >> extra))
            hints.push_back(time);
        else
            rest += item + ";";
    }
    return rest;
}

// One scripted step on the scene; false for a command this tool does not play.
bool Apply(Sexy::QstScene& scene, const appkit::ScriptStep& step)
{
    if (step.command == "shot")
        return !step.arguments.empty();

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

// The frames, with the scripted steps and the drawing when asked; false when a step or a picture
// failed.
bool RunFrames(Sexy::QstScene& scene, const Options& options, Screen* screen, const std::string& png,
               const std::filesystem::path& caller)
{
    bool ok = true;
    Watch watch(scene);
    if (screen)
        watch.Look(0);
    std::vector<double> hints;
    const std::vector<appkit::ScriptStep> steps = appkit::ParseTestScript(TakeHintSteps(options.script, hints));
    size_t next = 0, nextHint = 0;
    for (int frame = 0; frame < options.frames; ++frame)
    {
        std::vector<std::string> shots;
        // A step belongs to the first frame at or after its time.
        g_frame = frame;
        while (screen && nextHint < hints.size() && hints[nextHint] <= frame * double(kFrame) + 1e-9)
        {
            Hint(scene);
            ++nextHint;
            watch.Look(frame);
        }
        while (screen && next < steps.size() && steps[next].time <= frame * double(kFrame) + 1e-9)
        {
            const appkit::ScriptStep& step = steps[next++];
            if (!Apply(scene, step))
            {
                std::fprintf(stderr, "cvscene: the step \"%s\" is not played here\n", step.command.c_str());
                ok = false;
            }
            else if (step.command == "shot")
                // Relative output paths stay where the caller is.
                shots.push_back((caller / step.arguments[0]).string());
            watch.Look(frame);
        }
        scene.Update(kFrame);
        if (!screen)
            continue;
        watch.Look(frame);
        screen->Draw(scene);
        for (const std::string& shot : shots)
            if (!screen->Write(shot))
            {
                std::fprintf(stderr, "cvscene: cannot write %s\n", shot.c_str());
                ok = false;
            }
    }
    if (screen && !png.empty() && !screen->Write(png))
    {
        std::fprintf(stderr, "cvscene: cannot write %s\n", png.c_str());
        ok = false;
    }
    return ok;
}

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
        else if (option == "--script")
            options.script = value;
        else if (option == "--png")
            options.png = value;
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
                     "[--open FIELD]... [--frames N] [--state FILE] [--panel] [--script STEPS] [--png FILE]\n"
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
    const std::string pngPath = options.png.empty() ? std::string() : fs::absolute(options.png, ec).string();
    const fs::path caller = fs::current_path(ec);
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

    // Drawing needs the renderer before the scene loads its pictures.
    Screen screen;
    if (options.Draws() && !screen.Open())
    {
        std::fprintf(stderr, "cvscene: no off-screen renderer\n");
        return 2;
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
    if (options.Draws())
        scene->LoadResources();
    const bool played = RunFrames(*scene, options, options.Draws() ? &screen : nullptr, pngPath, caller);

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
    if (options.Draws())
    {
        // The pictures go while their renderer is still there.
        Sexy::StoreAll::Instance()->ReleaseAll();
        Sexy::GameControllerCommon::Instance()->DeletePictureSets();
        screen.Close();
    }
    return played ? 0 : 1;
}
