// Footnotes: the footnotes node made from a separator line or from a node of
// footnotes named by a reference, and the footnotes window that follows the
// node of another window (made below the others, reused with its height
// adapted, removed for a node without footnotes).

#include "info/session/footnotes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "tests/unit/commands/command_test_support.h"

namespace {

const std::string wc_file = FIXTURES_DIR "/wincmd/wc.info";

std::shared_ptr<node> file_node(const char *name) {
  return ::file_node(wc_file, name);
}

int window_count() {
  int n = 0;
  for (window *w = windows; w; w = w->next)
    n++;
  return n;
}

window *last_window() {
  window *w = windows;
  while (w->next)
    w = w->next;
  return w;
}

class footnotes : public command_test {
protected:
  void start(int rows, const char *name) {
    win = make_screen(60, rows);
    info_set_node_of_window(0, win, file_node(name));
  }
  void SetUp() override {
    command_test::SetUp();
    auto_footnotes_p = 0;
  }
  void TearDown() override {
    auto_footnotes_p = 0;
    command_test::TearDown();
  }
  void show(std::shared_ptr<node> n) { info_set_node_of_window(1, win, std::move(n)); }
  void run(command_function f, int count = 1) {
    info_error_was_printed = 0;
    f(active_window, count, 0);
  }

  window *win = nullptr;
};

TEST_F(footnotes, nodes_made_from_each_kind_of_source) {
  struct case_ {
    const char *node;
    const char *text; // null: no footnotes
  };
  const std::vector<case_> cases = {
      // After the separator line, from the line that follows it.
      {"Sep", "*** Footnotes appearing in the node `Sep' ***\n"
              "\n(1) First note.\n(2) Second note.\n(3) Third note.\n"},
      // The separator in capitals counts too.
      {"Upper", "*** Footnotes appearing in the node `Upper' ***\n(1) Shouted note.\n"},
      // A reference to Intro-Footnote-1 names the node Intro-Footnotes,
      // shown without its header line.
      {"Intro", "*** Footnotes appearing in the node `Intro' ***\n\n(1) Intro's only note.\n"},
      // A reference to the footnotes node itself.
      {"Bare", "*** Footnotes appearing in the node `Bare' ***\n\n(1) Bare note.\n"},
      // Digitless-Footnote-x names no footnote, although Digitless-Footnotes exists.
      {"Digitless", nullptr},
      // The footnotes node that the reference names does not exist.
      {"Lost", nullptr},
      {"Plain", nullptr},
      {"Top", nullptr},
  };
  for (const case_ &c : cases) {
    SCOPED_TRACE(c.node);
    std::shared_ptr<node> n = file_node(c.node);
    ASSERT_TRUE(n);
    std::unique_ptr<node> fn = make_footnotes_node(n.get());
    if (!c.text) {
      EXPECT_FALSE(fn);
      continue;
    }
    ASSERT_TRUE(fn);
    EXPECT_EQ(text_of(*fn), c.text);
    EXPECT_EQ(fn->text[fn->length], '\0');
    EXPECT_EQ(fn->name, "*Footnotes*");
    EXPECT_TRUE(internal_info_node_p(fn.get()));
    EXPECT_EQ(fn->source_path, "");
    EXPECT_EQ(fn->split_parent, "");
    EXPECT_EQ(fn->initial_point, 0);
    EXPECT_EQ(fn->body_start, 0);
  }
}

TEST_F(footnotes, separator_on_the_last_line_gives_the_heading_alone) {
  std::string text = "File: x,  Node: N\n\nbody\n---------- footnotes ----------";
  node n;
  n.name = "N";
  n.text = text.data();
  n.length = static_cast<long>(text.size());
  n.body_start = 19;
  std::unique_ptr<node> fn = make_footnotes_node(&n);
  ASSERT_TRUE(fn);
  EXPECT_EQ(text_of(*fn), "*** Footnotes appearing in the node `N' ***\n");
  // The separator inside the header line is not looked at.
  std::string header_only = "File: ---------- Footnotes ----------\n\nbody\n";
  n.text = header_only.data();
  n.length = static_cast<long>(header_only.size());
  n.body_start = 39;
  EXPECT_FALSE(make_footnotes_node(&n));
}

TEST_F(footnotes, window_made_below_the_last_reused_and_removed) {
  start(14, "Sep");
  EXPECT_EQ(info_get_or_remove_footnotes(win), 0);
  ASSERT_EQ(window_count(), 2);
  window *fw = find_footnotes_window();
  ASSERT_EQ(fw, last_window());
  EXPECT_EQ(active_window, win);
  EXPECT_EQ(fw->height, fw->line_start_count);
  EXPECT_EQ(fw->height, 5);
  window_history *h = get_info_window_of_window(fw);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->nodes[static_cast<size_t>(h->current)].get(), fw->node);

  // Another node with footnotes: the same window, as tall as its text.
  show(file_node("Intro"));
  EXPECT_EQ(info_get_or_remove_footnotes(win), 0);
  EXPECT_EQ(find_footnotes_window(), fw);
  EXPECT_EQ(window_count(), 2);
  EXPECT_EQ(fw->height, 3);
  EXPECT_EQ(text_of(*fw->node).substr(0, 46), "*** Footnotes appearing in the node `Intro' **");

  // The footnotes window never gets footnotes of its own.
  EXPECT_EQ(info_get_or_remove_footnotes(fw), 0);
  EXPECT_EQ(window_count(), 2);

  // A node without footnotes loses the window.
  show(file_node("Plain"));
  EXPECT_EQ(info_get_or_remove_footnotes(win), 1);
  EXPECT_EQ(find_footnotes_window(), nullptr);
  EXPECT_EQ(window_count(), 1);
  EXPECT_EQ(get_info_window_of_window(fw), nullptr);
  EXPECT_TRUE(messages.empty());
}

TEST_F(footnotes, footnotes_window_split_off_the_last_window_not_the_caller) {
  start(24, "Plain");
  window *top = win;
  ASSERT_TRUE(window_make_window(nullptr));
  window *bottom = top->next;
  remember_window_and_node(bottom, file_node("Plain"));
  info_set_node_of_window(0, top, file_node("Sep"));
  long bottom_height = bottom->height;
  EXPECT_EQ(info_get_or_remove_footnotes(top), 0);
  window *fw = find_footnotes_window();
  ASSERT_NE(fw, nullptr);
  EXPECT_EQ(fw->prev, bottom);
  EXPECT_EQ(fw->next, nullptr);
  EXPECT_LT(bottom->height, bottom_height);
}

TEST_F(footnotes, show_footnotes_reports_and_negative_count_removes) {
  start(14, "Plain");
  run(info_show_footnotes);
  EXPECT_EQ(messages, std::vector<std::string>{"No footnotes in this node."});

  // Too small to split.
  messages.clear();
  start(6, "Sep");
  run(info_show_footnotes);
  EXPECT_EQ(messages, std::vector<std::string>{"Resulting window would be too small."});
  EXPECT_EQ(window_count(), 1);

  // No footnotes window: a negative count does nothing and says nothing.
  messages.clear();
  start(14, "Sep");
  run(info_show_footnotes, -1);
  EXPECT_EQ(window_count(), 1);
  run(info_show_footnotes);
  EXPECT_EQ(window_count(), 2);
  EXPECT_NE(find_footnotes_window(), nullptr);
  run(info_show_footnotes, -1);
  EXPECT_EQ(window_count(), 1);
  EXPECT_EQ(find_footnotes_window(), nullptr);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(active_window, win);
}

TEST_F(footnotes, lone_footnotes_window_is_never_deleted) {
  start(14, "Sep");
  run(info_show_footnotes);
  window *fw = find_footnotes_window();
  ASSERT_NE(fw, nullptr);
  active_window = fw;
  run(info_keep_one_window);
  ASSERT_EQ(window_count(), 1);
  ASSERT_EQ(windows, fw);
  run(info_show_footnotes, -1);
  EXPECT_EQ(windows, fw);
  EXPECT_EQ(info_get_or_remove_footnotes(fw), 0);
  EXPECT_EQ(windows, fw);
  EXPECT_TRUE(messages.empty());
}

TEST_F(footnotes, automatic_footnotes_follow_every_change_of_node) {
  start(14, "Top");
  auto_footnotes_p = 1;
  show(file_node("Sep"));
  window *fw = find_footnotes_window();
  ASSERT_NE(fw, nullptr);
  EXPECT_EQ(fw->height, 5);
  show(file_node("Intro"));
  EXPECT_EQ(find_footnotes_window(), fw);
  EXPECT_EQ(fw->height, 3);
  show(file_node("Plain"));
  EXPECT_EQ(find_footnotes_window(), nullptr);
  EXPECT_EQ(window_count(), 1);
  EXPECT_TRUE(messages.empty());

  // Switched off, a change of node leaves the windows alone.
  auto_footnotes_p = 0;
  show(file_node("Sep"));
  EXPECT_EQ(window_count(), 1);
}

} // namespace
