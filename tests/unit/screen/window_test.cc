// Window list and geometry: the first windows, splitting, deleting, growing,
// tiling, screen-size changes, keeping point visible, mode lines and
// echo-area messages.

#include "info/screen/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/echo.h"

namespace {

// A node of `lines` lines "line N" (each shorter than 20 columns).
struct text_node {
  // The node keeps a pointer into this string, so the string must not be changed, moved or
  // destroyed while a window still reads the node.
  std::string text;
  node n;
  explicit text_node(int lines, const std::string &name = "Top") {
    for (int i = 0; i < lines; i++)
      text += "line " + std::to_string(i) + "\n";
    // The pointer is taken after the loop because each append may move the string's buffer.
    n.text = text.data();
    n.length = static_cast<long>(text.size());
    n.name = name;
    n.source_path = "/docs/manual.info";
  }
  long offset_of_line(int i) const {
    return static_cast<long>(text.find("line " + std::to_string(i) + "\n"));
  }
};

// A snapshot of the list from top to bottom. The echo area is not part of this chain, and a
// snapshot taken before a deletion still holds the deleted window's pointer.
std::vector<window *> list() {
  std::vector<window *> v;
  for (window *w = windows; w; w = w->next)
    v.push_back(w);
  return v;
}

// Heights and first rows of the windows, top to bottom.
std::string geometry() {
  // Each window adds "top+height" and a space, so expected strings end in a space: two windows of
  // 11 and 10 lines give "0+11 12+10 ".
  std::string s;
  for (window *w = windows; w; w = w->next)
    s += std::to_string(w->top_row) + "+" + std::to_string(w->height) + " ";
  return s;
}

// Every window lies right below the one before it (one row for the mode
// line between them), and the last mode line is right above the echo area.
::testing::AssertionResult stacked() {
  // With 24 rows and one window of 22 lines, 0 + 22 + 1 is 23, the echo area's row. A height of 0
  // passes, since a window on a tiny screen may have no lines. The list must not be empty, because
  // the check at the end reads the first window.
  for (window *w = windows; w; w = w->next) {
    if (w->height < 0) return ::testing::AssertionFailure() << "negative height " << geometry();
    if (w->next && w->next->top_row != w->top_row + w->height + 1)
      return ::testing::AssertionFailure() << "gap or overlap: " << geometry();
    if (!w->next && the_screen->height && w->top_row + w->height + 1 != the_echo_area->top_row)
      return ::testing::AssertionFailure() << "last mode line not above the echo area (row "
                                           << the_echo_area->top_row << "): " << geometry();
  }
  if (windows->top_row != 0) return ::testing::AssertionFailure() << "first row " << geometry();
  return ::testing::AssertionSuccess();
}

// The hooks record pointers in call order. The tests compare and count them but never follow them,
// so it does not matter what becomes of a window after its deletion.
std::vector<window *> deleted;
void note_deletion(window *w) {
  deleted.push_back(w);
}
std::vector<window *> deleted_after;
void note_deleted(window *w) {
  deleted_after.push_back(w);
}

class windows_test : public ::testing::Test {
protected:
  // Builds a fresh window list, so table tests call it once per case to keep one case's layout out
  // of the next. The scroll step is a global that one test changes, hence the reset here.
  void start(int width, int height) {
    window_scroll_step = 1;
    window_deletion_notifier = note_deletion;
    window_deleted_hook = note_deleted;
    deleted.clear();
    deleted_after.clear();
    window_initialize_windows(width, height);
  }
  // The hooks are globals, so they are cleared to keep later tests in the same process from
  // calling into these recorders.
  void TearDown() override {
    window_deletion_notifier = nullptr;
    window_deleted_hook = nullptr;
  }
};

TEST_F(windows_test, first_window_fills_the_screen) {
  start(80, 24);
  ASSERT_NE(windows, nullptr);
  EXPECT_EQ(windows, active_window);
  EXPECT_EQ(windows->next, nullptr);
  // Of the 24 rows, one goes to the echo area and one to the window's mode line, which the height
  // does not count.
  EXPECT_EQ(windows->height, 22);
  EXPECT_EQ(windows->top_row, 0);
  EXPECT_EQ(windows->width, 80);
  EXPECT_EQ(the_echo_area->top_row, 23);
  EXPECT_EQ(the_echo_area->height, 1);
  EXPECT_EQ(the_echo_area->width, 80);
  EXPECT_EQ(the_screen->height, 24);
  EXPECT_EQ(the_screen->width, 80);
  EXPECT_TRUE(the_echo_area->flags & window_flag_permanent);
  EXPECT_TRUE(the_echo_area->flags & window_flag_no_modeline);
  EXPECT_EQ(windows->goal_column, -1);
}

TEST_F(windows_test, split) {
  struct case_ {
    int screen_height;
    bool made;
    std::string after;
  };
  // These cases fix the limit for a split: 6 lines are enough, 5 are not.
  const std::vector<case_> cases = {
      {22, true, "0+10 11+9 "}, // 20 lines: 10 + 1 + 9 + 1 rows
      {8, true, "0+3 4+2 "},    // 6 lines: 3 + 1 + 2 + 1
      {7, false, "0+5 "},       // 5 lines cannot be split
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.screen_height);
    start(80, c.screen_height);
    text_node t(40);
    window_set_node_of_window(windows, &t.n);
    // A null node makes the new window show the active window's node. One row goes to the new mode
    // line and an odd line stays with the upper window: 20 lines leave 19, so 10 and 9.
    window *w = window_make_window(nullptr);
    EXPECT_EQ(w != nullptr, c.made);
    EXPECT_EQ(geometry(), c.after);
    EXPECT_TRUE(stacked());
    // Splitting puts the new window below but does not select it. Other tests rely on this and set
    // active_window themselves before a second split.
    EXPECT_EQ(active_window, windows);
    if (w) {
      EXPECT_EQ(w->node, &t.n);
      EXPECT_EQ(w->prev, windows);
      EXPECT_EQ(w->width, 80);
      EXPECT_TRUE(w->flags & window_flag_update);
      EXPECT_GT(w->line_start_count, 0);
    }
  }
}

TEST_F(windows_test, delete_gives_the_lines_to_a_neighbour) {
  start(80, 24);
  text_node t(100);
  window_set_node_of_window(windows, &t.n);
  window *top = windows;
  window *bottom = window_make_window(nullptr); // top 0+10, bottom 12+10
  ASSERT_NE(bottom, nullptr);
  // Show line 40 at the bottom window's first row.
  bottom->pagetop = 40;
  bottom->point = t.offset_of_line(45);
  // The lower window takes over the 11 lines above it and their mode line, so its 10 lines become
  // 22. The deleted window is both the head of the list and the active one, so both globals have
  // to move on.
  window_delete_window(top);
  EXPECT_EQ(windows, bottom);
  EXPECT_EQ(active_window, bottom);
  EXPECT_EQ(geometry(), "0+22 ");
  // Its text stays on the same screen rows: line 40 is still on row 12.
  EXPECT_EQ(bottom->pagetop, 40 - 12);
  EXPECT_TRUE(stacked());

  // The last window and the echo area are never deleted.
  window_delete_window(bottom);
  EXPECT_EQ(windows, bottom);
  window_delete_window(the_echo_area);
  EXPECT_EQ(the_echo_area->top_row, 23);
}

TEST_F(windows_test, delete_a_lower_window_and_keep_the_active_one) {
  start(80, 24);
  text_node t(10);
  window_set_node_of_window(windows, &t.n);
  window *middle = window_make_window(nullptr);
  ASSERT_NE(middle, nullptr);
  // The second split must act on the lower window, which has 10 lines. They become 5 and 4 around
  // the new mode line.
  active_window = middle;
  window *lowest = window_make_window(nullptr);
  ASSERT_NE(lowest, nullptr);
  // Selecting the first window means that the window deleted next is not the active one, so the
  // selection has to survive.
  active_window = windows;
  window_delete_window(middle);
  // The previous neighbour is active and receives the lines; the window
  // below stays where it was.
  EXPECT_EQ(list().size(), 2u);
  EXPECT_EQ(active_window, windows);
  EXPECT_TRUE(stacked());
  // The first window grows from 11 lines by the 5 lines and the mode line of the deleted one, to
  // 17. The lowest window therefore still starts at row 18.
  EXPECT_EQ(lowest->top_row, windows->height + 1);
}

TEST_F(windows_test, change_height) {
  struct case_ {
    const char *name;
    std::vector<int> heights; // wanted heights before the change, set by growing
    // Index into list(), counted from the top window.
    int which;
    int amount;
    std::string after;
  };
  // Three windows on 40 rows: 12 + 1 + 12 + 1 + 12 + 1 + echo.
  const std::vector<case_> cases = {
      {"shrinking below 2 lines is refused", {}, 1, -11, "0+12 13+12 26+12 "},
      {"shrinking by more than it has is refused", {}, 1, -20, "0+12 13+12 26+12 "},
      {"shrink gives to the next window when both are equal", {}, 1, -2, "0+12 13+10 24+14 "},
      {"shrink the last window gives to the previous one", {}, 2, -2, "0+12 13+14 28+10 "},
      {"grow with equal spare takes from both in turn", {}, 1, 2, "0+11 12+14 27+11 "},
      {"grow the first window takes from its only neighbour", {}, 0, 4, "0+16 17+8 26+12 "},
      {"growing past the spare lines is refused", {}, 1, 19, "0+12 13+12 26+12 "},
      {"grow takes from both, the one with more spare first", {}, 1, 18, "0+3 4+30 35+3 "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    start(80, 40);
    text_node t(100);
    window_set_node_of_window(windows, &t.n);
    ASSERT_NE(window_make_window(nullptr), nullptr);
    window_tile_windows(1);
    active_window = windows->next;
    ASSERT_NE(window_make_window(nullptr), nullptr);
    // Three mode lines and the echo area take 4 of the 40 rows, and the other 36 are shared as 12
    // each. Tiling hides how uneven the splits were.
    window_tile_windows(1);
    ASSERT_EQ(geometry(), "0+12 13+12 26+12 ");
    window_change_window_height(list()[static_cast<size_t>(c.which)], c.amount);
    EXPECT_EQ(geometry(), c.after);
    EXPECT_TRUE(stacked());
  }
}

TEST_F(windows_test, grow_a_middle_window_from_the_neighbour_with_more_spare) {
  start(80, 40);
  text_node t(100);
  window_set_node_of_window(windows, &t.n);
  ASSERT_NE(window_make_window(nullptr), nullptr);
  active_window = windows->next;
  ASSERT_NE(window_make_window(nullptr), nullptr);
  window_tile_windows(1);                  // 12, 12, 12
  // The first window has one neighbour, so all 4 lines come from the middle window and the outer
  // two end up with different spare lines.
  window_change_window_height(windows, 4); // 16, 8, 12
  ASSERT_EQ(geometry(), "0+16 17+8 26+12 ");
  // Spare: prev 13, next 9; 6 lines: 4 from prev to even them out, then
  // one from each.
  window_change_window_height(windows->next, 6);
  // The upper window gives 4 + 1 lines and goes from 16 to 11, the lower one gives 1 and goes from
  // 12 to 11, and the middle one gets 8 + 6 = 14.
  EXPECT_EQ(geometry(), "0+11 12+14 27+11 ");
  EXPECT_TRUE(stacked());
}

TEST_F(windows_test, tile) {
  start(80, 40);
  text_node t(100);
  node internal;
  std::string internal_text = "internal\n";
  internal.text = internal_text.data();
  internal.length = static_cast<long>(internal_text.size());
  internal.flags = flag_internal;
  window_set_node_of_window(windows, &t.n);
  ASSERT_NE(window_make_window(nullptr), nullptr);
  active_window = windows->next;
  // Here the new window gets its own node instead of the active window's, so the two tiling styles
  // have something to tell apart.
  ASSERT_NE(window_make_window(&internal), nullptr);
  // 38 lines split into 19 and 18, and the 18 then into 9 and 8, each split costing one row for a
  // mode line.
  ASSERT_EQ(geometry(), "0+19 20+9 30+8 ");
  // Style 0 counts only windows without an internal node.
  window_tile_windows(0);
  // The internal window keeps its 8 lines and its first row. The other two share their own 19 + 9
  // = 28 lines as 14 each.
  EXPECT_EQ(geometry(), "0+14 15+14 30+8 ");
  EXPECT_TRUE(stacked());
  window_tile_windows(1);
  EXPECT_EQ(geometry(), "0+12 13+12 26+12 ");
  EXPECT_TRUE(stacked());
}

TEST_F(windows_test, screen_grows_and_shrinks) {
  start(80, 24);
  text_node t(100);
  window_set_node_of_window(windows, &t.n);
  ASSERT_NE(window_make_window(nullptr), nullptr);
  ASSERT_EQ(geometry(), "0+11 12+10 ");
  struct step {
    int width, height;
    std::string after;
    size_t windows_left;
  };
  // The steps build on each other: each starts from the layout the previous one left. A change is
  // divided evenly and the last window takes the remainder. From 30 to 23 rows, -7 over two
  // windows is -3 each with -1 left over, so 14 and 13 become 11 and 9.
  const std::vector<step> steps = {
      {80, 30, "0+14 15+13 ", 2},
      {80, 23, "0+11 12+9 ", 2},
      {80, 22, "0+11 12+8 ", 2},
      {60, 22, "0+11 12+8 ", 2},
      // (9 - 2) / 2 = 3 lines each would be too few: the first window goes.
      {60, 9, "0+7 ", 1},
      {60, 24, "0+22 ", 1},
  };
  for (const auto &s : steps) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    window_new_screen_size(s.width, s.height);
    EXPECT_EQ(geometry(), s.after);
    EXPECT_EQ(list().size(), s.windows_left);
    EXPECT_TRUE(stacked());
    EXPECT_EQ(the_echo_area->top_row, s.height - 1);
    for (window *w : list()) {
      EXPECT_EQ(w->width, s.width);
      EXPECT_TRUE(w->flags & window_flag_update);
    }
  }
  // Of all the steps, the one down to 9 rows alone deletes a window. Both hooks must report it,
  // and the same one.
  EXPECT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted_after, deleted);
}

TEST_F(windows_test, screen_too_small_for_any_window) {
  start(80, 24);
  text_node t(100);
  window_set_node_of_window(windows, &t.n);
  ASSERT_NE(window_make_window(nullptr), nullptr);
  active_window = windows->next;
  ASSERT_NE(window_make_window(nullptr), nullptr);
  ASSERT_EQ(list().size(), 3u);

  window_new_screen_size(80, 3);
  EXPECT_EQ(list().size(), 1u);
  EXPECT_EQ(deleted.size(), 2u);
  // When no window can have a usable height, one is kept with no lines and no line starts, so the
  // list is never empty and active_window still points into it.
  EXPECT_EQ(windows->height, 0);
  EXPECT_EQ(windows->line_start_count, 0);
  // The second window was active before the change, so the selection has to end on the window that
  // is left.
  EXPECT_EQ(active_window, windows);

  // Still too small: nothing changes.
  window_new_screen_size(80, 2);
  EXPECT_EQ(windows->height, 0);
  EXPECT_EQ(windows->line_start_count, 0);

  // Back to a usable size: the whole height, with line starts again.
  window_new_screen_size(80, 24);
  EXPECT_EQ(geometry(), "0+22 ");
  // Each text line is shorter than 80 columns and takes one screen line, so the 100 lines give 100
  // line starts.
  EXPECT_EQ(windows->line_start_count, 100);
  EXPECT_TRUE(stacked());
}

TEST_F(windows_test, window_without_lines_gets_the_whole_height_back) {
  struct case_ {
    int small_height;
  };
  // Even 5 rows, which leave 3 text lines after the mode line and the echo area, give a window of
  // height 0.
  for (const case_ &c : std::vector<case_>{{5}, {4}, {3}, {1}, {0}}) {
    SCOPED_TRACE(c.small_height);
    start(80, 24);
    text_node t(100);
    window_set_node_of_window(windows, &t.n);
    window_new_screen_size(80, c.small_height);
    EXPECT_EQ(windows->height, 0);
    // The height cannot be found by adding the change in rows to the old height: from 5 rows that
    // would be 0 + 19, not 22.
    window_new_screen_size(80, 24);
    EXPECT_EQ(geometry(), "0+22 ");
    EXPECT_TRUE(stacked());
  }
}

TEST_F(windows_test, shrinking_by_one_row_keeps_windows_usable) {
  start(80, 24);
  text_node t(100);
  window_set_node_of_window(windows, &t.n);
  ASSERT_NE(window_make_window(nullptr), nullptr);
  window_change_window_height(windows, 7);        // 18 + 3
  // A neighbour that gives lines stops at 3, so the window is brought down to 2 lines by shrinking
  // it directly.
  window_change_window_height(windows->next, -1); // 19 + 2
  ASSERT_EQ(geometry(), "0+19 20+2 ");
  // One row less is shared as 0 per window with -1 left over for the last,
  // which would keep a single line.
  window_new_screen_size(80, 23);
  EXPECT_TRUE(stacked());
  for (window *w : list())
    EXPECT_GE(w->height, 2) << geometry();
}

TEST_F(windows_test, resize_keeps_the_top_line_text) {
  start(80, 24);
  std::string text;
  // Each line is 30 letters and a newline, so line i starts at byte i * 31, and its letter differs
  // from that of the lines next to it.
  for (int i = 0; i < 100; i++)
    text += std::string(30, static_cast<char>('a' + i % 26)) + "\n";
  node n;
  n.text = text.data();
  n.length = static_cast<long>(text.size());
  window_set_node_of_window(windows, &n);
  windows->pagetop = 50;
  windows->point = 51 * 31;
  // 20 columns: every line of 30 takes two screen lines.
  window_new_screen_size(20, 24);
  ASSERT_EQ(windows->line_start_count, 200);
  EXPECT_EQ(windows->line_starts[static_cast<size_t>(windows->pagetop)] - n.text, 50 * 31);
  // Point stays visible when the window becomes too short for it.
  windows->point = 60 * 31;
  window_new_screen_size(20, 10);
  long line = window_line_of_point(windows);
  EXPECT_GE(line, windows->pagetop);
  EXPECT_LT(line, windows->pagetop + windows->height);
}

TEST_F(windows_test, adjust_pagetop_with_scroll_step) {
  start(80, 12); // 10 lines
  text_node t(100);
  struct case_ {
    int step;
    int point_line;
    int top_after;
  };
  const std::vector<case_> cases = {
      {1, 5, 0},    // visible: unchanged
      {1, 10, 1},   // one below: scroll one
      {1, 11, 7},   // two below: centred
      {3, 12, 3},   // within the step below
      {1, 50, 46},  // far away: centred
      {10, 15, 11}, // a step as large as the window: centred
      {-1, 15, 11}, // a negative step counts as larger
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " " + std::to_string(c.point_line));
    window_scroll_step = c.step;
    window_set_node_of_window(windows, &t.n);
    windows->point = t.offset_of_line(c.point_line);
    // The assignment drops the update flag, so the check below sees whether adjusting set it,
    // which it must do just when the top line moved.
    windows->flags = window_flag_visible;
    window_adjust_pagetop(windows);
    EXPECT_EQ(windows->pagetop, c.top_after);
    EXPECT_EQ((windows->flags & window_flag_update) != 0, c.top_after != 0);
  }
  // Above the window within the step.
  window_scroll_step = 2;
  windows->pagetop = 20;
  windows->point = t.offset_of_line(18);
  window_adjust_pagetop(windows);
  EXPECT_EQ(windows->pagetop, 18);
}

TEST_F(windows_test, state_and_percentage) {
  start(80, 24);
  text_node a(200), b(10);
  window_set_node_of_window(windows, &a.n);
  window_goto_percentage(windows, 25);
  EXPECT_EQ(windows->pagetop, 50);
  EXPECT_EQ(windows->point, a.offset_of_line(50));
  window_state saved;
  window_get_state(windows, &saved);
  // Another node is shown in between, so the restored node, top line and point can come from the
  // saved state alone.
  window_set_node_of_window(windows, &b.n);
  window_set_state(windows, &saved);
  EXPECT_EQ(windows->node, &a.n);
  EXPECT_EQ(windows->pagetop, 50);
  EXPECT_EQ(windows->point, a.offset_of_line(50));
  window_goto_percentage(windows, 0);
  EXPECT_EQ(windows->pagetop, 0);
}

TEST_F(windows_test, toggle_wrap) {
  start(10, 24);
  std::string text = "a long line that wraps\nshort\n";
  node n;
  n.text = text.data();
  n.length = static_cast<long>(text.size());
  window_set_node_of_window(windows, &n);
  // The first line has 22 characters and takes three screen lines at 10 columns; the short one
  // takes one.
  EXPECT_EQ(windows->line_start_count, 4);
  window_toggle_wrap(windows);
  EXPECT_TRUE(windows->flags & window_flag_no_wrap);
  EXPECT_EQ(windows->line_start_count, 2);
  window_toggle_wrap(windows);
  EXPECT_EQ(windows->line_start_count, 4);

  long count = the_echo_area->line_start_count;
  window_toggle_wrap(the_echo_area);
  EXPECT_TRUE(the_echo_area->flags & window_flag_no_wrap);
  // For the echo area the flag changes, but its line starts are left as they were.
  EXPECT_EQ(the_echo_area->line_start_count, count);
}

TEST_F(windows_test, windows_found_by_their_node) {
  start(80, 24);
  text_node t(10), help(3, "*Info Help*");
  help.n.flags = flag_internal;
  window_set_node_of_window(windows, &t.n);
  window *second = window_make_window(&help.n);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(get_window_of_node(&t.n), windows);
  EXPECT_EQ(get_window_of_node(&help.n), second);
  EXPECT_EQ(get_internal_info_window("*Info Help*"), second);
  // A node named "Top" is on screen, but without flag_internal it does not count as an internal
  // window.
  EXPECT_EQ(get_internal_info_window("Top"), nullptr);
}

TEST_F(windows_test, echo_area_follows_the_screen_width) {
  start(40, 24);
  window_message_in_echo_area("%s", std::string(50, 'm').c_str());
  // 50 characters need two lines at 40 columns and one at 80, so the line starts must be computed
  // again when the width changes.
  EXPECT_EQ(the_echo_area->line_start_count, 2);
  window_new_screen_size(80, 24);
  EXPECT_EQ(the_echo_area->width, 80);
  EXPECT_EQ(the_echo_area->line_start_count, 1);
}

TEST_F(windows_test, mark_chain) {
  start(80, 24);
  text_node t(10);
  window_set_node_of_window(windows, &t.n);
  window *second = window_make_window(nullptr);
  window_unmark_chain(windows, window_flag_update);
  // Marking begins at the window passed in and follows the chain, so the window above it stays
  // unmarked.
  window_mark_chain(second, window_flag_update);
  EXPECT_FALSE(windows->flags & window_flag_update);
  EXPECT_TRUE(second->flags & window_flag_update);
  EXPECT_TRUE(window_is_in_list(second));
  window_delete_window(second);
  EXPECT_FALSE(window_is_in_list(second));
}

} // namespace
