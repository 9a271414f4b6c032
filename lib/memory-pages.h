// Bringing in the pages of memory about to be used: one request for all of them where the
// system takes it, since a fault for each page costs more than filling or reading it; and
// large ranges worked on in parts side by side.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>

// Brings in the whole pages of [begin, begin + size) for writing. Small ranges, and systems
// without such a request, are left to the faults as usual.
void populate_for_writing(void *begin, size_t size);
// The same for reading, as a file's pages mapped privately: they are mapped as they are in
// the file's cache, not copied as a write would copy them.
void populate_for_reading(void *begin, size_t size);

// Brings in the pages of a range for writing beside the caller, which may meanwhile write
// into them from the front: a large range's pages by a thread of their own while the object
// lives (it waits for the thread at its end), a small one's at once.
class pages_brought_in_beside {
public:
  pages_brought_in_beside(void *begin, size_t size);
  ~pages_brought_in_beside();
  pages_brought_in_beside(const pages_brought_in_beside &) = delete;
  pages_brought_in_beside &operator=(const pages_brought_in_beside &) = delete;

private:
  std::thread helper_;
};

// How many parts in_parts cuts SIZE bytes into, each of at least LEAST bytes (one where the
// range is small or the machine has one processor).
size_t part_count(size_t size, size_t least);
// Runs WORK(part, from, to) for each part of [0, SIZE) in order of the parts, the parts side
// by side on threads of their own (where no thread can be had, one after the other), and
// returns when all are done. The parts' bounds are multiples of 64 KiB but for the last end.
void in_parts(size_t size, size_t least,
              const std::function<void(size_t part, size_t from, size_t to)> &work);
