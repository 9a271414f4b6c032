// Menu and cross-reference commands on windows that are not drawn: the
// nearest reference, moving point between references with and without
// walking on, find-menu and visit-menu.

#include "info/commands/menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "info/commands/scroll.h"
#include "info/document/filesys.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-walk.h"
#include "info/session/session.h"
#include "info/session/window-view.h"
#include "tests/unit/commands/command_test_support.h"

namespace {

const std::string fixtures = FIXTURES_DIR "/nav";

// A built node holding TEXT, its body after the first line.
std::shared_ptr<node> text_node(const std::string &text) {
  std::shared_ptr<node> n = built_node(text);
  node_set_body_start(n.get());
  return n;
}

std::unique_ptr<reference> ref(long start, long end) {
  auto r = std::make_unique<reference>();
  r->label = std::to_string(start);
  r->start = start;
  r->end = end;
  return r;
}

TEST(nearest_xref, holds_the_offset_else_the_least_distance_later_on_a_tie) {
  // Labels at [10,14) and [40,44); their "*Note" starts 5 bytes before.
  auto list = [] {
    reference_list l;
    l.push_back(ref(10, 14));
    l.push_back(ref(40, 44));
    return l;
  };
  struct case_ {
    long offset;
    long chosen;
  };
  const std::vector<case_> cases = {
      {12, 10}, {10, 10}, {14, 10}, {40, 40}, {0, 10},
      {35, 40}, {99, 40}, {30, 40}, // 16 from the first label's end, 5 from the second "*Note"
      {24, 10},                     // 10 from the first label's end, 11 from the second "*Note"
      {25, 40},                     // 11 and 10
  };
  for (const auto &c : cases) {
    reference_list got = nearest_xref(list(), c.offset);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->start, c.chosen) << c.offset;
  }
  reference_list tie;
  tie.push_back(ref(10, 14));
  tie.push_back(ref(29, 33));
  // 19 is 5 from 14 and 5 from 24 (the second "*Note"): the later one.
  EXPECT_EQ(nearest_xref(tie, 19).at(0)->start, 29);
  EXPECT_TRUE(nearest_xref(reference_list(), 5).empty());
}

class menus_test : public command_test {
protected:
  void SetUp() override {
    command_test::SetUp();
    info_error_was_printed = 0;
    cursor_movement_scrolls_p = 0;
    win = make_screen(60, 24);
    zap_infopath();
    info_add_path(fixtures.c_str(), 0);
  }
  void TearDown() override {
    info_windows.clear();
    cursor_movement_scrolls_p = 1;
    command_test::TearDown();
  }
  void show(std::shared_ptr<node> n) { info_set_node_of_window(1, win, std::move(n)); }
  int move(int dir) {
    info_error_was_printed = 0;
    messages.clear();
    return info_move_to_xref(win, 1, 0, dir);
  }
  long offset_of(const char *text, size_t from = 0) const {
    std::string body(win->node->text, static_cast<size_t>(win->node->length));
    return static_cast<long>(body.find(text, from));
  }
  std::string last_message() const { return messages.empty() ? "" : messages.back(); }

  window *win = nullptr;
};

const char *const refs_text = "File: t,  Node: Refs\n"
                              "\n"
                              "See *Note A:: here and *NOTE B: (f)b.\n"
                              "\n"
                              "* Menu:\n"
                              "\n"
                              "* C::  c.\n"
                              "* D::  d.\n";

TEST_F(menus_test, moving_between_references_wraps_round_without_walking_on) {
  show(text_node(refs_text));
  const long note_a = offset_of("*Note A");
  const long note_b = offset_of("*NOTE B");
  const long item_c = offset_of("* C::");
  const long item_d = offset_of("* D::");
  // Forward, skipping the "* Menu:" line, and round to the first again.
  for (long expected : {note_a, note_b, item_c, item_d, note_a}) {
    EXPECT_EQ(move(1), 0);
    EXPECT_EQ(win->point, expected);
  }
  // Backward from the first: round to the last.
  for (long expected : {item_d, item_c, note_b, note_a, item_d}) {
    EXPECT_EQ(move(-1), 0);
    EXPECT_EQ(win->point, expected);
  }
  EXPECT_EQ(messages.size(), 0u);
}

TEST_F(menus_test, moving_past_the_last_reference_asks_to_walk_on) {
  cursor_movement_scrolls_p = 1;
  show(text_node(refs_text));
  win->point = offset_of("* D::");
  EXPECT_EQ(move(1), 1);
  EXPECT_EQ(win->point, offset_of("* D::"));
  win->point = offset_of("*Note A");
  EXPECT_EQ(move(-1), 1);
  EXPECT_EQ(messages.size(), 0u);
}

TEST_F(menus_test, a_node_without_references) {
  show(text_node("File: t,  Node: Plain\n\nNo references.\n* Menu:\n"));
  EXPECT_EQ(move(1), 0);
  EXPECT_EQ(last_message(), "No cross references in this node.");
  EXPECT_EQ(win->point, 0);
  cursor_movement_scrolls_p = 1;
  EXPECT_EQ(move(-1), 1);
  EXPECT_EQ(messages.size(), 0u);
}

TEST_F(menus_test, find_menu_puts_point_past_the_menu_line) {
  show(text_node(refs_text));
  info_find_menu(win, 1, 0);
  EXPECT_EQ(win->point, offset_of("* Menu:") + 7);
  show(text_node("File: t,  Node: Plain\n\nNo menu.\n"));
  info_find_menu(win, 1, 0);
  EXPECT_EQ(last_message(), "No menu in this node.");
}

int window_count() {
  int count = 0;
  for (window *w = windows; w; w = w->next)
    count++;
  return count;
}

TEST_F(menus_test, visit_menu_gives_each_item_a_window) {
  show(std::shared_ptr<node>(info_get_node("other.info", "Top")));
  info_visit_menu(win, 1, 0);
  EXPECT_EQ(window_count(), 2);
  ASSERT_NE(active_window, win);
  EXPECT_EQ(active_window->node->name, "Away");
  EXPECT_EQ(win->node->name, "Top");
  EXPECT_EQ(messages.size(), 0u);
}

TEST_F(menus_test, visit_menu_stops_when_no_window_can_be_made) {
  // On 12 rows the items do not all fit; the windows made so far stay.
  win = make_screen(60, 12);
  show(std::shared_ptr<node>(info_get_node("nav.info", "Top")));
  info_visit_menu(win, 1, 0);
  EXPECT_EQ(last_message(), "Resulting window would be too small.");
  EXPECT_GE(window_count(), 2);
  EXPECT_LT(window_count(), 7);
  EXPECT_NE(active_window->node->name, "Top");
}

TEST_F(menus_test, visit_menu_stops_at_an_item_that_cannot_be_followed) {
  show(text_node("File: t,  Node: M\n\n* Menu:\n\n* Lost: (nowhere)x.\n* Two: (other)Away.\n"));
  info_visit_menu(win, 1, 0);
  EXPECT_EQ(last_message(), "nowhere: No such file or directory");
  EXPECT_EQ(window_count(), 2);
}

} // namespace
