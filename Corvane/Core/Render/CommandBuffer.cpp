/*
 * Makes the stream grow in large steps and ignores requests to shrink it.
 */
#include "Corvane/Core/Render/CommandBuffer.h"

namespace render
{

void CommandBuffer::SetSize(uint32_t n, bool keep)
{
    const uint32_t size = GetSize();
    if (n <= size)
        return;
    const uint32_t grown = uint32_t(float(size) * 1.5f);
    // From size 1000, a request for 1200 gives 1500, and 1600 gives 2624.
    base::MemoryStream::SetSize(grown > n ? grown : n + 1024, keep);
}

} // namespace render
