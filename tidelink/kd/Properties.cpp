/*
 * Answers questions about the program's surroundings: named properties, environment variables, the
 * locale, random bytes and the opening of links. A lookup through kdGetenv tries the process
 * environment first and the bundle-backed properties second, and the locale is built on top of
 * that lookup. Property texts are kept for the life of the process, while the locale sits in one
 * fixed buffer, filled under its own mutex on first use and again after it is forgotten. Links are
 * filtered by scheme before a request, held on the caller's stack, goes to the main thread and
 * brings the result back.
 */
#include "tidelink/kd/Internal.h"
#include "tidelink/kd/KDFormat.h"
#include "tidelink/kd/kd.h"

#include "Platform/AppKit/NSWorkspace.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSLocale.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSProcessInfo.h"
#include "Platform/Foundation/SystemRandom.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace
{

// Answers stay valid for the process, as the platform's own texts do.
const KDchar* Keep(const std::string& value)
{
    // Both objects are allocated and never freed, so texts handed out stay readable even while
    // static destructors run at exit.
    static std::mutex* mutex = new std::mutex;
    static auto* kept = new std::set<std::string>;
    std::lock_guard<std::mutex> lock(*mutex);
    // Set nodes do not move on later inserts, so the pointer stays good; a text kept before gives
    // the same pointer again, and repeated questions do not grow the set.
    return kept->insert(value).first->c_str();
}

// Joins the first user folder of that kind and the bundle identifier: /a/b and org.x give
// /a/b/org.x. Null when either part is missing.
const KDchar* UserFolder(NSSearchPathDirectory directory)
{
    const auto folders = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, true);
    const std::string identifier = NSBundle::mainBundle().bundleIdentifier();
    if (folders.empty() || identifier.empty())
        return nullptr;
    return Keep(folders.front() + "/" + identifier);
}

// Names that only the environment answers here: there is no store of user defaults.
bool EnvironmentOnly(const char* name)
{
    for (const char* only : {"KD_UDID", "KD_UDID_LEGACY", "KD_APK_PATH", "KD_OBB_PATCH_PATH", "KD_OBB_PATH",
                             "KD_DEVELOPER_MODE", "KD_LOCALE"})
    {
        if (std::strcmp(name, only) == 0)
            return true;
    }
    return false;
}

std::mutex g_localeMutex;
// Five characters and the terminator, as in en_US; an empty first character means not worked out
// yet.
KDchar g_locale[6] = {};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search goes on after the inserted text, so a replacement that contains the pattern is
    // not matched again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct OpenRequest
{
    const KDchar* url;
    KDint result;
};

void OpenOnMain(void* arg)
{
    auto* request = static_cast<OpenRequest*>(arg);
    request->result = NSWorkspace::sharedWorkspace().openURL(request->url) ? 0 : -1;
}

} // namespace

namespace kd
{

// Links the desktop may open: web pages and mail. Anything else (files, scripts, other programs'
// schemes) could run or reveal something the link's author chose.
bool OpenableScheme(const KDchar* url)
{
    const KDchar* colon = std::strchr(url, ':');
    if (!colon || colon == url)
        return false;
    const std::string scheme(url, static_cast<size_t>(colon - url));
    for (const char* allowed : {"http", "https", "mailto"})
    {
        // The lengths must agree too, so "https" is not accepted as "http" with something after
        // it, and letter case does not matter.
        if (scheme.size() == std::strlen(allowed) && kdStrncasecmp(scheme.c_str(), allowed, scheme.size()) == 0)
            return true;
    }
    return false;
}

} // namespace kd

const KDchar* kdGetEnvironmentProperty(const KDchar* name)
{
    // Null here keeps these names from reaching the Info dictionary lookup at the end.
    if (!name || EnvironmentOnly(name))
        return nullptr;
    NSBundle& bundle = NSBundle::mainBundle();
    if (std::strcmp(name, "KD_APP_ID") == 0)
    {
        const std::string identifier = bundle.bundleIdentifier();
        return identifier.empty() ? nullptr : Keep(identifier);
    }
    if (std::strcmp(name, "KD_APP_NAME") == 0)
        name = "CFBundleDisplayName";
    else if (std::strcmp(name, "KD_APP_PATH") == 0)
        return Keep(bundle.resourcePath());
    else if (std::strcmp(name, "KD_DATA_PATH") == 0)
        return UserFolder(NSApplicationSupportDirectory);
    else if (std::strcmp(name, "KD_CACHE_PATH") == 0)
        return UserFolder(NSCachesDirectory);
    else if (std::strcmp(name, "KD_ATTRIB_PLATFORM") == 0)
    {
        const NSProcessInfo& info = NSProcessInfo::processInfo();
        return Keep(info.operatingSystemName() + " v" + info.operatingSystemVersion());
    }
    // KD_APP_NAME arrives here under its dictionary key; a name not handled above is looked up as
    // it stands.
    const std::string* value = bundle.objectForInfoDictionaryKey(name);
    return value ? Keep(*value) : nullptr;
}

const KDchar* kdGetenv(const KDchar* name)
{
    if (!name)
        return nullptr;
    // The environment wins, so a KD_APP_ID set there hides the bundle's identifier.
    if (const char* value = std::getenv(name))
        return value;
    return kdGetEnvironmentProperty(name);
}

KDint kdPutenv(const KDchar* string)
{
    const KDchar* equals = string ? std::strchr(string, '=') : nullptr;
    // A missing "=" and an empty name are both refused; "A=" passes with an empty value.
    if (!equals || equals == string)
    {
        kdSetError(KD_EINVAL);
        return -1;
    }
    // Copied, so the caller's text may go.
    return NSProcessInfo::setEnvironmentValue(std::string(string, static_cast<size_t>(equals - string)), equals + 1);
}

const KDchar* kdGetLocale(void)
{
    std::lock_guard<std::mutex> lock(g_localeMutex);
    if (g_locale[0])
        return g_locale;
    const KDchar* chosen = kdGetenv("KD_LOCALE");
    // A KD_LOCALE of one character or none is ignored and the platform's identifier used instead.
    if (chosen && std::strlen(chosen) > 1)
        kdStrcpy_s(g_locale, sizeof g_locale, chosen);
    else
    {
        std::string identifier = NSLocale::currentLocaleIdentifier();
        // Scripts become regions: zh-Hans turns into zh-CN here and into zh_CN below.
        ReplaceAll(identifier, "-Hans", "-CN");
        ReplaceAll(identifier, "-Hant", "-TW");
        kdStrcpy_s(g_locale, sizeof g_locale, identifier.c_str());
    }
    if (g_locale[2] == '-')
        g_locale[2] = '_';
    return g_locale;
}

void kd::ForgetLocale()
{
    std::lock_guard<std::mutex> lock(g_localeMutex);
    // The next kdGetLocale writes into the same buffer, so pointers handed out earlier then show
    // the new text.
    g_locale[0] = '\0';
}

KDint kdCryptoRandom(KDuint8* buffer, KDsize count)
{
    // A count of zero succeeds even with a null buffer.
    if (count == 0)
        return 0;
    if (!buffer || SecRandomCopyBytes(kSecRandomDefault, count, buffer) != 0)
    {
        kdSetError(KD_EIO);
        return -1;
    }
    return 0;
}

KDint kdOpenURL(const KDchar* url)
{
    if (!url)
    {
        kdSetError(KD_EINVAL);
        return -1;
    }
    // Prefixed, so that no link can make a line the log hook takes for a fatal error.
    kdLogMessagefKHR("[system] open %s\n", url);
    if (!kd::OpenableScheme(url))
    {
        kdLogMessagefKHR("[system] not a web or mail link, not opened\n");
        kdSetError(KD_EINVAL);
        return -1;
    }
    // The request lives in this stack frame, so the call must not return before OpenOnMain is done
    // with it.
    OpenRequest request{url, -1};
    if (!kd::RunOnMainAndWait(OpenOnMain, &request))
        return -1;
    return request.result;
}
