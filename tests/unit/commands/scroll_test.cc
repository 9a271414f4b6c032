// Top line arithmetic, paging and line scrolling, node ends, and the walk
// through the document structure, on windows that are not drawn.

#include "info/commands/scroll.h"
#include "info/session/node-walk.h"
#include "info/session/window-view.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/layout.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/session.h"
#include "tests/unit/commands/command_test_support.h"

namespace {

const std::string walk_file = FIXTURES_DIR "/motion/walk.info";
const std::string cycle_file = FIXTURES_DIR "/motion/cycle.info";

struct scroll_call {
  int start, end, amount;
  bool operator==(const scroll_call &o) const {
    return start == o.start && end == o.end && amount == o.amount;
  }
};
std::vector<scroll_call> scrolls;
void record_scroll(int start, int end, int amount) {
  scrolls.push_back({start, end, amount});
}

// A built node of `count` lines "line N", holding its own text.
std::shared_ptr<node> text_node(int count) {
  std::string text;
  for (int i = 0; i < count; i++)
    text += "line " + std::to_string(i) + "\n";
  return built_node(text);
}

class scroll_test : public command_test {
protected:
  // A screen of `rows` rows: one window of rows - 2 lines.
  void start(int rows, std::shared_ptr<node> n, int cols = 60) {
    info_error_was_printed = 0;
    win = make_screen(cols, rows);
    if (n) info_set_node_of_window(0, win, std::move(n));
  }
  void SetUp() override {
    command_test::SetUp();
    scrolls.clear();
    terminal_can_scroll = 1;
    terminal_scroll_terminal_hook = record_scroll;
    info_explicit_arg = 0;
    info_error_was_printed = 0;
    info_scroll_behaviour = scroll_behaviour_continuous;
    scroll_last_node = scroll_last_node_stop;
    cursor_movement_scrolls_p = 1;
    default_window_size = -1;
    default_scroll_size = -1;
    window_scroll_step = 0;
  }
  void TearDown() override {
    terminal_scroll_terminal_hook = nullptr;
    command_test::TearDown();
  }
  // The command loop clears the error flag before every command.
  void run(command_function f, int count = 1, bool explicit_arg = false) {
    info_error_was_printed = 0;
    info_explicit_arg = explicit_arg ? 1 : 0;
    f(win, count, 0);
  }
  long line_offset(long line) const {
    return static_cast<long>(win->line_starts[static_cast<size_t>(line)] - win->node->text);
  }
  std::string last_message() const { return messages.empty() ? "" : messages.back(); }
  window_history *history() const { return get_info_window_of_window(win); }

  window *win = nullptr;
};

TEST_F(scroll_test, set_window_pagetop_clamps_flags_and_scrolls_the_terminal) {
  struct case_ {
    int from;
    int desired;
    int expected;
    bool flagged;
    std::vector<scroll_call> calls;
  };
  // A window of 20 lines from row 0 over 100 screen lines.
  const std::vector<case_> cases = {
      {10, 10, 10, false, {}},
      {10, -5, 0, true, {{0, 10, 10}}},
      {10, INT_MIN, 0, true, {{0, 10, 10}}},
      {10, 1000, 99, true, {}},
      {10, INT_MAX, 99, true, {}},
      {0, 18, 18, true, {{18, 20, -18}}}, // a page: two lines stay
      {0, 2, 2, true, {{2, 20, -2}}},
      {0, 1, 1, true, {}},   // one line: redrawn
      {0, 19, 19, true, {}}, // less than a tenth stays: redrawn
      {20, 18, 18, true, {{0, 18, 2}}},
      {40, 22, 22, true, {{0, 2, 18}}},
  };
  for (const auto &c : cases) {
    start(22, text_node(100));
    win->pagetop = c.from;
    win->point = line_offset(c.from);
    win->flags &= ~window_flag_update;
    scrolls.clear();
    set_window_pagetop(win, c.desired);
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.desired));
    EXPECT_EQ(win->pagetop, c.expected);
    EXPECT_EQ((win->flags & window_flag_update) != 0, c.flagged);
    EXPECT_EQ(scrolls, c.calls);
    // Point was on the old top line: it stays when still shown, else it
    // moves to the new top line.
    int point_line = window_line_of_point(win);
    EXPECT_TRUE(point_line >= win->pagetop && point_line < win->pagetop + win->height);
    EXPECT_EQ(win->point, line_offset(c.expected > c.from ? c.expected : c.from));
  }
}

TEST_F(scroll_test, empty_and_one_line_nodes_keep_top_line_and_point_at_zero) {
  for (int lines : {0, 1}) {
    SCOPED_TRACE(lines);
    start(22, text_node(lines));
    const std::vector<std::pair<command_function, int>> commands = {
        {info_scroll_forward, 1},
        {info_scroll_forward, INT_MAX},
        {info_scroll_backward, 1},
        {info_scroll_backward, INT_MIN},
        {info_down_line, INT_MAX},
        {info_down_line, INT_MIN},
        {info_up_line, INT_MAX},
        {info_scroll_half_screen_down, 1},
        {info_scroll_half_screen_up, 1},
        {info_end_of_node, 1},
        {info_beginning_of_node, 1},
        {info_scroll_forward_page_only, 1},
        {info_scroll_backward_page_only, 1},
    };
    for (const auto &[f, count] : commands) {
      run(f, count, count != 1);
      EXPECT_EQ(win->pagetop, 0);
      EXPECT_GE(win->point, 0);
      EXPECT_LE(win->point, lines == 0 ? 0 : win->node->length - 1);
    }
    set_window_pagetop(win, 5);
    EXPECT_EQ(win->pagetop, 0);
    set_window_pagetop(win, -5);
    EXPECT_EQ(win->pagetop, 0);
  }
}

TEST_F(scroll_test, scroll_forward_moves_the_top_line) {
  struct case_ {
    int lines;
    int from;
    int count;
    bool explicit_arg;
    int window_size;
    int expected;
  };
  // A window of 20 lines.
  const std::vector<case_> cases = {
      {100, 0, 1, false, -1, 18},       // a page: the last two lines become the first two
      {38, 20, 1, false, -1, 36},       // pagetop + 18 equals the count: still scrolls
      {100, 10, 5, true, -1, 15},       // an argument: that many lines
      {100, 10, 1, true, -1, 11},       // a typed 1 is one line, not a page
      {100, 10, 0, true, -1, 10},       // a typed 0 changes nothing
      {100, 10, INT_MAX, true, -1, 98}, // past the end: the last two lines
      {100, 10, 4, false, -1, 14},      // C-u without digits
      {100, 10, 1, false, 5, 15},       // a set page size
      {100, 97, 1, false, 5, 98},       // a set page size never leaves the node
      {100, 30, -5, true, -1, 25},      // negative: backward
      {100, 30, INT_MIN, true, -1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines from " + std::to_string(c.from) + " count " +
                 std::to_string(c.count));
    start(22, text_node(c.lines));
    win->pagetop = c.from;
    win->point = line_offset(c.from);
    default_window_size = c.window_size;
    run(info_scroll_forward, c.count, c.explicit_arg);
    EXPECT_EQ(win->pagetop, c.expected);
    EXPECT_TRUE(messages.empty()) << last_message();
  }
}

TEST_F(scroll_test, page_only_and_plain_nodes_say_why_they_stop) {
  // A built node has no pointers: it is the last node of its document.
  start(22, text_node(30));
  win->pagetop = 13;
  run(info_scroll_forward);
  EXPECT_EQ(last_message(), "No more nodes within this document.");
  EXPECT_EQ(win->point, win->node->length - 1);

  start(22, text_node(30));
  win->pagetop = 13;
  run(info_scroll_forward_page_only);
  EXPECT_EQ(last_message(), "You are already at the last page of this node.");
  EXPECT_EQ(win->point, win->node->length - 1);

  start(22, text_node(30));
  win->point = 20;
  run(info_scroll_backward_page_only);
  EXPECT_EQ(last_message(), "You are already at the first page of this node.");
  EXPECT_EQ(win->point, 0);
  EXPECT_EQ(win->pagetop, 0);
}

TEST_F(scroll_test, windows_of_two_or_three_lines_still_page) {
  // A plain page keeps two lines of the window; a window that small moves by
  // one line instead of not at all.
  for (int rows : {4, 5}) {
    start(rows, text_node(10));
    ASSERT_EQ(win->height, rows - 2);
    run(info_scroll_forward);
    EXPECT_EQ(win->pagetop, 1) << rows << " rows";
    run(info_scroll_forward);
    EXPECT_EQ(win->pagetop, 2) << rows << " rows";
    run(info_scroll_backward);
    EXPECT_EQ(win->pagetop, 1) << rows << " rows";
  }
}

TEST_F(scroll_test, scroll_backward_always_leaves_point_at_the_top_line) {
  struct case_ {
    int from;
    int count;
    bool explicit_arg;
    int expected;
  };
  const std::vector<case_> cases = {
      {30, 1, false, 12}, {5, 1, false, 0},       {30, 0, true, 30},
      {30, 3, true, 27},  {30, INT_MAX, true, 0}, {30, -3, true, 33},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " count " + std::to_string(c.count));
    start(22, text_node(100));
    win->pagetop = c.from;
    win->point = line_offset(c.from + 4) + 2;
    run(info_scroll_backward, c.count, c.explicit_arg);
    EXPECT_EQ(win->pagetop, c.expected);
    if (c.count >= 0) {
      EXPECT_EQ(win->point, line_offset(win->pagetop));
    }
  }
}

TEST_F(scroll_test, set_window_commands_keep_their_page_size) {
  start(22, text_node(100));
  run(info_scroll_forward_set_window, 5, true);
  EXPECT_EQ(default_window_size, 5);
  EXPECT_EQ(win->pagetop, 5);
  run(info_scroll_forward);
  EXPECT_EQ(win->pagetop, 10);
  run(info_scroll_backward_page_only);
  EXPECT_EQ(win->pagetop, 5);
  run(info_scroll_backward_set_window, 0, true); // 0 or less: full pages again
  EXPECT_EQ(win->pagetop, 5);
  run(info_scroll_forward);
  EXPECT_EQ(win->pagetop, 23);
}

TEST_F(scroll_test, line_and_half_screen_scrolls) {
  start(22, text_node(100));
  run(info_down_line);
  EXPECT_EQ(win->pagetop, 1);
  EXPECT_TRUE(scrolls.empty()); // one line is redrawn
  run(info_down_line, INT_MAX, true);
  EXPECT_EQ(win->pagetop, 98);
  run(info_up_line, 3, true);
  EXPECT_EQ(win->pagetop, 95);
  run(info_up_line, INT_MAX, true);
  EXPECT_EQ(win->pagetop, 0);
  run(info_up_line, INT_MIN, true); // down by INT_MAX
  EXPECT_EQ(win->pagetop, 98);

  for (auto [rows, half] : std::vector<std::pair<int, int>>{{24, 12}, {25, 13}}) {
    start(rows, text_node(100));
    default_scroll_size = -1;
    run(info_scroll_half_screen_down);
    EXPECT_EQ(win->pagetop, half) << rows << " rows";
    run(info_scroll_half_screen_up);
    EXPECT_EQ(win->pagetop, 0);
  }
  // A typed argument stays the half-screen size.
  run(info_scroll_half_screen_down, 7, true);
  EXPECT_EQ(win->pagetop, 7);
  run(info_scroll_half_screen_down);
  EXPECT_EQ(win->pagetop, 14);
}

TEST_F(scroll_test, node_ends) {
  start(22, text_node(100));
  win->pagetop = 40;
  win->point = line_offset(45);
  run(info_beginning_of_node);
  EXPECT_EQ(win->pagetop, 0);
  EXPECT_EQ(win->point, 0);
  EXPECT_TRUE(win->flags & window_flag_update);
  run(info_end_of_node);
  EXPECT_EQ(win->point, win->node->length - 1);
  int line = window_line_of_point(win);
  EXPECT_TRUE(line >= win->pagetop && line < win->pagetop + win->height);
}

// ---------------------------------------------------------------------------
// The walk through the document structure.

class walk_test : public scroll_test {
protected:
  void show(const std::string &file, const char *name) {
    start(22, file_node(file, name));
    ASSERT_NE(win->node, nullptr);
  }
};

TEST_F(walk_test, continuous_forward_visits_the_document_in_order) {
  show(walk_file, "Top");
  const std::vector<std::string> order = {"Alpha", "Alpha1", "Alpha2", "Beta"};
  for (const auto &expected : order) {
    info_error_was_printed = 0;
    EXPECT_EQ(forward_move_node_structure(win, scroll_behaviour_continuous), 0);
    EXPECT_EQ(win->node->name, expected);
  }
  EXPECT_TRUE(messages.empty()) << last_message();
  int entries = history()->nodes_index;

  // Beta has no Next and its Up is Top: the last node.
  info_error_was_printed = 0;
  EXPECT_NE(forward_move_node_structure(win, scroll_behaviour_continuous), 0);
  EXPECT_EQ(last_message(), "No more nodes within this document.");
  EXPECT_EQ(win->node->name, "Beta");
  EXPECT_EQ(history()->nodes_index, entries);
}

TEST_F(walk_test, continuous_backward_descends_into_last_menu_items) {
  struct case_ {
    const char *from;
    const char *to;
  };
  const std::vector<case_> cases = {
      {"Beta", "Alpha2"},   // Prev Alpha, then its last menu item
      {"Alpha2", "Alpha1"}, // Prev without a menu
      {"Alpha1", "Alpha"},  // Prev is the parent: no descent
      {"Alpha", "Top"},
  };
  for (const auto &c : cases) {
    show(walk_file, c.from);
    EXPECT_EQ(backward_move_node_structure(win, scroll_behaviour_continuous), 0) << c.from;
    EXPECT_EQ(win->node->name, c.to) << c.from;
  }
  show(walk_file, "Top");
  EXPECT_NE(backward_move_node_structure(win, scroll_behaviour_continuous), 0);
  EXPECT_EQ(last_message(), "No `Prev' or `Up' for this node within this document.");
}

TEST_F(walk_test, paging_off_either_end_with_each_scroll_behaviour) {
  struct case_ {
    int behaviour;
    bool moves_on; // cursor-movement-scrolls
    const char *from;
    command_function command; // at the node's end for forward, at its top for backward
    const char *node;         // shown afterwards
    const char *message;      // the echo area's last message, "" for none
    const char *where;        // "end": last byte shown, point at the window top; "top"; "last"
  };
  const int C = scroll_behaviour_continuous, N = scroll_behaviour_next_only,
            P = scroll_behaviour_page_only;
  const std::vector<case_> cases = {
      {C, true, "Alpha", info_scroll_forward, "Alpha1", "", "top"},
      {N, true, "Alpha", info_scroll_forward, "Beta", "", "top"},
      {P, true, "Alpha", info_scroll_forward, "Alpha",
       "You are already at the last page of this node.", "last"},
      {C, true, "Alpha2", info_scroll_forward, "Beta", "", "top"},
      {N, true, "Alpha2", info_scroll_forward, "Alpha2", "No `Next' pointer for this node.",
       "last"},
      {C, true, "Beta", info_scroll_backward, "Alpha2", "", "end"},
      {N, true, "Beta", info_scroll_backward, "Alpha", "", "end"},
      {P, true, "Beta", info_scroll_backward, "Beta",
       "You are already at the first page of this node.", "top"},
      {N, true, "Top", info_scroll_backward, "Top", "No `Prev' for this node.", "top"},
      {C, false, "Beta", info_scroll_backward, "Alpha2", "", "top"},
      {N, false, "Beta", info_scroll_backward, "Alpha", "", "top"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.from) + " behaviour " + std::to_string(c.behaviour));
    show(walk_file, c.from);
    info_scroll_behaviour = c.behaviour;
    cursor_movement_scrolls_p = c.moves_on ? 1 : 0;
    if (c.command == info_scroll_forward) {
      win->pagetop = static_cast<int>(win->line_start_count) - 1;
      win->point = line_offset(win->pagetop);
    }
    messages.clear();
    run(c.command);
    EXPECT_EQ(win->node->name, c.node);
    EXPECT_EQ(last_message(), c.message);
    const std::string where = c.where;
    long last_line = win->line_start_count - 1;
    if (where == "top") {
      EXPECT_EQ(win->pagetop, 0);
      EXPECT_EQ(win->point, 0);
    } else if (where == "last") {
      EXPECT_EQ(win->point, win->node->length - 1);
    } else {
      EXPECT_TRUE(last_line >= win->pagetop && last_line < win->pagetop + win->height);
      EXPECT_EQ(win->point, line_offset(win->pagetop));
    }
  }
}

TEST_F(walk_test, last_node_behaviours) {
  show(walk_file, "Beta");
  scroll_last_node = scroll_last_node_top;
  EXPECT_EQ(forward_move_node_structure(win, scroll_behaviour_continuous), 0);
  EXPECT_EQ(win->node->name, "Top");

  // Scroll: walk on as for any node; Beta climbs to Top, whose Next is its
  // own first menu item, and Top has no usable Up: nothing is found.
  show(walk_file, "Beta");
  scroll_last_node = scroll_last_node_scroll;
  window_history before = *history();
  win->pagetop = 1;
  win->point = 12;
  EXPECT_NE(forward_move_node_structure(win, scroll_behaviour_continuous), 0);
  EXPECT_EQ(last_message(), "No more nodes within this document.");
  EXPECT_EQ(win->node->name, "Beta");
  EXPECT_EQ(win->pagetop, 1);
  EXPECT_EQ(win->point, 12);
  EXPECT_EQ(history()->nodes_index, before.nodes_index);
  EXPECT_EQ(history()->nodes.size(), before.nodes.size());
  EXPECT_EQ(history()->current, before.current);
  EXPECT_EQ(history()->nodes.back().get(), win->node);
}

TEST_F(walk_test, next_only_and_page_only) {
  show(walk_file, "Alpha1");
  EXPECT_EQ(forward_move_node_structure(win, scroll_behaviour_next_only), 0);
  EXPECT_EQ(win->node->name, "Alpha2");
  EXPECT_NE(forward_move_node_structure(win, scroll_behaviour_next_only), 0);
  EXPECT_EQ(last_message(), "No `Next' pointer for this node.");
  EXPECT_EQ(backward_move_node_structure(win, scroll_behaviour_next_only), 0);
  EXPECT_EQ(win->node->name, "Alpha1");
  show(walk_file, "Top");
  EXPECT_NE(backward_move_node_structure(win, scroll_behaviour_next_only), 0);
  EXPECT_EQ(last_message(), "No `Prev' for this node.");
  EXPECT_NE(forward_move_node_structure(win, scroll_behaviour_page_only), 0);
  EXPECT_EQ(last_message(), "You are already at the last page of this node.");
  EXPECT_EQ(win->node->name, "Top");
}

TEST_F(walk_test, climb_that_finds_nothing_is_taken_back_exactly) {
  for (const char *from : {"Leaf", "UpA"}) { // no usable Up at the root; Up pointers in a circle
    SCOPED_TRACE(from);
    show(cycle_file, from);
    const node *shown = win->node;
    long lines = win->line_start_count;
    int entries = history()->nodes_index;
    EXPECT_NE(forward_move_node_structure(win, scroll_behaviour_continuous), 0);
    EXPECT_EQ(last_message(), "No more nodes within this document.");
    EXPECT_EQ(win->node, shown);
    EXPECT_EQ(history()->nodes_index, entries);
    EXPECT_EQ(static_cast<int>(history()->nodes.size()), entries);
    EXPECT_EQ(history()->nodes[static_cast<size_t>(history()->current)].get(), shown);
    EXPECT_EQ(win->line_start_count, lines);
  }
}

TEST_F(walk_test, menus_in_a_circle_end_a_counted_walk) {
  show(cycle_file, "Top");
  run(info_global_next_node, INT_MAX, true);
  EXPECT_EQ(last_message(), "No more nodes within this document.");
  EXPECT_EQ(win->node->name, "Loop2"); // the step back to Loop1 is taken back
  // Top, Loop1, Loop2.
  EXPECT_EQ(history()->nodes_index, 3);

  // Backward: the descent through Loop1's and Loop2's last items keeps the
  // node where it came round.
  show(cycle_file, "Back");
  EXPECT_NE(backward_move_node_structure(win, scroll_behaviour_continuous), 0);
  EXPECT_EQ(last_message(), "No more nodes within this document.");
  EXPECT_EQ(win->node->name, "Loop1");
}

TEST_F(walk_test, counted_walks_with_scroll_last_node_top_go_round_once) {
  show(walk_file, "Top");
  scroll_last_node = scroll_last_node_top;
  run(info_global_next_node, INT_MAX, true);
  EXPECT_EQ(win->node->name, "Beta");
  EXPECT_EQ(last_message(), "No more nodes within this document.");
  run(info_global_prev_node, 2, true);
  EXPECT_EQ(win->node->name, "Alpha1");
  // Forward again, round through Top, up to the node before the one the
  // command started from.
  run(info_global_prev_node, INT_MIN, true);
  EXPECT_EQ(win->node->name, "Alpha");
}

TEST_F(walk_test, global_next_node_stops_after_the_first_error) {
  show(walk_file, "Alpha2");
  run(info_global_next_node, 3, true);
  EXPECT_EQ(win->node->name, "Beta");
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(last_message(), "No more nodes within this document.");
}

TEST_F(walk_test, paging_across_nodes) {
  // Alpha (31 screen lines) in a window of 20: a page, then its menu's first item.
  show(walk_file, "Alpha");
  run(info_scroll_forward);
  EXPECT_EQ(win->pagetop, 18);
  run(info_scroll_forward);
  EXPECT_EQ(win->node->name, "Alpha1");
  EXPECT_EQ(win->pagetop, 0);
  // Back above the top: the previous node's end, point at the window's top.
  run(info_scroll_backward);
  EXPECT_EQ(win->node->name, "Alpha");
  EXPECT_EQ(win->point, line_offset(win->pagetop));
  EXPECT_GT(win->pagetop, 0);
  int last = static_cast<int>(win->line_start_count) - 1;
  EXPECT_TRUE(last >= win->pagetop && last < win->pagetop + win->height);

  // Without cursor-movement-scrolls the previous node is shown from its top.
  show(walk_file, "Alpha1");
  cursor_movement_scrolls_p = 0;
  run(info_scroll_backward);
  EXPECT_EQ(win->node->name, "Alpha");
  EXPECT_EQ(win->pagetop, 0);
  EXPECT_EQ(win->point, 0);
}

TEST_F(walk_test, last_node_p) {
  struct case_ {
    const char *file;
    const char *name;
    int last;
  };
  const std::vector<case_> cases = {
      {"walk", "Top", 0},    {"walk", "Alpha2", 0}, {"walk", "Beta", 1},
      {"cycle", "Loop2", 0}, {"cycle", "Root", 1},  {"cycle", "Leaf", 0},
  };
  for (const auto &c : cases) {
    std::string file = std::string(c.file) == "walk" ? walk_file : cycle_file;
    auto n = file_node(file, c.name);
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_EQ(last_node_p(n.get()), c.last) << c.file << " " << c.name;
  }
}

// Kept last: it shows a node again at the same position, which the window
// history does not record again.
TEST_F(walk_test, a_next_pointer_to_the_node_itself_ends_a_counted_walk) {
  show(cycle_file, "Self");
  run(info_global_next_node, 5, true);
  EXPECT_EQ(last_message(), "No more nodes within this document.");
  EXPECT_EQ(win->node->name, "Self");
  EXPECT_EQ(history()->nodes_index, 1);
}

} // namespace
