/*
 * Turns the text behind an "@" in a page's url into commands, filters them, and builds text for
 * scripts. ParseBridgeUrl takes only urls under the given page directory and splits them into name
 * and argument; AcceptContentCommand then judges such a command and may rewrite its argument. The
 * functions share no state.
 */
#include "tidelink/WebBridge.h"

#include "tidelink/kd/Internal.h"

#include <cstring>

namespace tidelink
{

namespace
{

constexpr size_t kMaxLogText = 256;
constexpr KDsize kEncodedSize = 8192;

// A ".." segment, plain or hidden behind an encoded dot or slash, could climb out of a folder.
bool ClimbsOut(const std::string& rest)
{
    // Only a whole segment counts: "a/../b" and "..?x" are refused, "a..b" is not.
    for (size_t at = rest.find(".."); at != std::string::npos; at = rest.find("..", at + 1))
    {
        const bool startsSegment = at == 0 || rest[at - 1] == '/';
        const bool endsSegment = at + 2 == rest.size() || rest[at + 2] == '/' || rest[at + 2] == '?' || rest[at + 2] == '#';
        if (startsSegment && endsSegment)
            return true;
    }
    for (size_t at = rest.find('%'); at != std::string::npos; at = rest.find('%', at + 1))
    {
        // At a "%" ending the text, substr starts exactly at the end and yields nothing instead of
        // throwing.
        const std::string code = rest.substr(at + 1, 2);
        if (code == "2e" || code == "2E" || code == "2f" || code == "2F" || code == "5c" || code == "5C")
            return true;
    }
    return false;
}

// Inside the directory: under its prefix and no ".." segment that could climb out of it.
bool InsidePageDirectory(const std::string& path, const std::string& directory)
{
    if (directory.size() < 8 || directory.compare(0, 7, "file://") != 0 || directory.back() != '/')
        return false;
    return path.compare(0, directory.size(), directory) == 0 && !ClimbsOut(path.substr(directory.size()));
}

std::string Encoded(const std::string& text)
{
    std::string buffer(kEncodedSize, '\0');
    UrlEncode(buffer.data(), text.c_str(), kEncodedSize);
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

} // namespace

std::optional<BridgeCommand> ParseBridgeUrl(const char* url, const std::string& pageDirectory)
{
    if (!url)
        return std::nullopt;
    const char* at = std::strchr(url, '@');
    if (!at || !InsidePageDirectory(std::string(url, static_cast<size_t>(at - url)), pageDirectory))
        return std::nullopt;
    const std::string text(at + 1);
    BridgeCommand command;
    // From the first "(" to the last ")", so an argument may hold parentheses: "log(a(b))" gives
    // "log" and "a(b)". Without a "(" the whole text is the name, and without a ")" the argument
    // stays empty.
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    command.name = text.substr(0, open);
    if (open != std::string::npos && close != std::string::npos && close > open)
        command.argument = text.substr(open + 1, close - open - 1);
    return command;
}

// Answers whether the command may go ahead. Names without a branch here pass unchanged, so a
// command that needs a restriction needs its own test.
bool AcceptContentCommand(BridgeCommand& command)
{
    if (command.name == "stop")
        return false;
    if (command.name == "ext")
        return kd::OpenableScheme(command.argument.c_str());
    if (command.name == "log")
        command.argument = CleanLogText(command.argument);
    // Pages the content window loads stay inside the layer's folders they name.
    if (command.name == "tab" || command.name == "goto")
        return !ClimbsOut(command.argument);
    return true;
}

std::string CleanLogText(const std::string& text)
{
    std::string clean;
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        // Dropped only while nothing has been kept, so control characters between leading marks
        // don't help them through: "!", a line break, then "!a!" gives "a!".
        if (clean.empty() && c == '!')
            continue;
        if (clean.size() == kMaxLogText)
            break;
        clean += c;
    }
    return clean;
}

std::string JsStringContent(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        // char may be signed; without the cast, bytes from 0x80 up would be negative and index
        // outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
        case '\\': out += "\\\\"; continue;
        case '"': out += "\\\""; continue;
        case '\'': out += "\\'"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        default: break;
        }
        // Escaping the angle brackets, "<" as "\x3c", keeps the text from forming a closing script
        // tag.
        if (byte < 0x20 || byte >= 0x7F || c == '<' || c == '>')
        {
            // Byte by byte: a cut or invalid UTF-8 sequence still ends up inside the string.
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
            continue;
        }
        out += c;
    }
    return out;
}

std::string LocalStorageScript(const ConfigMap& config)
{
    std::string script = "with (window.localStorage) {\nsetItem(\"tidelink\", \"live\");\n";
    for (const auto& [key, value] : config)
    {
        // Each entry has its own try, so one that can't be decoded or stored doesn't stop those
        // after it.
        script += "try {setItem(\"tidelink.\" + decodeURIComponent(\"";
        script += Encoded(key);
        script += "\"), decodeURIComponent(\"";
        script += Encoded(value);
        script += "\"));} catch(e) {}\n";
    }
    // The last expression becomes the script's value, so an evaluation that got this far yields
    // "ok".
    script += "\"ok\"}";
    return script;
}

} // namespace tidelink
