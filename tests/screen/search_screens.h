// Shared by the screen tests of the search commands: the reader started in a
// pseudo-terminal of 12 rows and 80 columns (a window of 10 lines, its mode
// line, the echo area) on a fixture of tests/fixtures/searchcmd, and a table
// case of keys with the screen expected after them.
#pragma once

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <termios.h>
#include <unistd.h>

namespace search_screens_support {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_state;

inline const std::string fixtures = std::string(FIXTURES_DIR) + "/searchcmd/";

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

inline bool start_reader(pty_session &pty, const temp_folder &home, const std::string &file,
                         const char *node, bool vi_keys = false) {
  std::vector<std::string> args = {NODEVIEW_BIN, "-f", file, "-n", node};
  if (vi_keys) args.push_back("--vi-keys");
  if (!pty.start(args, reader_options(home))) return false;
  if (!pty.wait_for(mode_line_shown)) return false;
  pty.wait_idle();
  return true;
}

inline void send_keys(pty_session &pty, const std::vector<std::string> &keys) {
  for (const std::string &k : keys) {
    pty.send(k);
    pty.wait_idle();
  }
}

inline const std::string RET = "\r", DEL = "\x7f", C_g = "\x07", C_s = "\x13", C_r = "\x12",
                         C_l = "\x0c", ESC = "\x1b";

struct search_case {
  const char *name;
  const char *file; // in tests/fixtures/searchcmd
  const char *node;
  bool vi_keys;
  std::vector<std::string> keys; // groups sent one after the other
  const char *mode_line;         // the mode line starts with this
  const char *echo_area;         // the last row, exactly
  int cursor_row;                // -1: not compared
  int cursor_col;
  const char *output_has; // the program wrote this at some time; null: nothing
};

inline void PrintTo(const search_case &c, std::ostream *os) {
  *os << c.name;
}

inline std::string case_name(const ::testing::TestParamInfo<search_case> &info) {
  std::string name = info.param.name;
  for (char &ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// Starts the reader on the case's node, sends its keys and compares the
// screen; a full redraw (C-l) must then show the same rows.
inline void check_case(const search_case &c) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, home, fixtures + c.file, c.node, c.vi_keys));
  send_keys(pty, c.keys);
  pty.wait_idle();
  screen_state s = pty.screen();
  ASSERT_EQ(s.lines.size(), 12u);
  EXPECT_EQ(s.lines[10].rfind(c.mode_line, 0), 0u) << format_screen(s);
  if (c.echo_area) {
    EXPECT_EQ(s.lines[11], c.echo_area) << format_screen(s);
  }
  if (c.cursor_row >= 0) {
    EXPECT_EQ(s.cursor_row, c.cursor_row) << format_screen(s);
    EXPECT_EQ(s.cursor_col, c.cursor_col) << format_screen(s);
  }
  if (c.output_has) {
    EXPECT_NE(pty.output().find(c.output_has), std::string::npos) << format_screen(s);
  }
  // A full redraw shows the same screen.
  if (c.echo_area && std::string(c.echo_area).find("search") == std::string::npos &&
      std::string(c.echo_area).find("I-search") == std::string::npos) {
    pty.send(C_l);
    pty.wait_idle();
    screen_state again = pty.screen();
    for (int row = 0; row < 11; row++)
      EXPECT_EQ(again.lines[static_cast<size_t>(row)], s.lines[static_cast<size_t>(row)])
          << format_screen(again);
  }
}

} // namespace search_screens_support
