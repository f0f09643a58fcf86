// libFuzzer target for what HTML content sends the library: each input is a navigation URL, taken
// through the command parser and the content checks; the title and storage scripts get it too.
#include "tidelink/WebBridge.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    if (auto command = tidelink::ParseBridgeUrl(url.c_str(), "file:///cache/tidelink/site/"))
    {
        if (tidelink::AcceptContentCommand(*command) && command->name == "log" && command->argument.size() > 256)
            __builtin_trap();
    }
    const std::string title = tidelink::JsStringContent(url);
    if (title.find_first_of("\"'<\n") != std::string::npos && title.find('\\') == std::string::npos)
        __builtin_trap();
    tidelink::LocalStorageScript({{url, url}});
    return 0;
}
