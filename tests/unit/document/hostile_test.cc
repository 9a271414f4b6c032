// Searching hostile text: the literal forward search, which jumps between the
// bytes that can begin a match, finds exactly what a byte-by-byte comparison
// at every offset finds, for NUL and high bytes, both cases, and ranges that
// end inside a match.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>

#include "info/document/search.h"

namespace {

// The first offset in [start, end - n] where the string matches.
search_result reference_search(const std::string &s, const search_binding &b, int64_t *poff) {
  const auto n = static_cast<int64_t>(s.size());
  const bool fold = b.flags & search_fold_case;
  for (int64_t p = b.start; p + n <= b.end; p++) {
    int64_t i = 0;
    for (; i < n; i++) {
      auto c = static_cast<unsigned char>(b.text[p + i]);
      auto want = static_cast<unsigned char>(s[static_cast<size_t>(i)]);
      if (c != want && !(fold && std::tolower(c) == std::tolower(want) && std::isalpha(c))) break;
    }
    if (i == n) {
      *poff = (b.flags & search_skip_match) ? p + n : p;
      return search_found;
    }
  }
  return search_not_found;
}

TEST(hostile_search, forward_search_equals_byte_by_byte) {
  std::mt19937 random(11);
  const char alphabet[] = {'a', 'A', 'b', 'B', '\n', '*', '\0', '\x1f', '\xe9', '\xff', 'M', 'm'};
  for (int round = 0; round < 20000; round++) {
    std::string text(random() % 48, ' ');
    for (char &c : text)
      c = alphabet[random() % sizeof alphabet];
    std::string pattern(random() % 5, ' ');
    for (char &c : pattern)
      c = alphabet[random() % sizeof alphabet];
    auto len = static_cast<int64_t>(text.size());
    int64_t a = static_cast<int64_t>(random() % (text.size() + 1));
    int64_t b = static_cast<int64_t>(random() % (text.size() + 1));
    search_binding binding{text.data(), std::min(a, b), std::max(a, b),
                           static_cast<int>(random() % 4)};
    ASSERT_LE(binding.end, len);
    int64_t want = -7, got = -7;
    search_result r1 = reference_search(pattern, binding, &want);
    search_result r2 = search_forward(pattern, &binding, &got);
    ASSERT_EQ(r1, r2) << "round " << round;
    ASSERT_EQ(want, got) << "round " << round;
  }
}

TEST(hostile_search, long_runs_of_the_first_byte) {
  // Every byte can begin a match and none completes but the last.
  std::string text(1 << 20, 'a');
  text += "ab";
  search_binding b{text.data(), 0, static_cast<int64_t>(text.size()), 0};
  int64_t off = -1;
  ASSERT_EQ(search_forward("ab", &b, &off), search_found);
  EXPECT_EQ(off, static_cast<int64_t>(text.size()) - 2);
  // Folding: either case of the first byte begins a candidate.
  std::string mixed = "xXxXxXNOTE*Note";
  search_binding m{mixed.data(), 0, static_cast<int64_t>(mixed.size()), search_fold_case};
  ASSERT_EQ(search_forward("*note", &m, &off), search_found);
  EXPECT_EQ(off, 10);
  m.flags |= search_skip_match;
  ASSERT_EQ(search_forward("note", &m, &off), search_found);
  EXPECT_EQ(off, 10);
  // A match reaching past the range's end is no match.
  search_binding cut{mixed.data(), 0, static_cast<int64_t>(mixed.size()) - 1, search_fold_case};
  EXPECT_EQ(search_forward("*note", &cut, &off), search_not_found);
}

} // namespace
