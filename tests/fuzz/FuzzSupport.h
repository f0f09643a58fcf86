#pragma once

// Shared pieces of the libFuzzer targets (tools/fuzz.sh runs them; docs/fuzzing.md).

#include "Corvane/Core/File/TempTree.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz
{

// A temp folder as the current directory for the whole run, so that readers that go through the
// file manager find the input under a relative path, as the game's files are found.
inline const std::string& WorkFolder()
{
    static TempTree tree;
    return tree.Root();
}

// Writes the input as a file below the work folder.
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size)
{
    WorkFolder();
    TempTree::Write(path, std::string(reinterpret_cast<const char*>(data), size));
}

// The input as text, ending in a zero byte for readers that take one.
inline std::string Text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzz
