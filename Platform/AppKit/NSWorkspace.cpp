/*
 * Hands a link to the replaceable opener if one is set, otherwise spawns xdg-open and waits for it
 * on a detached thread.
 */
#include "Platform/AppKit/NSWorkspace.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

NSWorkspace& NSWorkspace::sharedWorkspace()
{
    static NSWorkspace* workspace = new NSWorkspace;
    return *workspace;
}

bool NSWorkspace::openURL(const std::string& url)
{
    if (m_opener)
        return m_opener(url);
    // The argument array takes writable strings, so the link is copied first.
    std::string link = url;
    char program[] = "xdg-open";
    char* argv[] = {program, link.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    // Reaped aside: the handler may stay until the browser it started goes.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}
