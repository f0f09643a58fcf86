/*
 * Answers questions about the machine and sets environment variables. The memory size is computed
 * from page counts at each call, and the system's name and version are parsed from the os-release
 * text each time they are asked for. The parser takes the text as an argument, so it works without
 * the file.
 */
#include "Platform/Foundation/NSProcessInfo.h"

#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <sstream>

NSProcessInfo& NSProcessInfo::processInfo()
{
    static NSProcessInfo* info = new NSProcessInfo;
    return *info;
}

uint64_t NSProcessInfo::physicalMemory() const
{
    const long pageSize = sysconf(_SC_PAGESIZE);
    const long pages = m_testPages ? static_cast<long>(m_testPages) : sysconf(_SC_PHYS_PAGES);
    if (pageSize <= 0 || pages <= 0)
        return 0;
    // Multiplied in 64 bits: 4194304 pages of 4096 bytes are 17179869184 bytes.
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::string NSProcessInfo::osReleaseValue(const std::string& fileText, const std::string& key)
{
    std::istringstream lines(fileText);
    std::string line;
    while (std::getline(lines, line))
    {
        // The key must start the line and be followed at once by '=', so "NAME" does not match
        // "PRETTY_NAME=". The length test keeps the index of that '=' inside the line.
        if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 || line[key.size()] != '=')
            continue;
        std::string value = line.substr(key.size() + 1);
        if (!value.empty() && (value.front() == '"' || value.front() == '\''))
        {
            const char quote = value.front();
            std::string out;
            for (size_t i = 1; i < value.size() && value[i] != quote; ++i)
            {
                // A backslash escapes the next character only inside double quotes; single-quoted
                // text is taken literally.
                if (value[i] == '\\' && quote == '"' && i + 1 < value.size())
                    ++i;
                out += value[i];
            }
            return out;
        }
        return value;
    }
    return {};
}

std::string NSProcessInfo::osRelease(const std::string& key) const
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"})
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            continue;
        std::ostringstream text;
        // The file is a handful of lines; a bigger one is not an os-release file.
        char buffer[4096];
        file.read(buffer, sizeof buffer);
        text.write(buffer, file.gcount());
        // The first file that opens decides, even when it lacks the key; the second path serves
        // only when the first cannot be opened.
        return osReleaseValue(text.str(), key);
    }
    return {};
}

int NSProcessInfo::setEnvironmentValue(const std::string& name, const std::string& value)
{
    if (name.empty() || name.find('=') != std::string::npos)
        return -1;
    return setenv(name.c_str(), value.c_str(), 1) == 0 ? 0 : -1;
}
