// Bringing in pages about to be written.
#include "lib/memory-pages.h"

#include <sys/mman.h>

#include <cstdint>

void populate_for_writing(void *begin, size_t size) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t page = 4096;
  // A few pages are not worth the request.
  if (size < 16 * page) return;
  auto start = reinterpret_cast<uintptr_t>(begin);
  uintptr_t first = (start + page - 1) & ~(page - 1);
  uintptr_t end = (start + size) & ~(page - 1);
  if (end > first) (void)madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)size;
#endif
}
