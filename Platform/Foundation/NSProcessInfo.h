#pragma once

#include <cstdint>
#include <string>

class NSProcessInfo
{
public:
    static NSProcessInfo& processInfo();

    // Bytes of memory the machine has: physical pages times the page size; 0 when unknown.
    uint64_t physicalMemory() const;

    // Sets a variable of the process's environment (the texts are copied); 0 or -1.
    static int setEnvironmentValue(const std::string& name, const std::string& value);

    // The system's product name and version ("Debian GNU/Linux", "12") from the os-release file;
    // empty when it does not say.
    std::string operatingSystemName() const { return osRelease("NAME"); }
    std::string operatingSystemVersion() const { return osRelease("VERSION_ID"); }

    // The value of one key of an os-release file (quotes and escapes removed), empty when absent.
    static std::string osReleaseValue(const std::string& fileText, const std::string& key);

    // Tests stand in a page count of their own; 0 goes back to the system's.
    void setPhysicalPagesForTesting(uint64_t pages) { m_testPages = pages; }

private:
    std::string osRelease(const std::string& key) const;

    uint64_t m_testPages = 0;
};
