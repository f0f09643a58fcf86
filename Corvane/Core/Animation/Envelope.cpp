#include "Corvane/Core/Animation/Envelope.h"

#include <cmath>
#include <cstring>

namespace animation
{

// [SECTION] Reading

uint32_t detail::BytesLeft(base::Stream* stream)
{
    const uint32_t size = stream->GetSize();
    const uint32_t position = stream->Seek(0, base::SEEK_FROM_CURRENT);
    return position < size ? size - position : 0;
}

bool detail::ReadWord(base::Stream* stream, uint32_t& out)
{
    uint8_t b[4];
    if (stream->Read(b, 4) != 4)
        return false;
    out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool detail::ReadFloat(base::Stream* stream, float& out)
{
    uint32_t word = 0;
    if (!ReadWord(stream, word))
        return false;
    std::memcpy(&out, &word, 4);
    return true;
}

CVResultEnum Envelope::Read(base::Stream* stream)
{
    uint32_t count = 0;
    if (!detail::ReadWord(stream, count))
        return CV_FAIL;
    // A count the file cannot hold is a cut or corrupt file; it must not size the allocation.
    if (uint64_t(count) * sizeof(tagEnvKey) + 8 > detail::BytesLeft(stream))
        return CV_FAIL;
    keys.assign(count, tagEnvKey());
    if (!detail::ReadWord(stream, preBehaviour) || !detail::ReadWord(stream, postBehaviour))
        return CV_FAIL;
    const uint32_t bytes = count * uint32_t(sizeof(tagEnvKey));
    if (count && stream->Read(keys.data(), bytes) != bytes)
        return CV_FAIL;
    return CV_OK;
}

// [SECTION] Evaluation

namespace
{

using Key = Envelope::tagEnvKey;

// Spans of zero length give a factor of 1 instead of a division by zero.
float Ratio(float numerator, float denominator)
{
    return denominator != 0.0f ? numerator / denominator : 1.0f;
}

// The 2D Bezier handle rule: a handle time this close to 0 multiplies instead of dividing.
float HandleSlope(float value, float span, float handleTime)
{
    if (std::fabs(handleTime) <= 0.00001f)
        return value * span * 100000.0f;
    return value * span / handleTime;
}

// Wraps v into [lo, hi]; n is the count of whole ranges stepped over (negative before lo).
float Range(float v, float lo, float hi, float* n)
{
    const float r = hi - lo;
    if (r == 0.0f)
    {
        if (n)
            *n = 0.0f;
        return lo;
    }
    const float wrapped = v - r * std::floor((v - lo) / r);
    if (n)
        *n = -std::trunc((wrapped - v) / r + (wrapped > v ? 0.5f : -0.5f));
    return wrapped;
}

bool IsOdd(float n)
{
    return std::fmod(n, 2.0f) != 0.0f;
}

float Outgoing(const Key& key0, const Key& key1, const Key* prev)
{
    const float d = key1.value - key0.value;
    switch (key0.shape)
    {
    case Envelope::SHAPE_TCB:
    {
        const float t = key0.p0, c = key0.p1, b = key0.p2;
        const float out = (1 - t) * (1 - c) * (1 - b) * d;
        if (!prev)
            return out;
        return (out + (1 - t) * (1 + c) * (1 + b) * (key0.value - prev->value)) *
               Ratio(key1.time - key0.time, key1.time - prev->time);
    }
    case Envelope::SHAPE_HERMITE:
    case Envelope::SHAPE_BEZIER:
        return prev ? key0.p1 * Ratio(key1.time - key0.time, key1.time - prev->time) : key0.p1;
    case Envelope::SHAPE_LINEAR:
        if (!prev)
            return d;
        return (d + key0.value - prev->value) * Ratio(key1.time - key0.time, key1.time - prev->time);
    case Envelope::SHAPE_BEZIER2D:
        return HandleSlope(key0.p3, key1.time - key0.time, key0.p2);
    default:
        return 0.0f;
    }
}

float Incoming(const Key& key0, const Key& key1, const Key* next)
{
    const float d = key1.value - key0.value;
    switch (key1.shape)
    {
    case Envelope::SHAPE_TCB:
    {
        const float t = key1.p0, c = key1.p1, b = key1.p2;
        const float in = (1 - t) * (1 - c) * (1 + b) * d;
        if (!next)
            return in;
        return (in + (1 - t) * (1 + c) * (1 - b) * (next->value - key1.value)) *
               Ratio(key1.time - key0.time, next->time - key0.time);
    }
    case Envelope::SHAPE_HERMITE:
    case Envelope::SHAPE_BEZIER:
        return next ? key1.p0 * Ratio(key1.time - key0.time, next->time - key0.time) : key1.p0;
    case Envelope::SHAPE_LINEAR:
        if (!next)
            return d;
        return (d + next->value - key1.value) * Ratio(key1.time - key0.time, next->time - key0.time);
    case Envelope::SHAPE_BEZIER2D:
        return HandleSlope(key1.p1, key1.time - key0.time, key1.p0);
    default:
        return 0.0f;
    }
}

float Bezier(float a, float b, float c, float d, float t)
{
    const float c1 = 3 * (b - a);
    const float c2 = 3 * (c - b) - c1;
    const float c3 = d - a - c1 - c2;
    return a + t * (c1 + t * (c2 + t * c3));
}

// The curve parameter whose time is x, by halving. A badly formed time curve may never come
// within the tolerance: the search also ends once the interval stops shrinking, and after 64 steps.
float Bez2Time(float x0, float x1, float x2, float x3, float x)
{
    float lo = 0.0f, hi = 1.0f, mid = 0.5f;
    for (int step = 0; step < 64; ++step)
    {
        mid = lo + (hi - lo) * 0.5f;
        const float c = Bezier(x0, x1, x2, x3, mid);
        if (std::fabs(x - c) <= 0.0001f || mid == lo || mid == hi)
            return mid;
        if (c > x)
            hi = mid;
        else
            lo = mid;
    }
    return mid;
}

float Bez2(const Key& key0, const Key& key1, float x)
{
    const bool shaped = key0.shape == Envelope::SHAPE_BEZIER2D;
    const float h = shaped ? key0.p2 : (key1.time - key0.time) / 3.0f;
    const float t = Bez2Time(key0.time, key0.time + h, key1.time + key1.p0, key1.time, x);
    const float v = shaped ? key0.p3 : key0.p1 / 3.0f;
    return Bezier(key0.value, key0.value + v, key1.value + key1.p1, key1.value, t);
}

// A tangent over a span as a slope; a span of zero length is flat.
float Slope(float tangent, float span)
{
    return span != 0.0f ? tangent / span : 0.0f;
}

// Time x before the first or after the last key, by the behaviour on that side (end is the key on
// that side): true with the value when the behaviour gives one outright; otherwise x and the offset
// are wrapped into the keys' range for the span search.
template <class SlopeAtEnd>
bool Outside(uint32_t behaviour, const Key& first, const Key& last, const Key& end, SlopeAtEnd slope, float& x,
             float& offset, float& value)
{
    float n = 0.0f;
    switch (behaviour)
    {
    case Envelope::BEHAVIOUR_RESET:
        value = 0.0f;
        return true;
    case Envelope::BEHAVIOUR_CONSTANT:
        value = end.value;
        return true;
    case Envelope::BEHAVIOUR_REPEAT:
        x = Range(x, first.time, last.time, nullptr);
        return false;
    case Envelope::BEHAVIOUR_OSCILLATE:
        x = Range(x, first.time, last.time, &n);
        if (IsOdd(n))
            x = last.time - first.time - x;
        return false;
    case Envelope::BEHAVIOUR_OFFSET_REPEAT:
        x = Range(x, first.time, last.time, &n);
        offset = n * (last.value - first.value);
        return false;
    case Envelope::BEHAVIOUR_LINEAR:
        value = end.value + (x - end.time) * slope();
        return true;
    default:
        return false;
    }
}

} // namespace

float Envelope::Evaluate(float x) const
{
    const size_t count = keys.size();
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return keys[0].value;

    float offset = 0.0f;
    const Key& first = keys.front();
    const Key& last = keys.back();
    float value = 0.0f;
    if (x < first.time)
    {
        const Key& second = keys[1];
        const auto slope = [&] { return Slope(Outgoing(first, second, nullptr), second.time - first.time); };
        if (Outside(preBehaviour, first, last, first, slope, x, offset, value))
            return value;
    }
    else if (x > last.time)
    {
        const Key& secondLast = keys[count - 2];
        const auto slope = [&] { return Slope(Incoming(secondLast, last, nullptr), last.time - secondLast.time); };
        if (Outside(postBehaviour, first, last, last, slope, x, offset, value))
            return value;
    }

    // The span: the first key whose successor's time (with a small tolerance) reaches x.
    size_t k = count - 2;
    bool neighbours = false;
    for (size_t i = 0; i + 1 < count; ++i)
        if (keys[i + 1].time + 0.0002f >= x)
        {
            k = i;
            neighbours = true;
            break;
        }
    const Key& key0 = keys[k];
    const Key& key1 = keys[k + 1];
    const Key* prev = neighbours && k > 0 ? &keys[k - 1] : nullptr;
    const Key* next = neighbours && k + 2 < count ? &keys[k + 2] : nullptr;

    // Two keys at one time: the later one holds from there on.
    if (key1.time == key0.time)
        return key1.value + offset;
    if (x == key0.time)
        return key0.value + offset;
    if (x == key1.time)
        return key1.value + offset;

    const float t = (x - key0.time) / (key1.time - key0.time);
    switch (key1.shape)
    {
    case SHAPE_TCB:
    case SHAPE_HERMITE:
    case SHAPE_BEZIER:
    {
        const float out = Outgoing(key0, key1, prev);
        const float in = Incoming(key0, key1, next);
        const float t2 = t * t, t3 = t2 * t;
        const float h2 = 3 * t2 - 2 * t3;
        const float h1 = 1 - h2;
        const float h4 = t3 - t2;
        const float h3 = h4 - t2 + t;
        return h1 * key0.value + h2 * key1.value + h3 * out + h4 * in + offset;
    }
    case SHAPE_LINEAR:
        return key0.value + t * (key1.value - key0.value) + offset;
    case SHAPE_STEPPED:
        return key0.value + offset;
    case SHAPE_BEZIER2D:
        return Bez2(key0, key1, x) + offset;
    default:
        return offset;
    }
}

} // namespace animation
