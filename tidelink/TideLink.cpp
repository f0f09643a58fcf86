#include "tidelink/TideLink.h"

namespace tidelink
{
namespace
{
bool g_initialized = false;
}

void Initialize(const char* /*gameId*/, const char* const* /*options*/)
{
    // The pages, the worker thread and the content service are not part of this build.
    g_initialized = true;
}

void Shutdown()
{
    g_initialized = false;
}

bool IsInitialized()
{
    return g_initialized;
}

} // namespace tidelink
