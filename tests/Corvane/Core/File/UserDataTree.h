#pragma once

#include "Corvane/Core/File/TempTree.h"
#include "Corvane/Core/File/UserData.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Sets an environment variable for the object's life.
class ScopedEnvVar
{
public:
    // No value unsets the variable.
    ScopedEnvVar(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvVar()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnvVar(const ScopedEnvVar&) = delete;
    ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A temp tree as the current directory, HOME and XDG_DATA_HOME inside it, and the user-data
// container rooted at '<XDG_DATA_HOME>/Hollin/VM/' as the game roots it.
class UserDataTree
{
public:
    UserDataTree() { file::UserDataFileContainer::Instance()->SetRoot(L"Hollin/VM/"); }

    const std::string& Root() const { return tree.Root(); }
    std::string Folder() const { return tree.Root() + "/xdg/Hollin/VM/"; }
    std::string ProfilesPath() const { return Folder() + "profiles.xml"; }

    void WriteProfiles(const std::string& bytes) const { TempTree::Write(ProfilesPath(), bytes); }
    std::string ReadProfiles() const { return TempTree::Read(ProfilesPath()); }
    static bool Exists(const std::string& path) { return std::ifstream(path).good(); }
    // The temporary files of saves of the profiles file, by full path.
    std::vector<std::string> ProfilesTempFiles() const
    {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec))
            if (entry.path().filename().string().starts_with("profiles.xml.tmp"))
                found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    TempTree tree;
    ScopedEnvVar home{"HOME", tree.Root() + "/home"};
    ScopedEnvVar xdg{"XDG_DATA_HOME", tree.Root() + "/xdg"};
};

// Runs the body in a forked child, which ends with _exit of the body's result; the wait status.
template <class Body> int RunInChild(Body body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A hand-written fixture, by its path below tests/.
inline std::string Fixture(const std::string& path)
{
    return TempTree::Read(std::string(CORVANE_SOURCE_DIR) + "/tests/" + path);
}
