#pragma once

#include <functional>
#include <string>

// Opens links with the desktop's own handler (xdg-open, started directly, never through a shell,
// so the link is one argument whatever it holds). Tests put a recorder in its place.
class NSWorkspace
{
public:
    using Opener = std::function<bool(const std::string& url)>;

    static NSWorkspace& sharedWorkspace();

    // True when the handler was started.
    bool openURL(const std::string& url);

    // Null puts the desktop's handler back.
    void setOpenerForTesting(Opener opener) { m_opener = std::move(opener); }

private:
    Opener m_opener;
};
