#pragma once

#include "RecordingDevice.h"
#include "TidelinkFolders.h"

#include "tidelink/BaseUI.h"
#include "tidelink/Clock.h"
#include "tidelink/MainSite.h"
#include "tidelink/SiteList.h"

#include "Platform/AppKit/NSWorkspace.h"

#include <cstdlib>

// The pictures the page tests draw, made once per run and copied into each test's "cache/pages/".
// RGBA pixels are the writer's gradient: sample c of (x, y) is (7x + 13y + 5c) mod 256.
inline const char* const kPagePictures[][3] = {
    {"big.png", "png", R"("width": 300, "height": 200, "color_type": 6)"},
    {"square.png", "png", R"("width": 256, "height": 256, "color_type": 2)"},
    {"one.png", "png", R"("width": 1, "height": 1, "color_type": 6)"},
    {"grey.jpg", "jpeg", R"("width": 8, "height": 8, "grayscale": true)"},
    {"button.png", "png", R"("width": 40, "height": 20, "color_type": 6)"},
    {"button_press.png", "png", R"("width": 40, "height": 20, "color_type": 2)"},
    {"back.png", "png", R"("width": 64, "height": 48, "color_type": 2)"},
    {"page0.png", "png", R"("width": 100, "height": 50, "color_type": 2)"},
    {"page1.png", "png", R"("width": 100, "height": 50, "color_type": 6)"},
    {"page2.png", "png", R"("width": 100, "height": 50, "color_type": 2)"},
    {"dot_on.png", "png", R"("width": 8, "height": 6, "color_type": 6)"},
    {"dot_off.png", "png", R"("width": 8, "height": 6, "color_type": 2)"},
    {"spin0.png", "png", R"("width": 4, "height": 4)"},
    {"spin1.png", "png", R"("width": 4, "height": 4)"},
    {"spin2.png", "png", R"("width": 4, "height": 4)"},
    {"spin3.png", "png", R"("width": 4, "height": 4)"},
    {"spin4.png", "png", R"("width": 4, "height": 4)"},
    {"spin5.png", "png", R"("width": 4, "height": 4)"},
    {"spin6.png", "png", R"("width": 4, "height": 4)"},
    {"spin7.png", "png", R"("width": 4, "height": 4)"},
};

// Pages a test made release themselves at the end of its scope.
struct SReleasePage
{
    void operator()(tidelink::IMoreGamesUI* page) const
    {
        if (page)
            page->Release();
    }
};

// The ids of buttons without an action, in click order.
struct SClickRecorder final : tidelink::IEventHandler
{
    std::vector<std::string> clicked;
    void OnButtonClicked(const char* id) override { clicked.push_back(id); }
};

// A started context over the test's folders, the pictures in "cache/pages/", a clock of the
// test's own (g_now nanoseconds, g_calendar seconds) and a recorder of opened links.
class PageFolders : public TidelinkFolders
{
protected:
    static inline KDust g_now = 0;
    static inline tidelink::TTime g_calendar = 0;
    static KDust Now() { return g_now; }
    static tidelink::TTime Calendar() { return g_calendar; }
    static void Advance(KDint64 milliseconds) { g_now += KDust(milliseconds) * 1000000u; }

    static void SetUpTestSuite()
    {
        const std::string dir = PicturesDir();
        if (std::filesystem::exists(dir + "/spin7.png"))
            return;
        std::string list = "[";
        for (const auto& f : kPagePictures)
            list += std::string(list.size() > 1 ? ",\n" : "") + R"({"kind": ")" + f[1] + R"(", "name": ")" + f[0] +
                    "\", " + f[2] + "}";
        list += "]";
        const std::string listPath = testing::TempDir() + "page_pictures.json";
        std::ofstream(listPath) << list;
        const std::string command =
            "python3 '" CORVANE_SOURCE_DIR "/tests/Support/image_fixtures.py' '" + dir + "' '" + listPath + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void SetUp() override
    {
        TidelinkFolders::SetUp();
        g_now = 1000000000000ull;
        g_calendar = 1700000000;
        tidelink::SetPageClocksForTesting(&Now, &Calendar);
        std::filesystem::create_directories(pagesPath());
        std::filesystem::copy(PicturesDir(), pagesPath(), std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
        NSWorkspace::sharedWorkspace().setOpenerForTesting([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        ASSERT_TRUE(tidelink::StartContext("game"));
        tidelink::AddContextListener(&events);
    }

    void TearDown() override
    {
        tidelink::RemoveContextListener(&events);
        NSWorkspace::sharedWorkspace().setOpenerForTesting(nullptr);
        tidelink::SetPageClocksForTesting(nullptr, nullptr);
        TidelinkFolders::TearDown();
    }

    std::string pagesPath() const { return cachePath() + "/pages"; }

    // The main site installed from a packaged copy of these files at the revision.
    void InstallSite(const std::vector<std::pair<std::string, std::string>>& files, unsigned revision = 1)
    {
        WritePackagedSite(files, revision);
        tidelink::Context().mainSite = new tidelink::CMainSiteService("");
        ASSERT_TRUE(tidelink::Context().mainSite->ApplyUpdates());
    }

    // The game's own copy of the site: these files, all at the revision.
    void WritePackagedSite(const std::vector<std::pair<std::string, std::string>>& files, unsigned revision)
    {
        std::string list;
        for (const auto& [name, content] : files)
        {
            WriteFile(appPath() + "/tidelink/" + name, content);
            char crc[16];
            std::snprintf(crc, sizeof crc, "%X", tidelink::Crc32(0, content.data(), content.size()));
            list += name + " " + std::to_string(revision) + " " + crc + "\n";
        }
        WriteFile(appPath() + "/tidelink/site-game.txt", list);
    }

    // The main site and its active copy gone, then installed again from these files.
    void ReplaceSite(const std::vector<std::pair<std::string, std::string>>& files, unsigned revision)
    {
        if (tidelink::Context().mainSite)
            tidelink::Context().mainSite->Release();
        tidelink::Context().mainSite = nullptr;
        std::filesystem::remove_all(cachePath() + "/tidelink");
        InstallSite(files, revision);
    }
    static std::string PicturesDir() { return testing::TempDir() + "page_pictures"; }

    // The writer's gradient pixel as the device sees it (bytes R, G, B, A in memory).
    static KDuint32 Gradient(int x, int y, bool alpha = true)
    {
        KDuint8 bytes[4];
        for (int c = 0; c < 4; ++c)
            bytes[c] = static_cast<KDuint8>((x * 7 + y * 13 + c * 5) % 256);
        if (!alpha)
            bytes[3] = 255;
        KDuint32 value;
        std::memcpy(&value, bytes, 4);
        return value;
    }

    // The events the library logged, as "name|arg|arg".
    struct SEvents final : tidelink::IContextListener
    {
        std::vector<std::string> seen;
        const char* GetName() override { return "events"; }
        void OnEvent(const char* name, const tidelink::TEventArg* args, int count) override
        {
            std::string line = name;
            for (int i = 0; i < count; ++i)
                line += std::string("|") + args[i][1];
            seen.push_back(line);
        }
    } events;
    std::vector<std::string> opened;
};
