#include "TidelinkFolders.h"

#include "tidelink/MainSite.h"

namespace
{

using namespace tidelink;

class DemoSiteTest : public TidelinkFolders
{
protected:
    void SetUp() override
    {
        TidelinkFolders::SetUp();
        // The bundle's resources stand where the application's would.
        kdShutdown();
        setenv("KD_APP_PATH", CORVANE_DEMO_RESOURCES, 1);
        kdInitialize();
        ASSERT_TRUE(StartContext("com.ambrel.vellmoor.mac"));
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

} // namespace
