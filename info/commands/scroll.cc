// Paging and line scrolling, and the ends of a node.
#include "info/commands/scroll.h"

#include <libintl.h>

#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "info/document/filesys.h"
#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/layout.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-walk.h"
#include "info/session/session.h"
#include "info/session/window-view.h"

#define _(text) gettext(text)

int default_window_size = -1;
int default_scroll_size = -1;

namespace {

// The count of the opposite command for a negative count.
long magnitude(int count) {
  return -static_cast<long>(count);
}

int clamp_to_int(long value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The size of a plain page: the last two lines of the window become its
// first two. At least one line, so that a window of one or two lines still
// pages.
long page_size(const window *win) {
  long size = win->height - 2;
  return size < 1 ? 1 : size;
}

} // namespace

void _scroll_forward(window *win, int count, int key, int behaviour) {
  if (count < 0) {
    _scroll_backward(win, clamp_to_int(magnitude(count)), key, behaviour);
    return;
  }
  long pagetop = win->pagetop;
  long desired;
  if (default_window_size > 0) {
    desired = pagetop + default_window_size;
  } else if (info_explicit_arg || count != 1) {
    desired = pagetop + count;
  } else {
    desired = pagetop + page_size(win);
    if (desired > win->line_start_count) {
      if (forward_move_node_structure(win, behaviour)) info_end_of_node(win, 1, 0);
      return;
    }
  }
  if (desired >= win->line_start_count) desired = win->line_start_count - 2;
  if (desired < pagetop) return;
  set_window_pagetop(win, desired);
}

void _scroll_backward(window *win, int count, int key, int behaviour) {
  if (count < 0) {
    _scroll_forward(win, clamp_to_int(magnitude(count)), key, behaviour);
    return;
  }
  long pagetop = win->pagetop;
  long desired;
  if (default_window_size > 0) {
    desired = pagetop - default_window_size;
  } else if (info_explicit_arg || count != 1) {
    desired = pagetop - count;
  } else {
    desired = pagetop - page_size(win);
    if (desired < 0 && pagetop == 0) {
      if (backward_move_node_structure(win, behaviour) == 0 && cursor_movement_scrolls_p)
        info_end_of_node(win, 1, 0);
      win->point = window_line_offset(win, win->pagetop);
      return;
    }
  }
  if (desired < 0) desired = 0;
  set_window_pagetop(win, desired);
  win->point = window_line_offset(win, win->pagetop);
}

void info_scroll_forward(window *win, int count, int key) {
  _scroll_forward(win, count, key, info_scroll_behaviour);
}

void info_scroll_forward_set_window(window *win, int count, int key) {
  if (info_explicit_arg) default_window_size = count;
  _scroll_forward(win, count, key, info_scroll_behaviour);
}

void info_scroll_forward_page_only(window *win, int count, int key) {
  _scroll_forward(win, count, key, scroll_behaviour_page_only);
}

void info_scroll_forward_page_only_set_window(window *win, int count, int key) {
  if (info_explicit_arg) default_window_size = count;
  _scroll_forward(win, count, key, scroll_behaviour_page_only);
}

void info_scroll_backward(window *win, int count, int key) {
  _scroll_backward(win, count, key, info_scroll_behaviour);
}

void info_scroll_backward_set_window(window *win, int count, int key) {
  if (info_explicit_arg) default_window_size = count;
  _scroll_backward(win, count, key, info_scroll_behaviour);
}

void info_scroll_backward_page_only(window *win, int count, int key) {
  _scroll_backward(win, count, key, scroll_behaviour_page_only);
}

void info_scroll_backward_page_only_set_window(window *win, int count, int key) {
  if (info_explicit_arg) default_window_size = count;
  _scroll_backward(win, count, key, scroll_behaviour_page_only);
}

void info_down_line(window *win, int count, int key) {
  if (count < 0) {
    info_up_line(win, clamp_to_int(magnitude(count)), key);
    return;
  }
  long desired = static_cast<long>(win->pagetop) + count;
  if (desired >= win->line_start_count) desired = win->line_start_count - 2;
  if (desired < win->pagetop) return;
  set_window_pagetop(win, desired);
}

void info_up_line(window *win, int count, int key) {
  if (count < 0) {
    info_down_line(win, clamp_to_int(magnitude(count)), key);
    return;
  }
  long desired = static_cast<long>(win->pagetop) - count;
  set_window_pagetop(win, desired < 0 ? 0 : desired);
}

namespace {
int half_screen_size(int count) {
  if (info_explicit_arg) default_scroll_size = count;
  if (default_scroll_size > 0) return default_scroll_size;
  return clamp_to_int((the_screen ? the_screen->height + 1 : 1) / 2);
}
} // namespace

void info_scroll_half_screen_down(window *win, int count, int key) {
  if (count < 0) {
    info_scroll_half_screen_up(win, clamp_to_int(magnitude(count)), key);
    return;
  }
  info_down_line(win, half_screen_size(count), key);
}

void info_scroll_half_screen_up(window *win, int count, int key) {
  if (count < 0) {
    info_scroll_half_screen_down(win, clamp_to_int(magnitude(count)), key);
    return;
  }
  info_up_line(win, half_screen_size(count), key);
}

void info_beginning_of_node(window *win, int, int) {
  win->point = 0;
  win->pagetop = 0;
  win->flags |= window_flag_update;
}

void info_end_of_node(window *win, int, int) {
  long last = win->node ? win->node->length - 1 : 0;
  win->point = last < 0 ? 0 : last;
  info_show_point(win);
}

void info_global_next_node(window *win, int count, int key) {
  if (count < 0) {
    info_global_prev_node(win, clamp_to_int(magnitude(count)), key);
    return;
  }
  walk_scope scope;
  for (long i = 0; i < count && !info_error_was_printed; i++)
    forward_move_node_structure(win, scroll_behaviour_continuous);
}

void info_global_prev_node(window *win, int count, int key) {
  if (count < 0) {
    info_global_next_node(win, clamp_to_int(magnitude(count)), key);
    return;
  }
  walk_scope scope;
  for (long i = 0; i < count && !info_error_was_printed; i++)
    backward_move_node_structure(win, scroll_behaviour_continuous);
}
