#pragma once

#include <cstddef>

// Asks the system to back a block (aligned to 2 MiB, a whole number of 2 MiB pages long) with
// huge pages where it offers them; only a hint, which systems without them ignore.
void AdviseHugePages(void* block, size_t bytes);
