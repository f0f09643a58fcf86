/*
 * Names the user's home and per-user data folders from the environment, with fixed defaults below
 * the home folder. The paths are only put together as text; none is created or checked for
 * existence.
 */
#include "Platform/Foundation/NSPathUtilities.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

std::string NSHomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
    {
        std::string path = home;
        // "/home/u//" becomes "/home/u", so the appended defaults give no double slash; a lone "/"
        // is kept.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* result = nullptr;
    // The call returns 0 with a null result when the user has no entry, hence both tests. The
    // entry's texts lie in buffer, so they are copied out before it goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             NSSearchPathDomainMask domains, bool expandTilde)
{
    if (!(domains & NSUserDomainMask))
        return {};
    const char* variable = nullptr;
    const char* fallback = nullptr;
    switch (directory)
    {
    case NSApplicationSupportDirectory:
        variable = "XDG_DATA_HOME";
        fallback = "/.local/share";
        break;
    case NSCachesDirectory:
        variable = "XDG_CACHE_HOME";
        fallback = "/.cache";
        break;
    default:
        return {};
    }
    // An absolute value is returned as it stands, even when expandTilde is false.
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return {value};
    if (!expandTilde)
        return {std::string("~") + fallback};
    const std::string home = NSHomeDirectory();
    if (home.empty())
        return {};
    return {home + fallback};
}
