/*
 * Hints through madvise, or does nothing where MADV_HUGEPAGE is undefined.
 */
#include "Platform/Foundation/MemoryPages.h"

#include <sys/mman.h>

void AdviseHugePages(void* block, size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    // The result is dropped because a refused hint leaves the block usable.
    madvise(block, bytes, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
