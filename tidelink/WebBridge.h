#pragma once

// The HTML pages' side of the conversation with the library: the commands their navigations carry
// and the scripts the library evaluates in them.

#include "tidelink/Config.h"

#include <optional>
#include <string>

namespace tidelink
{

struct BridgeCommand
{
    std::string name;
    std::string argument;
};

// The command a navigation carries: the text after the first "@", named up to the first "(", its
// argument between that "(" and the last ")". Only file URLs inside the page directory (a file URL
// ending in "/") carry commands; any other "@" (remote pages, mail addresses, user names) is an
// ordinary navigation.
std::optional<BridgeCommand> ParseBridgeUrl(const char* url, const std::string& pageDirectory);

// What content may ask for: never "stop" (only the page itself ends its engine), "ext" only for
// links the desktop may open, "tab" and "goto" without a ".." segment, and "log" cleaned so that it
// can neither mark a report line nor forge further lines. False when the command is refused.
bool AcceptContentCommand(BridgeCommand& command);

// The log text content may write: no leading "!", no control characters, at most 256 bytes.
std::string CleanLogText(const std::string& text);

// The text of a JavaScript string literal (without its quotes) that reads back as the given text:
// backslash, quotes, "<", line breaks, other control characters and non-ASCII bytes escaped.
std::string JsStringContent(const std::string& text);

// The script that writes the configuration into the page's local storage: "tidelink" = "live",
// then every key as "tidelink." + key, both key and value percent-encoded (each cut at 8191 encoded
// bytes) and decoded in the page, each item in its own try.
std::string LocalStorageScript(const ConfigMap& config);

} // namespace tidelink
