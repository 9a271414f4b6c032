// Literal and regular-expression search, the match cache, and the byte
// scanners for blanks, lines, separators and node names.
#include "info/document/search.h"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The binding only borrows the bytes of text, so the string must outlive it; a temporary argument
// would leave b.text dangling. A start greater than end asks for a backward search, as in the
// table rows that run from 20 down to 0.
search_binding range_of(const std::string &text, int64_t start, int64_t end, int flags = 0) {
  search_binding b;
  b.text = text.c_str();
  b.start = start;
  b.end = end;
  b.flags = flags;
  return b;
}

// The offset counts only when result is search_found. Other rows carry 0 there as filler, and the
// loop checks instead that the caller's variable was left alone.
struct literal_case {
  const char *what;
  std::string text;
  std::string string;
  int64_t start, end;
  int flags;
  search_result result;
  int64_t offset;
};

// The near side is the edge of the match that the search meets first, the far side the edge beyond
// it. Forwards, "world" in "hello world" gives 6, or 11 with the skip flag. Backwards the roles
// swap: "abc" at the front of the 20-byte string gives 3, or 0 with the flag. A match must lie
// wholly inside the range, so "XYZ" at 3 to 5 is found with end 6 but not with end 5.
TEST(LiteralSearch, Table) {
  const int fold = search_fold_case, skip = search_skip_match;
  const std::string twenty = "abc" + std::string(17, '.');
  const std::vector<literal_case> cases = {
      {"forward, near side", "hello world", "world", 0, 11, 0, search_found, 6},
      {"forward, far side", "hello world", "world", 0, 11, skip, search_found, 11},
      {"forward from start", "abcabc", "abc", 1, 6, 0, search_found, 3},
      {"last byte at end - 1", "abcXYZ", "XYZ", 0, 6, 0, search_found, 3},
      {"would need the byte at end", "abcXYZ", "XYZ", 0, 5, 0, search_not_found, 0},
      {"fold matches lower", "xxabc", "ABC", 0, 5, fold, search_found, 2},
      {"fold matches mixed", "xxaBc", "ABC", 0, 5, fold, search_found, 2},
      {"fold matches upper", "xxABC", "ABC", 0, 5, fold, search_found, 2},
      {"fold from lower string", "xxABC", "abc", 0, 5, fold, search_found, 2},
      {"no fold, lower text", "xxabc", "ABC", 0, 5, 0, search_not_found, 0},
      {"no fold, mixed text", "xxaBc", "ABC", 0, 5, 0, search_not_found, 0},
      {"no fold, exact", "xxabcABC", "ABC", 0, 8, 0, search_found, 5},
      {"fold leaves punctuation", "a_b a-b", "A-B", 0, 7, fold, search_found, 4},
      {"high bytes are not letters in C", "\xc9t\xe9", "\xe9", 0, 3, fold, search_found, 2},
      {"crosses NUL bytes", std::string("ab\0cd", 5), "cd", 0, 5, 0, search_found, 3},
      {"empty string forwards", "abcdef", "", 3, 6, 0, search_found, 3},
      {"backward, near side", twenty, "abc", 20, 0, 0, search_found, 3},
      {"backward, far side", twenty, "abc", 20, 0, skip, search_found, 0},
      {"backward takes the nearest", "abcabc", "abc", 6, 0, 0, search_found, 6},
      {"backward must begin at end", "abcabc", "abc", 6, 4, 0, search_not_found, 0},
      {"backward stays before start", "abcabc", "abc", 5, 0, 0, search_found, 3},
      {"backward fold", "xABcx", "abc", 5, 0, fold, search_found, 4},
      {"backward no fold", "xABcx", "abc", 5, 0, 0, search_not_found, 0},
      {"empty string backwards", "abcdef", "", 5, 0, 0, search_found, 5},
      {"empty string backwards, far", "abcdef", "", 5, 0, skip, search_found, 5},
  };
  for (const auto &c : cases) {
    search_binding b = range_of(c.text, c.start, c.end, c.flags);
    b.text = c.text.data();
    // No search can yield -99, so finding it afterwards proves that a failed search wrote nothing
    // through the pointer.
    int64_t off = -99;
    EXPECT_EQ(search(c.string, &b, &off), c.result) << c.what;
    if (c.result == search_found)
      EXPECT_EQ(off, c.offset) << c.what;
    else
      EXPECT_EQ(off, -99) << c.what << ": nothing stored on failure";
  }
}

// The last match in the range, compared byte by byte: what a backward search must find.
int64_t last_match(const std::string &text, const std::string &string, int64_t lo, int64_t hi,
                   bool fold) {
  auto same = [fold](unsigned char a, unsigned char b) {
    return a == b || (fold && std::tolower(a) == std::tolower(b));
  };
  const auto n = static_cast<int64_t>(string.size());
  for (int64_t begin = hi - n; begin >= lo; begin--) {
    int64_t i = 0;
    while (i < n && same(static_cast<unsigned char>(text[static_cast<size_t>(begin + i)]),
                         static_cast<unsigned char>(string[static_cast<size_t>(i)])))
      i++;
    if (i == n) return begin;
  }
  return -1;
}

// Backward searches over ranges long enough to be passed over in blocks: matches on both
// sides of every block boundary, at the ends of the range, in either case, and near misses
// that share the rarest bytes of the string.
TEST(LiteralSearch, BackwardOverLongRanges) {
  std::string text;
  for (int i = 0; i < 12; i++)
    text += std::string(static_cast<size_t>(i % 5), '.') + (i % 2 ? "tag table:\n" : "Tag Tab:\n") +
            "Node: x\x7f" + std::to_string(i * 37) + "\n" + (i % 3 ? "TAG TABLE:\n" : "");
  const char *strings[] = {"Tag Table:\n", ":\n", "Node:", "\nEnd Tag Table", "x", "ab"};
  const auto size = static_cast<int64_t>(text.size());
  for (const char *str : strings)
    for (int flags : {0, search_fold_case, search_fold_case | search_skip_match})
      for (int64_t end = 0; end <= size; end++)
        for (int64_t start : {size, size - 1, end + 17, end + 33, end}) {
          if (start > size || start < end) continue;
          search_binding b = range_of(text, start, end, flags);
          int64_t want = last_match(text, str, end, start, flags & search_fold_case);
          int64_t off = -1;
          search_result r = search_backward(str, &b, &off);
          ASSERT_EQ(r, want < 0 ? search_not_found : search_found)
              << '"' << str << "\" flags " << flags << " [" << end << ", " << start << ")";
          if (want >= 0) {
            int64_t far = want, near = want + static_cast<int64_t>(std::strlen(str));
            ASSERT_EQ(off, flags & search_skip_match ? far : near)
                << '"' << str << "\" flags " << flags << " [" << end << ", " << start << ")";
          }
        }
}

// A match counts only at start itself, and the fold flag applies, so lower-case "tag table:"
// matches at 0 but not at 1. "Node:" covers bytes 11 to 15, which is why moving end to 14 makes
// the same comparison fail.
TEST(LiteralSearch, LookingAt) {
  const std::string text = "Tag Table:\nNode: x";
  search_binding b = range_of(text, 0, static_cast<int64_t>(text.size()), search_fold_case);
  EXPECT_EQ(looking_at("tag table:\n", &b), 1);
  b.start = 1;
  EXPECT_EQ(looking_at("tag table:\n", &b), 0);
  b.start = 11;
  EXPECT_EQ(looking_at("Node:", &b), 1);
  b.end = 14; // does not fit before end
  EXPECT_EQ(looking_at("Node:", &b), 0);
}

// looking_at answers what searching the whole binding and comparing the
// offset with start would answer, in every direction and with every flag.
TEST(LiteralSearch, LookingAtAgreesWithSearch) {
  // The text mixes cases, repeats overlapping candidates and has a newline, so that each string
  // except "x" occurs somewhere, at least when case is folded.
  const std::string text = "abAB aBab\nba  AbaB";
  const char *strings[] = {"", "a", "ab", "AB", "ba", "b\nb", "abab", "x"};
  const auto size = static_cast<int64_t>(text.size());
  for (const char *str : strings)
    for (int flags = 0; flags < 4; flags++)
      for (int64_t start = 0; start <= size; start++)
        for (int64_t end = 0; end <= size; end++) {
          // Both loops include size, so the ranges run forwards, backwards and empty, up to the
          // very end of the text.
          search_binding b = range_of(text, start, end, flags);
          int64_t off = -1;
          // The near side equals start exactly when a match touches start, whichever way the
          // search runs. With the skip flag the far side is reported, and that can equal start
          // only for the empty string, so any longer string must then give 0.
          int expected = search(str, &b, &off) == search_found && off == start ? 1 : 0;
          ASSERT_EQ(looking_at(str, &b), expected)
              << '"' << str << "\" flags " << flags << " [" << start << ", " << end << ")";
        }
}

// The result is the offset just past the key, ready for reading what follows it, or -1 when the
// first line lacks the key. In "File: x,  Node: Top" the key begins at 10 and is five bytes long,
// giving 15. Case is ignored on both sides: either the key or the text may be the one in capitals.
TEST(StringInLine, Table) {
  struct c {
    const char *text, *key;
    long expected;
  } cases[] = {
      {"File: x,  Node: Top\nNode: Other", "Node:", 15},
      {"File: x\nNode: Other", "Node:", -1},
      {"File: x,  node: Top", "Node:", 15},
      {"File: x,  NODE: Top", "node:", 15},
      {"Node:", "Node:", 5},
      {"", "Node:", -1},
      {"Node", "Node:", -1},
  };
  for (const auto &k : cases)
    EXPECT_EQ(string_in_line(k.key, k.text), k.expected) << k.text;
  // A NUL ends the line too.
  const std::string nul("File: x\0Node: y", 15);
  // The key does occur at offset 8, but behind the NUL at 7, so the scan must stop before reaching
  // it.
  EXPECT_EQ(string_in_line("Node:", nul.c_str()), -1);
}

// Each scanner returns how many bytes to step over, not a pointer. The first three accept null and
// answer 0; skip_line is tried only with real strings. It counts the newline it passes, so
// "abc\ndef" gives 4, while "abc" without one gives 3 and leaves the caller on the terminating
// NUL.
TEST(Skippers, Table) {
  struct c {
    long (*fn)(const char *);
    const char *name;
    const char *text;
    long expected;
  } cases[] = {
      {skip_whitespace, "ws", " \t x", 3},
      {skip_whitespace, "ws stops at newline", " \n x", 1},
      {skip_whitespace, "ws none", "x", 0},
      {skip_whitespace, "ws null", nullptr, 0},
      {skip_whitespace_and_newlines, "wsnl", " \n\t\nx", 4},
      {skip_whitespace_and_newlines, "wsnl null", nullptr, 0},
      {skip_non_whitespace, "nonws", "abc def", 3},
      {skip_non_whitespace, "nonws tab", "ab\tc", 2},
      {skip_non_whitespace, "nonws to end", "abc", 3},
      {skip_non_whitespace, "nonws null", nullptr, 0},
      {skip_line, "line with newline", "abc\ndef", 4},
      {skip_line, "line without newline", "abc", 3},
      {skip_line, "empty line", "\nx", 1},
      {skip_line, "empty text", "", 0},
  };
  for (const auto &k : cases)
    EXPECT_EQ(k.fn(k.text), k.expected) << k.name;
}

// A separator is 0x1F and a newline, with at most one form feed before the 0x1F and at most one
// between the two. The result is its full length, 2 to 4 bytes, and 0 means that none begins
// exactly here. Two form feeds in a row on either side spoil it.
TEST(NodeSeparators, Skip) {
  struct c {
    std::string text;
    long expected;
  } cases[] = {
      {"\x1f\nFile:", 2},     {"\x1f\f\nFile:", 3}, {"\f\x1f\nFile:", 3},
      {"\f\x1f\f\nFile:", 4}, {"\x1fX", 0},         {"\f\nx", 0},
      {"\x1f\f\f\nx", 0},     {"\f\f\x1f\n", 0},    {"", 0},
  };
  for (const auto &k : cases)
    EXPECT_EQ(skip_node_separator(k.text.c_str()), k.expected) << testing::PrintToString(k.text);
  EXPECT_EQ(skip_node_separator(nullptr), 0);
}

// Here the separator may lie anywhere from start onwards, and the result is where it begins,
// including a leading form feed. Text that fails at offset 0 can still succeed one byte later:
// "\f\f\x1f\n" has length 0 for the skipper above, yet is found here at 1.
TEST(NodeSeparators, Find) {
  struct c {
    std::string text;
    int64_t start, end, expected;
  } cases[] = {
      {"abc\x1f\nFile", 0, 9, 3},       {"abc\f\x1f\nFile", 0, 10, 3}, // the form feed's offset
      {"abc\x1f\f\nFile", 0, 10, 3},    {"abc\f\x1f\f\nFile", 0, 11, 3},
      {"abc\x1fX\x1f\n", 0, 7, 5}, // 0x1F not followed by a newline is no separator
      {"abc\x1f\nFile", 4, 9, -1}, // before start
      {"abc\x1f\n", 0, 5, 3},      // begins at end - 2: its newline may be at end
      {"abc\x1f\n", 0, 4, -1},     // begins at end - 1: not tested
      {"\f\f\x1f\n", 0, 4, 1},     // only one form feed belongs to it
      {"no separator here", 0, 17, -1},
  };
  for (const auto &k : cases) {
    search_binding b = range_of(k.text, k.start, k.end);
    EXPECT_EQ(find_node_separator(&b), k.expected) << testing::PrintToString(k.text);
    // The binding is passed by pointer, but the scan must not advance it; a caller can go on using
    // its start.
    EXPECT_EQ(b.start, k.start);
  }
}

TEST(NodeNames, SkipNodeCharacters) {
  struct c {
    std::string text;
    int mode;
    long expected;
  } cases[] = {
      {"(dir)Top", parse_node_default, 8},
      {"(dir) Top", parse_node_default, 5},
      {"(dir).Top", parse_node_default, 5},
      {"Top. Next", parse_node_default, 3},
      {"Top. Next", parse_node_header, 9},
      {"Two\nlines, more", parse_node_default, 3},
      {"Two\nlines, more", parse_node_newlines, 9},
      {".hidden", parse_node_default, 0},
      {"a,b", parse_node_verbatim, 3},
      {".a, b\tc", parse_node_verbatim, 7},
      {"Foo Bar, next", parse_node_default, 7},
      {"Foo\tBar", parse_node_default, 3},
      {"Foo\177123", parse_node_default, 3},
      {"Node.)x", parse_node_default, 4},
      {"Node.\tx", parse_node_default, 4},
      {"Node.\nx", parse_node_newlines, 4},
      {"v1.2 notes", parse_node_default, 10},     // a period inside a word ends nothing
      {"Top.", parse_node_default, 4},            // nor one at the very end
      {"(a(b)c)d e", parse_node_default, 10},     // nested group, then spaces are ordinary
      {"(a, b\tc\nd)e,", parse_node_default, 11}, // inside the group only the end stops it
      {"(abc", parse_node_default, 4},
      {"x(y)z. w", parse_node_default, 5}, // parentheses after the start are ordinary
      {"(f)a) b", parse_node_default, 5},  // a space after any ")" ends a "(" name
      {"", parse_node_default, 0},
      {std::string("Ab\0cd", 5), parse_node_default, 2}, // a NUL ends every name
      {std::string("(A\0b) c", 8), parse_node_default, 2},
  };
  for (const auto &k : cases)
    EXPECT_EQ(skip_node_characters(k.text.c_str(), k.mode), k.expected)
        << testing::PrintToString(k.text) << " mode " << k.mode;
  EXPECT_EQ(skip_node_characters(nullptr, parse_node_default), 0);
}

// An unclosed "(" makes the default scan run across the newline to the end, 29 bytes in all, so a
// caller with a bounded region needs the overload with a limit. A limit of 9 stops just behind
// "(unclosed", in the verbatim mode too, and a limit of 0 gives 0 whatever the text holds.
TEST(NodeNames, LimitBoundsTheScan) {
  const std::string text = "(unclosed group\nand more text";
  EXPECT_EQ(skip_node_characters(text.c_str(), parse_node_default), 29);
  EXPECT_EQ(skip_node_characters(text.c_str(), 9, parse_node_default), 9);
  EXPECT_EQ(skip_node_characters(text.c_str(), 9, parse_node_verbatim), 9);
  EXPECT_EQ(skip_node_characters("Top", 0, parse_node_default), 0);
  // A period at the limit is followed by nothing, so it does not end the name.
  EXPECT_EQ(skip_node_characters("Top. x", 4, parse_node_default), 4);
}

TEST(NodeScanning, FindTagsTable) {
  // Two other separators come before the wanted one, and the table's title is in lower case. The
  // literal is split after \x7f because a hexadecimal escape would otherwise swallow the digit 0
  // that follows.
  const std::string text = "\x1f\nFile: a, Node: Top\nbody\n"
                           "\x1f\nIndirect:\na-1: 100\n"
                           "\x1f\ntag table:\nNode: Top\x7f"
                           "0\n"
                           "\x1f\nEnd Tag Table\n";
  search_binding b = range_of(text, 0, static_cast<int64_t>(text.size()));
  // The expected offset is that of the 0x1F in front of the title, not of the title itself.
  int64_t expected = static_cast<int64_t>(text.find("\x1f\ntag table"));
  EXPECT_EQ(find_tags_table(&b), expected);
  EXPECT_EQ(b.flags, 0);
  // One byte further on, the wanted separator lies before start. Only the one in front of "End Tag
  // Table" remains, and that heading must not be taken for a table.
  b.start = expected + 1;
  EXPECT_EQ(find_tags_table(&b), -1);
}

TEST(NodeScanning, FindNodeInBinding) {
  // Most entries are near misses for "Foo": a longer name that also mentions Foo after "Next:", a
  // "Node:" field on the second line, a lower-case name, and a name with a further word. Only the
  // entry with index 3 fits exactly.
  const std::string text = "preamble\n"
                           "\x1f\nFile: f,  Node: Foobar,  Next: Foo\n\nbody\n"
                           "\x1f\nFile: f,  Up: Top\nNode: Foo\n"
                           "\x1f\nFile: f,  Node: foo,  Up: Top\n"
                           "\x1f\nFile: f,  Node: Foo,  Up: Top\n"
                           "\x1f\nFile: f,  Node: Foo Bar. Here\n";
  const auto size = static_cast<int64_t>(text.size());
  // Both flags are set on purpose. If the lookup obeyed them, folding would accept "foo" at index
  // 2 first and skipping would move the reported offset; it must ignore them and still leave them
  // in the binding.
  search_binding b = range_of(text, 0, size, search_fold_case | search_skip_match);
  // Indexes count from 0, one 0x1F byte for each entry, so nth_sep(3) is the start of the fourth.
  // The index must exist, since a failed find would be turned into a meaningless offset.
  const auto nth_sep = [&](int n) {
    size_t at = 0;
    for (int i = 0; i <= n; i++)
      at = text.find('\x1f', i == 0 ? 0 : at + 1);
    return static_cast<int64_t>(at);
  };
  EXPECT_EQ(find_node_in_binding("Foo", &b), nth_sep(3)); // exact case, not on line two
  EXPECT_EQ(find_node_in_binding("Foobar", &b), nth_sep(0));
  EXPECT_EQ(find_node_in_binding("foo", &b), nth_sep(2));
  EXPECT_EQ(find_node_in_binding("Foo Bar", &b), nth_sep(4));
  EXPECT_EQ(find_node_in_binding("Missing", &b), -1);
  EXPECT_EQ(b.start, 0);
  EXPECT_EQ(b.flags, search_fold_case | search_skip_match);
  // Past the exact entry only "Foo Bar" is left, and a name that merely begins with the wanted one
  // does not count.
  b.start = nth_sep(3) + 1;
  EXPECT_EQ(find_node_in_binding("Foo", &b), -1);
}

// --- regular expressions ---------------------------------------------------

std::vector<std::string> reported;

// The hook receives a printf-style format and arguments, which are expanded at once because the
// argument list is gone after the call. Messages longer than 511 characters are cut to fit the
// buffer.
void record_error(const char *format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  reported.emplace_back(buf);
}

// The error hook and the list of messages are shared by the whole program. Each test therefore
// starts with an empty list, and the hook is cleared afterwards so that tests outside this fixture
// do not record into it.
class RegexpSearch : public testing::Test {
protected:
  void SetUp() override {
    search_error_hook = record_error;
    reported.clear();
  }
  void TearDown() override { search_error_hook = nullptr; }
};

// The fields mean what they do for the literal table, except that the string is a pattern.
struct regexp_case {
  const char *what;
  std::string text;
  std::string pattern;
  int64_t start, end;
  int flags;
  search_result result;
  int64_t offset;
};

// Unlike the literal search, a backward search reports the start of the match and takes no notice
// of the skip flag: "hello" at 11 gives 11 either way. Anchors look at the real text around the
// range, not at its edges, so "c$" fails with end 3 because the next byte is "d", while "f$"
// succeeds with end 6 because a newline stands there.
TEST_F(RegexpSearch, Table) {
  // The length is given because the literal contains NULs. The tag fills bytes 3 to 21, so "two"
  // begins at 22 and "three" at 26.
  const std::string tagged("one\0\b[image src=\"x\"\0\b]two\nthree", 31);
  const std::string lines = "abc\ndef\nghi";
  const std::vector<regexp_case> cases = {
      {"forward start", "say hello, hello", "hel+o", 0, 16, 0, search_found, 4},
      {"forward end with skip", "say hello, hello", "hel+o", 0, 16, search_skip_match, search_found,
       9},
      {"forward from inside", "say hello, hello", "hel+o", 5, 16, 0, search_found, 11},
      {"backward", "say hello, hello", "hel+o", 16, 0, 0, search_found, 11},
      {"backward ignores skip", "say hello, hello", "hel+o", 16, 0, search_skip_match, search_found,
       11},
      {"backward from inside", "say hello, hello", "hel+o", 12, 0, 0, search_found, 4},
      {"not found", "say hello", "bye", 0, 9, 0, search_not_found, 0},
      {"fold", "SAY HELLO", "hello", 0, 9, search_fold_case, search_found, 4},
      {"no fold", "SAY HELLO", "hello", 0, 9, 0, search_not_found, 0},
      {"past an inline tag", tagged, "two", 0, 31, 0, search_found, 22},
      {"line start after a tag", tagged, "^three", 0, 31, 0, search_found, 26},
      {"no line start after NUL", tagged, "^two", 0, 31, 0, search_not_found, 0},
      {"backslash t", "xa\tb", "a\\tb", 0, 4, 0, search_found, 1},
      {"backslash n", "xa\nb", "a\\nb", 0, 4, 0, search_found, 1},
      {"other escapes stay", "a.b axb", "a\\.b", 0, 7, 0, search_found, 0},
      {"^ mid-line range start", lines, "^ef", 5, 11, 0, search_not_found, 0},
      {"^ at a line start", lines, "^def", 4, 11, 0, search_found, 4},
      {"^ at text start", lines, "^abc", 0, 11, 0, search_found, 0},
      {"$ mid-line range end", "abcdef\n", "c$", 0, 3, 0, search_not_found, 0},
      {"$ before a newline", "abcdef\n", "f$", 0, 6, 0, search_found, 5},
      {"$ at the text end", "xyz", "z$", 0, 3, 0, search_found, 2},
      {"range end bounds a match", "abcdef", "cde", 0, 4, 0, search_not_found, 0},
      {"range start bounds a match", "abcdef", "bcd", 2, 6, 0, search_not_found, 0},
      {"empty matches skipped", "abxxc", "x*", 0, 5, 0, search_found, 2},
      {"empty matches at line ends", "a\nb\n", "$", 2, 4, 0, search_found, 3},
  };
  for (const auto &c : cases) {
    search_binding b = range_of(c.text, c.start, c.end, c.flags);
    int64_t off = -99;
    search_binding match;
    EXPECT_EQ(regexp_search(c.pattern, &b, &off, &match), c.result) << c.what;
    if (c.result == search_found) {
      EXPECT_EQ(off, c.offset) << c.what;
      // The match binding refers to the same text and carries the same flags as the range
      // searched; only its start and end are its own.
      EXPECT_EQ(match.text, b.text) << c.what;
      EXPECT_EQ(match.flags, c.flags) << c.what;
    } else {
      EXPECT_EQ(off, -99) << c.what;
    }
  }
  // A pattern that finds nothing is an ordinary result and must not reach the error hook.
  EXPECT_TRUE(reported.empty());
}

TEST_F(RegexpSearch, MatchBindingHoldsTheMatch) {
  const std::string text = "alpha beta gamma";
  search_binding b = range_of(text, 0, 16);
  int64_t off;
  search_binding match;
  // The end is exclusive: "beta" fills bytes 6 to 9, so the match runs from 6 to 10. The match
  // argument may be null when only the offset is wanted, as in the second call.
  ASSERT_EQ(regexp_search("b[a-z]+", &b, &off, &match), search_found);
  EXPECT_EQ(match.start, 6);
  EXPECT_EQ(match.end, 10);
  ASSERT_EQ(regexp_search("b[a-z]+", &b, &off, nullptr), search_found);
  EXPECT_EQ(off, 6);
}

TEST_F(RegexpSearch, BadPatternReportedOnce) {
  const std::string text = "a(b)c";
  search_binding b = range_of(text, 0, 5);
  int64_t off = -1;
  EXPECT_EQ(regexp_search("a(b", &b, &off, nullptr), search_bad_pattern);
  ASSERT_EQ(reported.size(), 1u);
  // The prefix is 14 characters long, so a longer message shows that some detail follows it. The
  // wording of that detail is left open.
  EXPECT_EQ(reported[0].rfind("regexp error: ", 0), 0u) << reported[0];
  EXPECT_GT(reported[0].size(), 14u);
  // No previous pattern remains: the same bad pattern is compiled (and reported) again.
  EXPECT_EQ(regexp_search("a(b", &b, &off, nullptr), search_bad_pattern);
  EXPECT_EQ(reported.size(), 2u);
  // A valid pattern works straight after a failed one and adds no message. The escaped parenthesis
  // is literal here and matches "a(b" at 0.
  EXPECT_EQ(regexp_search("a\\(b", &b, &off, nullptr), search_found);
  EXPECT_EQ(off, 0);
  EXPECT_EQ(reported.size(), 2u);
}

TEST_F(RegexpSearch, TrailingBackslashIsPassedOn) {
  // A lone backslash at the end is kept; the engine rejects it as a pattern.
  const std::string text = "ab\\";
  search_binding b = range_of(text, 0, 3);
  int64_t off;
  EXPECT_EQ(regexp_search("ab\\", &b, &off, nullptr), search_bad_pattern);
  EXPECT_EQ(reported.size(), 1u);
}

// The cache is observable by changing the text in place: a search answered
// from the cache still sees the old matches.
TEST_F(RegexpSearch, MatchListCache) {
  // Every edit below replaces three bytes with three, so the string keeps its buffer and the
  // pointers held by the bindings stay valid.
  std::string text = "foo bar foo bar";
  search_binding fwd;
  fwd.text = text.data();
  fwd.start = 0;
  fwd.end = 15;
  search_binding bwd = fwd;
  bwd.start = 15;
  bwd.end = 0; // the same range, searched backwards
  int64_t off = -1;
  ASSERT_EQ(regexp_search("fo+", &fwd, &off, nullptr), search_found);
  EXPECT_EQ(off, 0);

  // The first match is destroyed without notice. A fresh scan would answer 8, so the 0 that
  // follows can come only from the stored list.
  text.replace(0, 3, "xxx");
  EXPECT_EQ(regexp_search("fo+", &fwd, &off, nullptr), search_found);
  EXPECT_EQ(off, 0) << "same pattern, text and range: answered from the stored list";
  // The backward search covers the same bytes and takes the last match, at 8, which the edit did
  // not touch.
  EXPECT_EQ(regexp_search("fo+", &bwd, &off, nullptr), search_found);
  EXPECT_EQ(off, 8);

  // A text freed or moved elsewhere bumps the generation: the list is rebuilt.
  uint64_t g = search_text_generation();
  search_texts_changed();
  EXPECT_NE(search_text_generation(), g);
  EXPECT_EQ(regexp_search("fo+", &fwd, &off, nullptr), search_found);
  EXPECT_EQ(off, 8);

  // Another range of the same text is collected anew.
  text.replace(0, 3, "foo");
  search_binding part = fwd;
  // The range is now 0 to 7 instead of 0 to 15, which is enough to drop the stored list without a
  // new generation. Each later step changes start or end again, so each answer comes from its own
  // range: from 1 to 7 there is no whole "foo", and from 1 to 15 the first is at 8.
  part.end = 7;
  EXPECT_EQ(regexp_search("fo+", &part, &off, nullptr), search_found);
  EXPECT_EQ(off, 0);
  part.start = 1;
  EXPECT_EQ(regexp_search("fo+", &part, &off, nullptr), search_not_found);
  part.start = 0;
  part.end = 15;
  EXPECT_EQ(regexp_search("fo+", &part, &off, nullptr), search_found);
  EXPECT_EQ(off, 0);
  part.start = 1;
  EXPECT_EQ(regexp_search("fo+", &part, &off, nullptr), search_found);
  EXPECT_EQ(off, 8);

  // Changing only the case flag recompiles and rescans.
  text.replace(8, 3, "FOO");
  search_texts_changed();
  EXPECT_EQ(regexp_search("fo+", &bwd, &off, nullptr), search_found);
  EXPECT_EQ(off, 0);
  // The generation is not bumped here, so only the change of flag can cause a rescan. The list
  // stored before held just the match at 0; an answer of 8 shows that it was replaced.
  text.replace(0, 3, "FOO");
  bwd.flags = search_fold_case;
  EXPECT_EQ(regexp_search("fo+", &bwd, &off, nullptr), search_found);
  EXPECT_EQ(off, 8);
  fwd.flags = search_fold_case;
  EXPECT_EQ(regexp_search("fo+", &fwd, &off, nullptr), search_found);
  EXPECT_EQ(off, 0);

  // A different text is collected anew.
  std::string other = "no match here!!";
  search_binding o = bwd;
  o.text = other.data();
  EXPECT_EQ(regexp_search("fo+", &o, &off, nullptr), search_not_found);
}

// The text is 3000 bytes with a match every 3, the last at 2997. The first search covers only the
// final three bytes; the second covers everything backwards and must reach the last of 1000
// matches, so a list that stopped growing early would give a smaller offset.
TEST_F(RegexpSearch, ManyMatchesGrowTheList) {
  std::string text;
  for (int i = 0; i < 1000; i++)
    text += "ab ";
  search_binding b = range_of(text, 0, static_cast<int64_t>(text.size()));
  int64_t off;
  b.start = 2997;
  ASSERT_EQ(regexp_search("ab", &b, &off, nullptr), search_found);
  EXPECT_EQ(off, 2997);
  b.start = static_cast<int64_t>(text.size());
  b.end = 0;
  search_texts_changed();
  ASSERT_EQ(regexp_search("ab", &b, &off, nullptr), search_found);
  EXPECT_EQ(off, 2997);
}

// --- prefilter ---------------------------------------------------------------

// The prefilter of a search must never pass over a match: for random texts and
// patterns, every match that the search finds in a part of a range (ending at
// the range's end or before a newline, form feed or unit separator) begins at
// or after the offset it gives for the range, and it finds something whenever
// a part holds a match.
TEST_F(RegexpSearch, PrefilterPassesOverNoMatch) {
  // clang-format off
  const std::vector<std::string> pieces = {
      "topic", "Topic", "TOPIC:", " ", "\n", "\f", "\037\n", "i", "I", "s", "k",
      "\xc4\xb1", "\xc5\xbf", "\xe2\x84\xaa", "\xe9", "\xc9", "\xc3\xa9", "ab", "aab", "a",
      "to", std::string(1, '\0'), "word."};
  const std::vector<std::pair<std::string, bool>> patterns = {
      {"S", true}, {"is", true}, {"itopic", true}, {"topic:", true}, {"topic", true},
      {"TOPIC", true}, {"p", true}, {"k", true}, {"\xe9", true}, {"aab", true}, {"a+b", true},
      {"^topic", true}, {"c$", true}, {"\\<ab", true}, {"ab\\>", true}, {"a*", true},
      {"$", true}, {"o\\nt", true}, {"[st]o", true}, {"\\`t", true}, {"c\\'", true},
      {"(ab|k)s", true}, {"topi.:", true}, {"aab*", true}, {"ab?", true}, {"to{2}", true},
      {"a\xc3\xa9*s", true}, {"topic:", false}, {"TOPIC", false}, {"aab", false},
      {"\xe9", false}, {"s\n", false},
  };
  // clang-format on

  unsigned seed = 4242;
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) & 0x7fff;
  };
  const std::string saved = setlocale(LC_ALL, nullptr);
  int checked = 0;
  for (const char *locale : {"C", "C.UTF-8"}) {
    setlocale(LC_ALL, locale);
    for (int round = 0; round < 3000; round++) {
      std::string text;
      int count = static_cast<int>(next() % 16);
      for (int i = 0; i < count; i++)
        text += pieces[next() % pieces.size()];
      const auto &[pattern, regexp] = patterns[next() % patterns.size()];
      const int flags = next() % 2 ? search_fold_case : 0;
      const auto size = static_cast<int64_t>(text.size());
      const int64_t start = size ? static_cast<int64_t>(next() % static_cast<unsigned>(size)) : 0;
      search_prefilter filter(pattern, regexp, flags);
      int64_t candidate = -2;
      ASSERT_EQ(filter.next(text.c_str(), start, size, &candidate), search_found);
      for (int64_t lo = start; lo <= size; lo++) {
        for (int64_t hi = lo; hi <= size; hi++) {
          if (hi < size && text[hi] != '\n' && text[hi] != '\f' && text[hi] != '\037') continue;
          search_binding part = range_of(text, lo, hi, flags);
          int64_t off = -1;
          search_result r =
              regexp ? regexp_search(pattern, &part, &off, nullptr) : search(pattern, &part, &off);
          if (r != search_found) continue;
          SCOPED_TRACE(std::string(locale) + " pattern \"" + pattern + "\" fold " +
                       std::to_string(flags) + " part " + std::to_string(lo) + ".." +
                       std::to_string(hi) + " of " + std::to_string(start) + ".." +
                       std::to_string(size));
          ASSERT_NE(candidate, -1);
          ASSERT_LE(candidate, off);
          checked++;
        }
      }
    }
  }
  setlocale(LC_ALL, saved.c_str());
  EXPECT_TRUE(reported.empty());
  EXPECT_GT(checked, 1000) << "matches in parts checked";
}

// Comparing the text members compares addresses, so the test shows that neither function
// duplicates the characters; the text must outlive both bindings. A new binding starts with no
// flags, and a copy takes over those set since.
TEST(Bindings, MakeAndCopy) {
  const char *text = "abc";
  auto b = make_binding(text, 1, 3);
  EXPECT_EQ(b->text, text);
  EXPECT_EQ(b->start, 1);
  EXPECT_EQ(b->end, 3);
  EXPECT_EQ(b->flags, 0);
  b->flags = search_fold_case;
  auto c = copy_binding(*b);
  EXPECT_EQ(c->text, text);
  EXPECT_EQ(c->start, 1);
  EXPECT_EQ(c->end, 3);
  EXPECT_EQ(c->flags, search_fold_case);
}

} // namespace
