#include <dlfcn.h>

// Points LeakSanitizer at the driver suppressions kept beside the tests.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" CORVANE_LSAN_SUPPRESSIONS;
}

namespace
{

// The GL driver is unloaded before the leak check runs, which leaves its allocations without a
// module name to match; keeping it loaded lets the suppressions name it.
const bool kDriverPinned = []
{
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    return true;
}();

} // namespace

#ifndef CORVANE_TEST_GAME_APPLICATION
#include "Corvane/Core/App/Application.h"

// These tests make windows without an application object.
app::Application* app::CreateApplication()
{
    return nullptr;
}
#endif
