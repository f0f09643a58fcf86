/*
 * Feeds PSD tests from bytes held in memory or from a file in the generated directory, and ties
 * the context's lifetime to a local object.
 */
#pragma once

#include "Corvane/Core/Psd/Psd.h"
#include "Corvane/Core/Psd/PsdReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace psdtest
{

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    // A file that cannot be opened yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string Generated(const std::string& name)
{
    return std::string(PSD_GENERATED_DIR) + "/" + name;
}

// A context reading bytes in memory, as a stage sees its file.
struct MemoryContext
{
    explicit MemoryContext(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        EXPECT_TRUE(psd::OpenMemory(ctx, bytes.data(), bytes.size()));
    }

    // Declared before ctx, so it is built first and destroyed last: the pointer given to
    // OpenMemory outlives the context.
    std::vector<uint8_t> bytes;
    psd::Context ctx;
};

// Owns a loaded context.
struct Loaded
{
    ~Loaded() { psd::Free(ctx); }
    psd::Context* ctx = nullptr;
    int status = 0;
};

inline void LoadInto(Loaded& l, const std::string& path, psd::ELoadKind kind = psd::LOAD_ALL)
{
    l.status = psd::LoadByKind(&l.ctx, path.c_str(), kind);
}

} // namespace psdtest
