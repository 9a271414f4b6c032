// The top line, point and deletion of a window.
#include "info/session/window-view.h"

#include <climits>

#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/layout.h"
#include "info/screen/window.h"
#include "info/session/echo-area.h"
#include "info/session/history.h"

namespace {

int clamp_to_int(long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

} // namespace

long window_line_offset(const window *win, long line) {
  if (!win->node || line < 0 || line >= win->line_start_count) return 0;
  return static_cast<long>(win->line_starts[static_cast<size_t>(line)] - win->node->text);
}

void set_window_pagetop(window *win, long desired) {
  long last = win->line_start_count - 1;
  if (desired > last) desired = last;
  if (desired < 0) desired = 0;
  if (desired == win->pagetop) return;

  long old_pagetop = win->pagetop;
  win->pagetop = static_cast<int>(desired);

  long line = window_line_of_point(win);
  if (line < desired || line - desired > win->height - 1)
    win->point = window_line_offset(win, desired);
  win->flags |= window_flag_update;

  // Move the rows that stay visible on the terminal instead of drawing them
  // again, unless only one line moves or less than a tenth would stay.
  long distance = desired > old_pagetop ? desired - old_pagetop : old_pagetop - desired;
  long height = win->height;
  if (distance != 1 && distance < height && (height - distance) * 10 >= height) {
    long top = win->top_row;
    if (desired > old_pagetop)
      display_scroll_display(clamp_to_int(top + distance), clamp_to_int(top + height),
                             clamp_to_int(-distance));
    else
      display_scroll_display(clamp_to_int(top), clamp_to_int(top + height - distance),
                             clamp_to_int(distance));
  }
}

void info_show_point(window *win) {
  int old_pagetop = win->pagetop;
  window_adjust_pagetop(win);
  if (win->pagetop != old_pagetop) {
    int chosen = win->pagetop;
    win->pagetop = old_pagetop;
    set_window_pagetop(win, chosen);
  }
  if (win->flags & window_flag_update) display_update_one_window(win);
  display_cursor_at_point(win);
}

void move_to_new_line(window *win, long line) {
  if (!win->node || line < 0 || line >= win->line_start_count) return;
  long goal = window_get_goal_column(win);
  win->goal_column = goal;
  win->point = window_line_offset(win, line);
  win->point += window_chars_to_goal(win, goal);
  info_show_point(win);
}

void info_delete_window_internal(window *win) {
  if (!win || !windows || !windows->next || (win->flags & window_flag_permanent) ||
      !window_is_in_list(win))
    return;
  forget_window_and_nodes(win);
  window_delete_window(win);
  if (echo_area_is_active) echo_area_inform_of_deleted_window(win);
}
