// Helpers of the screen tests of paging, scrolling and cursor motion: the
// reader started on a node of a fixture in a pseudo-terminal of 12 rows and 80
// columns (a window of 10 lines, its mode line, the echo area), keys sent in
// groups, and cases stated as rows, cursor and echo area.
#pragma once

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <termios.h>
#include <unistd.h>

namespace motion_pty {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_matches;
using screen_test::screen_state;

inline const std::string fixtures = std::string(FIXTURES_DIR) + "/motion/";

using screen_test::temp_folder;

inline pty_options reader_options(const temp_folder &home) {
  pty_options options;
  options.rows = 12;
  options.cols = 80;
  options.environment = {"TERM=xterm", "LC_ALL=C", "HOME=" + home.path(),
                         "INFO_MAN_COMMAND=/nonexistent/man"};
  options.working_directory = home.path();
  options.setup_modes = [](struct termios &modes) {
    modes.c_lflag |= ICANON | ECHO | ISIG;
    modes.c_cc[VINTR] = 3;
  };
  return options;
}

inline bool mode_line_shown(const screen_state &s) {
  return s.lines.size() == 12 && s.lines[10].rfind("-----Info: (", 0) == 0;
}

// Starts the reader on a node of a fixture and waits for its first screen.
inline bool start_reader(pty_session &pty, const temp_folder &home, const char *file,
                         const char *node, bool vi_keys) {
  std::vector<std::string> args = {NODEVIEW_BIN, "-f", fixtures + file, "-n", node};
  if (vi_keys) args.push_back("--vi-keys");
  if (!pty.start(args, reader_options(home))) return false;
  if (!pty.wait_for(mode_line_shown)) return false;
  pty.wait_idle();
  return true;
}

// Sends the groups of keys in order, with a short pause after each. The
// reader may still be working on them afterwards: callers wait for the screen
// they expect (wait_for), so that a loaded machine only makes a test slower.
inline void send_keys(pty_session &pty, const std::vector<std::string> &keys) {
  for (const std::string &k : keys) {
    pty.send(k);
    pty.wait_idle();
  }
}

// How long a test waits for the screen it expects.
constexpr int screen_wait_ms = 10000;

// Escapes of the keys used below.
inline const std::string SPC = " ", DEL = "\x7f", C_a = "\x01", C_b = "\x02", C_e = "\x05",
                         C_f = "\x06", C_n = "\x0e", C_p = "\x10", C_u = "\x15", C_v = "\x16",
                         ESC = "\x1b";

struct motion_case {
  const char *name;
  const char *file; // in tests/fixtures/motion
  const char *node;
  bool vi_keys;
  std::vector<std::string> keys; // groups sent one after the other
  // Rows expected to hold exactly these texts.
  std::vector<std::pair<int, std::string>> rows;
  const char *mode_line; // the mode line starts with this; null: not compared
  int cursor_row;
  int cursor_col;
  const char *echo_area; // the last row
};

inline const char *const alpha_header =
    "File: walk.info,  Node: Alpha,  Next: Beta,  Prev: Top,  Up: Top";
inline const char *const alpha1_header =
    "File: walk.info,  Node: Alpha1,  Next: Alpha2,  Prev: Alpha,  Up: Alpha";
inline const char *const alpha2_header =
    "File: walk.info,  Node: Alpha2,  Prev: Alpha1,  Up: Alpha";
inline const char *const beta_header = "File: walk.info,  Node: Beta,  Prev: Alpha,  Up: Top";
inline const char *const no_more_nodes = "No more nodes within this document.";

inline std::vector<std::string> repeat(const std::string &key, int times) {
  return std::vector<std::string>(static_cast<size_t>(times), key);
}

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The keys of set-variable: the variable's name, then the start of a value
// that TAB completes.
inline std::vector<std::string> set_variable(const std::string &name, const std::string &value) {
  return {ESC + "x", "set-variable", "\r", name, "\r", value, "\t", "\r"};
}

// Whether a screen shows what the case expects.
inline bool shows(const motion_case &c, const screen_state &s) {
  if (s.lines.size() != 12) return false;
  for (const auto &[row, text] : c.rows)
    if (s.lines[static_cast<size_t>(row)] != text) return false;
  if (c.mode_line && s.lines[10].rfind(c.mode_line, 0) != 0) return false;
  return s.row_inverse(10) && s.cursor_row == c.cursor_row && s.cursor_col == c.cursor_col &&
         s.lines[11] == c.echo_area;
}

// Runs one case: the reader started on the case's node, its keys sent, the
// rows, mode line, cursor and echo area compared, then q.
inline void check_case(const motion_case &c) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, home, c.file, c.node, c.vi_keys)) << format_screen(pty.screen());
  send_keys(pty, c.keys);
  pty.wait_for([&c](const screen_state &s) { return shows(c, s); }, screen_wait_ms);
  pty.wait_idle();
  screen_state s = pty.screen();
  ASSERT_EQ(s.lines.size(), 12u);
  std::string shown = format_screen(s);
  for (const auto &[row, text] : c.rows)
    EXPECT_EQ(s.lines[static_cast<size_t>(row)], text) << "row " << row << "\n" << shown;
  if (c.mode_line) {
    EXPECT_EQ(s.lines[10].rfind(c.mode_line, 0), 0u) << shown;
  }
  EXPECT_TRUE(s.row_inverse(10)) << shown;
  EXPECT_EQ(s.cursor_row, c.cursor_row) << shown;
  EXPECT_EQ(s.cursor_col, c.cursor_col) << shown;
  EXPECT_EQ(s.lines[11], c.echo_area) << shown;
  pty.send("\x07q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// Waits until the screen is the expected block (format_screen form), then
// compares it, so that a failure shows both.
inline ::testing::AssertionResult screen_becomes(pty_session &pty, const char *wanted) {
  pty.wait_for([wanted](const screen_state &s) { return bool(screen_matches(s, wanted)); },
               screen_wait_ms);
  return screen_matches(pty.screen(), wanted);
}

} // namespace motion_pty
