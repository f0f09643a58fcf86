// libFuzzer target: the input is a bitmap font description ("<name>.fnt"); it is loaded with its
// page images and lays out and measures texts in every alignment.
#include "Corvane/Core/App/Application.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Support/FakeRender.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace
{

class FuzzApplication : public app::Application
{
public:
    // FakeRender and BMFont run inside an application object, so the target supplies a minimal one
    // of its own.
    FuzzApplication() : app::Application(false) {}
};

// The page images of the seed fonts, beside the input so that its page names find them.
void CopyPages()
{
    namespace fs = std::filesystem;
    const fs::path folders[] = {fs::path(CORVANE_BINARY_DIR) / "tests/Corvane/Core/Render/fonts",
                                fs::path(CORVANE_SOURCE_DIR) / "../shared/fixtures/fnt"};
    // With the error code, a folder that cannot be opened gives an empty iteration instead of an
    // exception, and a failed copy is passed over.
    std::error_code ec;
    for (const fs::path& folder : folders)
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == ".png")
                fs::copy_file(entry.path(), fs::path(fuzz::WorkFolder::Root()) / entry.path().filename(),
                              fs::copy_options::skip_existing, ec);
}

render::test::FakeRender& Renderer()
{
    // Built on the first input and kept for the whole run, so the page images are copied once. The
    // object is never deleted, and the static pointer keeps it reachable at exit.
    static render::test::FakeRender* render = []
    {
        CopyPages();
        auto* r = new render::test::FakeRender;
        r->InitDefault();
        return r;
    }();
    return *render;
}

} // namespace

app::Application* app::CreateApplication()
{
    return new FuzzApplication;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    render::test::FakeRender& render = Renderer();
    // The font reads its description from disk, so the bytes go to a file first. Init takes the
    // name without the ".fnt".
    fuzz::WriteInput("fuzz.fnt", data, size);
    render::BMFont font;
    font.Init(fuzz::WidePath("fuzz"));
    font.SetRender(&render);
    // The result is ignored on purpose: a failed load keeps what it had read, and the layout below
    // has to cope with that too.
    font.Load();

    const std::wstring texts[] = {L"ab cd\nAV Wa", L"  \t x\u00E9\u65E5 ", L"longwordwithoutspaces and more"};
    for (int mode = 0; mode < 4; ++mode)
        for (const std::wstring& text : texts)
        {
            render::TextFormat format;
            format.mode = mode;
            // Mode 0 runs without wrapping, the others wrap at 40. Mode 2 adds a replacement glyph
            // and mode 3 a negative letter spacing.
            format.width = mode == 0 ? 0 : 40;
            format.indent = float(mode);
            format.letterSpacing = mode == 3 ? -2.0f : 1.0f;
            format.replacementChar = mode == 2 ? '?' : 0;
            render::font::LineList lines;
            font.LayoutLines(text, format, lines);
            render::font::RunList runs;
            font.BuildRuns(text, format, lines, runs);
            float measured[2];
            // Without a graphics the call measures the text and draws nothing.
            font.DrawText(nullptr, nullptr, text, format, measured);
        }
    font.UnLoad();
    return 0;
}
