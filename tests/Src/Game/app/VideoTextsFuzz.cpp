// libFuzzer target: the texts beside the videos. The first byte picks the reader: even, a subtitle
// file (its lines parsed, then played on their clock through every line's fade); odd, the splash's
// logo list ("logo/logo.ini").
#include "Corvane/Core/App/Application.h"
#include "Src/Game/app/SplashWidget.h"
#include "Src/Game/app/Subtitles.h"

#include <cstddef>
#include <cstdint>
#include <string>

app::Application* app::CreateApplication()
{
    return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
    {
        Subtitles subtitles;
        subtitles.SetText(text);
        for (const SubtitlesItem& line : subtitles.GetLines())
        {
            int x = 0, y = 0;
            Subtitles::Anchor(line, x, y);
            Subtitles::Alpha(line, line.start);
            Subtitles::Alpha(line, line.end);
        }
        // A few minutes of play in uneven steps, past every line of an ordinary file.
        for (int i = 0; i < 200; ++i)
            subtitles.Update(i % 3 == 0 ? 1.0f : 0.25f);
    }
    else
    {
        std::wstring names[SplashWidget::kLogoCount];
        SplashWidget::ReadLogoNames(text, names);
    }
    return 0;
}
