#include "TidelinkFolders.h"

#include "tidelink/MainSite.h"
#include "tidelink/TideLink.h"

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
        ASSERT_TRUE(StartContext("com.ambrel.vellmoor.mac"));
    }
};

class DemoStartTest : public DemoResources
{
protected:
    void TearDown() override
    {
        if (IsInitialized())
            Shutdown();
        DemoResources::TearDown();
    }
};

TEST_F(DemoSiteTest, AFirstStartInstallsThePackagedSiteWithoutTheNetwork)
{
    Context().mainSite = new CMainSiteService("");
    CMainSiteService& site = *Context().mainSite;
    EXPECT_EQ(site.GetRevision(), 0u);
    EXPECT_TRUE(GetGameConfig().empty());
    ASSERT_TRUE(site.ApplyUpdates());
    EXPECT_EQ(site.GetRevision(), 1u);
    for (const char* name : {"ui.png", "index.html", "config-com.ambrel.vellmoor.mac.txt"})
        EXPECT_TRUE(Exists(cachePath() + "/tidelink/" + name)) << name;
    EXPECT_EQ(GetGameConfig()["ui.png"], "ui.png");

    // The next start finds the same revision and installs nothing.
    Context().mainSite->Release();
    Context().mainSite = new CMainSiteService("");
    EXPECT_EQ(Context().mainSite->GetRevision(), 1u);
    EXPECT_FALSE(Context().mainSite->ApplyUpdates());
}

TEST_F(DemoStartTest, TheGamesFirstStartInstallsThePackagedSiteAndTheNextKeepsIt)
{
    ASSERT_TRUE(Initialize("com.ambrel.vellmoor.mac", nullptr));
    ASSERT_NE(Context().mainSite, nullptr);
    EXPECT_EQ(Context().mainSite->GetRevision(), 1u);
    for (const char* name : {"ui.png", "index.html", "config-com.ambrel.vellmoor.mac.txt"})
        EXPECT_TRUE(Exists(cachePath() + "/tidelink/" + name)) << name;
    EXPECT_NE(Slurp(DataFile("tidelink.cfg")).find("uuid="), std::string::npos);
    EXPECT_TRUE(Exists(DataFile("tidelink.updated"))) << "new content for the more-games page";
    Shutdown();

    ASSERT_TRUE(Initialize("com.ambrel.vellmoor.mac", nullptr));
    EXPECT_EQ(Context().mainSite->GetRevision(), 1u);
    EXPECT_TRUE(Exists(cachePath() + "/tidelink/index.html"));
}

} // namespace
