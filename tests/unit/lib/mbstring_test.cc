// Multibyte comparison, search, length and iteration in a single-byte and a
// UTF-8 locale: signs of comparisons, invalid and incomplete sequences, bytes
// inside longer characters.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/mbchar.h"
#include "lib/mbiter.h"
#include "lib/mbscasecmp.h"
#include "lib/mbschr.h"
#include "lib/mbslen.h"
#include "lib/mbsncasecmp.h"
#include "lib/mbuiter.h"
#include "lib/strnlen1.h"

extern char **environ;

namespace {

const char *const c_locale = "C";
const char *const utf8_locale = "C.UTF-8";

// Switches LC_ALL for one test and puts "C" back afterwards.
class in_locale {
public:
  explicit in_locale(const char *name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
  ~in_locale() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

private:
  bool ok_;
};

#define ENTER_LOCALE(name)                                                                         \
  in_locale locale_guard(name);                                                                    \
  if (!locale_guard.ok()) GTEST_SKIP() << "locale " << (name) << " is not available"

int sign(int v) {
  return (v > 0) - (v < 0);
}

// expect_exact: the exact value matters (single-byte results are byte
// differences); otherwise only the sign is compared.
struct compare_case {
  const char *locale;
  const char *s1;
  const char *s2;
  long n; // -1: mbscasecmp, else mbsncasecmp with this n
  int expected;
  bool expect_exact;
};

const compare_case compare_cases[] = {
    // Single-byte locale: folded byte differences.
    {c_locale, "abc", "ABC", -1, 0, true},
    {c_locale, "a", "", -1, 97, true},
    {c_locale, "", "b", -1, -98, true},
    {c_locale, "Zebra", "apple", -1, 25, true},
    {c_locale, "", "", -1, 0, true},
    {c_locale, "\xff", "a", -1, 0xff - 'a', true},
    {c_locale, "a\x80", "A\x90", -1, 0x80 - 0x90, true},
    // In the C locale bytes above 0x7F are not letters: no folding of é/É.
    {c_locale, "\xc3\xa9", "\xc3\x89", -1, 0xa9 - 0x89, true},
    {c_locale, "abcd", "ABCE", 3, 0, true},
    {c_locale, "abcd", "ABCE", 4, -1, true},
    {c_locale, "abcd", "ABCE", 100, -1, true},
    {c_locale, "ab", "ABC", 2, 0, true},
    {c_locale, "ab", "ABC", 3, -'c', true},
    {c_locale, "x", "y", 0, 0, true},
    // n counts bytes in a single-byte locale.
    {c_locale, "\xc3\xa9z", "\xc3\x89Z", 1, 0, true},
    // UTF-8 locale: characters, case folded beyond ASCII.
    {utf8_locale, "abc", "ABC", -1, 0, false},
    {utf8_locale, "Zebra", "apple", -1, 1, false},
    {utf8_locale, "a", "", -1, 1, false},
    {utf8_locale, "", "b", -1, -1, false},
    {utf8_locale, "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", -1, 0, false}, // été / ÉTÉ
    {utf8_locale, "\xcf\x83", "\xce\xa3", -1, 0, false},                   // σ / Σ
    {utf8_locale, "\xc3\xa9", "f", -1, 1, false},                          // é after f
    {utf8_locale, "\xff", "a", -1, 1, false},                              // invalid after valid
    {utf8_locale, "a", "\xff", -1, -1, false},
    {utf8_locale, "a", "a\xff", -1, -1, false}, // prefix first
    {utf8_locale, "a\xff", "a", -1, 1, false},
    {utf8_locale, "\x80", "\x81", -1, -1, false}, // invalid by bytes
    {utf8_locale, "\x81", "\x80", -1, 1, false},
    {utf8_locale, "\xff", "\xff", -1, 0, false},
    {utf8_locale, "x\xc3", "X\xc3\xa9", -1, 1, false}, // cut é after é
    {utf8_locale, "\xc3(", "\xc3(", -1, 0, false},
    {utf8_locale, "\xc3", "\xc3(", -1, -1, false},
    // Invalid bytes and '$', '@', '`' (outside the basic set) still compare.
    {utf8_locale, "$@`", "$@`", -1, 0, false},
    {utf8_locale, "a$", "a@", -1, -1, false},
    // n counts characters in a multibyte locale.
    {utf8_locale,
     "\xc3\xa9"
     "a",
     "\xc3\x89"
     "B",
     1, 0, false},
    {utf8_locale,
     "\xc3\xa9"
     "a",
     "\xc3\x89"
     "B",
     2, -1, false},
    {utf8_locale, "abcd", "ABCE", 3, 0, false},
    {utf8_locale, "abcd", "ABCE", 4, -1, false},
    {utf8_locale, "ab", "ABC", 2, 0, false},
    {utf8_locale, "ab", "ABC", 3, -1, false},
    {utf8_locale, "abc", "ab", 3, 1, false},
    {utf8_locale,
     "\xff"
     "a",
     "\xff"
     "b",
     1, 0, false},
    {utf8_locale,
     "\xff"
     "a",
     "\xfe"
     "a",
     1, 1, false},
    {utf8_locale, "x", "y", 0, 0, false},
};

TEST(mbstring, comparisons) {
  for (const compare_case &c : compare_cases) {
    in_locale guard(c.locale);
    if (!guard.ok()) GTEST_SKIP() << "locale " << c.locale << " is not available";
    int got = c.n < 0 ? mbscasecmp(c.s1, c.s2) : mbsncasecmp(c.s1, c.s2, static_cast<size_t>(c.n));
    SCOPED_TRACE(std::string(c.locale) + " \"" + c.s1 + "\" vs \"" + c.s2 +
                 "\" n=" + std::to_string(c.n));
    if (c.expect_exact) {
      EXPECT_EQ(got, c.expected);
    } else {
      EXPECT_EQ(sign(got), c.expected) << "got " << got;
    }
    // Swapping the arguments swaps the sign.
    int swapped =
        c.n < 0 ? mbscasecmp(c.s2, c.s1) : mbsncasecmp(c.s2, c.s1, static_cast<size_t>(c.n));
    EXPECT_EQ(sign(swapped), -sign(got));
  }
}

TEST(mbstring, same_pointer_and_zero_count_read_nothing) {
  for (const char *loc : {c_locale, utf8_locale}) {
    in_locale guard(loc);
    if (!guard.ok()) continue;
    // Not NUL-terminated: reading it would run off the end.
    char unterminated[3] = {'a', 'b', 'c'};
    EXPECT_EQ(mbscasecmp(unterminated, unterminated), 0);
    EXPECT_EQ(mbsncasecmp(unterminated, unterminated, 5), 0);
    EXPECT_EQ(mbsncasecmp("abc", "xyz", 0), 0);
  }
}

// The character comparison rule, on records the iterators could produce.
TEST(mbstring, character_rule) {
  ENTER_LOCALE(utf8_locale);
  auto valid = [](wchar_t wc) {
    mbchar c{};
    c.ptr = "";
    c.length = 1;
    c.valid = true;
    c.wc = wc;
    return c;
  };
  auto invalid = [](const char *bytes) {
    mbchar c{};
    c.ptr = bytes;
    c.length = std::strlen(bytes);
    c.valid = false;
    return c;
  };
  struct row {
    mbchar a, b;
    int expected_sign;
  } rows[] = {
      {valid(L'a'), valid(L'A'), 0},
      {valid(L'a'), valid(L'b'), -1},
      {valid(0xe9), valid(0xc9), 0},
      {valid(L'z'), invalid("\x80"), -1},
      {invalid("\x80"), valid(L'z'), 1},
      {invalid("\x80"), invalid("\x81"), -1},
      {invalid("\xe2\x82"), invalid("\xe2\x82"), 0},
      {invalid("\xe2"), invalid("\xe2\x82"), -1}, // shorter prefix first
      {invalid("\xe2\x82"), invalid("\xe2"), 1},
      {invalid("\xe3"), invalid("\xe2\x82"), 1}, // shorter but larger byte
      {invalid("\xe1"), invalid("\xe2\x82"), -1},
      {invalid("\xe2\x82"), invalid("\xe3"), -1}, // longer but smaller byte
      {invalid("\xe2\x82"), invalid("\xe1"), 1},
  };
  for (size_t i = 0; i < std::size(rows); i++)
    EXPECT_EQ(sign(mb_casecmp(rows[i].a, rows[i].b)), rows[i].expected_sign) << "row " << i;
}

struct mbschr_case {
  const char *locale;
  const char *string;
  int c;
  long expected; // offset, -1 for null
};

const mbschr_case mbschr_cases[] = {
    {c_locale, "abc", 0, 3},
    {utf8_locale, "abc", 0, 3},
    {utf8_locale, "", 0, 0},
    {c_locale, "abc", 'c', 2},
    {c_locale, "abc", 'd', -1},
    {c_locale, "\xc3\xa9", 0xa9, 1},        // bytes in a single-byte locale
    {c_locale, "\xc3\xa9", 0xa9 - 256, 1},  // only the low byte of c counts
    {utf8_locale, "\xc3\xa9", 0xa9, -1},    // never the inside of a character
    {utf8_locale, "\xc3\xa9\xa9", 0xa9, 2}, // but a lone invalid byte matches
    {utf8_locale, "\xff", 0xff, 0},
    {utf8_locale, "\xc3\xa9 b", 'b', 3},
    {utf8_locale, "x\xe2\x82\xacy", 'y', 4},
    {utf8_locale, "a/b", '/', 1}, // below 0x30: plain byte search
    {utf8_locale, "\xc3\xa9$", '$', 2},
    {utf8_locale, "a@b", '@', 1}, // '@' is not basic; still found as one byte
    {utf8_locale, "a\nb", '\n', 1},
    {utf8_locale, "abc", 'a' + 256, 0},
};

TEST(mbstring, mbschr_table) {
  for (const mbschr_case &c : mbschr_cases) {
    in_locale guard(c.locale);
    if (!guard.ok()) GTEST_SKIP();
    const char *got = mbschr(c.string, c.c);
    long off = got ? got - c.string : -1;
    EXPECT_EQ(off, c.expected) << c.locale << " \"" << c.string << "\" c=" << c.c;
  }
}

struct mbslen_case {
  const char *locale;
  const char *string;
  size_t expected;
};

const mbslen_case mbslen_cases[] = {
    {c_locale, "", 0},
    {c_locale,
     "a\xff"
     "b",
     3},
    {c_locale, "\xc3\xa9", 2},
    {utf8_locale, "", 0},
    {utf8_locale,
     "a\xff"
     "b",
     3},
    {utf8_locale, "\xc3\xa9", 1},
    {utf8_locale, "\xe4\xb8\x80\xe2\x82\xac!", 3},
    {utf8_locale, "\x80\x80", 2},
    {utf8_locale, "\xc3", 1},
};

TEST(mbstring, mbslen_table) {
  for (const mbslen_case &c : mbslen_cases) {
    in_locale guard(c.locale);
    if (!guard.ok()) GTEST_SKIP();
    EXPECT_EQ(mbslen(c.string), c.expected) << c.locale << " \"" << c.string << "\"";
  }
}

TEST(mbstring, strnlen1_reads_no_further_than_the_limit) {
  struct row {
    const char *s;
    size_t limit, expected;
  } rows[] = {{"abc", 10, 4}, {"abc", 4, 4}, {"abc", 3, 3}, {"abc", 0, 0}, {"", 1, 1}, {"", 5, 1}};
  for (const row &r : rows)
    EXPECT_EQ(strnlen1(r.s, r.limit), r.expected) << r.s << " " << r.limit;
  // Only three bytes exist; a read beyond them would be caught by the sanitizer.
  std::vector<char> three = {'x', 'y', 'z'};
  EXPECT_EQ(strnlen1(three.data(), 3), 3u);
}

TEST(mbstring, basic_set) {
  int members = 0;
  for (int c = 0; c < 256; c++)
    members += is_basic(static_cast<char>(c));
  EXPECT_EQ(members, 95);
  for (char c : std::string("\t\v\f azAZ09!~#%^&*()_+{}[]|\\\"';:,.<>?/-="))
    EXPECT_TRUE(is_basic(c)) << int(c);
  for (int c :
       std::initializer_list<int>{0, '\n', '\r', '$', '@', '`', 0x7f, 0x80, 0xc3, 0xff, 0x1b})
    EXPECT_FALSE(is_basic(static_cast<char>(c))) << c;
}

TEST(mbstring, width) {
  ENTER_LOCALE(utf8_locale);
  EXPECT_EQ(mb_width_aux(L'a'), 1);
  EXPECT_EQ(mb_width_aux(0x4e00), 2);
  EXPECT_EQ(mb_width_aux(0x01), 0);   // control
  EXPECT_EQ(mb_width_aux(0x7f), 0);   // control
  EXPECT_EQ(mb_width_aux(0x378), 1);  // unassigned, rejected by wcwidth
  EXPECT_EQ(mb_width_aux(0x0301), 0); // combining accent
}

struct expected_char {
  size_t offset;
  size_t length;
  bool valid;
  wchar_t wc; // checked only when valid
};

std::vector<expected_char> walk_bounded(const char *start, size_t length) {
  std::vector<expected_char> got;
  mbiter_multi it;
  for (mbiter_multi_begin(it, start, length); mbiter_multi_more(it); mbiter_multi_step(it)) {
    // Asking again does not move or decode anew.
    EXPECT_TRUE(mbiter_multi_more(it));
    got.push_back({static_cast<size_t>(it.cur.ptr - start), it.cur.length, it.cur.valid,
                   it.cur.valid ? it.cur.wc : 0});
  }
  EXPECT_EQ(it.cur.ptr, start + length);
  return got;
}

std::vector<expected_char> walk_string(const char *start) {
  std::vector<expected_char> got;
  mbuiter_multi it;
  for (mbuiter_multi_begin(it, start); mbuiter_multi_more(it); mbuiter_multi_step(it)) {
    EXPECT_TRUE(mbuiter_multi_more(it));
    got.push_back({static_cast<size_t>(it.cur.ptr - start), it.cur.length, it.cur.valid,
                   it.cur.valid ? it.cur.wc : 0});
  }
  EXPECT_EQ(*it.cur.ptr, '\0');
  EXPECT_EQ(it.cur.ptr, start + std::strlen(start));
  return got;
}

void expect_chars(const std::vector<expected_char> &got, const std::vector<expected_char> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    SCOPED_TRACE("character " + std::to_string(i));
    EXPECT_EQ(got[i].offset, want[i].offset);
    EXPECT_EQ(got[i].length, want[i].length);
    EXPECT_EQ(got[i].valid, want[i].valid);
    if (want[i].valid) {
      EXPECT_EQ(got[i].wc, want[i].wc);
    }
  }
}

TEST(mbiter, utf8_range_with_invalid_bytes_nuls_and_a_cut_character) {
  ENTER_LOCALE(utf8_locale);
  // a é 0xFF NUL b, then the first two bytes of the euro sign.
  static const char text[] = "a\xc3\xa9\xff\0b\xe2\x82";
  expect_chars(walk_bounded(text, sizeof text - 1), {{0, 1, true, L'a'},
                                                     {1, 2, true, 0xe9},
                                                     {3, 1, false, 0},
                                                     {4, 1, true, 0},
                                                     {5, 1, true, L'b'},
                                                     {6, 2, false, 0}});
}

TEST(mbiter, range_ending_inside_a_character) {
  ENTER_LOCALE(utf8_locale);
  expect_chars(walk_bounded("\xc3\xa9", 1), {{0, 1, false, 0}});
  expect_chars(walk_bounded("x\xe2\x82\xac", 3), {{0, 1, true, L'x'}, {1, 2, false, 0}});
  expect_chars(walk_bounded("x\xe2\x82\xac", 4), {{0, 1, true, L'x'}, {1, 3, true, 0x20ac}});
  expect_chars(walk_bounded("abc", 0), {});
}

TEST(mbiter, single_byte_locale_gives_one_byte_characters) {
  ENTER_LOCALE(c_locale);
  std::vector<expected_char> got = walk_bounded("a\xc3\xa9\0z", 5);
  ASSERT_EQ(got.size(), 5u);
  for (size_t i = 0; i < got.size(); i++)
    EXPECT_EQ(got[i].length, 1u);
  EXPECT_TRUE(got[3].valid);
  EXPECT_EQ(got[3].wc, 0);
}

TEST(mbuiter, utf8_string_with_invalid_bytes) {
  ENTER_LOCALE(utf8_locale);
  expect_chars(walk_string("a\xff\xc3\xa9@\x80"), {{0, 1, true, L'a'},
                                                   {1, 1, false, 0},
                                                   {2, 2, true, 0xe9},
                                                   {4, 1, true, L'@'},
                                                   {5, 1, false, 0}});
  // A character cut by the terminating NUL: each byte stands alone.
  expect_chars(walk_string("\xe2\x82"), {{0, 1, false, 0}, {1, 1, false, 0}});
  expect_chars(walk_string(""), {});
}

TEST(mbiter, copy_and_reloc) {
  ENTER_LOCALE(utf8_locale);
  std::string text = "x\xc3\xa9y";
  mbiter_multi it;
  mbiter_multi_begin(it, text.data(), text.size());
  mbiter_multi_step((mbiter_multi_more(it), it));
  ASSERT_TRUE(mbiter_multi_more(it));
  mbiter_multi copy;
  mbiter_multi_copy(&copy, &it);
  EXPECT_EQ(copy.cur.ptr, it.cur.ptr);
  EXPECT_EQ(copy.cur.length, 2u);
  EXPECT_EQ(copy.cur.wc, 0xe9);
  EXPECT_EQ(copy.end, it.end);

  // The text moves: the iterator follows it.
  std::string moved = "____" + text;
  mbiter_multi_reloc(it, moved.data() + 4 - text.data());
  EXPECT_EQ(it.cur.ptr, moved.data() + 5);
  EXPECT_EQ(it.end, moved.data() + moved.size());
  mbiter_multi_step(it);
  ASSERT_TRUE(mbiter_multi_more(it));
  EXPECT_EQ(it.cur.wc, L'y');

  // A record holding its own bytes is copied into the destination's buffer.
  mbchar own{};
  std::memcpy(own.buffer, "\xc3\xa9", 2);
  own.ptr = own.buffer;
  own.length = 2;
  own.valid = true;
  own.wc = 0xe9;
  mbchar dest{};
  mb_copy(&dest, &own);
  EXPECT_EQ(dest.ptr, dest.buffer);
  EXPECT_EQ(std::memcmp(dest.buffer, "\xc3\xa9", 2), 0);
  EXPECT_EQ(dest.wc, 0xe9);
}

// A two-byte encoding whose second bytes may be ASCII letters and '@': a search
// or a comparison that works on bytes would find or fold them.
class two_byte_locale : public testing::Test {
protected:
  static void SetUpTestSuite() {
    char templ[] = "/tmp/mbstring-locale-XXXXXX";
    if (!mkdtemp(templ)) return;
    dir_ = templ;
    std::string out = dir_ + "/zh_CN.GBK";
    const char *argv[] = {"localedef", "-i", "zh_CN", "-f", "GBK", out.c_str(), nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
      return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ok_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) {
      std::string cmd = "rm -rf '" + dir_ + "'";
      (void)!std::system(cmd.c_str());
    }
  }
  void SetUp() override {
    if (!ok_) GTEST_SKIP() << "cannot build a GBK locale here";
    setenv("LOCPATH", dir_.c_str(), 1);
    if (!std::setlocale(LC_ALL, "zh_CN.GBK")) {
      unsetenv("LOCPATH");
      GTEST_SKIP() << "GBK locale not loadable";
    }
    unsetenv("LOCPATH");
    ASSERT_EQ(MB_CUR_MAX, 2u);
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  static inline std::string dir_;
  static inline bool ok_ = false;
};

TEST_F(two_byte_locale, bytes_inside_characters_never_match_or_fold) {
  // 0x81 0x40 and 0x81 0x41 are single characters ending in '@' and 'A'.
  const char *s = "\x81\x40\x81\x41";
  EXPECT_EQ(mbschr(s, '@'), nullptr);
  EXPECT_EQ(mbschr(s, 'A'), nullptr);
  const char *t = "\x81\x40@A";
  EXPECT_EQ(mbschr(t, '@'), t + 2);
  EXPECT_EQ(mbschr(t, 'A'), t + 3);
  EXPECT_EQ(mbschr(s, 0), s + 4);
  EXPECT_EQ(mbslen(s), 2u);
  EXPECT_EQ(mbslen("\x81\x40z\x81"), 3u);
  // Two different characters whose second bytes differ only in case.
  EXPECT_NE(mbscasecmp("\x81\x41", "\x81\x61"), 0);
  EXPECT_EQ(mbscasecmp("\x81\x41x", "\x81\x41X"), 0);
  EXPECT_EQ(mbsncasecmp("\x81\x40x", "\x81\x40y", 1), 0);
  EXPECT_NE(mbsncasecmp("\x81\x40x", "\x81\x40y", 2), 0);
  // Bounded iteration over the same bytes: two characters of two bytes.
  mbiter_multi it;
  int n = 0;
  for (mbiter_multi_begin(it, s, 4); mbiter_multi_more(it); mbiter_multi_step(it)) {
    EXPECT_EQ(it.cur.length, 2u);
    EXPECT_TRUE(it.cur.valid);
    n++;
  }
  EXPECT_EQ(n, 2);
}

} // namespace
