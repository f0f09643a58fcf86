/*
 * Runs the library against the demo application's real resources and checks that the packaged site
 * installs, is complete and can be drawn. The fixtures point KD at those resources; one then
 * starts the bare context, so that tests create the site service themselves, and the other leaves
 * the start to Initialize as a game would do it. Installed files land in the cache folder, where
 * the service, the pages and the checks all find them. Two tests also draw pages, whose engines
 * run on threads of their own and have to end before the library's surroundings go.
 */
#include "RecordingDevice.h"
#include "TidelinkFolders.h"

#include "tidelink/BaseUI.h"
#include "tidelink/HtmlUI.h"
#include "tidelink/MainSite.h"
#include "tidelink/TideLink.h"

#include <chrono>
#include <thread>

namespace
{

using namespace tidelink;

// The bundle's resources stand where the application's would.
class DemoResources : public TidelinkFolders
{
protected:
    void SetUp() override
    {
        TidelinkFolders::SetUp();
        // The base class has prepared the folders by now. KD is stopped and started again around
        // the change of KD_APP_PATH so that it comes up with the demo's resources.
        kdShutdown();
        setenv("KD_APP_PATH", CORVANE_DEMO_RESOURCES, 1);
        kdInitialize();
    }
};

class DemoSiteTest : public DemoResources
{
protected:
    void SetUp() override
    {
        DemoResources::SetUp();
        // The game identifier matters here: it is part of the name of the packaged configuration
        // file that the tests expect in the cache.
        ASSERT_TRUE(StartContext("com.ambrel.vellmoor.mac"));
    }
};

class DemoStartTest : public DemoResources
{
protected:
    void TearDown() override
    {
        // A test that breaks off at a failed ASSERT leaves the library running. It has to stop
        // before the base class clears away the folders it uses; after a test's own Shutdown there
        // is nothing to do.
        if (IsInitialized())
            Shutdown();
        DemoResources::TearDown();
    }
};

TEST_F(DemoSiteTest, AFirstStartInstallsThePackagedSiteWithoutTheNetwork)
{
    // The empty address leaves the service without a server, so whatever gets installed must come
    // from the package. The context holds the raw pointer, which is why the test releases the old
    // service before putting a new one in its place.
    Context().mainSite = new CMainSiteService("");
    CMainSiteService& site = *Context().mainSite;
    // Revision 0 stands for nothing installed, and the game configuration is empty to match.
    // ApplyUpdates reports true when it installed something and takes the revision to 1.
    EXPECT_EQ(site.GetRevision(), 0u);
    EXPECT_TRUE(GetGameConfig().empty());
    ASSERT_TRUE(site.ApplyUpdates());
    EXPECT_EQ(site.GetRevision(), 1u);
    for (const char* name : {"ui.png", "index.html", "config-com.ambrel.vellmoor.mac.txt"})
        EXPECT_TRUE(Exists(cachePath() + "/tidelink/" + name)) << name;
    EXPECT_EQ(GetGameConfig()["ui.png"], "ui.png");

    // The next start finds the same revision and installs nothing.
    Context().mainSite->Release();
    // The new object knows nothing of the old one, so its revision 1 must have been read from the
    // installed files.
    Context().mainSite = new CMainSiteService("");
    EXPECT_EQ(Context().mainSite->GetRevision(), 1u);
    EXPECT_FALSE(Context().mainSite->ApplyUpdates());
}

TEST_F(DemoSiteTest, ThePagesAndTheirKeysAreShipped)
{
    Context().mainSite = new CMainSiteService("");
    ASSERT_TRUE(Context().mainSite->ApplyUpdates());
    for (const char* name : {"ui@2x.png", "banner1.png", "banner2@2x.png", "close@2x.png", "header.html",
                             "content.html", "second.html", "footer.html", "landing.html"})
        EXPECT_TRUE(Exists(cachePath() + "/tidelink/" + name)) << name;
    ConfigMap& config = GetGameConfig();
    EXPECT_EQ(config["ui.content.html"], "content.html");
    EXPECT_EQ(config["landing.html"], "landing.html");
    EXPECT_EQ(config["uibanner.2.image"], "banner2.png");
    EXPECT_NE(Slurp(cachePath() + "/tidelink/content.html").find("@close()"), std::string::npos);
    EXPECT_NE(Slurp(cachePath() + "/tidelink/landing.html").find("@close()"), std::string::npos);
}

// Every part the pages cut from the skin has paint at the profile's rectangle, at both scales.
TEST_F(DemoSiteTest, TheSkinHoldsItsPartsWhereTheProfilesReadThem)
{
    Context().mainSite = new CMainSiteService("");
    ASSERT_TRUE(Context().mainSite->ApplyUpdates());
    // Each skin is paired with the built-in profile whose coordinates fit its scale: the plain one
    // with profile 0, the doubled one with profile 2.
    const struct
    {
        const char* name;
        int profile;
    } skins[] = {{"ui.png", 0}, {"ui@2x.png", 2}};
    for (const auto& skin : skins)
    {
        SCOPED_TRACE(skin.name);
        const ScreenProfile& p = BuiltInProfile(skin.profile);
        // Declared before the picture, the device is destroyed after it, so the picture never
        // holds a device that is gone.
        RecordingDevice device(true);
        CPicture picture;
        picture.Set(&device, (std::string(Context().mainSite->GetSitePath()) + skin.name).c_str());
        ASSERT_TRUE(picture.Load());
        // Counts the pixels whose alpha, the top byte, is above 128. Handle 1 is the texture of
        // the picture just loaded, as the device is new for each skin.
        const auto painted = [&](const SRect& r) {
            int opaque = 0;
            for (KDint32 y = r.y; y < r.y + r.height; ++y)
                for (KDint32 x = r.x; x < r.x + r.width; ++x)
                    opaque += (device.Pixel(RecordingDevice::Handle(1), x, y) >> 24) > 128;
            return opaque;
        };
        // Frames lie side by side, each spinnerSize wide, so an offset of 11 frames gives the
        // twelfth. If that one lies inside the picture, those before it in the row do too.
        const SRect spinnerFrame{p.spinnerX + p.spinnerSize * 11, p.spinnerY, p.spinnerSize, p.spinnerSize};
        for (const SRect& r : {p.grip, p.arrowUp, p.arrowDown, p.busyText, p.newMarker, spinnerFrame})
        {
            // The bounds come first and end the test on failure, because the count below reads
            // pixels without checking them.
            ASSERT_LE(r.x + r.width, picture.Width());
            ASSERT_LE(r.y + r.height, picture.Height());
            // The parts are shapes on a clear ground, so a tenth of the area is enough: a part of
            // 20 by 20 needs more than 40 opaque pixels.
            EXPECT_GT(painted(r), r.width * r.height / 10) << r.x << "," << r.y;
        }
        EXPECT_EQ(painted({0, 0, picture.Width(), p.spinnerY}), 0) << "nothing above the spinner strip";
    }
}

TEST_F(DemoStartTest, TheGamesFirstStartInstallsThePackagedSiteAndTheNextKeepsIt)
{
    ASSERT_TRUE(Initialize("com.ambrel.vellmoor.mac", nullptr));
    ASSERT_NE(Context().mainSite, nullptr);
    // No ApplyUpdates is called here, so the installation must have happened within Initialize.
    EXPECT_EQ(Context().mainSite->GetRevision(), 1u);
    for (const char* name : {"ui.png", "index.html", "config-com.ambrel.vellmoor.mac.txt"})
        EXPECT_TRUE(Exists(cachePath() + "/tidelink/" + name)) << name;
    EXPECT_NE(Slurp(DataFile("tidelink.cfg")).find("uuid="), std::string::npos);
    EXPECT_TRUE(Exists(DataFile("tidelink.updated"))) << "new content for the more-games page";
    Shutdown();

    // The second start meets the files of the first, and the revision has to stay at 1.
    ASSERT_TRUE(Initialize("com.ambrel.vellmoor.mac", nullptr));
    EXPECT_EQ(Context().mainSite->GetRevision(), 1u);
    EXPECT_TRUE(Exists(cachePath() + "/tidelink/index.html"));
}

TEST_F(DemoSiteTest, TheMoreGamesPageShowsItsGripAndBannersFromTheDemoSite)
{
    Context().mainSite = new CMainSiteService("");
    ASSERT_TRUE(Context().mainSite->ApplyUpdates());
    RecordingDevice device(true); // 1024 x 768: the skin and banners at UI scale 2
    IMoreGamesUI* page = CreateMoreGamesUI(&device);
    ASSERT_NE(page, nullptr);
    page->Render();
    const SRect& grip = BuiltInProfile(2).grip;
    // The grip is recognised by its source rectangle in the skin, not by its place on the screen,
    // so the test does not depend on the page's layout.
    const auto drawn = std::find_if(device.draws.begin(), device.draws.end(), [&](const RecordingDevice::SDraw& d) {
        return d.srcX == grip.x && d.srcY == grip.y && d.width == grip.width && d.height == grip.height;
    });
    EXPECT_NE(drawn, device.draws.end()) << "the skin loaded: the grip shows";
    for (const char* banner : {"uibanner.1.enabled", "uibanner.2.enabled"})
        EXPECT_STREQ(page->GetProperty(banner), "true") << banner;
    page->Release();
    // Released pages may still have engine threads winding down. The loop waits until none is
    // left, or until the bound runs out, so that the fixture is not torn down under them.
    for (HangBound bound(2000); CWebUI::RunningThreads() > 0 && bound.Next();)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(DemoStartTest, ShutdownLetsTheEnginesOfReleasedPagesEndFirst)
{
    ASSERT_TRUE(Initialize("com.ambrel.vellmoor.mac", nullptr));
    RecordingDevice device(true);
    // The game's order at its end: the menu hands its pages back, then the library stops.
    IMoreGamesUI* landing = CreateLandingPageUI(&device);
    ASSERT_NE(landing, nullptr);
    landing->Render();
    // Without a running engine here, the check after the shutdown would pass without proving
    // anything.
    ASSERT_GT(CWebUI::RunningThreads(), 0) << "the landing page runs its engine";
    // Unlike the test before, this one does not wait between the release and the shutdown:
    // Shutdown itself has to see the engine threads end.
    landing->Release();
    Shutdown();
    EXPECT_EQ(CWebUI::RunningThreads(), 0) << "no engine outlives the library's main queue";
}

} // namespace
