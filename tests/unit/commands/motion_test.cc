// Cursor motion by screen lines, characters and words, line ends, window
// lines and re-centring, on windows that are not drawn.

#include "info/commands/motion.h"
#include "info/session/window-view.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "info/commands/scroll.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/layout.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-walk.h"
#include "info/session/session.h"
#include "tests/unit/commands/command_test_support.h"

namespace {

const std::string walk_file = FIXTURES_DIR "/motion/walk.info";
const std::string text_file = FIXTURES_DIR "/motion/text.info";

class motion_test : public command_test {
protected:
  // A screen of `rows` rows (one window of rows - 2 lines) and `cols` columns.
  void start(std::shared_ptr<node> n, int cols = 60, int rows = 22) {
    ASSERT_NE(n, nullptr);
    info_error_was_printed = 0;
    win = make_screen(cols, rows);
    info_set_node_of_window(0, win, std::move(n));
  }
  void start_text(const std::string &text, int cols = 60, int rows = 22) {
    start(built_node(text), cols, rows);
  }
  void start_file(const std::string &file, const char *name, int cols = 60) {
    start(file_node(file, name), cols);
  }
  void SetUp() override {
    command_test::SetUp();
    info_explicit_arg = 0;
    info_scroll_behaviour = scroll_behaviour_continuous;
    scroll_last_node = scroll_last_node_stop;
    cursor_movement_scrolls_p = 1;
    default_window_size = -1;
    window_scroll_step = 0;
  }
  void TearDown() override { command_test::TearDown(); }
  // As the command loop runs a command: the error flag cleared, and the goal
  // column forgotten before anything but a line command.
  void run(command_function f, int count = 1, bool explicit_arg = false) {
    info_error_was_printed = 0;
    info_explicit_arg = explicit_arg ? 1 : 0;
    if (f != info_next_line && f != info_prev_line) win->goal_column = -1;
    f(win, count, 0);
  }
  long at(const std::string &needle) const {
    std::string text(win->node->text, static_cast<size_t>(win->node->length));
    size_t p = text.find(needle);
    EXPECT_NE(p, std::string::npos) << needle;
    return static_cast<long>(p);
  }
  long line_offset(long line) const {
    return static_cast<long>(win->line_starts[static_cast<size_t>(line)] - win->node->text);
  }
  int line() const { return window_line_of_point(win); }
  long column() const { return window_point_to_column(win, win->point, nullptr); }

  window *win = nullptr;
};

TEST_F(motion_test, line_motion_keeps_the_goal_column) {
  const std::string long_a(40, 'a'), long_b(40, 'b'), long_c(40, 'c');
  start_text(long_a + "\nshort line\n" + long_b + "\n" + long_c + "\n");
  win->point = 30;
  run(info_next_line);
  EXPECT_EQ(line(), 1);
  EXPECT_EQ(column(), 10); // the newline's column: the end of the short line
  run(info_next_line);
  EXPECT_EQ(line(), 2);
  EXPECT_EQ(column(), 30);
  run(info_prev_line);
  run(info_prev_line);
  EXPECT_EQ(line(), 0);
  EXPECT_EQ(column(), 30);
  run(info_next_line);
  // Another command in between: the next line command starts from the
  // cursor's column.
  run(info_end_of_line);
  EXPECT_EQ(column(), 10);
  run(info_next_line);
  EXPECT_EQ(line(), 2);
  EXPECT_EQ(column(), 10);
  run(info_next_line, 1, true);
  EXPECT_EQ(line(), 3);
  EXPECT_EQ(column(), 10);
}

TEST_F(motion_test, line_motion_walks_into_other_nodes) {
  // From the third-last line of Alpha1, 5 lines down are 3 to leave it and 2
  // more in Alpha2.
  start_file(walk_file, "Alpha1");
  win->point = line_offset(win->line_start_count - 3);
  run(info_next_line, 5, true);
  EXPECT_EQ(win->node->name, "Alpha2");
  EXPECT_EQ(line(), 2);

  start_file(walk_file, "Alpha1");
  cursor_movement_scrolls_p = 0;
  win->point = line_offset(5) + 3;
  run(info_next_line, 5, true);
  EXPECT_EQ(win->node->name, "Alpha1");
  EXPECT_EQ(win->point, line_offset(5) + 3);
  run(info_prev_line, INT_MAX, true);
  EXPECT_EQ(win->node->name, "Alpha1");
  EXPECT_EQ(win->point, line_offset(5) + 3);

  // Up from line 0: the previous node's last page, point on its last line.
  cursor_movement_scrolls_p = 1;
  start_file(walk_file, "Alpha1");
  run(info_prev_line);
  EXPECT_EQ(win->node->name, "Alpha");
  EXPECT_EQ(line(), win->line_start_count - 1);
  EXPECT_EQ(win->pagetop, win->line_start_count - win->height);
}

TEST_F(motion_test, counts_of_any_size_end) {
  struct case_ {
    command_function f;
    int count;
    long expected; // point in the node "one two\nthree four\n"
  };
  const std::vector<case_> cases = {
      {info_forward_char, INT_MAX, 18},  {info_forward_char, INT_MIN, 0},
      {info_backward_char, INT_MAX, 0},  {info_backward_char, INT_MIN, 18},
      {info_forward_word, INT_MAX, 14},  {info_backward_word, INT_MAX, 0},
      {info_backward_word, INT_MIN, 14}, {info_next_line, INT_MAX, 4},
      {info_prev_line, INT_MAX, 4},      {info_prev_line, INT_MIN, 4},
  };
  cursor_movement_scrolls_p = 0;
  for (const auto &c : cases) {
    start_text("one two\nthree four\n");
    win->point = 4;
    run(c.f, c.count, true);
    EXPECT_EQ(win->point, c.expected) << &c - cases.data();
  }
  // With walking on, a count larger than the document stops at its end.
  cursor_movement_scrolls_p = 1;
  for (command_function f : {info_next_line, info_forward_char, info_forward_word}) {
    start_file(walk_file, "Top");
    run(f, INT_MAX, true);
    EXPECT_EQ(win->node->name, "Beta");
    EXPECT_EQ(messages.back(), "No more nodes within this document.");
  }
  // Also when the last node leads back to Top.
  scroll_last_node = scroll_last_node_top;
  start_file(walk_file, "Alpha");
  run(info_next_line, INT_MAX, true);
  EXPECT_EQ(win->node->name, "Top");
  start_file(walk_file, "Beta");
  run(info_prev_line, INT_MAX, true);
  EXPECT_EQ(win->node->name, "Top");
}

TEST_F(motion_test, empty_and_one_line_nodes) {
  const std::vector<command_function> commands = {
      info_next_line,           info_prev_line,      info_forward_char, info_backward_char,
      info_forward_word,        info_backward_word,  info_end_of_line,  info_beginning_of_line,
      info_move_to_window_line, info_redraw_display,
  };
  cursor_movement_scrolls_p = 0;
  for (const std::string text : {"", "x", "word\n"}) {
    for (int count : {1, -1, 0, INT_MAX, INT_MIN}) {
      start_text(text);
      for (command_function f : commands) {
        run(f, count, count != 1);
        EXPECT_GE(win->point, 0);
        EXPECT_LE(win->point, static_cast<long>(text.size()));
        EXPECT_EQ(win->pagetop, 0);
      }
    }
  }
  start_text("");
  run(info_forward_char);
  EXPECT_EQ(win->point, 0);
  run(info_end_of_line);
  EXPECT_EQ(win->point, 0);
  EXPECT_EQ(_looking_at_newline(win, 0), 0);
}

TEST_F(motion_test, characters_of_several_columns_are_one_step) {
  start_text("ab\x01"
             "cd\te\n");
  std::vector<long> forward;
  for (int i = 0; i < 6; i++) {
    run(info_forward_char);
    forward.push_back(win->point);
  }
  EXPECT_EQ(forward, (std::vector<long>{1, 2, 3, 4, 5, 6})); // ^A is 2 columns, the tab 3
  std::vector<long> backward;
  for (int i = 0; i < 6; i++) {
    run(info_backward_char);
    backward.push_back(win->point);
  }
  EXPECT_EQ(backward, (std::vector<long>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(column(), 0);
  run(info_forward_char, 3, true);
  EXPECT_EQ(column(), 4); // after "ab^A"
}

TEST_F(motion_test, character_motion_at_the_ends_of_a_node) {
  cursor_movement_scrolls_p = 0;
  start_file(text_file, "Top");
  long last = win->node->length - 1;
  win->point = last;
  run(info_forward_char);
  EXPECT_EQ(win->point, last);
  EXPECT_EQ(win->node->name, "Top");

  cursor_movement_scrolls_p = 1;
  run(info_forward_char);
  EXPECT_EQ(win->node->name, "Second");
  EXPECT_EQ(win->point, 0);
  run(info_backward_char);
  EXPECT_EQ(win->node->name, "Top");
  EXPECT_EQ(win->point, win->node->length - 1);
}

TEST_F(motion_test, word_motion) {
  struct case_ {
    const char *text;
    const char *from; // point at the first byte of this text
    command_function f;
    const char *to; // expected point at the first byte of this text
  };
  const std::vector<case_> cases = {
      {"word, second\n", "word", info_forward_word, "second"},
      {"one two\nthree four\n", "wo", info_forward_word, "three"},
      {"one two\nthree four\n", "three", info_backward_word, "two"},
      {"one two\nthree four\n", "ur", info_backward_word, "four"},
      {"x\nab cd\n", "b cd", info_backward_word, "ab"}, // the word starts the line
      {"one\nq rest\n", " rest", info_backward_word, "q rest"},
      {"ab cd\n", "b cd", info_backward_word, "ab"},   // at offset 0
      {"\nab cd\n", "b cd", info_backward_word, "ab"}, // at offset 1, after a newline
      {" ab cd\n", "b cd", info_backward_word, "ab"},
      {"a\tb\x01"
       "c\n",
       "a", info_forward_word, "b"},
      {"a\tb\x01"
       "c\n",
       "c", info_backward_word, "b"},
      {"alpha.beta\n", "alpha", info_forward_word, "beta"},
  };
  for (const auto &c : cases) {
    start_text(c.text);
    win->point = at(c.from);
    run(c.f);
    EXPECT_EQ(win->point, at(c.to)) << c.text << " from " << c.from;
  }
}

TEST_F(motion_test, a_wrapped_word_is_one_word) {
  // At 20 columns, "wrappedword" runs from the first screen line into the
  // second.
  start_text("xxxxxxxxxxxxxxx wrappedword tail\n", 20);
  ASSERT_EQ(win->line_start_count, 2);
  run(info_forward_word);
  EXPECT_EQ(win->point, at("wrappedword"));
  run(info_forward_word);
  EXPECT_EQ(win->point, at("tail"));
  run(info_backward_word);
  EXPECT_EQ(win->point, at("wrappedword"));
  win->point = at("pedword");
  EXPECT_EQ(line(), 1);
  run(info_backward_word);
  EXPECT_EQ(win->point, at("wrappedword"));
}

TEST_F(motion_test, motion_over_a_line_of_many_screen_lines) {
  // One logical line of 4000 screen lines at 20 columns: a word, a space, a
  // second word.
  const std::string first(19 * 3000, 'x'), second(19 * 1000, 'y');
  start_text("a " + first + " " + second + "\nz\n", 20);
  ASSERT_GT(win->line_start_count, 4000);
  win->point = 2;
  run(info_forward_word);
  EXPECT_EQ(win->point, at("y"));
  run(info_backward_word);
  EXPECT_EQ(win->point, 2);
  run(info_forward_word, 2, true);
  EXPECT_EQ(win->point, at("z"));
  run(info_backward_char);
  run(info_beginning_of_line);
  EXPECT_EQ(win->point, 0);
  run(info_forward_char, 19 * 2000, true);
  EXPECT_EQ(win->point, 19 * 2000);
  EXPECT_EQ(column(), 0);
  run(info_backward_char, 19 * 2000, true);
  EXPECT_EQ(win->point, 0);
  run(info_end_of_line);
  EXPECT_EQ(win->point, at("\nz"));
}

TEST_F(motion_test, forward_word_after_the_last_word) {
  cursor_movement_scrolls_p = 0;
  start_text("end word\n\n  \n\n");
  win->point = at("word");
  run(info_forward_word);
  // The scan stopped at the start of the node's last screen line.
  EXPECT_EQ(win->point, line_offset(win->line_start_count - 1));
  start_text("end word");
  win->point = at("word");
  run(info_backward_word, 2, true);
  EXPECT_EQ(win->point, 0);
  run(info_backward_word);
  EXPECT_EQ(win->point, 0);
}

TEST_F(motion_test, a_malformed_byte_stops_word_motion) {
  std::string old = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  start_text("ab \xff cd\n");
  run(info_forward_word);
  EXPECT_EQ(win->point, 3);
  run(info_forward_word);
  EXPECT_EQ(win->point, 3);
  run(info_forward_word, 1000, true);
  EXPECT_EQ(win->point, 3);
  // Multibyte letters are word characters.
  start_text("\xc3\xa9t\xc3\xa9 hiver\n");
  run(info_forward_word);
  EXPECT_EQ(win->point, at("hiver"));
  run(info_backward_word);
  EXPECT_EQ(win->point, 0);
  run(info_forward_char);
  EXPECT_EQ(win->point, 2);
  std::setlocale(LC_ALL, old.c_str());
}

TEST_F(motion_test, line_ends) {
  // 70 columns of one logical line at 20 columns: four screen lines.
  const std::string long_line = "first\n" + std::string(70, 'w') + "\nlast\n";
  start_text(long_line, 20);
  ASSERT_EQ(win->line_start_count, 6);
  win->point = line_offset(4) + 3;
  run(info_beginning_of_line);
  EXPECT_EQ(win->point, line_offset(1));
  run(info_beginning_of_line);
  EXPECT_EQ(win->point, line_offset(1));
  run(info_end_of_line);
  EXPECT_EQ(win->point, line_offset(5) - 1); // its newline
  win->point = line_offset(2) + 5;
  run(info_end_of_line);
  EXPECT_EQ(win->point, line_offset(5) - 1);
  win->point = 3;
  run(info_beginning_of_line);
  EXPECT_EQ(win->point, 0);
}

TEST_F(motion_test, move_to_window_line) {
  struct case_ {
    int lines;
    int count;
    bool explicit_arg;
    int expected_line;
  };
  // A window of 20 lines showing from line 10.
  const std::vector<case_> cases = {
      {100, 1, false, 20},  {100, -1, true, 29},      {100, 0, true, 10},
      {100, -30, true, 10}, {100, 50, true, 29},      {100, 1, true, 11},
      {15, 50, true, 14},   {100, INT_MAX, true, 29}, {100, INT_MIN, true, 10},
  };
  for (const auto &c : cases) {
    std::string text;
    for (int i = 0; i < c.lines; i++)
      text += "line " + std::to_string(i) + "\n";
    start_text(text);
    win->pagetop = 10;
    win->point = line_offset(12);
    run(info_move_to_window_line, c.count, c.explicit_arg);
    EXPECT_EQ(line(), c.expected_line) << c.lines << " lines, count " << c.count;
    EXPECT_EQ(win->point, line_offset(line()));
    EXPECT_EQ(win->pagetop, 10);
  }
}

TEST_F(motion_test, redraw_display_with_an_argument_recentres) {
  struct case_ {
    int point_line;
    int count;
    int expected_pagetop;
  };
  const std::vector<case_> cases = {
      {40, 0, 40},       {40, -1, 21},      {40, 5, 35}, {2, 10, 0},
      {40, INT_MAX, 21}, {40, INT_MIN, 40}, {99, 0, 99},
  };
  for (const auto &c : cases) {
    std::string text;
    for (int i = 0; i < 100; i++)
      text += "line " + std::to_string(i) + "\n";
    start_text(text);
    win->pagetop = 0;
    win->point = line_offset(c.point_line);
    if (c.point_line >= 20) info_show_point(win);
    run(info_redraw_display, c.count, true);
    EXPECT_EQ(win->pagetop, c.expected_pagetop) << c.point_line << " " << c.count;
    EXPECT_EQ(line(), c.point_line);
  }
}

} // namespace
