#pragma once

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

    // For a given executable path (the main bundle uses the running program's).
    static NSBundle bundleForExecutable(const std::string& executablePath);

private:
    std::string m_executablePath;
    std::string m_resourcePath;
};
