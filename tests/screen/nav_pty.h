// Helpers of the screen tests of the navigation, menu and cross-reference
// commands: the reader started with the fixture folder on its search path in
// a pseudo-terminal of 12 rows and 60 columns, keys sent in groups, and cases
// stated as the whole screen with the cursor.
#pragma once

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace nav_pty {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_matches;
using screen_test::screen_state;

inline const std::string fixtures = std::string(FIXTURES_DIR) + "/nav";

using screen_test::temp_folder;

inline pty_options reader_options(const temp_folder &home) {
  pty_options options;
  options.rows = 12;
  options.cols = 60;
  options.environment = {"TERM=xterm", "LC_ALL=C", "HOME=" + home.path(),
                         "INFO_MAN_COMMAND=/nonexistent/man"};
  options.working_directory = home.path();
  return options;
}

inline auto mode_line_shown = [](const screen_state &s) {
  for (const auto &line : s.lines)
    if (line.find("-----Info: ") == 0) return true;
  return false;
};

// One case: the reader started with `-d` the fixture folder and the
// arguments, each group of keys sent and waited for, then the whole screen.
struct nav_case {
  const char *name;
  std::vector<std::string> args;
  std::vector<std::string> keys;
  const char *screen;
  // The screen ends inside a question: the prompt stays after a redraw.
  bool asking = false;
};

// The expected screen with an empty echo area (the row before "cursor").
inline std::string without_message(const std::string &screen) {
  size_t cursor = screen.rfind("cursor ");
  size_t row = screen.rfind('\n', cursor - 2);
  return screen.substr(0, row + 1) + "  |\n" + screen.substr(cursor);
}

// Runs one case: the screen after the keys, and again after a full redraw.
inline void run_case(const nav_case &c) {
  temp_folder home;
  std::vector<std::string> argv = {NODEVIEW_BIN, "-d", fixtures};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  pty_session pty;
  ASSERT_TRUE(pty.start(argv, reader_options(home)));
  ASSERT_TRUE(pty.wait_for(mode_line_shown)) << format_screen(pty.screen());
  pty.wait_idle();
  for (const std::string &k : c.keys) {
    pty.send(k);
    pty.wait_idle();
  }
  if (std::getenv("NAV_SHOW"))
    std::printf("=== %s\n%s=== end\n", c.name, format_screen(pty.screen()).c_str());
  EXPECT_TRUE(screen_matches(pty.screen(), c.screen));
  // A full redraw shows the same, but for the message that the key cleared.
  pty.send("\x0c");
  pty.wait_idle();
  EXPECT_TRUE(screen_matches(pty.screen(), c.asking ? c.screen : without_message(c.screen)))
      << "after C-l";
  // C-g ends a question still open; it drops keys already read with it, so
  // q follows apart.
  pty.send("\x07");
  pty.wait_idle();
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

inline const std::vector<std::string> nav_file = {"-f", "nav.info"};

inline std::vector<std::string> nav_node(const char *name) {
  return {"-f", "nav.info", "-n", name};
}

} // namespace nav_pty
