/*
 * Decides whether a landing page may be shown now, from the device, the platform, the game
 * configuration and what this run has already shown. LandingRulesAllow changes the run's state
 * when it says yes, so it should be asked once per page and not as a mere query.
 * TakeFirstLandingPage keeps a flag of its own, used up by its first call.
 */
#include "tidelink/LandingRules.h"

#include "tidelink/Clock.h"
#include "tidelink/Context.h"
#include "tidelink/MainSite.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#ifndef TIDELINK_NO_LANDING_DEVICES
#define TIDELINK_NO_LANDING_DEVICES ""
#endif

namespace tidelink
{
namespace
{

bool g_landed = false; // in this run
bool g_firstPage = true;
TTime g_landingTime = 0;
std::optional<std::string> g_testDevices;

const char* const kLandingPlatforms[] = {"Android",  "iPhone Simulator", "(iPhone3,", "(iPhone4,",
                                         "(iPhone5,", "(iPod5,",          "(iPad2,",   "(iPad3,",
                                         "(iPad4,",   "Mac OS",           "Windows RT"};

bool IsListedDevice(const char* device)
{
    const std::string list = g_testDevices ? *g_testDevices : TIDELINK_NO_LANDING_DEVICES;
    for (const std::string& id : Split(list, ", "))
        if (id == device)
            return true;
    return false;
}

bool IsDeveloperMode()
{
    const char* mode = kdGetenv("KD_DEVELOPER_MODE");
    return mode && kdStrtol(mode, nullptr, 10) != 0;
}

bool IsLandingPlatform()
{
    const char* platform = kdQueryAttribcv(KD_ATTRIB_PLATFORM);
    if (!platform)
        return false;
    if (IsDeveloperMode())
        return true;
    // The names are matched anywhere in the platform's text.
    for (const char* name : kLandingPlatforms)
        if (std::strstr(platform, name))
            return true;
    return false;
}

KDint64 GameSeconds(const char* key)
{
    ConfigMap& config = GetGameConfig();
    const auto found = config.find(key);
    return found == config.end() ? 0 : std::strtoll(found->second.c_str(), nullptr, 10);
}

} // namespace

bool LandingRulesAllow()
{
    SContext& c = Context();
    if (IsListedDevice(c.ids[kIdDevice]))
        return false;
    for (IContextListener* listener : c.listeners)
        if (std::strcmp(listener->GetName(), "upsell") == 0)
            return false;
    // The device and upsell checks come first, so a request they refuse doesn't use up the run's
    // first landing.
    if (!g_landed)
    {
        g_landed = true;
        g_landingTime = PageCalendarTime();
        return true;
    }
    if (!IsLandingPlatform())
        return false;
    const TTime now = PageCalendarTime();
    if (now == 0)
        return false;
    if (now - c.suspendTime < GameSeconds("landing.suspend.seconds"))
        return false;
    // A missing or zero sleep time means no second landing in this run. With 3600 and a landing at
    // 10000, a request at 13000 is refused and one at 13600 passes and restarts the wait.
    const KDint64 sleep = GameSeconds("landing.sleep.seconds");
    if (sleep == 0 || now - g_landingTime < sleep)
        return false;
    g_landingTime = now;
    return true;
}

bool TakeFirstLandingPage()
{
    const bool first = g_firstPage;
    g_firstPage = false;
    return first;
}

// The device list set for a test stays in place.
void ResetLandingRunForTesting()
{
    g_firstPage = true;
    g_landed = false;
    g_landingTime = 0;
}

void SetNoLandingDevicesForTesting(const char* list)
{
    g_testDevices = list ? std::optional<std::string>(list) : std::nullopt;
}

} // namespace tidelink
