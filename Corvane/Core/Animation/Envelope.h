#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Stream.h"

#include <cstdint>
#include <vector>

namespace animation
{

// A keyed curve of one channel, evaluated as LightWave envelopes are: per-span shapes (TCB,
// Hermite, 1D Bezier, linear, stepped, 2D Bezier) and behaviours before the first and after the
// last key.
class Envelope
{
public:
    enum EShape : int32_t
    {
        SHAPE_TCB = 0,
        SHAPE_HERMITE = 1,
        SHAPE_BEZIER = 2,
        SHAPE_LINEAR = 3,
        SHAPE_STEPPED = 4,
        SHAPE_BEZIER2D = 5,
    };
    enum EBehaviour : uint32_t
    {
        BEHAVIOUR_RESET = 0,
        BEHAVIOUR_CONSTANT = 1,
        BEHAVIOUR_REPEAT = 2,
        BEHAVIOUR_OSCILLATE = 3,
        BEHAVIOUR_OFFSET_REPEAT = 4,
        BEHAVIOUR_LINEAR = 5,
    };

    // 36 bytes, as in the file. shape is that of the span ending at this key; p0..p3 are the
    // shape's parameters (TCB: tension, continuity, bias; Hermite and 1D Bezier: incoming and
    // outgoing tangent; 2D Bezier: incoming handle time and value, outgoing handle time and value).
    struct tagEnvKey
    {
        float value = 0;
        float time = 0;
        int32_t shape = 0;
        float p0 = 0, p1 = 0, p2 = 0, p3 = 0;
        uint32_t reserved[2] = {0, 0};
    };
    static_assert(sizeof(tagEnvKey) == 36);

    static constexpr uint32_t kRecordHeaderSize = 12;

    // One envelope record: key count, pre and post behaviour, the keys. A key count whose keys do
    // not fit in the rest of the stream fails (1) before anything is allocated.
    CVResultEnum Read(base::Stream* stream);
    // Allocates nothing; searches the keys from the start.
    float Evaluate(float time) const;

    uint32_t preBehaviour = 0;
    uint32_t postBehaviour = 0;
    std::vector<tagEnvKey> keys;
};

namespace detail
{
// The bytes from the stream's position to its end.
uint32_t BytesLeft(base::Stream* stream);
// A 32-bit little-endian word; false on a short read.
bool ReadWord(base::Stream* stream, uint32_t& out);
bool ReadFloat(base::Stream* stream, float& out);
} // namespace detail

} // namespace animation
