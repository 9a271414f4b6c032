// Bringing in pages about to be used, and work on large ranges in parts.
#include "lib/memory-pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

namespace {

void populate(void *begin, size_t size, int advice) {
  constexpr uintptr_t page = 4096;
  // A few pages are not worth the request.
  if (size < 16 * page) return;
  auto start = reinterpret_cast<uintptr_t>(begin);
  uintptr_t first = (start + page - 1) & ~(page - 1);
  uintptr_t end = (start + size) & ~(page - 1);
  if (end > first) (void)madvise(reinterpret_cast<void *>(first), end - first, advice);
}

constexpr size_t part_alignment = size_t{1} << 16;
constexpr size_t most_parts = 8;

size_t part_size(size_t size, size_t parts) {
  size_t each = (size + parts - 1) / parts;
  return (each + part_alignment - 1) & ~(part_alignment - 1);
}

} // namespace

void populate_for_writing(void *begin, size_t size) {
#ifdef MADV_POPULATE_WRITE
  populate(begin, size, MADV_POPULATE_WRITE);
#else
  (void)begin;
  (void)size;
#endif
}

void populate_for_reading(void *begin, size_t size) {
#ifdef MADV_POPULATE_READ
  populate(begin, size, MADV_POPULATE_READ);
#else
  (void)begin;
  (void)size;
#endif
}

pages_brought_in_beside::pages_brought_in_beside(void *begin, size_t size) {
  constexpr size_t large = size_t{1} << 20;
  if (size >= large && std::thread::hardware_concurrency() > 1) {
    try {
      // In pieces from the front, so that the caller's writes find the first pages ready.
      helper_ = std::thread([begin, size] {
        constexpr size_t piece = size_t{256} << 10;
        auto *at = static_cast<char *>(begin);
        for (size_t done = 0; done < size; done += piece)
          populate_for_writing(at + done, std::min(piece, size - done));
      });
      return;
    } catch (const std::system_error &) {
    }
  }
  populate_for_writing(begin, size);
}

pages_brought_in_beside::~pages_brought_in_beside() {
  if (helper_.joinable()) helper_.join();
}

size_t part_count(size_t size, size_t least) {
  size_t processors = std::max(1u, std::thread::hardware_concurrency());
  size_t parts =
      std::min({processors, most_parts, std::max<size_t>(1, size / std::max<size_t>(least, 1))});
  // Rounded part sizes may leave the last parts empty: they are not counted.
  while (parts > 1 && part_size(size, parts) * (parts - 1) >= size)
    parts--;
  return parts;
}

void in_parts(size_t size, size_t least,
              const std::function<void(size_t part, size_t from, size_t to)> &work) {
  const size_t parts = part_count(size, least);
  const size_t each = part_size(size, parts);
  auto run = [&](size_t part) {
    size_t from = part * each;
    work(part, from, std::min(size, from + each));
  };
  std::vector<std::thread> helpers;
  for (size_t part = 1; part < parts; part++) {
    try {
      helpers.emplace_back(run, part);
    } catch (const std::system_error &) {
      run(part);
    }
  }
  run(0);
  for (std::thread &helper : helpers)
    helper.join();
}
