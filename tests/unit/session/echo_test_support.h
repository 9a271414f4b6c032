// Shared by the echo-area and completion tests: a screen of windows whose
// drawing goes into the display model only (terminal output replaced by
// recorders), keys queued into the real command loop, and test commands bound
// to spare keys of the echo-area keymap.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/layout.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/completion.h"
#include "info/session/doc.h"
#include "info/session/echo-area.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/infomap.h"
#include "info/session/session.h"

namespace echo_test {

// Keys that no built-in echo-area binding uses; tests bind their own
// commands there.
constexpr char key_probe = 0x1c;  // C-backslash
constexpr char key_action = 0x1d; // C-]
// M-C-g: echo-area-abort without the typeahead flush that a plain C-g does.
constexpr const char *abort_key = "\x87";

inline int bells = 0;
inline void count_bell() {
  bells++;
}

// Echo-area rows as drawn, each time the cursor is placed afterwards.
inline std::vector<std::string> echo_rows;
inline void record_goto(int, int) {
  if (the_display.empty() || !the_echo_area) return;
  const display_line *row = the_display[static_cast<size_t>(the_echo_area->top_row)].get();
  std::string text = row ? row->text : "";
  if (echo_rows.empty() || echo_rows.back() != text) echo_rows.push_back(text);
}
inline void ignore_text(const char *) {}
inline void ignore_chars(const char *, size_t) {}
inline void ignore() {}
inline void ignore_scroll(int, int, int) {}

// The action run by the test command bound to key_action / key_probe.
inline std::function<void()> action;
inline std::function<void()> probe;
inline void run_action(window *, int, int) {
  if (action) action();
}
inline void run_probe(window *, int, int) {
  if (probe) probe();
}
inline command action_command{run_action, "test-action", nullptr, ""};
inline command probe_command{run_probe, "test-probe", nullptr, ""};

// Reading from standard input would mean the script ran out of keys: the
// test program then stops with a failure instead of waiting or ending with
// success.
inline bool reading = false;
inline void fail_if_reading() {
  if (reading) {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "%s: the key script ended inside a read\n", test ? test->name() : "?");
    _exit(3);
  }
}

// A built node holding its own text.
struct owned_node {
  std::string text;
  node n;
};
inline std::shared_ptr<node> text_node(const std::string &name, int lines) {
  auto owner = std::make_shared<owned_node>();
  for (int i = 0; i < lines; i++)
    owner->text += name + " line " + std::to_string(i) + "\n";
  owner->n.text = owner->text.data();
  owner->n.length = static_cast<long>(owner->text.size());
  owner->n.name = name;
  return std::shared_ptr<node>(owner, &owner->n);
}

inline reference_list labels(const std::vector<std::string> &names) {
  reference_list list;
  for (const auto &name : names) {
    auto r = std::make_unique<reference>();
    r->label = name;
    list.push_back(std::move(r));
  }
  return list;
}

inline void queue_keys(const std::string &keys) {
  for (char c : keys)
    info_push_typeahead(static_cast<unsigned char>(c));
}

inline std::string typed() {
  return std::string(input_line + input_line_beg,
                     static_cast<size_t>(input_line_end - input_line_beg));
}

class echo_fixture : public ::testing::Test {
protected:
  // A screen of ROWS by COLS with one window showing a node of 40 lines.
  void start(int rows = 24, int cols = 80) {
    static bool once = false;
    if (!once) {
      once = true;
      // At the end of the keys the loop would read standard input.
      if (!std::freopen("/dev/null", "r", stdin)) std::abort();
      std::atexit(fail_if_reading);
      init_messages();
      initialize_info_keymaps();
    }
    window_info_keymap = info_keymap;
    window_echo_area_keymap = echo_area_keymap;
    echo_area_keymap[static_cast<unsigned char>(key_action)].kind = keymap_entry_command;
    echo_area_keymap[static_cast<unsigned char>(key_action)].function = &action_command;
    echo_area_keymap[static_cast<unsigned char>(key_probe)].kind = keymap_entry_command;
    echo_area_keymap[static_cast<unsigned char>(key_probe)].function = &probe_command;
    info_windows.clear();
    window_initialize_windows(cols, rows);
    display_initialize_display(cols, rows);
    caller = active_window;
    first_node = text_node("First", 40);
    info_set_node_of_window(0, caller, first_node);
  }

  void SetUp() override {
    bells = 0;
    echo_rows.clear();
    action = nullptr;
    probe = nullptr;
    terminal_ring_bell_hook = count_bell;
    terminal_goto_xy_hook = record_goto;
    terminal_put_text_hook = ignore_text;
    terminal_write_chars_hook = ignore_chars;
    terminal_clear_to_eol_hook = ignore;
    terminal_clear_screen_hook = ignore;
    terminal_begin_inverse_hook = ignore;
    terminal_end_inverse_hook = ignore;
    terminal_up_line_hook = ignore;
    terminal_down_line_hook = ignore;
    terminal_scroll_terminal_hook = ignore_scroll;
    display_inhibited = 0;
    info_windows_initialized_p = 1;
    kill_ring.clear();
    kill_ring_index = 0;
    kill_ring_loc = 0;
    echo_area_last_command_was_kill = 0;
    ea_last_executed_command = nullptr;
    quit_info_immediately = 0;
    start();
  }

  void TearDown() override {
    terminal_ring_bell_hook = nullptr;
    terminal_goto_xy_hook = nullptr;
    terminal_put_text_hook = nullptr;
    terminal_write_chars_hook = nullptr;
    terminal_clear_to_eol_hook = nullptr;
    terminal_clear_screen_hook = nullptr;
    terminal_begin_inverse_hook = nullptr;
    terminal_end_inverse_hook = nullptr;
    terminal_up_line_hook = nullptr;
    terminal_down_line_hook = nullptr;
    terminal_scroll_terminal_hook = nullptr;
    info_windows_initialized_p = 0;
    EXPECT_EQ(echo_area_is_active, 0);
  }

  std::optional<std::string> read(const std::string &keys, const char *prompt = "Prompt: ") {
    queue_keys(keys);
    reading = true;
    std::optional<std::string> result = info_read_in_echo_area(caller, prompt);
    reading = false;
    return result;
  }

  window *caller = nullptr;
  std::shared_ptr<node> first_node;
};

} // namespace echo_test
