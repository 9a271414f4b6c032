// Screen changes in a pseudo-terminal: the completions window closed above
// another window (by C-g and by an answer), a print command that writes to
// the terminal, a resize while a note shows, set-screen-height with heights
// that leave no window, and menu-digit run by name.

#include "tests/screen/keys_pty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using keys_pty::alpha;
using keys_pty::key_case;
using keys_pty::resize_to;
using keys_pty::run_key_case;
using keys_pty::send;
using keys_pty::top_with;
using keys_pty::until_shown;

class screen_changes : public ::testing::TestWithParam<key_case> {};

TEST_P(screen_changes, shows) {
  run_key_case(GetParam());
}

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

std::vector<key_case> all_cases() {
  std::vector<key_case> cases;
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
  resized.drawn_after_redraw = "Menu item";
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

INSTANTIATE_TEST_SUITE_P(cases, screen_changes, ::testing::ValuesIn(all_cases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
