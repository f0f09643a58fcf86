/*
 * Puts landing requests to LandingRulesAllow with the configuration, environment, device list and
 * calendar set by hand, and checks each answer. The rules remember between calls when a landing
 * was last allowed, so the fixture resets that run before and after each test on top of the
 * context and clocks it takes from PageFolders. The calendar stands still until a test assigns
 * g_calendar, which lets a request fall on an exact second, such as 3599 or 3600 after the last.
 */
#include "PageFolders.h"

#include "tidelink/LandingRules.h"
#include "tidelink/MainSite.h"

namespace
{

using namespace tidelink;

// A listener with nothing but a name. Registered as "upsell", it makes the rules refuse both
// requests of its row.
struct SNamed final : IContextListener
{
    const char* name;
    explicit SNamed(const char* n) : name(n) {}
    const char* GetName() override { return name; }
};

class LandingTest : public PageFolders
{
protected:
    void SetUp() override
    {
        PageFolders::SetUp();
        ResetLandingRunForTesting();
    }
    void TearDown() override
    {
        ResetLandingRunForTesting();
        // The device list and the environment variables belong to the whole process, so values
        // left here would reach the next test.
        SetNoLandingDevicesForTesting(nullptr);
        unsetenv("KD_DEVELOPER_MODE");
        unsetenv("KD_ATTRIB_PLATFORM");
        PageFolders::TearDown();
    }
};

// Two requests of one run, the second gap seconds after the first and suspendAgo seconds after a
// suspend (0: none).
TEST_F(LandingTest, TheRulesDecideEachRequest)
{
    const struct
    {
        const char* name;
        const char* platform;
        const char* developer; // KD_DEVELOPER_MODE, null: unset
        // Null leaves the key out of the configuration, which differs from "0" in form but must
        // give the same answers.
        const char* sleep;
        const char* suspend;
        TTime gap, suspendAgo;
        bool listed, upsell;
        bool first, second;
    } rows[] = {
        {"first request of a run, then sleep 0", "Debian GNU/Linux v12", nullptr, "0", nullptr, 5000, 0, false, false, true, false},
        {"second on a listed platform after the sleep", "Mac OS X 10.8.4", nullptr, "3600", nullptr, 3600, 0, false, false, true, true},
        {"second before the sleep ran out", "Mac OS X 10.8.4", nullptr, "3600", nullptr, 3599, 0, false, false, true, false},
        {"no sleep key is sleep 0", "Mac OS X 10.8.4", nullptr, nullptr, nullptr, 5000, 0, false, false, true, false},
        {"300 s after a suspend of 600", "Mac OS X 10.8.4", nullptr, "60", "600", 5000, 300, false, false, true, false},
        {"700 s after a suspend of 600", "Mac OS X 10.8.4", nullptr, "60", "600", 5000, 700, false, false, true, true},
        {"an upsell page exists", "Mac OS X 10.8.4", nullptr, "60", nullptr, 5000, 0, false, true, false, false},
        {"a listed device", "Mac OS X 10.8.4", nullptr, "60", nullptr, 5000, 0, true, false, false, false},
        {"an unlisted platform", "Debian GNU/Linux v12", nullptr, "60", nullptr, 5000, 0, false, false, true, false},
        {"developer mode on an unlisted platform", "Debian GNU/Linux v12", "1", "60", nullptr, 5000, 0, false, false, true, true},
        {"developer mode 0 is off", "Debian GNU/Linux v12", "0", "60", nullptr, 5000, 0, false, false, true, false},
        {"developer mode must be a number", "Debian GNU/Linux v12", "yes", "60", nullptr, 5000, 0, false, false, true, false},
        {"a platform name inside the text", "Linux (iPad3,4)", nullptr, "60", nullptr, 5000, 0, false, false, true, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ResetLandingRunForTesting();
        ConfigMap& config = GetGameConfig();
        // GetGameConfig hands out one shared map, so without this the row with no sleep key would
        // still see the "3600" of the row before it.
        config.clear();
        if (row.sleep)
            config["landing.sleep.seconds"] = row.sleep;
        if (row.suspend)
            config["landing.suspend.seconds"] = row.suspend;
        setenv("KD_ATTRIB_PLATFORM", row.platform, 1);
        if (row.developer)
            setenv("KD_DEVELOPER_MODE", row.developer, 1);
        else
            unsetenv("KD_DEVELOPER_MODE");
        // Ids are joined by commas. The listed row puts the device's own id second, so the search
        // has to look past the first entry.
        SetNoLandingDevicesForTesting(row.listed ? (std::string("0123456789012345678901234567890123456789,") +
                                                    Context().ids[kIdDevice])
                                                       .c_str()
                                                 : "0123456789012345678901234567890123456789");
        SNamed upsell("upsell");
        if (row.upsell)
            AddContextListener(&upsell);

        g_calendar = 1700000000;
        EXPECT_EQ(LandingRulesAllow(), row.first);
        g_calendar += row.gap;
        // Counted back from the second request: with a gap of 5000 and suspendAgo 300 the suspend
        // falls at 1700004700, and the second request is still inside the 600 seconds.
        Context().suspendTime = row.suspendAgo ? g_calendar - row.suspendAgo : 0;
        EXPECT_EQ(LandingRulesAllow(), row.second);
        // The listener is a local of this row, so it must be taken off the list before it goes out
        // of scope.
        if (row.upsell)
            RemoveContextListener(&upsell);
    }
}

TEST_F(LandingTest, ASecondLandingCountsFromTheLastShownOne)
{
    setenv("KD_ATTRIB_PLATFORM", "Mac OS X 10.8.4", 1);
    GetGameConfig()["landing.sleep.seconds"] = "100";
    g_calendar = 1000;
    EXPECT_TRUE(LandingRulesAllow());
    // Refused requests must not restart the sleep of 100. The landing at 1100 makes 1199 too early
    // by one second and 1200 right; counted from the refusal at 1199, the request at 1200 would be
    // refused too.
    const struct
    {
        TTime at;
        bool shown;
    } requests[] = {{1050, false}, {1100, true}, {1150, false}, {1199, false}, {1200, true}};
    for (const auto& r : requests)
    {
        g_calendar = r.at;
        EXPECT_EQ(LandingRulesAllow(), r.shown) << r.at;
    }
    g_calendar = 0;
    EXPECT_FALSE(LandingRulesAllow()) << "no clock";
}

} // namespace
