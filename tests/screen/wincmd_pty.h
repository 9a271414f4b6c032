// Shared by the window-command screen tests: the reader started on a node of
// wc.info in a pseudo-terminal, keys sent, the whole screen compared, and
// compared again after a full redraw.
#pragma once

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace wincmd_test {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_matches;
using screen_test::screen_state;

inline const std::string fixtures = std::string(FIXTURES_DIR) + "/wincmd";

using screen_test::temp_folder;

inline pty_options reader_options(const temp_folder &home) {
  pty_options options;
  options.rows = 14;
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

// One case: the reader started on a node of wc.info, each group of keys
// sent and waited for, then the whole screen.
struct wincmd_case {
  const char *name;
  const char *node;
  std::vector<std::string> keys;
  const char *screen;
};

// The expected screen with an empty echo area (the row before "cursor").
inline std::string without_message(const std::string &screen) {
  size_t cursor = screen.rfind("cursor ");
  size_t row = screen.rfind('\n', cursor - 2);
  return screen.substr(0, row + 1) + "  |\n" + screen.substr(cursor);
}

inline void run_wincmd_case(const wincmd_case &c) {
  temp_folder home;
  // The document is read from the working directory, so that the visited-nodes
  // menu shows the same path wherever the tests run.
  {
    std::ifstream in(fixtures + "/wc.info", std::ios::binary);
    std::ofstream out(home.path() + "/wc.info", std::ios::binary);
    out << in.rdbuf();
  }
  std::vector<std::string> argv = {NODEVIEW_BIN, "-d", ".", "-f", "wc.info", "-n", c.node};
  pty_session pty;
  ASSERT_TRUE(pty.start(argv, reader_options(home)));
  ASSERT_TRUE(pty.wait_for(mode_line_shown)) << format_screen(pty.screen());
  pty.wait_idle();
  for (const std::string &k : c.keys) {
    pty.send(k);
    pty.wait_idle();
  }
  if (std::getenv("WINCMD_SHOW"))
    std::printf("=== %s\n%s=== end\n", c.name, format_screen(pty.screen()).c_str());
  EXPECT_TRUE(screen_matches(pty.screen(), c.screen));
  // A full redraw shows the same, but for the message that the key cleared.
  pty.send("\x0c");
  pty.wait_idle();
  EXPECT_TRUE(screen_matches(pty.screen(), without_message(c.screen))) << "after C-l";
  pty.send("\x07q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

} // namespace wincmd_test
