// Mode lines, echo-area messages and the message buffer.

#include "info/screen/echo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "info/document/nodes.h"
#include "info/screen/window.h"

namespace {

// n.text points into this object's own string. A copy of the object keeps the address of the
// original's buffer, so n.text has to be set again before a copy is shown in a window.
struct text_node {
  std::string text;
  node n;
  text_node(int lines, const std::string &name, const std::string &path,
            const std::string &parent = "", int flags = 0) {
    for (int i = 0; i < lines; i++)
      text += "line\n";
    n.text = text.data();
    n.length = static_cast<long>(text.size());
    n.name = name;
    n.source_path = path;
    n.split_parent = parent;
    n.flags = flags;
  }
};

// Only lengthens: a string that already has the width comes back unchanged. It counts bytes, which
// equal columns for ASCII only, so the test with wide characters spells out its expected line.
std::string dashes_to(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), '-');
  return s;
}

std::string echo_text() {
  if (!the_echo_area->node) return "<none>";
  return std::string(the_echo_area->node->text, static_cast<size_t>(the_echo_area->node->length));
}

TEST(modeline, location_word) {
  struct case_ {
    int lines;
    int top;
    const char *word;
  };
  const std::vector<case_> cases = {
      {15, 0, "All"}, {20, 0, "All"},   {21, 0, "Top"},
      {15, 5, "Bot"}, {200, 50, "25%"}, {200, 1, " 0%"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " at " + std::to_string(c.top));
    window_initialize_windows(80, 22); // one window of 20 lines
    text_node t(c.lines, "Top", "/docs/manual.info");
    window_set_node_of_window(windows, &t.n);
    windows->pagetop = c.top;
    window_make_modeline(windows);
    std::string wanted =
        "-----Info: (manual.info)Top, " + std::to_string(c.lines) + " lines --" + c.word + "--";
    EXPECT_EQ(windows->modeline, dashes_to(wanted, 80));
  }
}

TEST(modeline, names_and_marks) {
  struct case_ {
    const char *name;
    text_node t;
    bool truncate;
    long width;
    std::string wanted;
  };
  const std::vector<case_> cases = {
      {"plain file",
       {3, "Top", "/docs/manual.info"},
       false,
       60,
       "-----Info: (manual.info)Top, 3 lines --All--"},
      {"compressed",
       {3, "Top", "/docs/manual.info.gz", "", flag_compressed},
       false,
       60,
       "--zz-Info: (manual.info.gz)Top, 3 lines --All--"},
      {"split document",
       {3, "Intro", "/docs/big.info-2", "/docs/big.info"},
       false,
       70,
       "-----Info: (big.info)Intro, 3 lines --All-- Subfile: big.info-2"},
      {"tags out of date",
       {3, "Top", "/docs/manual.info", "", flag_position_corrected},
       false,
       70,
       "-----Info: (manual.info)Top, 3 lines --All----*** Tags out of Date ***"},
      {"internal node, truncating",
       {3, "*Info Help*", ""},
       true,
       50,
       "-$---Info: *Info Help*, 3 lines --All--"},
      {"control bytes in names are shown as text",
       {3, "A\033]0;x\007B", "/docs/we\033[2Jird.info"},
       false,
       60,
       "-----Info: (we^[[2Jird.info)A^[]0;x^GB, 3 lines --All--"},
      {"cut at the width", {3, "Top", "/docs/manual.info"}, false, 20, "-----Info: (manual.i"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    window_initialize_windows(static_cast<int>(c.width), 24);
    // The table's entries were copied when the vector was built, so their n.text still holds the
    // address of a buffer in the source object. A local node is aimed at a local copy of the text
    // before it is shown.
    node n = c.t.n;
    std::string text = c.t.text;
    n.text = text.data();
    window_set_node_of_window(windows, &n);
    if (c.truncate) window_toggle_wrap(windows);
    window_make_modeline(windows);
    EXPECT_EQ(windows->modeline, dashes_to(c.wanted, static_cast<size_t>(c.width)));
  }
}

TEST(modeline, without_a_node) {
  window_initialize_windows(60, 24);
  window_make_modeline(windows);
  EXPECT_EQ(windows->modeline, dashes_to("-----Info: (*no file*)*no node*, 0 lines --All--", 60));
  // The echo area has none.
  the_echo_area->modeline = "unchanged";
  // The planted value must survive, which shows that the call leaves the echo area untouched and
  // does not merely write an empty string.
  window_make_modeline(the_echo_area);
  EXPECT_EQ(the_echo_area->modeline, "unchanged");
}

TEST(modeline, wide_characters_fill_exactly_the_width) {
  if (!setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no UTF-8 locale";
  window_initialize_windows(30, 24);
  // Node name of wide characters: the cut may not split one, and the line
  // keeps exactly 30 columns.
  text_node t(3, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
              "/d/m.info");
  window_set_node_of_window(windows, &t.n);
  window_make_modeline(windows);
  const std::string &m = windows->modeline;
  // "-----Info: (m.info)" is 19 columns; 5 wide characters take 10 more, one
  // dash fills the last column where the sixth does not fit.
  EXPECT_EQ(m, "-----Info: (m.info)\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\x97\xa5\xe6\x9c\xac-");
  setlocale(LC_ALL, "C");
}

TEST(echo_area, messages_replace_and_stack) {
  window_initialize_windows(80, 24);
  window_clear_echo_area();
  EXPECT_EQ(echo_text(), "<none>");

  window_message_in_echo_area("first %d", 1);
  EXPECT_EQ(echo_text(), "first 1\n");
  message_in_echo_area("second");
  EXPECT_EQ(echo_text(), "second\n");
  message_in_echo_area("third");
  // message_in_echo_area() puts aside what was shown and unmessage_in_echo_area() brings it back,
  // last in, first out: "third" gives way to "second", and the next call to "first 1". An empty
  // echo area is put aside in the same way, as the next block shows.
  unmessage_in_echo_area();
  EXPECT_EQ(echo_text(), "second\n");
  unmessage_in_echo_area();
  EXPECT_EQ(echo_text(), "first 1\n");

  // From an empty echo area the pair leaves it empty.
  window_clear_echo_area();
  message_in_echo_area("busy");
  unmessage_in_echo_area();
  EXPECT_EQ(echo_text(), "<none>");
  EXPECT_EQ(echo_area_node, nullptr);

  window_message_in_echo_area("gone soon");
  free_echo_area();
  EXPECT_EQ(echo_text(), "<none>");
}

TEST(echo_area, message_does_not_disturb_the_message_buffer) {
  window_initialize_windows(80, 24);
  initialize_message_buffer();
  printf_to_message_buffer("abc");
  window_message_in_echo_area("a notice with %s", "an argument");
  message_in_echo_area("another");
  unmessage_in_echo_area();
  // "def" must join "abc" directly, which it can only do if the three echo-area calls in between
  // left the shared buffer as it was.
  printf_to_message_buffer("%s", "def");
  auto n = message_buffer_to_node();
  EXPECT_EQ(std::string(n->text, static_cast<size_t>(n->length)), "abcdef\n");
  EXPECT_EQ(echo_text(), "a notice with an argument\n");
}

TEST(message_buffer, nodes_and_widths) {
  // Making a node adds the closing newline, so even an empty buffer gives a node of length 1.
  initialize_message_buffer();
  auto empty = message_buffer_to_node();
  EXPECT_EQ(empty->length, 1);
  EXPECT_EQ(std::string(empty->text, 1), "\n");
  EXPECT_EQ(message_buffer_length_this_line(), 0);

  // Only what follows the last newline counts, so "x" is ignored and the width is 3. The tab then
  // goes to the next stop at column 8.
  printf_to_message_buffer("x\nabc");
  EXPECT_EQ(message_buffer_length_this_line(), 3);
  printf_to_message_buffer("\t");
  EXPECT_EQ(message_buffer_length_this_line(), 8);

  auto n = format_message_node("%s=%d", "answer", 42);
  EXPECT_EQ(std::string(n->text, static_cast<size_t>(n->length)), "answer=42\n");
  EXPECT_EQ(n->length, 10);
  EXPECT_TRUE(n->name.empty());
  EXPECT_TRUE(n->source_path.empty());
  EXPECT_EQ(n->flags, 0);
  // The buffer holds the 9 bytes of "answer=42"; the tenth byte of the node is the newline, which
  // is not kept in the buffer.
  EXPECT_EQ(message_buffer.used, 9u);

  // A large text grows the buffer.
  std::string big(5000, 'z');
  auto b = format_message_node("%s", big.c_str());
  EXPECT_EQ(b->length, 5001);
}

TEST(message_buffer, pad_to) {
  char line[64] = "twelve bytes";
  // 12 characters and 28 spaces make 40. A text that has already reached the column still gets one
  // space, so 45 becomes 46 and a second call at 40 gives 41. The array needs room for that extra
  // space and its terminator.
  EXPECT_EQ(pad_to(40, line), 40);
  EXPECT_EQ(std::strlen(line), 40u);
  EXPECT_EQ(std::string(line).substr(12), std::string(28, ' '));
  char long_line[64];
  std::memset(long_line, 'x', 45);
  long_line[45] = '\0';
  EXPECT_EQ(pad_to(40, long_line), 46);
  EXPECT_EQ(long_line[45], ' ');
  std::string s = "twelve bytes";
  EXPECT_EQ(pad_to(40, s), 40);
  EXPECT_EQ(pad_to(40, s), 41);
}

TEST(message_buffer, string_to_node) {
  // The node shares the caller's bytes, as the equal pointers show, so the array has to outlive
  // it. The length of 7 takes in the terminating NUL after the six letters.
  char text[] = "shared";
  auto n = string_to_node(text);
  EXPECT_EQ(n->text, text);
  EXPECT_EQ(n->length, 7);
}

} // namespace
