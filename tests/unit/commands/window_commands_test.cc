// Window commands on windows that are not drawn: the next/prev cycle (with
// counts, negative counts and the echo area of a read), splitting (the new
// window's node, top line and history; tiling), deleting and keeping one
// window with permanent windows about, scrolling the other window, growing,
// and the search-mode switch with its messages.

#include "info/session/variables.h"
#include "info/session/window-view.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "info/commands/search-commands.h"
#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/echo-area.h"
#include "info/session/footnotes.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-search.h"
#include "tests/unit/commands/command_test_support.h"

namespace {

const std::string wc_file = FIXTURES_DIR "/wincmd/wc.info";

std::shared_ptr<node> file_node(const char *name) {
  return ::file_node(wc_file, name);
}

std::vector<window *> window_list() {
  std::vector<window *> all;
  for (window *w = windows; w; w = w->next)
    all.push_back(w);
  return all;
}

class window_commands : public command_test {
protected:
  // One window of rows - 2 lines showing NAME.
  void start(int rows, const char *name = "Long") {
    first = make_screen(60, rows);
    info_set_node_of_window(0, first, file_node(name));
  }
  void SetUp() override {
    command_test::SetUp();
    auto_footnotes_p = 0;
    auto_tiling_p = 0;
    echo_area_is_active = 0;
  }
  void TearDown() override {
    auto_footnotes_p = 0;
    auto_tiling_p = 0;
    echo_area_is_active = 0;
    use_regex = 1;
    command_test::TearDown();
  }
  void run(command_function f, window *win, int count = 1) {
    info_error_was_printed = 0;
    f(win, count, 0);
  }
  // Splits the active window; the new window below.
  window *split() {
    window *before = active_window;
    run(info_split_window, active_window);
    EXPECT_EQ(active_window, before);
    return before->next;
  }
  std::string echo_text() const {
    if (!echo_area_node || !echo_area_node->text) return "";
    std::string s(echo_area_node->text, static_cast<size_t>(echo_area_node->length));
    while (!s.empty() && s.back() == '\n')
      s.pop_back();
    return s;
  }

  window *first = nullptr;
};

TEST_F(window_commands, next_and_prev_cycle_with_counts) {
  start(24);
  window *second = split();
  ASSERT_NE(second, nullptr);
  struct case_ {
    const char *what;
    command_function f;
    int from; // index in the list
    int count;
    int expected;
  };
  const std::vector<case_> cases = {
      {"next once", info_next_window, 0, 1, 1},
      {"next wraps to the first", info_next_window, 1, 1, 0},
      {"count 3 from the first of two", info_next_window, 0, 3, 1},
      {"count 0 changes nothing", info_next_window, 0, 0, 0},
      {"negative count is prev", info_next_window, 0, -1, 1},
      {"prev from the first goes to the last", info_prev_window, 0, 1, 1},
      {"prev once", info_prev_window, 1, 1, 0},
      {"prev negative is next", info_prev_window, 1, -1, 0},
      {"huge count", info_next_window, 0, INT_MAX, 1},
      {"most negative count", info_next_window, 0, INT_MIN, 1},
      {"huge prev count", info_prev_window, 1, INT_MAX, 0},
  };
  std::vector<window *> all = window_list();
  for (const case_ &c : cases) {
    SCOPED_TRACE(c.what);
    active_window = all[static_cast<size_t>(c.from)];
    run(c.f, active_window, c.count);
    EXPECT_EQ(active_window, all[static_cast<size_t>(c.expected)]);
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(window_commands, one_window_refusals) {
  start(24);
  run(info_next_window, first);
  run(info_prev_window, first);
  run(info_scroll_other_window, first);
  run(info_delete_window, first);
  EXPECT_EQ(messages,
            (std::vector<std::string>{"Only one window.", "Only one window.", "Only one window.",
                                      "Cannot delete the last window."}));
  EXPECT_EQ(window_list().size(), 1u);
  EXPECT_EQ(active_window, first);
}

TEST_F(window_commands, echo_area_is_a_stop_during_a_read) {
  start(24);
  echo_area_is_active = 1;
  // One window is enough while a read is active.
  run(info_next_window, first);
  EXPECT_EQ(active_window, the_echo_area);
  run(info_next_window, the_echo_area);
  EXPECT_EQ(active_window, first);
  run(info_prev_window, first);
  EXPECT_EQ(active_window, the_echo_area);
  active_window = first;
  window *second = split();
  active_window = the_echo_area;
  run(info_prev_window, the_echo_area);
  EXPECT_EQ(active_window, second);
  // From the last window the next stop is the echo area, then the first.
  run(info_next_window, second, 2);
  EXPECT_EQ(active_window, first);
  EXPECT_TRUE(messages.empty());
}

TEST_F(window_commands, split_keeps_the_active_window_and_the_top_line) {
  start(24);
  first->point = 0;
  first->pagetop = 2;
  window *made = split();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->node, first->node);
  EXPECT_EQ(made->pagetop, first->pagetop);
  EXPECT_EQ(made->top_row, first->top_row + first->height + 1);
  window_history *h = get_info_window_of_window(made);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->nodes_index, 1);
  EXPECT_EQ(h->nodes[0].get(), made->node);

  // Windows too small to split.
  start(7);
  run(info_split_window, first);
  EXPECT_EQ(messages, std::vector<std::string>{"Resulting window would be too small."});
  EXPECT_EQ(window_list().size(), 1u);
}

TEST_F(window_commands, split_of_an_internal_node_shows_the_oldest_real_node) {
  start(24, "Sep");
  info_set_node_of_window(1, first, file_node("Plain"));
  auto menu = file_node("Top");
  name_internal_node(menu.get(), "*Some List*");
  info_set_node_of_window(1, first, menu);
  window *made = split();
  ASSERT_NE(made, nullptr);
  ASSERT_FALSE(internal_info_node_p(made->node));
  EXPECT_EQ(made->node->name, "Sep");
  // Read anew, not the record of the first window's history.
  EXPECT_NE(made->node, get_info_window_of_window(first)->nodes[0].get());
  EXPECT_EQ(window_shared_node(made).get(), made->node);
  EXPECT_TRUE(internal_info_node_p(first->node));
}

TEST_F(window_commands, split_with_automatic_tiling) {
  start(30);
  auto_tiling_p = 1;
  window *second = split();
  ASSERT_NE(second, nullptr);
  active_window = second;
  window *third = split();
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(first->height, second->height);
  EXPECT_LE(second->height, third->height);
  EXPECT_LE(third->height - second->height, 2);
  // An internal node keeps its height when the others are tiled.
  auto list = file_node("Top");
  name_internal_node(list.get(), "*List*");
  info_set_node_of_window(0, third, list);
  run(info_grow_window, third, -2);
  long internal_height = third->height;
  active_window = first;
  split();
  EXPECT_EQ(third->height, internal_height);
}

TEST_F(window_commands, delete_window_forgets_the_history_and_refuses_permanent) {
  start(24);
  window *second = split();
  second->flags |= window_flag_permanent;
  run(info_delete_window, second);
  EXPECT_EQ(messages, std::vector<std::string>{"Cannot delete a permanent window"});
  EXPECT_EQ(window_list().size(), 2u);
  second->flags &= ~window_flag_permanent;
  active_window = second;
  run(info_delete_window, second);
  EXPECT_EQ(window_list(), std::vector<window *>{first});
  EXPECT_EQ(active_window, first);
  EXPECT_EQ(info_windows.size(), 1u);
  EXPECT_EQ(first->height, 22);
}

TEST_F(window_commands, delete_window_brings_automatic_footnotes_up_to_date) {
  start(30, "Sep");
  window *second = split();
  info_set_node_of_window(0, second, file_node("Plain"));
  run(info_show_footnotes, first);
  ASSERT_NE(find_footnotes_window(), nullptr);
  ASSERT_EQ(window_list().size(), 3u);
  auto_footnotes_p = 1;
  // The window below the deleted one becomes active; its node has no
  // footnotes, so the footnotes window goes too.
  run(info_delete_window, first);
  EXPECT_EQ(active_window, second);
  EXPECT_EQ(find_footnotes_window(), nullptr);
  EXPECT_EQ(window_list(), std::vector<window *>{second});
  EXPECT_TRUE(messages.empty());
}

TEST_F(window_commands, keep_one_window_keeps_permanent_windows) {
  start(40);
  window *fourth = split();
  window *third = split();
  window *second = split();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(window_list(), (std::vector<window *>{first, second, third, fourth}));
  second->flags |= window_flag_permanent;
  run(info_keep_one_window, third);
  EXPECT_EQ(window_list(), (std::vector<window *>{second, third}));
  EXPECT_EQ(info_windows.size(), 2u);
  EXPECT_TRUE(third->flags & window_flag_update);
  EXPECT_TRUE(messages.empty());

  // Alone already: nothing happens and nothing is said.
  second->flags &= ~window_flag_permanent;
  run(info_keep_one_window, second);
  run(info_keep_one_window, second);
  EXPECT_EQ(window_list(), std::vector<window *>{second});
  EXPECT_TRUE(messages.empty());
}

TEST_F(window_commands, scroll_other_window_pages_the_neighbour) {
  start(24);
  window *second = split();
  run(info_scroll_other_window, first);
  EXPECT_GT(second->pagetop, 0);
  EXPECT_EQ(first->pagetop, 0);
  EXPECT_EQ(active_window, first);
  int paged = second->pagetop;
  // From the last window the other one is the window above.
  run(info_scroll_other_window, second, 1);
  EXPECT_GT(first->pagetop, 0);
  run(info_scroll_other_window_backward, second, 1);
  EXPECT_EQ(first->pagetop, 0);
  run(info_scroll_other_window_backward, first, INT_MIN);
  EXPECT_GE(second->pagetop, paged);
}

TEST_F(window_commands, grow_and_shrink_within_limits) {
  start(24);
  window *second = split();
  long total = first->height + second->height;
  long h = first->height;
  run(info_grow_window, first, 2);
  EXPECT_EQ(first->height, h + 2);
  run(info_grow_window, first, -4);
  EXPECT_EQ(first->height, h - 2);
  EXPECT_EQ(first->height + second->height, total);
  // Too much changes nothing and says nothing.
  run(info_grow_window, first, 1000);
  EXPECT_EQ(first->height, h - 2);
  run(info_tile_windows, first);
  EXPECT_LE(second->height - first->height, 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(window_commands, toggle_wrap_and_regexp) {
  start(24, "Wide");
  long wrapped = first->line_start_count;
  run(info_toggle_wrap, first);
  EXPECT_TRUE(first->flags & window_flag_no_wrap);
  EXPECT_LT(first->line_start_count, wrapped);
  run(info_toggle_wrap, first);
  EXPECT_EQ(first->line_start_count, wrapped);

  ASSERT_EQ(use_regex, 1);
  run(info_toggle_regexp, first);
  EXPECT_EQ(use_regex, 0);
  EXPECT_EQ(echo_text(), "Using literal strings for searches.");
  run(info_toggle_regexp, first);
  EXPECT_EQ(use_regex, 1);
  EXPECT_EQ(echo_text(), "Using regular expressions for searches.");
}

} // namespace
