// Work on large ranges in parts side by side, and bringing in pages.
#include "lib/memory-pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace {

TEST(InParts, EveryByteOnceInOrderedAlignedParts) {
  const size_t mb = size_t{1} << 20;
  struct {
    size_t size, least;
  } cases[] = {
      {0, mb},
      {1, mb},
      {mb - 1, mb},
      {mb, mb},
      {3 * mb + 5, mb},
      {64 * mb, 8 * mb},
      {100 * mb + 1, mb},
      {(64 << 10) * 3, 1},
      {(64 << 10) + 1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " in parts of " << c.least);
    const size_t count = part_count(c.size, c.least);
    ASSERT_GE(count, 1u);
    EXPECT_LE(count, std::max<size_t>(1, c.size / c.least));
    std::mutex lock;
    std::vector<std::pair<size_t, size_t>> seen(count, {1, 0});
    std::vector<int> calls(count, 0);
    in_parts(c.size, c.least, [&](size_t part, size_t from, size_t to) {
      std::lock_guard<std::mutex> hold(lock);
      ASSERT_LT(part, count);
      calls[part]++;
      seen[part] = {from, to};
    });
    size_t next = 0;
    for (size_t part = 0; part < count; part++) {
      EXPECT_EQ(calls[part], 1) << "part " << part;
      EXPECT_EQ(seen[part].first, next) << "part " << part;
      EXPECT_LE(seen[part].first, seen[part].second);
      if (part + 1 < count) {
        EXPECT_LT(seen[part].first, seen[part].second) << "only the range's end may be short";
        EXPECT_EQ(seen[part].second % (64 << 10), 0u);
      }
      next = seen[part].second;
    }
    EXPECT_EQ(next, c.size);
  }
}

TEST(PopulatePages, MemoryReadsAndWritesAsBefore) {
  const size_t size = size_t{3} << 20;
  void *m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(m, MAP_FAILED);
  auto *bytes = static_cast<unsigned char *>(m);
  populate_for_reading(bytes + 1, size - 2);
  EXPECT_EQ(bytes[size / 2], 0);
  populate_for_writing(bytes + 1, size - 2);
  std::memset(bytes, 7, size);
  populate_for_writing(bytes, size);
  EXPECT_EQ(bytes[size - 1], 7) << "bringing pages in keeps what they hold";
  munmap(m, size);
}

// Writing from the front while the pages are brought in beside: nothing written is lost,
// for ranges brought in at once and by a helper.
TEST(PopulatePages, WritesMeanwhileAreKept) {
  for (size_t size : {size_t{4096}, size_t{1} << 20, size_t{9} << 20}) {
    SCOPED_TRACE(size);
    std::vector<unsigned char> bytes;
    bytes.reserve(size);
    {
      pages_brought_in_beside beside(bytes.data(), size);
      for (size_t i = 0; i < size; i++)
        bytes.push_back(static_cast<unsigned char>(i * 7));
    }
    ASSERT_EQ(bytes.size(), size);
    size_t wrong = 0;
    for (size_t i = 0; i < size; i++)
      wrong += bytes[i] != static_cast<unsigned char>(i * 7);
    EXPECT_EQ(wrong, 0u);
  }
}

} // namespace
