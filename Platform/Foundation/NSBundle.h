#pragma once

#include <map>
#include <string>

// The program's bundle-shaped folder: <bundle>/Contents/MacOS/<executable> and
// <bundle>/Contents/Resources/.
class NSBundle
{
public:
    static NSBundle& mainBundle();

    const std::string& executablePath() const { return m_executablePath; }
    // <executable dir>/../Resources, without a trailing slash.
    const std::string& resourcePath() const { return m_resourcePath; }

    // The program's information table ("CFBundleIdentifier", "CFBundleDisplayName", ...), which the
    // executable registers at start; tests register their own.
    static void registerInfoDictionary(std::map<std::string, std::string> info);
    // Empty when none was registered.
    std::string bundleIdentifier() const;
    // Null when the table has no such key.
    const std::string* objectForInfoDictionaryKey(const std::string& key) const;

    // For a given executable path (the main bundle uses the running program's).
    static NSBundle bundleForExecutable(const std::string& executablePath);

private:
    std::string m_executablePath;
    std::string m_resourcePath;
};
