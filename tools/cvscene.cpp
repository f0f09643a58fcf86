// Loads one quest scene with the game's own loader and prints what it read, or plays it:
//
//     cvscene <data folder or data pack> <scene>
//     cvscene <data folder or data pack> <scene> [--open FIELD] [--frames N] [--script STEPS]
//             [--png out.png]
//
// The data folder is the game's working folder (its "data.dat/" below it, as a folder or as the
// pack "data.dat.dat"); given a pack file, its folder is the data folder and the pack serves
// "data.dat/". The first form prints the summary: the picture layers with their drawing order,
// items with their states and each state's layers (drawing order, place, flags, kind), fields with
// their layers, hidden-object lists, dialogues and event groups, one line per thing. No window,
// renderer or sound is made: pictures are not loaded.
//
// The second form plays the scene off-screen (1024 x 768, SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise): it activates the scene with an empty pool, loads its pictures
// and, with --open, opens that close-up as the scene's actions do; then it runs N frames of 1/60 s
// (1 unless given), each updating the scene's actions and popup fields and drawing the popup stack.
// STEPS are the game's scripted input ("<seconds> <command> [arguments]" separated by ';'): move,
// down, up and click X Y go to the top popup field at the first frame at or after their time, and
// shot PATH writes that frame as a PNG. Every change of the hovered layer, of the cursor kind and
// of the popup stack is printed ("hover <layer>", "cursor <kind>", "push <field>", "pop <field>",
// with the frame number first). --png writes the last frame; relative output paths start at the
// data folder. A scene that does not load prints the load's error line on standard error and exits
// 1.
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/App/OSX/WindowOSX.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/OSX/RenderOSX.h"
#include "Corvane/Core/Render/OSX/TextureOSX.h"
#include "Corvane/Core/Render/Particles.h"
#include "Platform/AppKit/TestScript.h"
#include "Platform/OpenGL/OpenGL.h"
#include "Platform/OpenGL/PngWrite.h"
#include "Src/Game/Game.h"
#include "Src/Game/quest/GameControllerCommon.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstSceneReport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    std::string open;
    int frames = 1;
    std::string script;
    std::string png;
    bool play = false;
};

int Fail(const char* what)
{
    std::fprintf(stderr, "cvscene: %s\n", what);
    return 2;
}

// What the engine logs while the scene plays goes to the standard error.
class ErrorOutput : public base::LogOutput
{
public:
    void Write(const std::wstring& text) override
    {
        if (text == base::PlainTextWriter::GetHeader() || text == base::PlainTextWriter::GetFooter())
            return;
        std::string line = base::WStringToString(text, base::STRING_MODE_UTF8);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::fprintf(stderr, "cvscene: %s\n", line.c_str());
    }
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 3; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return false;
        const char* value = argv[++i];
        if (option == "--open")
            options.open = value;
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
        options.play = true;
    }
    return true;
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

// One scripted pointer step on the top field; false for a command this tool does not play.
bool Apply(Sexy::QstScene& scene, const appkit::ScriptStep& step)
{
    if (step.command == "shot")
        return true;
    if (step.arguments.size() != 2)
        return false;
    const int x = std::atoi(step.arguments[0].c_str());
    const int y = std::atoi(step.arguments[1].c_str());
    Sexy::QstField* top = scene.m_popupFields.empty() ? nullptr : scene.m_popupFields.back();
    if (!top)
        return true;
    if (step.command == "move")
        top->MouseMove(x, y);
    else if (step.command == "down")
        top->MouseDown(x, y, 0, 1);
    else if (step.command == "up")
        top->MouseUp(x, y, 0, 1);
    else if (step.command == "click")
    {
        top->MouseDown(x, y, 0, 1);
        top->MouseUp(x, y, 0, 1);
    }
    else
        return false;
    return true;
}

int Play(Sexy::QstScene& scene, const Options& options)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    base::MainLog::Instance()->AddPlainTextLog(new ErrorOutput);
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

    int status = 0;
    {
        if (!scene.Init())
        {
            std::fprintf(stderr, "%s\n", scene.GetLoadError().c_str());
            return 1;
        }
        Sexy::QstPoolData pool;
        scene.Activate(&pool, {}, 0, {}, {}, {}, {});
        scene.LoadResources();
        Watch watch(scene);
        watch.Look(0);
        if (!options.open.empty() &&
            !scene.AddPopupField(base::StringToWString(options.open, 1), false, true))
        {
            std::fprintf(stderr, "cvscene: no field \"%s\"\n", options.open.c_str());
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
            scene.UpdateActions(kFrame);
            scene.UpdatePopupFields(kFrame);
            watch.Look(frame);
            {
                // The graphics began the scene outside a frame: its end replays the drawing.
                render::Graphics g(target);
                const float clear[4] = {0, 0, 0, 1};
                g.Clear(render::CLEAR_COLOR, clear, 1, 0);
                scene.DrawPopupFields(&g);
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
        // The pictures go while their renderer is still there.
        scene.ReleaseResources();
        scene.Clear();
    }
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
        return Fail("usage: cvscene <data folder or data pack> <scene> [--open FIELD] [--frames N] "
                    "[--script STEPS] [--png out.png]");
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
    if (options.play)
        return Play(scene, options);
    if (!scene.Init())
    {
        std::fprintf(stderr, "%s\n", scene.GetLoadError().c_str());
        return 1;
    }
    const std::string summary = Sexy::DescribeScene(scene);
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    return 0;
}
