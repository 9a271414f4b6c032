// Paging, scrolling and redrawing where more than the screen matters: which
// terminal operations a scroll uses, and a full redraw with and without an
// argument.  The cases that state only screens are in cases/motion_*.cases.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using screen_test::format_screen;
using screen_test::pty_session;
using screen_test::screen_state;
using screen_test::temp_folder;

// A terminal of 12 rows and 80 columns: a window of 10 lines, its mode line
// and the echo area.
const std::string fixtures = std::string(FIXTURES_DIR) + "/motion/";

const std::string SPC = " ", DEL = "\x7f", C_f = "\x06", C_n = "\x0e", ESC = "\x1b";

TEST(motion_in_pty, scrolling_moves_rows_on_the_terminal_when_enough_stay) {
  // In a window of 10 lines, moves of 2 to 9 lines delete and insert lines
  // on the terminal; a move of 1 line, or of the whole window, redraws.
  struct step {
    std::string keys;
    const char *first_row;
    bool line_operations;
  };
  const std::vector<step> steps = {
      {SPC, "Alpha line 6", true},               // a page: 8 lines
      {ESC + "1" + SPC, "Alpha line 7", false},  // 1 line
      {ESC + "9" + SPC, "Alpha line 16", true},  // 9 lines, one row stays
      {ESC + "10" + DEL, "Alpha line 6", false}, // 10 lines: nothing stays
      {ESC + "2" + DEL, "Alpha line 4", true},
  };
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(screen_test::start_reader(pty,
                                        {NODEVIEW_BIN, "-f", fixtures + "walk.info", "-n", "Alpha"},
                                        screen_test::reader_pty_options(home, 12, 80, true)));
  for (const auto &st : steps) {
    size_t before = pty.output().size();
    pty.send_each({st.keys});
    std::string written = pty.output().substr(before);
    bool deleted = written.find("M\x1b[") != std::string::npos;
    bool inserted = written.find("L\x1b[") != std::string::npos;
    EXPECT_EQ(deleted && inserted, st.line_operations) << st.first_row;
    EXPECT_EQ(pty.screen().lines[0], st.first_row) << format_screen(pty.screen());
  }
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(motion_in_pty, a_full_redraw_shows_the_same_screen) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(screen_test::start_reader(pty,
                                        {NODEVIEW_BIN, "-f", fixtures + "text.info", "-n", "Top"},
                                        screen_test::reader_pty_options(home, 12, 80, true)));
  pty.send_each({C_n, C_n, C_n, ESC + "3" + C_f});
  screen_state s = pty.screen();
  ASSERT_EQ(s.cursor_row, 3) << format_screen(s);
  ASSERT_EQ(s.cursor_col, 3) << format_screen(s);
  std::string before = format_screen(s);
  size_t written = pty.output().size();
  pty.send_each({"\x0c"});
  // The screen is cleared and drawn again.
  EXPECT_GT(pty.output().size(), written + 200);
  EXPECT_EQ(format_screen(pty.screen()), before);

  // With an argument: point's line goes to that row of the window.
  pty.send_each({ESC + "0\x0c"});
  s = pty.screen();
  EXPECT_EQ(s.lines[0], "ctl^Ax^By end") << format_screen(s);
  EXPECT_EQ(s.cursor_row, 0);
  EXPECT_EQ(s.cursor_col, 3);
  pty.send_each({ESC + "2\x0c"});
  s = pty.screen();
  EXPECT_EQ(s.lines[2], "ctl^Ax^By end") << format_screen(s);
  EXPECT_EQ(s.cursor_row, 2);
  EXPECT_EQ(s.cursor_col, 3);
  // Row -1 is the last; the node's first line stays at the top.
  pty.send_each({ESC + "-1\x0c"});
  s = pty.screen();
  EXPECT_EQ(s.lines[3], "ctl^Ax^By end") << format_screen(s);
  EXPECT_EQ(s.cursor_row, 3);
  EXPECT_EQ(s.cursor_col, 3);
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

} // namespace
