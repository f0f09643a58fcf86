#pragma once

#include "Corvane/Core/Base/Stream.h"

#include <cstdint>
#include <cstring>

namespace render
{

enum ECommand : uint32_t
{
    CMD_CLEAR = 0,
    CMD_BEGIN_SCENE = 1,
    CMD_END_SCENE = 2,
    CMD_PRESENT = 3,
    CMD_SET_RENDER_TARGET = 4,
    CMD_SET_SCREEN_TARGET = 5,
    CMD_SET_SHADER = 6,
    CMD_SHADER_VARIABLES = 7,
    CMD_SET_VERTEX_DECLARATION = 8,
    CMD_SET_VERTEX_BUFFER = 9,
    CMD_SET_INDEX_BUFFER = 10,
    CMD_SET_BLEND_MODE = 11,
    CMD_ENABLE_SCISSOR = 12,
    CMD_SET_SCISSOR_RECT = 13,
    CMD_SET_AUX_STATE = 14,
    CMD_DRAW = 16,
    CMD_DRAW_INDEXED = 17,
    CMD_END = 18,
    CMD_SET_SAMPLING = 19,
};

// One frame of recorded device commands. Grows geometrically and never shrinks, so a frame's
// recording stops allocating once the buffer has reached the size of the busiest frame.
class CommandBuffer : public base::MemoryStream
{
public:
    void SetSize(uint32_t n, bool keep) override;

    // Fixed-size operands go straight into the buffer: recording is a few stores per command.
    template <typename T> bool Put(const T& value)
    {
        std::memcpy(Reserve(sizeof(T)), &value, sizeof(T));
        return true;
    }
    template <typename T> bool Get(T& value)
    {
        const uint8_t* p = Consume(sizeof(T));
        if (!p)
            return false;
        std::memcpy(&value, p, sizeof(T));
        return true;
    }

    // Object operands are full 64-bit addresses; the stream lives one frame.
    bool PutPointer(const void* p) { return Put(uint64_t(reinterpret_cast<uintptr_t>(p))); }
    template <typename T> bool GetPointer(T*& p)
    {
        uint64_t v = 0;
        if (!Get(v))
            return false;
        p = reinterpret_cast<T*>(uintptr_t(v));
        return true;
    }
};

} // namespace render
