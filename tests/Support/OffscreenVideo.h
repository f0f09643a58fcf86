#pragma once

#include <cstdlib>

// Tests that make windows use SDL's offscreen video driver: no display needed, and window
// changes take effect at once. Include in exactly one source file of the test.
namespace testsupport
{

inline const bool kOffscreenVideo = []
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return true;
}();

} // namespace testsupport

// The system's OpenGL and D-Bus libraries keep allocations until exit, some in libraries that
// are unloaded by then (so no suppression can name them): leak checking is off here.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
