// The reader in a pseudo-terminal, for what keys and screen changes leave
// behind: function keys without a binding, in a node and in a question; the
// completions window closed above another window; a print command that
// writes to the terminal; a resize while a note shows; set-screen-height
// with heights that leave no window; menu-digit run by name.
//
// Each case is the fixture, the steps (keys, a resize, or a wait for a text
// to show), and the whole screen that must then stand, mode lines and cursor
// included; after a full redraw (C-l) the screen must be the same.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_matches;
using screen_test::screen_state;
using screen_test::temp_folder;

const std::string fixtures = std::string(FIXTURES_DIR) + "/keys";

// One step of a case.
struct step {
  enum kind_t { keys, resize, wait_text } kind = keys;
  std::string text; // keys to send, or text the screen must come to show
  int rows = 0, cols = 0;
};

step send(std::string k) {
  return {step::keys, std::move(k)};
}
step resize_to(int rows, int cols) {
  return {step::resize, "", rows, cols};
}
step until_shown(std::string text) {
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
  // After the last resize the first thing drawn is the whole screen, before
  // the echo area is drawn again.
  bool redrawn_at_once = false;
  // The screen ends inside a question: its prompt stays after a redraw.
  bool asking = false;
  std::vector<std::string> environment;
  int rows = 14;
};

bool shows(const screen_state &s, const std::string &text) {
  for (const auto &line : s.lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// The expected screen with an empty echo area (the row before "cursor").
std::string without_message(const std::string &screen) {
  size_t cursor = screen.rfind("cursor ");
  size_t row = screen.rfind('\n', cursor - 2);
  return screen.substr(0, row + 1) + "  |\n" + screen.substr(cursor);
}

// Failures name the case instead of dumping its bytes.
void PrintTo(const key_case &c, std::ostream *out) {
  *out << c.name;
}

class keys_screens : public ::testing::TestWithParam<key_case> {};

TEST_P(keys_screens, shows) {
  const key_case &c = GetParam();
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
  if (c.redrawn_at_once) {
    ASSERT_NE(resized_at, std::string::npos);
    size_t clear = pty.output().find("\x1b[2J", resized_at);
    size_t prompt = pty.output().find("Menu item", resized_at);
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

// The Top node of keys.info with the cursor at its start and MESSAGE in the
// echo area.
std::string top_with(const std::string &message) {
  return R"(
 >|File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
  |Keys fixture.
  |A second line.
  |A third line.
  |
  |* Menu:
  |
  |* Alpha::       The first.
  |* Beta::        The second.
  |* Gamma::       The third.
  |
# |-----Info: (keys.info)Top, 11 lines --All---------------------------------------
  |)" + message +
         R"(
cursor 0,0
)";
}

const std::string alpha = R"(
 >|File: keys.info,  Node: Alpha,  Next: Beta,  Prev: Top,  Up: Top
  |
  |The alpha node.
  |
  |
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (keys.info)Alpha, 3 lines --All--------------------------------------
  |
cursor 0,0
)";

// Two windows on Top, the cursor in the upper one, after the completions
// window split off the upper one went: the upper window has its rows.
const std::string two_tops = R"(
 >|File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
  |Keys fixture.
  |A second line.
  |A third line.
  |
  |* Menu:
  |
# |-----Info: (keys.info)Top, 11 lines --Top---------------------------------------
  |File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
  |Keys fixture.
# |-----Info: (keys.info)Top, 11 lines --Top---------------------------------------
  |Quit
cursor 0,0
)";

// Function keys and modified arrows as xterm sends them; none is bound.
struct unbound_key {
  const char *name;
  const char *bytes;
  const char *shown;
};
const unbound_key unbound_keys[] = {
    {"F5", "\x1b[15~", "ESC [ 1 5 ~"},        {"F12", "\x1b[24~", "ESC [ 2 4 ~"},
    {"C_Up", "\x1b[1;5A", "ESC [ 1 ; 5 A"},   {"S_Right", "\x1b[1;2C", "ESC [ 1 ; 2 C"},
    {"C_Left", "\x1b[1;5D", "ESC [ 1 ; 5 D"},
};

std::vector<key_case> all_cases() {
  std::vector<key_case> cases;
  for (const unbound_key &k : unbound_keys) {
    // In a node: one message names the whole sequence; point and node stay.
    cases.push_back({std::string(k.name) + "_in_a_node",
                     {send(k.bytes)},
                     top_with(std::string("Unknown command (") + k.shown + ").")});
    // In a question: nothing is inserted, and the answer is still read.
    cases.push_back({std::string(k.name) + "_in_a_question",
                     {send("m"), send("Al"), send(k.bytes), send("\r")},
                     alpha,
                     std::string("[`") + k.shown + "' is invalid]"});
  }

  cases.push_back(
      {"final_letter_named_as_sent", {send("\x1bOP")}, top_with("Unknown command (ESC O P).")});
  cases.push_back({"key_after_a_sequence_is_its_own", {send("\x1b[15~n")}, alpha});
  // A byte that cannot belong to the sequence ends it and is the next key.
  cases.push_back({"sequence_broken_by_a_key",
                   {send("\x1b[1\x0e")},
                   R"(
  |File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
 >|
  |Keys fixture.
  |A second line.
  |A third line.
  |
  |* Menu:
  |
  |* Alpha::       The first.
  |* Beta::        The second.
  |* Gamma::       The third.
  |
# |-----Info: (keys.info)Top, 11 lines --All---------------------------------------
  |
cursor 1,0
)",
                   "Unknown command (ESC [ 1)."});
  cases.push_back({"bound_sequence_unchanged",
                   {send("\x1b[B\x1b[B")},
                   R"(
  |File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
 >|Keys fixture.
  |A second line.
  |A third line.
  |
  |* Menu:
  |
  |* Alpha::       The first.
  |* Beta::        The second.
  |* Gamma::       The third.
  |
# |-----Info: (keys.info)Top, 11 lines --All---------------------------------------
  |
cursor 2,0
)"});

  // The completions window split off the upper window goes: the lower
  // window keeps its rows and what they show.
  cases.push_back({"completions_closed_by_abort",
                   {send("\x18"
                         "2"),
                    send("g"), send("?"), until_shown("completions"), send("\x07")},
                   two_tops});
  cases.push_back({"menu_completions_closed_by_abort",
                   {send("\x18"
                         "2"),
                    send("m"), send("?"), until_shown("completions"), send("\x07")},
                   R"(
 >|File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
  |Keys fixture.
  |A second line.
  |A third line.
  |
  |* Menu:
# |-----Info: (keys.info)Top, 11 lines --Top---------------------------------------
  |File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
  |Keys fixture.
  |A second line.
# |-----Info: (keys.info)Top, 11 lines --Top---------------------------------------
  |Quit
cursor 0,0
)"});
  cases.push_back({"completions_closed_by_an_answer",
                   {send("\x18"
                         "2"),
                    send("g"), send("?"), until_shown("completions"), send("Alpha\r")},
                   R"(
 >|File: keys.info,  Node: Alpha,  Next: Beta,  Prev: Top,  Up: Top
  |
  |The alpha node.
  |
  |
  |
  |
  |
# |-----Info: (keys.info)Alpha, 3 lines --All--------------------------------------
  |File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
  |Keys fixture.
# |-----Info: (keys.info)Top, 11 lines --Top---------------------------------------
  |
cursor 0,0
)"});
  // Split off the lower window, the list has no window below it.
  cases.push_back({"completions_of_the_lower_window_closed",
                   {send("\x18"
                         "2"),
                    send("\x18o"), send("m"), send("?"), until_shown("completions"), send("\x07")},
                   R"(
  |File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
  |Keys fixture.
  |A second line.
  |A third line.
  |
# |-----Info: (keys.info)Top, 11 lines --Top---------------------------------------
 >|File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
  |Keys fixture.
  |A second line.
  |A third line.
# |-----Info: (keys.info)Top, 11 lines --Top---------------------------------------
  |Quit
cursor 7,0
)"});

  // What the print command writes to the terminal is drawn over.
  key_case print("print_command_writes_to_standard_error", {send("\x1bx"), send("print-node\r")},
                 top_with("Done."), "no printer here");
  print.environment = {"INFO_PRINT_COMMAND=cat >/dev/null; echo no printer here >&2"};
  cases.push_back(print);

  // A resize while a note shows is laid out at once, and the note goes.
  key_case resized("resize_during_a_note",
                   {send("mzzz\r"), until_shown("[No completions]"), resize_to(10, 80)},
                   R"(
  |File: keys.info,  Node: Top,  Next: Alpha,  Up: (dir)
  |
  |Keys fixture.
  |A second line.
  |A third line.
  |
  |* Menu:
  |
# |-----Info: (keys.info)Top, 11 lines --Top---------------------------------------
 >|Menu item: zzz
cursor 9,14
)");
  resized.redrawn_at_once = true;
  resized.asking = true;
  cases.push_back(resized);

  // Heights that would leave no window, or more rows than allowed, are
  // refused and the layout stays.
  for (const char *height : {"0", "2", "100000"})
    cases.push_back({std::string("screen_height_") + height,
                     {send("\x1bx"), send("set-screen-height\r"), send(std::string(height) + "\r")},
                     top_with(std::string("Cannot set the screen height to ") + height +
                              ": it must be between 6 and 10000.")});

  // Run by name, menu-digit gets no digit: it selects the first item.
  cases.push_back({"menu_digit_by_name", {send("\x1bx"), send("menu-digit\r")}, alpha});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(cases, keys_screens, ::testing::ValuesIn(all_cases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
