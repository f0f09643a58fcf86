// libFuzzer target for what HTML content sends the library: each input is a navigation URL, taken
// through the command parser and the content checks, then through an engine's navigation callback
// and its command table (a recording engine: no thread, no windows, nothing opened); the title and
// storage scripts get it too.
#include "RecordingEngine.h"

#include "tidelink/kd/Internal.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

const char* const kPages = "file:///cache/tidelink/site/";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    if (auto command = tidelink::ParseBridgeUrl(url.c_str(), kPages))
    {
        if (tidelink::AcceptContentCommand(*command) && command->name == "log" && command->argument.size() > 256)
            __builtin_trap();
    }

    auto* engine = new RecordingEngine(kPages);
    engine->OnNavigate(nullptr, url.c_str());
    // Content can never end the engine, and only links the desktop may open leave it.
    if (!engine->Run())
        __builtin_trap();
    for (const std::string& opened : engine->opened)
        if (!kd::OpenableScheme(opened.c_str()))
            __builtin_trap();
    engine->Release();

    const std::string title = tidelink::JsStringContent(url);
    if (title.find_first_of("\"'<\n") != std::string::npos && title.find('\\') == std::string::npos)
        __builtin_trap();
    tidelink::LocalStorageScript({{url, url}});
    return 0;
}
