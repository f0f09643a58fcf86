/*
 * Works out the resource folder from an executable's path and answers lookups in one process-wide
 * information table. The paths belong to each bundle object, but the table is shared, so a lookup
 * gives the same result whichever bundle is asked. Registering replaces the whole table under the
 * mutex that lookups also take.
 */
#include "Platform/Foundation/NSBundle.h"

#include <filesystem>
#include <mutex>
#include <system_error>

NSBundle NSBundle::bundleForExecutable(const std::string& executablePath)
{
    NSBundle bundle;
    bundle.m_executablePath = executablePath;
    const std::filesystem::path exe(executablePath);
    // Worked out on the text alone: "/a/Contents/MacOS/x" becomes "/a/Contents/MacOS/../Resources"
    // and then "/a/Contents/Resources", whether or not the folder exists.
    bundle.m_resourcePath = (exe.parent_path() / ".." / "Resources").lexically_normal().string();
    if (bundle.m_resourcePath.size() > 1 && bundle.m_resourcePath.back() == '/')
        bundle.m_resourcePath.pop_back();
    return bundle;
}

NSBundle& NSBundle::mainBundle()
{
    static NSBundle bundle = []
    {
        std::error_code error;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            exe = std::filesystem::current_path(error) / "Corvane";
        return bundleForExecutable(exe.string());
    }();
    return bundle;
}

namespace
{

struct InfoTable
{
    std::mutex mutex;
    std::map<std::string, std::string> values;
};

InfoTable& Info()
{
    // Never destroyed, so lookups made while static objects go away at exit still find the mutex
    // and the map.
    static InfoTable* table = new InfoTable;
    return *table;
}

} // namespace

void NSBundle::registerInfoDictionary(std::map<std::string, std::string> info)
{
    std::lock_guard<std::mutex> lock(Info().mutex);
    Info().values = std::move(info);
}

std::string NSBundle::bundleIdentifier() const
{
    const std::string* identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
    return identifier ? *identifier : std::string();
}

const std::string* NSBundle::objectForInfoDictionaryKey(const std::string& key) const
{
    // Entries are replaced only by a new table, at start: a found value stays valid until then.
    std::lock_guard<std::mutex> lock(Info().mutex);
    const auto found = Info().values.find(key);
    return found == Info().values.end() ? nullptr : &found->second;
}
