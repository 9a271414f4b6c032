// Shared by the screen tests of keys and of screen changes: the reader started
// on keys.info in a pseudo-terminal of 80 columns, steps (keys, a resize, or
// a wait for a text to show), then the whole screen that must stand, mode
// lines and cursor included; after a full redraw (C-l) the screen must be
// the same.
#pragma once

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace keys_pty {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_matches;
using screen_test::screen_state;
using screen_test::temp_folder;

inline const std::string fixtures = std::string(FIXTURES_DIR) + "/keys";

// One step of a case.
struct step {
  enum kind_t { keys, resize, wait_text } kind = keys;
  std::string text; // keys to send, or text the screen must come to show
  int rows = 0, cols = 0;
};

inline step send(std::string k) {
  return {step::keys, std::move(k)};
}
inline step resize_to(int rows, int cols) {
  return {step::resize, "", rows, cols};
}
inline step until_shown(std::string text) {
  return {step::wait_text, std::move(text)};
}

struct key_case {
  key_case(std::string n, std::vector<step> s, std::string wanted, std::string w = {})
      : name(std::move(n)), steps(std::move(s)), screen(std::move(wanted)), written(std::move(w)) {}
  std::string name;
  std::vector<step> steps;
  std::string screen;
  // Text that the program must have written on the way (a note that went
  // again, a print command's complaint); empty for none.
  std::string written;
  // After the last resize the whole screen is drawn anew before this text
  // (what the echo area shows) is drawn again; empty for no such check.
  std::string drawn_after_redraw;
  // The screen ends inside a question: its prompt stays after a redraw.
  bool asking = false;
  std::vector<std::string> environment;
  int rows = 14;
};

inline bool shows(const screen_state &s, const std::string &text) {
  for (const auto &line : s.lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The expected screen with an empty echo area (the row before "cursor").
inline std::string without_message(const std::string &screen) {
  size_t cursor = screen.rfind("cursor ");
  size_t row = screen.rfind('\n', cursor - 2);
  return screen.substr(0, row + 1) + "  |\n" + screen.substr(cursor);
}

// Failures name the case instead of dumping its bytes.
inline void PrintTo(const key_case &c, std::ostream *out) {
  *out << c.name;
}

inline void run_key_case(const key_case &c) {
  temp_folder home;
  pty_options options;
  options.rows = c.rows;
  options.cols = 80;
  options.environment = {"TERM=xterm", "LC_ALL=C", "HOME=" + home.path(),
                         "INFO_MAN_COMMAND=/nonexistent/man"};
  options.environment.insert(options.environment.end(), c.environment.begin(), c.environment.end());
  options.working_directory = home.path();
  pty_session pty;
  ASSERT_TRUE(pty.start({NODEVIEW_BIN, "-d", fixtures, "-f", "keys.info"}, options));
  ASSERT_TRUE(pty.wait_for([](const screen_state &s) { return shows(s, "-----Info: (keys"); }))
      << format_screen(pty.screen());
  pty.wait_quiet();
  size_t steps_began = pty.output().size();
  size_t resized_at = std::string::npos;
  for (const step &s : c.steps) {
    switch (s.kind) {
    case step::keys:
      pty.send(s.text);
      pty.wait_quiet(300);
      break;
    case step::resize:
      resized_at = pty.output().size();
      pty.resize(s.rows, s.cols);
      break;
    case step::wait_text:
      ASSERT_TRUE(pty.wait_for([&](const screen_state &got) { return shows(got, s.text); }))
          << s.text << "\n"
          << format_screen(pty.screen());
      break;
    }
  }
  // The screen comes to the wanted state (a note still showing goes away
  // meanwhile), and stays in it.
  pty.wait_for([&](const screen_state &s) { return screen_matches(s, c.screen); });
  pty.wait_quiet(300);
  if (std::getenv("KEYS_SHOW"))
    std::printf("=== %s\n%s=== end\n", c.name.c_str(), format_screen(pty.screen()).c_str());
  EXPECT_TRUE(screen_matches(pty.screen(), c.screen));
  if (!c.written.empty()) {
    EXPECT_NE(pty.output().find(c.written, steps_began), std::string::npos) << c.written;
  }
  if (!c.drawn_after_redraw.empty()) {
    ASSERT_NE(resized_at, std::string::npos);
    size_t clear = pty.output().find("\x1b[2J", resized_at);
    size_t prompt = pty.output().find(c.drawn_after_redraw, resized_at);
    ASSERT_NE(clear, std::string::npos);
    EXPECT_LT(clear, prompt) << "the echo area was drawn before the new screen";
  }

  pty.send("\x0c");
  pty.wait_quiet(300);
  EXPECT_TRUE(screen_matches(pty.screen(), c.asking ? c.screen : without_message(c.screen)))
      << "after C-l";
  // The first C-g empties an answer being typed, the second ends the
  // question; each drops keys read with it, so q follows apart.
  for (int i = 0; i < 2; i++) {
    pty.send("\x07");
    pty.wait_quiet();
  }
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// The text lines of two nodes of keys.info.
inline const std::vector<std::string> top_lines = {
    "File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)",
    "",
    "Keys fixture.",
    "A second line.",
    "A third line.",
    "",
    "* Menu:",
    "",
    "* Alpha::       The first.",
    "* Beta::        The second.",
    "* Gamma::       The third."};
inline const std::vector<std::string> alpha_lines = {
    "File: keys.info,  Node: Alpha,  Next: Beta,  Prev: Top,  Up: Top", "", "The alpha node."};

// A window of HEIGHT rows showing LINES (of NODE) from the first, in the
// form of format_screen: its text rows, the row CURSOR (counted in the
// window; -1 none) marked, and its mode line for an 80-column screen.
inline std::string window_rows(const char *node, const std::vector<std::string> &lines,
                               size_t height, long cursor = -1) {
  std::string rows;
  for (size_t i = 0; i < height; i++)
    rows += std::string(static_cast<long>(i) == cursor ? " >|" : "  |") +
            (i < lines.size() ? lines[i] : "") + "\n";
  std::string mode = "-----Info: (keys.info)" + std::string(node) + ", " +
                     std::to_string(lines.size()) + " lines --" +
                     (lines.size() <= height ? "All" : "Top");
  return rows + "# |" + mode + std::string(80 - mode.size(), '-') + "\n";
}

// A whole screen: the windows' rows, MESSAGE in the echo area, the cursor.
inline std::string screen_of(const std::string &rows, const std::string &message, int cursor_row,
                             int cursor_col = 0) {
  long echo_row = std::count(rows.begin(), rows.end(), '\n');
  return "\n" + rows + (cursor_row == echo_row ? " >|" : "  |") + message + "\ncursor " +
         std::to_string(cursor_row) + "," + std::to_string(cursor_col) + "\n";
}

// One window of 12 rows on Top, the cursor on its line LINE, MESSAGE in the
// echo area.
inline std::string top_with(const std::string &message, int line = 0) {
  return screen_of(window_rows("Top", top_lines, 12, line), message, line);
}

// One window of 12 rows on Alpha, the cursor at its start.
inline const std::string alpha = screen_of(window_rows("Alpha", alpha_lines, 12, 0), "", 0);

} // namespace keys_pty
