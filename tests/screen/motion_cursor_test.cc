// Cursor motion by lines, characters and words, line ends and redrawing,
// seen on the screen of the reader in a pseudo-terminal.

#include "tests/screen/motion_pty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace motion_pty;

// Each row gives the manual, the node, whether the vi-like keys are on, the keys, and near its end
// the expected cursor row and column. In `ctl^Ax^By end' the `^A' fills columns 3 and 4 but is one
// character, so C-f goes from 3 to 5. Five steps from column 0 reach 6, and C-u C-b takes four
// back: 5, 3, 2, 1. A word motion forward stops at the start of the next word: 5, 8, 10. In the
// goal column rows, column 30 becomes 5 on the short line and 30 again below it, unless C-b comes
// between.
const motion_case cases[] = {
    // Line motion keeps the goal column over a shorter line.
    {"goal_column_down",
     "text.info",
     "Goal",
     false,
     {C_n, C_n, ESC + "30" + C_f, C_n, C_n},
     {},
     nullptr,
     4,
     30,
     ""},
    {"goal_column_on_the_short_line",
     "text.info",
     "Goal",
     false,
     {C_n, C_n, ESC + "30" + C_f, C_n},
     {},
     nullptr,
     3,
     5,
     ""},
    {"goal_column_up",
     "text.info",
     "Goal",
     false,
     {C_n, C_n, ESC + "30" + C_f, C_n, C_n, C_p, C_p},
     {},
     nullptr,
     2,
     30,
     ""},
    {"goal_column_forgotten_after_another_command",
     "text.info",
     "Goal",
     false,
     {C_n, C_n, ESC + "30" + C_f, C_n, C_b, C_n},
     {},
     nullptr,
     4,
     4,
     ""},

    // Characters: a tab and "^A" are one step each.
    {"forward_char_to_a_tab",
     "text.info",
     "Top",
     false,
     {C_n, C_n, ESC + "7" + C_f},
     {{2, "one two three"}},
     nullptr,
     2,
     7,
     ""},
    {"forward_char_over_a_tab",
     "text.info",
     "Top",
     false,
     {C_n, C_n, ESC + "8" + C_f},
     {},
     nullptr,
     2,
     8,
     ""},
    {"backward_char_over_a_tab",
     "text.info",
     "Top",
     false,
     {C_n, C_n, ESC + "8" + C_f, C_b},
     {},
     nullptr,
     2,
     7,
     ""},
    {"forward_char_to_a_control_character",
     "text.info",
     "Top",
     false,
     {C_n, C_n, C_n, ESC + "3" + C_f},
     {{3, "ctl^Ax^By end"}},
     nullptr,
     3,
     3,
     ""},
    {"forward_char_over_a_control_character",
     "text.info",
     "Top",
     false,
     {C_n, C_n, C_n, ESC + "3" + C_f, C_f},
     {},
     nullptr,
     3,
     5,
     ""},
    {"backward_char_over_a_control_character",
     "text.info",
     "Top",
     false,
     {C_n, C_n, C_n, ESC + "5" + C_f, C_b},
     {},
     nullptr,
     3,
     5,
     ""},
    {"backward_char_count",
     "text.info",
     "Top",
     false,
     {C_n, C_n, C_n, ESC + "5" + C_f, C_u + C_b},
     {},
     nullptr,
     3,
     1,
     ""},

    // Words.
    {"forward_word_over_a_comma",
     "text.info",
     "Top",
     false,
     {C_n, C_n, C_n, C_n, ESC + "f"},
     {},
     nullptr,
     4,
     6,
     ""},
    {"backward_word_to_the_line_start",
     "text.info",
     "Top",
     false,
     {C_n, C_n, C_n, C_n, ESC + "f", ESC + "b"},
     {},
     nullptr,
     4,
     0,
     ""},
    {"forward_word_over_a_tab",
     "text.info",
     "Top",
     false,
     {C_n, C_n, ESC + "f", ESC + "f"},
     {},
     nullptr,
     2,
     8,
     ""},
    {"backward_word_over_a_tab",
     "text.info",
     "Top",
     false,
     {C_n, C_n, ESC + "f", ESC + "f", ESC + "b"},
     {},
     nullptr,
     2,
     4,
     ""},
    {"forward_word_over_control_characters",
     "text.info",
     "Top",
     false,
     {C_n, C_n, C_n, ESC + "f", ESC + "f", ESC + "f"},
     {},
     nullptr,
     3,
     10,
     ""},
    {"forward_word_onto_the_next_line",
     "text.info",
     "Top",
     false,
     {C_n, C_n, ESC + "3" + ESC + "f"},
     {},
     nullptr,
     3,
     0,
     ""},
    {"backward_word_count",
     "text.info",
     "Top",
     false,
     {C_n, C_n, C_n, C_e, ESC + "3" + ESC + "b"},
     {},
     nullptr,
     3,
     5,
     ""},

    // Line ends.
    {"beginning_of_a_wrapped_line",
     "text.info",
     "Top",
     false,
     repeat(C_n, 7) + std::vector{C_a},
     {{7, "iller filler lastword"}},
     nullptr,
     6,
     0,
     ""},
    {"end_of_a_wrapped_line",
     "text.info",
     "Top",
     false,
     repeat(C_n, 6) + std::vector{C_e},
     {},
     nullptr,
     7,
     21,
     ""},
    {"end_of_line_after_a_tab", "text.info", "Top", false, {C_n, C_n, C_e}, {}, nullptr, 2, 13, ""},

    // The vi-like keys.
    {"vi_next_and_prev_line", "text.info", "Goal", true, {"j", "j", "k"}, {}, nullptr, 1, 0, ""},
    {"vi_count_on_next_line", "text.info", "Goal", true, {"3j"}, {}, nullptr, 3, 0, ""},
    {"vi_beginning_of_line",
     "text.info",
     "Top",
     true,
     repeat("j", 7) + std::vector{C_a},
     {},
     nullptr,
     6,
     0,
     ""},
};

// Adds nothing to the gtest base; it gives the table a suite name of its own to be instantiated
// under.
class motion_screens : public ::testing::TestWithParam<motion_case> {};

TEST_P(motion_screens, shows) {
  // The table holds only data; starting the reader and judging the result are left to this shared
  // helper.
  check_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(keys, motion_screens, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<motion_case> &info) {
                           // The row's name ends up in the test name, so it must be unique and
                           // made of letters, digits and underscores.
                           return std::string(info.param.name);
                         });

TEST(motion_in_pty, a_full_redraw_shows_the_same_screen) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, home, "text.info", "Top", false));
  auto cursor_at = [](int row, int col) {
    return [row, col](const screen_state &s) { return s.cursor_row == row && s.cursor_col == col; };
  };
  send_keys(pty, {C_n, C_n, C_n, ESC + "3" + C_f});
  ASSERT_TRUE(pty.wait_for(cursor_at(3, 3), screen_wait_ms)) << format_screen(pty.screen());
  pty.wait_idle();
  std::string before = format_screen(pty.screen());
  size_t written = pty.output().size();
  send_keys(pty, {"\x0c"});
  // The screen is cleared and drawn again.
  pty.wait_for(
      [&](const screen_state &s) {
        return pty.output().size() > written + 200 && format_screen(s) == before;
      },
      screen_wait_ms);
  EXPECT_EQ(format_screen(pty.screen()), before);

  // With an argument: point's line goes to that row of the window.
  send_keys(pty, {ESC + "0\x0c"});
  pty.wait_for(cursor_at(0, 3), screen_wait_ms);
  screen_state s = pty.screen();
  EXPECT_EQ(s.lines[0], "ctl^Ax^By end") << format_screen(s);
  EXPECT_EQ(s.cursor_row, 0);
  EXPECT_EQ(s.cursor_col, 3);
  send_keys(pty, {ESC + "2\x0c"});
  pty.wait_for(cursor_at(2, 3), screen_wait_ms);
  s = pty.screen();
  EXPECT_EQ(s.lines[2], "ctl^Ax^By end") << format_screen(s);
  EXPECT_EQ(s.cursor_row, 2);
  // Row -1 is the last; the node's first line stays at the top.
  send_keys(pty, {ESC + "-1\x0c"});
  pty.wait_for(cursor_at(3, 3), screen_wait_ms);
  s = pty.screen();
  EXPECT_EQ(s.lines[3], "ctl^Ax^By end") << format_screen(s);
  EXPECT_EQ(s.cursor_row, 3);
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

} // namespace
