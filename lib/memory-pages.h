// Bringing in the pages of memory about to be written: one request for all of them where the
// system takes it, since a fault for each page costs more than filling it.
#pragma once

#include <cstddef>

// Brings in the whole pages of [begin, begin + size) for writing. Small ranges, and systems
// without such a request, are left to the faults as usual.
void populate_for_writing(void *begin, size_t size);
