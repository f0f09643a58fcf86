#pragma once

// TEMPORARY STAND-IN for the main log (branch text): the renderer's few log lines go to the
// standard error until base::MainLog is merged.

#include <cstdio>
#include <string>

namespace render::detail
{

inline void LogLine(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

} // namespace render::detail
