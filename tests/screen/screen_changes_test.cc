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
using keys_pty::alpha_lines;
using keys_pty::key_case;
using keys_pty::resize_to;
using keys_pty::run_key_case;
using keys_pty::screen_of;
using keys_pty::send;
using keys_pty::step;
using keys_pty::top_lines;
using keys_pty::top_with;
using keys_pty::until_shown;
using keys_pty::window_rows;

class screen_changes : public ::testing::TestWithParam<key_case> {};

TEST_P(screen_changes, shows) {
  run_key_case(GetParam());
}

// Two windows on Top after the completions window split off the upper one
// went: the upper window has the rows the list had taken from both.
std::string two_tops(size_t upper, size_t lower, const std::string &message = "Quit") {
  return screen_of(window_rows("Top", top_lines, upper, 0) + window_rows("Top", top_lines, lower),
                   message, 0);
}

std::vector<key_case> all_cases() {
  std::vector<key_case> cases;
  const std::vector<step> split = {send("\x18"
                                        "2")};
  auto after_split = [&](std::vector<step> more) {
    std::vector<step> steps = split;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
  };
  // The completions window split off the upper window goes: the lower
  // window keeps its rows and what they show.
  cases.push_back({"completions_closed_by_abort",
                   after_split({send("g"), send("?"), until_shown("completions"), send("\x07")}),
                   two_tops(8, 3)});
  cases.push_back({"menu_completions_closed_by_abort",
                   after_split({send("m"), send("?"), until_shown("completions"), send("\x07")}),
                   two_tops(7, 4)});
  cases.push_back(
      {"completions_closed_by_an_answer",
       after_split({send("g"), send("?"), until_shown("completions"), send("Alpha\r")}),
       screen_of(window_rows("Alpha", alpha_lines, 8, 0) + window_rows("Top", top_lines, 3), "",
                 0)});
  // Split off the lower window, the list has no window below it.
  cases.push_back(
      {"completions_of_the_lower_window_closed",
       after_split({send("\x18o"), send("m"), send("?"), until_shown("completions"), send("\x07")}),
       screen_of(window_rows("Top", top_lines, 6) + window_rows("Top", top_lines, 5, 0), "Quit",
                 7)});

  // What the print command writes to the terminal is drawn over.
  key_case print("print_command_writes_to_standard_error", {send("\x1bx"), send("print-node\r")},
                 top_with("Done."), "no printer here");
  print.environment = {"INFO_PRINT_COMMAND=cat >/dev/null; echo no printer here >&2"};
  cases.push_back(print);

  // A resize while a note shows is laid out at once, and the note goes.
  key_case resized("resize_during_a_note",
                   {send("mzzz\r"), until_shown("[No completions]"), resize_to(10, 80)},
                   screen_of(window_rows("Top", top_lines, 8), "Menu item: zzz", 9, 14));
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
