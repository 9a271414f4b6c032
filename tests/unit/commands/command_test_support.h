// What the tests of the reader's commands share: a session without a terminal whose messages
// are recorded instead of shown, screens of windows made as the session makes them, and nodes
// to show in them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/window.h"
#include "info/session/history.h"
#include "info/session/info.h"

// The messages the session gave since the test began.
inline std::vector<std::string> messages;

inline bool record_message(const char *message) {
  messages.push_back(message);
  return true;
}

// A node of a document file, as a lookup gives it (null when there is none).
inline std::shared_ptr<node> file_node(const std::string &file, const char *name) {
  return std::shared_ptr<node>(info_get_node(file.c_str(), name, parse_node_default));
}

// A built node named NAME holding its own copy of TEXT.
inline std::shared_ptr<node> built_node(const std::string &text,
                                        const std::string &name = "Built") {
  struct owned_node {
    std::string text;
    node n;
  };
  auto owner = std::make_shared<owned_node>();
  owner->text = text;
  owner->n.text = owner->text.data();
  owner->n.length = static_cast<long>(owner->text.size());
  owner->n.name = name;
  return std::shared_ptr<node>(owner, &owner->n);
}

// The bytes of a node's text.
inline std::string text_of(const node &n) {
  return std::string(n.text, static_cast<size_t>(n.length));
}

// A session with windows but no terminal: fixtures call these first in their own SetUp and
// TearDown.
class command_test : public ::testing::Test {
protected:
  void SetUp() override {
    init_messages();
    messages.clear();
    info_error_display_hook = record_message;
    info_windows_initialized_p = 1;
    display_inhibited = 1;
  }
  void TearDown() override {
    info_error_display_hook = nullptr;
    info_windows_initialized_p = 0;
  }
  // A screen of COLS columns and ROWS rows, one window of ROWS - 2 lines: the active one.
  static window *make_screen(int cols, int rows) {
    info_windows.clear();
    window_initialize_windows(cols, rows);
    the_display = make_display(cols, rows);
    return active_window;
  }
};
