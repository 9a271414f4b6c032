// Allocation: growth rule, zero sizes, and the one way out when memory runs
// out (message on standard error, status 1, never an abort).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "lib/xalloc-die.h"
#include "lib/xmalloc.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

#ifdef UNDER_ASAN
// Let the sanitizer's allocator fail the way the platform allocator does; a
// program ending on exhaustion still holds its blocks, which is no leak.
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1:detect_leaks=0";
}
#endif

namespace {

TEST(xmalloc, x2nrealloc_growth) {
  struct row {
    bool start_null;
    size_t n, s, expected;
  } rows[] = {
      {true, 0, 8, 16}, {true, 0, 200, 1},  {true, 0, 1, 128}, {true, 0, 128, 1},
      {true, 5, 8, 5},  {false, 10, 4, 15}, {false, 1, 4, 2},  {false, 2, 4, 3},
  };
  for (const row &r : rows) {
    void *p = r.start_null ? nullptr : xnmalloc(r.n, r.s);
    size_t n = r.n;
    p = x2nrealloc(p, &n, r.s);
    EXPECT_EQ(n, r.expected) << r.start_null << " " << r.n << " " << r.s;
    // The whole new array is usable.
    std::memset(p, 0xab, n * r.s);
    std::free(p);
  }
  size_t n = 0;
  char *p = static_cast<char *>(x2realloc(nullptr, &n));
  EXPECT_EQ(n, 128u);
  std::free(p);
}

TEST(xmalloc, zero_sizes_and_copies) {
  // Whatever the platform gives for 0 bytes is accepted; no exit.
  std::free(xmalloc(0));
  void *p = xmalloc(10);
  EXPECT_EQ(xrealloc(p, 0), nullptr); // freed (the sanitizer build checks for a leak)

  char *empty = xstrdup("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  std::free(empty);

  char *copy = xstrdup("node");
  EXPECT_STREQ(copy, "node");
  std::free(copy);

  unsigned char *zeros = static_cast<unsigned char *>(xzalloc(64));
  for (int i = 0; i < 64; i++)
    EXPECT_EQ(zeros[i], 0);
  std::free(zeros);

  const char bytes[] = {'a', '\0', 'b'};
  char *dup = static_cast<char *>(xmemdup(bytes, 3));
  EXPECT_EQ(std::memcmp(dup, bytes, 3), 0);
  std::free(dup);

  int *counted = static_cast<int *>(xcalloc(4, sizeof(int)));
  EXPECT_EQ(counted[3], 0);
  counted = static_cast<int *>(xnrealloc(counted, 8, sizeof(int)));
  counted[7] = 1;
  std::free(counted);
  std::free(xcharalloc(3));
}

#ifdef UNDER_ASAN
// The sanitizer warns on its own line before a refused allocation returns null.
#define REPORT_LINE(text) "(^|\n)" text "\n$"
#else
#define REPORT_LINE(text) "^" text "\n$"
#endif

const char *const exhausted = REPORT_LINE("prog: memory exhausted");

// Each death case runs in a child: it must end with status 1 and exactly the
// report line on standard error, not through abort.
TEST(xmalloc_death, counted_forms_overflow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  program_name = "prog";
  EXPECT_EXIT(xnmalloc(SIZE_MAX / 2, 3), testing::ExitedWithCode(1), exhausted);
  EXPECT_EXIT(xcalloc(SIZE_MAX / 2, 3), testing::ExitedWithCode(1), exhausted);
  EXPECT_EXIT(xnrealloc(nullptr, 3, SIZE_MAX / 2), testing::ExitedWithCode(1), exhausted);
  EXPECT_EXIT(
      {
        size_t n = SIZE_MAX / 3;
        void *p = xmalloc(1);
        x2nrealloc(p, &n, 1);
      },
      testing::ExitedWithCode(1), exhausted);
  EXPECT_EXIT(
      {
        size_t n = ((SIZE_MAX / 3) * 2) / 8;
        void *p = xmalloc(1);
        x2nrealloc(p, &n, 8);
      },
      testing::ExitedWithCode(1), exhausted);
  program_name = nullptr;
}

TEST(xmalloc_death, platform_refusal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  program_name = "prog";
  // No allocator grants these sizes.
  EXPECT_EXIT(xmalloc(SIZE_MAX - 4096), testing::ExitedWithCode(1), exhausted);
  EXPECT_EXIT(xrealloc(xmalloc(1), SIZE_MAX - 4096), testing::ExitedWithCode(1), exhausted);
  EXPECT_EXIT(xstrdup(static_cast<char *>(xmalloc(SIZE_MAX - 4096))), testing::ExitedWithCode(1),
              exhausted);
  program_name = nullptr;
}

TEST(xmalloc_death, exit_status_and_report_hook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  program_name = "ignored";
  exit_failure = 2;
  EXPECT_EXIT(xalloc_die(), testing::ExitedWithCode(2), REPORT_LINE("ignored: memory exhausted"));
  exit_failure = 1;
  // A program's own diagnostic routine writes the line; the exit stays ours.
  xalloc_die_report = [](const char *message) { std::fprintf(stderr, "tool: %s\n", message); };
  EXPECT_EXIT(xmalloc(SIZE_MAX - 4096), testing::ExitedWithCode(1),
              REPORT_LINE("tool: memory exhausted"));
  xalloc_die_report = nullptr;
  program_name = nullptr;
  EXPECT_EXIT(xalloc_die(), testing::ExitedWithCode(1), REPORT_LINE("memory exhausted"));
}

#ifndef UNDER_ASAN
// The sanitizer reserves terabytes of address space at start-up, so a low
// address-space limit can only be tried in the plain build.
TEST(xmalloc_death, low_address_space_limit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  program_name = "prog";
  auto limit = [] {
    struct rlimit rl = {256u << 20, 256u << 20};
    if (setrlimit(RLIMIT_AS, &rl) != 0) std::exit(3);
  };
  EXPECT_EXIT(
      {
        limit();
        std::vector<void *> blocks;
        blocks.reserve(1000);
        for (int i = 0; i < 1000; i++)
          blocks.push_back(xmalloc(64u << 20));
      },
      testing::ExitedWithCode(1), exhausted);
  // Standard containers end the same way once the new handler is installed.
  EXPECT_EXIT(
      {
        xalloc_set_new_handler();
        limit();
        std::vector<char> big;
        big.resize(size_t(1) << 30);
      },
      testing::ExitedWithCode(1), exhausted);
  EXPECT_EXIT(
      {
        xalloc_set_new_handler();
        limit();
        std::string s(size_t(1) << 30, 'x');
      },
      testing::ExitedWithCode(1), exhausted);
  program_name = nullptr;
}
#endif

} // namespace
