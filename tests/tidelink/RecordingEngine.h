#pragma once

#include "tidelink/HtmlUI.h"

#include <string>
#include <vector>

// A page engine without thread or windows: navigations go through its bridge, the commands they
// queue run when the test says, and every command handled and link opened is recorded.
class RecordingEngine final : public tidelink::CWebUI
{
public:
    explicit RecordingEngine(const std::string& pageDirectory) : CWebUI(false) { SetPageDirectoryURL(pageDirectory); }

    bool HandleCommand(const TPair& command) override
    {
        handled.push_back(command.name + "(" + command.argument + ")");
        return CWebUI::HandleCommand(command);
    }
    // What the thread would do with the queue; false once "stop" came.
    bool Run() { return RunQueuedCommands(); }

    std::vector<std::string> handled;
    std::vector<std::string> opened;

private:
    ~RecordingEngine() override = default;
    void OpenExternal(const char* url) override { opened.emplace_back(url); }
};
