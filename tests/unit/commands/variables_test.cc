// Commands by name (execute-command, describe-command), set-screen-height,
// and the user variables: their table, setting them from text, and the
// describe-variable and set-variable questions.
#include "info/commands/variables.h"
#include "info/session/footnotes.h"
#include "info/session/variables.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "info/commands/indices.h"
#include "info/commands/m-x.h"
#include "info/commands/scroll.h"
#include "info/commands/search-commands.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"
#include "info/screen/terminal.h"
#include "info/session/command-names.h"
#include "info/session/commands.h"
#include "info/session/node-search.h"
#include "info/session/node-walk.h"
#include "info/session/window-view.h"
#include "tests/unit/session/echo_test_support.h"

namespace {

std::string errors;

bool capture_error(const char *message) {
  errors += message;
  errors += '\n';
  return true;
}

std::string echo_text() {
  if (!echo_area_node || !echo_area_node->text) return "";
  std::string s(echo_area_node->text, static_cast<size_t>(echo_area_node->length));
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

int screen_clears = 0;
void count_clear() {
  screen_clears++;
}

class by_name : public echo_test::echo_fixture {
protected:
  void SetUp() override {
    errors.clear();
    info_error_display_hook = capture_error;
    echo_fixture::SetUp();
    terminal_clear_screen_hook = count_clear;
    screen_clears = 0;
    screenwidth = 80;
    screenheight = 24;
    echo_area_node.reset();
    info_explicit_arg = 0;
  }
  void TearDown() override {
    echo_fixture::TearDown();
    info_error_display_hook = nullptr;
    info_explicit_arg = 0;
    screenheight = 24;
  }

  void run(command_function routine, const std::string &keys, int count = 1) {
    echo_test::queue_keys(keys);
    echo_test::reading = true;
    routine(active_window, count, 0);
    echo_test::reading = false;
  }

  // The prompt of the read in progress, taken when the probe key comes.
  std::string prompt_seen;
  void record_prompt() {
    echo_test::probe = [this] { prompt_seen.assign(input_line, input_line_beg); };
  }

  static constexpr char probe = echo_test::key_probe;
  const std::string abort_key = echo_test::abort_key;
};

TEST_F(by_name, execute_command_runs_a_command_with_the_count) {
  record_prompt();
  run(info_execute_command, std::string(1, probe) + "next-line\r");
  EXPECT_EQ(prompt_seen, "M-x ");
  EXPECT_EQ(active_window->point, 13); // one line of "First line N\n"

  info_explicit_arg = 1;
  run(info_execute_command, std::string(1, probe) + "next-line\r", 3);
  EXPECT_EQ(prompt_seen, "3 M-x ");
  EXPECT_EQ(active_window->point, 4 * 13);
  info_explicit_arg = 0;

  // A count other than 1 shows even without a typed argument.
  run(info_execute_command, std::string(1, probe) + "next-line\r", -2);
  EXPECT_EQ(prompt_seen, "-2 M-x ");
  EXPECT_EQ(active_window->point, 2 * 13);
  EXPECT_EQ(errors, "");
}

TEST_F(by_name, a_command_run_by_name_learns_that_an_argument_was_typed) {
  // C-u 1 M-x set-variable: the default is the argument, not the value.
  window_scroll_step = 7;
  info_explicit_arg = 1;
  run(info_execute_command, "set-variable\rscroll-step\r\r", 1);
  EXPECT_EQ(window_scroll_step, 1);
  info_explicit_arg = 0;
  window_scroll_step = 7;
  run(info_execute_command, "set-variable\rscroll-step\r\r", 1);
  EXPECT_EQ(window_scroll_step, 7);
  window_scroll_step = 1;
}

TEST_F(by_name, execute_command_refuses_echo_area_commands_in_a_window) {
  run(info_execute_command, "echo-area-rubout\r");
  EXPECT_EQ(errors, "Cannot execute an `echo-area' command here.\n");
}

TEST_F(by_name, execute_command_aborted_or_empty) {
  run(info_execute_command, "\r");
  EXPECT_EQ(errors, "");
  EXPECT_EQ(active_window->point, 0);
  run(info_execute_command, "nex" + abort_key + abort_key);
  EXPECT_EQ(errors, "Quit\n");
  EXPECT_EQ(active_window->point, 0);
}

TEST_F(by_name, describe_command_shows_the_documentation) {
  run(describe_command, "next-window\r");
  EXPECT_EQ(echo_text(), "next-window: Select the next window.");
  run(describe_command, "numeric-arg-digit-loop\r");
  EXPECT_EQ(echo_text(), "numeric-arg-digit-loop: Internally used by C-u.");
  EXPECT_EQ(errors, "");
  run(describe_command, abort_key);
  EXPECT_EQ(errors, "Quit\n");
}

TEST_F(by_name, set_screen_height_with_the_same_height_only_redraws) {
  record_prompt();
  run(set_screen_height, std::string(1, probe) + "\r");
  EXPECT_EQ(prompt_seen, "Set screen height to (24): ");
  EXPECT_EQ(screenheight, 24);
  EXPECT_EQ(the_screen->height, 24);
  EXPECT_EQ(windows->height, 22);
  EXPECT_EQ(screen_clears, 1);
  run(set_screen_height, "24\r");
  EXPECT_EQ(the_display.size(), 24u);
  EXPECT_EQ(screen_clears, 2);
}

TEST_F(by_name, set_screen_height_lays_the_windows_out_again) {
  run(set_screen_height, "30\r");
  EXPECT_EQ(screenheight, 30);
  EXPECT_EQ(the_screen->height, 30);
  EXPECT_EQ(the_display.size(), 30u);
  EXPECT_EQ(windows->height, 28);
  EXPECT_EQ(the_echo_area->top_row, 29);

  // A typed argument is the height, without a question.
  info_explicit_arg = 1;
  run(set_screen_height, "", 12);
  EXPECT_EQ(screenheight, 12);
  EXPECT_EQ(windows->height, 10);
  info_explicit_arg = 0;

  // So is any count but 1.
  run(set_screen_height, "", 20);
  EXPECT_EQ(screenheight, 20);
  EXPECT_EQ(the_display.size(), 20u);
}

TEST_F(by_name, set_screen_height_refuses_heights_that_leave_no_window) {
  // One window needs 6 rows: more than 3 for it and its mode line, 1 for
  // the echo area.
  const std::vector<std::string> refused = {"0\r", "-3\r", "5\r", "10001\r", "99999999999\r"};
  for (const std::string &keys : refused) {
    errors.clear();
    screen_clears = 0;
    run(set_screen_height, keys);
    EXPECT_EQ(screenheight, 24) << keys;
    EXPECT_EQ(the_screen->height, 24) << keys;
    EXPECT_EQ(the_display.size(), 24u) << keys;
    EXPECT_EQ(windows->height, 22) << keys;
    EXPECT_EQ(screen_clears, 0) << keys;
    int asked = leading_decimal_number(keys.c_str());
    EXPECT_EQ(errors, "Cannot set the screen height to " + std::to_string(asked) +
                          ": it must be between 6 and 10000.\n")
        << keys;
  }
  errors.clear();
  run(set_screen_height, "6\r");
  EXPECT_EQ(screenheight, 6);
  EXPECT_EQ(windows->height, 4);
  run(set_screen_height, "", 10000);
  EXPECT_EQ(screenheight, 10000);
  run(set_screen_height, "18 rows\r");
  EXPECT_EQ(screenheight, 18);
  EXPECT_EQ(the_display.size(), 18u);
  EXPECT_EQ(errors, "");
  // Two windows need 10 rows.
  run(set_screen_height, "", 24);
  active_window = windows;
  ASSERT_NE(window_make_window(nullptr), nullptr);
  run(set_screen_height, "9\r");
  EXPECT_EQ(screenheight, 24);
  ASSERT_NE(windows->next, nullptr);
  EXPECT_EQ(errors, "Cannot set the screen height to 9: it must be between 10 and 10000.\n");
  run(set_screen_height, "10\r");
  EXPECT_EQ(screenheight, 10);
  ASSERT_NE(windows->next, nullptr);
  EXPECT_GT(windows->next->height, 0);
  errors.clear();
  run(set_screen_height, "3" + abort_key + abort_key);
  EXPECT_EQ(screenheight, 10);
  EXPECT_EQ(errors, "Quit\n");
}

TEST(variables, the_table_in_order_with_its_ints_and_choices) {
  struct row {
    const char *name;
    int *value;
    std::vector<std::string> choices;
  };
  const std::vector<std::string> on_off = {"Off", "On"};
  const std::vector<std::string> scroll = {"Continuous", "Next Only", "Page Only"};
  const std::vector<row> rows = {
      {"automatic-footnotes", &auto_footnotes_p, on_off},
      {"automatic-tiling", &auto_tiling_p, on_off},
      {"visible-bell", &terminal_use_visible_bell_p, on_off},
      {"errors-ring-bell", &info_error_rings_bell_p, on_off},
      {"gc-compressed-files", &gc_compressed_files, on_off},
      {"show-index-match", &show_index_match, on_off},
      {"scroll-behaviour", &info_scroll_behaviour, scroll},
      {"scroll-behavior", &info_scroll_behaviour, scroll},
      {"scroll-step", &window_scroll_step, {}},
      {"cursor-movement-scrolls", &cursor_movement_scrolls_p, on_off},
      {"ISO-Latin", &ISO_Latin_p, on_off},
      {"scroll-last-node", &scroll_last_node, {"Stop", "Scroll", "Top"}},
      {"min-search-length", &min_search_length, {}},
  };
  size_t i = 0;
  for (; info_variables[i].name; i++) {
    ASSERT_LT(i, rows.size());
    const variable &v = info_variables[i];
    EXPECT_STREQ(v.name, rows[i].name);
    if (rows[i].value) {
      EXPECT_EQ(v.value, rows[i].value) << v.name;
    }
    std::vector<std::string> choices;
    for (size_t c = 0; v.choices && v.choices[c]; c++)
      choices.push_back(v.choices[c]);
    EXPECT_EQ(choices, rows[i].choices) << v.name;
  }
  EXPECT_EQ(i, rows.size());
  reference_list items = make_variable_completions_array();
  ASSERT_EQ(items.size(), rows.size());
  EXPECT_EQ(items[8]->label, "scroll-step");
}

// What the variables hold when the program starts: a fresh process.
int variables_off_their_initial_values() {
  const int initial[] = {0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 1};
  int bad = 0;
  for (size_t i = 0; info_variables[i].name; i++)
    if (i >= std::size(initial) || *info_variables[i].value != initial[i]) {
      std::fprintf(stderr, "%s is %d\n", info_variables[i].name, *info_variables[i].value);
      bad++;
    }
  return bad;
}

TEST(variables, initial_values) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(variables_off_their_initial_values()), ::testing::ExitedWithCode(0), "");
}

TEST(variables, set_from_text) {
  struct text_case {
    const char *name;
    const char *value;
    int *target;
    int before;
    int after;
  };
  const std::vector<text_case> cases = {
      {"scroll-step", "3", &window_scroll_step, 1, 3},
      {"scroll-step", "  -7 lines", &window_scroll_step, 1, -7},
      {"scroll-step", "+12", &window_scroll_step, 1, 12},
      {"scroll-step", "lines", &window_scroll_step, 5, 0},
      {"scroll-step", "", &window_scroll_step, 5, 0},
      {"scroll-step", "99999999999", &window_scroll_step, 1, INT_MAX},
      {"scroll-step", "-99999999999", &window_scroll_step, 1, INT_MIN},
      {"visible-bell", "On", &terminal_use_visible_bell_p, 0, 1},
      {"visible-bell", "on", &terminal_use_visible_bell_p, 0, 0},
      {"visible-bell", "1", &terminal_use_visible_bell_p, 0, 0},
      {"scroll-behavior", "Page Only", &info_scroll_behaviour, 0, 2},
      {"scroll-last-node", "Top", &scroll_last_node, 0, 2},
      {"no-such-variable", "1", &window_scroll_step, 4, 4},
      {"Scroll-step", "1", &window_scroll_step, 4, 4},
  };
  for (const text_case &c : cases) {
    *c.target = c.before;
    set_variable_to_value(c.name, c.value);
    EXPECT_EQ(*c.target, c.after) << c.name << " = " << c.value;
  }
  window_scroll_step = 1;
  terminal_use_visible_bell_p = 0;
  info_scroll_behaviour = 0;
  scroll_last_node = 0;
}

TEST_F(by_name, describe_variable_shows_the_value) {
  min_search_length = 1;
  run(describe_variable, "min-search-length\r");
  EXPECT_EQ(echo_text(), "min-search-length (1): Minimal length of a search string.");
  run(describe_variable, "visible\r");
  EXPECT_EQ(echo_text(),
            "visible-bell (Off): When \"On\", flash the screen instead of ringing the bell.");
  echo_area_node.reset();
  run(describe_variable, "\r");
  EXPECT_EQ(echo_text(), "");
  EXPECT_EQ(errors, "");
  run(describe_variable, abort_key);
  EXPECT_EQ(errors, "Quit\n");
}

TEST_F(by_name, set_variable_sets_a_number) {
  record_prompt();
  window_scroll_step = 7;
  run(set_variable, "scroll-step\r" + std::string(1, probe) + "\r");
  EXPECT_EQ(prompt_seen, "Set scroll-step to value (7): ");
  EXPECT_EQ(window_scroll_step, 7);

  info_explicit_arg = 1;
  run(set_variable, "scroll-step\r" + std::string(1, probe) + "\r", 5);
  EXPECT_EQ(prompt_seen, "Set scroll-step to value (5): ");
  EXPECT_EQ(window_scroll_step, 5);
  info_explicit_arg = 1;
  run(set_variable, "scroll-step\r" + std::string(1, probe) + "\r", 1);
  EXPECT_EQ(prompt_seen, "Set scroll-step to value (1): ");
  EXPECT_EQ(window_scroll_step, 1);
  info_explicit_arg = 0;

  run(set_variable, "scroll-step\r  12  \r");
  EXPECT_EQ(window_scroll_step, 12);
  run(set_variable, "scroll-step\r-4\r");
  EXPECT_EQ(window_scroll_step, -4);
  run(set_variable, "scroll-step\r0\r");
  EXPECT_EQ(window_scroll_step, 0);
  EXPECT_EQ(errors, "");

  // An aborted number question changes nothing and says nothing.
  run(set_variable, "scroll-step\r" + abort_key);
  EXPECT_EQ(window_scroll_step, 0);
  EXPECT_EQ(errors, "");
  window_scroll_step = 1;
}

TEST_F(by_name, set_variable_sets_a_choice) {
  record_prompt();
  info_scroll_behaviour = 0;
  run(set_variable, "scroll-behavior\r" + std::string(1, probe) + "next\r");
  EXPECT_EQ(prompt_seen, "Set scroll-behavior to value (Continuous): ");
  EXPECT_EQ(info_scroll_behaviour, 1);
  run(describe_variable, "scroll-behaviour\r");
  EXPECT_EQ(echo_text(), "scroll-behaviour (Next Only): Controls what happens when scrolling is "
                         "requested at the end of a node.");
  run(describe_variable, "scroll-behavior\r");
  EXPECT_EQ(echo_text(), "scroll-behavior (Next Only): Same as scroll-behaviour.");

  terminal_use_visible_bell_p = 0;
  run(set_variable, "visible-bell\ron\r");
  EXPECT_EQ(terminal_use_visible_bell_p, 1);
  run(set_variable, "visible-bell\r\r");
  EXPECT_EQ(terminal_use_visible_bell_p, 1);
  EXPECT_EQ(errors, "");
  run(set_variable, "visible-bell\r" + abort_key);
  EXPECT_EQ(terminal_use_visible_bell_p, 1);
  EXPECT_EQ(errors, "Quit\n");
  terminal_use_visible_bell_p = 0;
  info_scroll_behaviour = 0;
}

} // namespace
