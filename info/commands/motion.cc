// Cursor motion by screen lines, characters and words, line ends, a chosen
// window line, and redrawing.
#include "info/commands/motion.h"

#include <climits>
#include <cwctype>

#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/layout.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/node-walk.h"
#include "info/session/session.h"
#include "info/session/window-view.h"
#include "lib/mbiter.h"

namespace {

int opposite(int count) {
  return count == INT_MIN ? INT_MAX : -count;
}

long node_length(const window *win) {
  return win->node && win->node->length > 0 ? win->node->length : 0;
}

long last_byte(const window *win) {
  long length = node_length(win);
  return length > 0 ? length - 1 : 0;
}

// What word motion sees at a node offset.
enum class char_class { word, separator, malformed };

char_class class_at(const window *win, long offset) {
  if (!win->node || offset < 0 || offset >= win->node->length) return char_class::separator;
  mbiter_multi it;
  mbiter_multi_begin(it, win->node->text + offset, static_cast<size_t>(win->node->length - offset));
  if (!mbiter_multi_more(it) || !it.cur.valid) return char_class::malformed;
  return std::iswalnum(static_cast<wint_t>(it.cur.wc)) ? char_class::word : char_class::separator;
}

char_class class_at_column(const window *win, long column) {
  return class_at(win, win->line_map.offsets[static_cast<size_t>(column)]);
}

long map_used(const window *win) {
  return static_cast<long>(win->line_map.used);
}

long map_offset(const window *win, long column) {
  return win->line_map.offsets[static_cast<size_t>(column)];
}

// Point's screen line. Motion that steps from line to line keeps the line
// map on point's line, so the map says which line that is; looking it up
// from the top line instead would cost the distance to it at every step,
// which on a node of many screen lines makes word motion quadratic.
long point_line(window *win) {
  const line_map &map = win->line_map;
  long count = win->line_start_count;
  if (map.node == win->node && map.used > 0 && static_cast<long>(map.line_index) < count) {
    long line = static_cast<long>(map.line_index);
    long next = line + 1 < count ? window_line_offset(win, line + 1) : LONG_MAX;
    if (window_line_offset(win, line) <= win->point && win->point < next) return line;
  }
  return window_line_of_point(win);
}

// Builds the line map of point's line unless it is already that line's.
void ensure_line_map(window *win) {
  long line = point_line(win);
  const line_map &map = win->line_map;
  if (map.node == win->node && map.used > 0 && static_cast<long>(map.line_index) == line) return;
  line_map_init(&win->line_map, win->node, static_cast<size_t>(line));
  if (win->node) window_scan_line(win, static_cast<int>(line), 0, add_line_map, win);
}

// Point to the start of screen line LINE, with that line's map.
void load_line(window *win, long line) {
  win->point = window_line_offset(win, line);
  line_map_init(&win->line_map, win->node, static_cast<size_t>(line));
  window_scan_line(win, static_cast<int>(line), 0, add_line_map, win);
}

// The first column showing the character at OFFSET on point's line (the last
// column whose offset is not past it, moved back to its character's first
// column), with that character's start in *start; 0 when the line has no
// columns or the offset lies before them.
long column_of(window *win, long offset, long *start) {
  ensure_line_map(win);
  if (map_used(win) == 0 || offset < map_offset(win, 0)) return 0;
  long c = 0;
  while (c + 1 < map_used(win) && map_offset(win, c + 1) <= offset)
    c++;
  while (c > 0 && map_offset(win, c - 1) == map_offset(win, c))
    c--;
  if (start) *start = map_offset(win, c);
  return c;
}

// The offset just after line-map column COLUMN of point's line: the next
// column's, or the start of the next screen line (the node's end on the last).
long offset_after_column(window *win, long column) {
  if (column + 1 < map_used(win)) return map_offset(win, column + 1);
  long line = point_line(win);
  if (line + 1 < win->line_start_count) return window_line_offset(win, line + 1);
  return node_length(win);
}

// Walks to the next (previous) node of the document structure; true when the
// window shows another node afterwards. A walk that asked for a node it could
// not find leaves the window where it is, and motion stops there too instead
// of running the same failing walk for the rest of a large count.
bool walk_forward(window *win) {
  const node *before = win->node;
  return forward_move_node_structure(win, info_scroll_behaviour) == 0 && win->node != before;
}

bool walk_backward(window *win) {
  const node *before = win->node;
  return backward_move_node_structure(win, info_scroll_behaviour) == 0 && win->node != before;
}

// After a walk backward: the new node's last page when it is longer than the
// window.
void show_last_page(window *win) {
  if (win->line_start_count > win->height) {
    long top = win->line_start_count - win->height;
    set_window_pagetop(win, top > INT_MAX ? INT_MAX : static_cast<int>(top));
  }
}

} // namespace

int _looking_at_newline(window *win, long offset) {
  if (!win->node || offset < 0 || offset >= win->node->length) return 0;
  if (win->node->text[offset] != '\n') return 0;
  mbiter_multi it;
  mbiter_multi_begin(it, win->node->text + offset, static_cast<size_t>(win->node->length - offset));
  return mbiter_multi_more(it) && it.cur.valid && it.cur.wc == L'\n' ? 1 : 0;
}

int point_next_line(window *win) {
  long line = point_line(win);
  if (line + 1 >= win->line_start_count) return 1;
  load_line(win, line + 1);
  return 0;
}

int point_prev_line(window *win) {
  long line = point_line(win);
  if (line <= 0 || win->line_start_count <= 0) return 1;
  load_line(win, line - 1);
  return 0;
}

int point_forward_char(window *win) {
  ensure_line_map(win);
  long column = map_used(win);
  if (map_used(win) > 0) {
    column = column_of(win, win->point, nullptr);
    // Past every column of point's character (a tab or "^A" has several).
    long here = map_offset(win, column);
    while (column < map_used(win) && map_offset(win, column) == here)
      column++;
  }
  if (column >= map_used(win)) {
    if (point_next_line(win)) return 1;
    if (map_used(win) == 0) return 0; // a line without columns: its start
    column = 0;
  }
  win->point = map_offset(win, column);
  return 0;
}

int point_backward_char(window *win) {
  ensure_line_map(win);
  long column = -1;
  if (map_used(win) > 0) {
    long start = win->point;
    column = column_of(win, win->point, &start);
    if (win->point < map_offset(win, 0)) start = map_offset(win, 0);
    while (column >= 0 && map_offset(win, column) == start)
      column--;
  }
  if (column < 0) {
    if (point_prev_line(win)) return 1;
    if (map_used(win) == 0) return 0;
    column = map_used(win) - 1;
  }
  win->point = map_offset(win, column);
  return 0;
}

int point_skip_ws_forward(window *win, long *column) {
  long c = *column < 0 ? 0 : *column;
  for (;;) {
    for (; c < map_used(win); c++)
      if (class_at_column(win, c) != char_class::separator) {
        *column = c;
        return 0;
      }
    if (point_next_line(win)) return 1;
    c = 0;
  }
}

int point_skip_ws_backward(window *win, long *column) {
  long c = *column;
  for (;;) {
    if (c >= map_used(win)) c = map_used(win) - 1;
    for (; c >= 0; c--)
      if (class_at_column(win, c) != char_class::separator) {
        *column = c;
        return 0;
      }
    if (point_prev_line(win)) return 1;
    c = map_used(win) - 1;
  }
}

int point_forward_word(window *win) {
  long c = column_of(win, win->point, &win->point);
  if (point_skip_ws_forward(win, &c)) return 1;
  // The word, on into the next screen line when it is wrapped there.
  for (;;) {
    while (c < map_used(win) && class_at_column(win, c) == char_class::word)
      c++;
    if (c < map_used(win)) break;
    if (point_next_line(win)) return 1;
    c = 0;
  }
  if (point_skip_ws_forward(win, &c)) return 1;
  win->point = map_offset(win, c);
  return 0;
}

int point_backward_word(window *win) {
  long c = column_of(win, win->point, &win->point);
  for (;;) {
    if (c <= 0) {
      if (point_prev_line(win)) return 1;
      c = map_used(win);
    }
    c -= 1;
    if (point_skip_ws_backward(win, &c)) return 1;
    for (; c >= 0; c--)
      if (class_at_column(win, c) != char_class::word) {
        win->point = offset_after_column(win, c);
        return 0;
      }
    // The word reaches column 0: it starts here when the screen line starts
    // the node or a logical line, else it goes on from the line above.
    long first = map_offset(win, 0);
    if (first == 0 || _looking_at_newline(win, first - 1)) {
      win->point = first;
      return 0;
    }
  }
}

void info_next_line(window *win, int count, int key) {
  if (count < 0) {
    info_prev_line(win, opposite(count), key);
    return;
  }
  walk_scope scope;
  long left = count;
  while (left > 0 && win->node) {
    long line = window_line_of_point(win);
    long step = win->line_start_count - line;
    if (step > left) step = left;
    if (step < 1) step = 1;
    left -= step;
    if (line + step < win->line_start_count) {
      move_to_new_line(win, line + step);
      continue;
    }
    // Off the end of the node: the rest of the count goes on in the next.
    if (!cursor_movement_scrolls_p || !walk_forward(win)) break;
    move_to_new_line(win, 0);
  }
}

void info_prev_line(window *win, int count, int key) {
  if (count < 0) {
    info_next_line(win, opposite(count), key);
    return;
  }
  walk_scope scope;
  long left = count;
  while (left > 0 && win->node) {
    long line = window_line_of_point(win);
    long step = line + 1 < left ? line + 1 : left;
    left -= step;
    long target = line - step;
    if (target >= 0) {
      move_to_new_line(win, target);
      continue;
    }
    if (!cursor_movement_scrolls_p || !walk_backward(win)) break;
    show_last_page(win);
    move_to_new_line(win, win->line_start_count - 1);
  }
}

void info_end_of_line(window *win, int, int) {
  if (!win->node) return;
  long p = window_end_of_line(win);
  if (p < 0) p = 0;
  if (p != win->point) {
    win->point = p;
    info_show_point(win);
  }
}

void info_beginning_of_line(window *win, int, int) {
  if (!win->node) return;
  long remembered = win->point;
  long start = 0;
  for (;;) {
    ensure_line_map(win);
    long line = point_line(win);
    start = map_used(win) > 0 ? map_offset(win, 0) : window_line_offset(win, line);
    // A wrapped continuation line belongs to the logical line above it.
    if (start == 0 || _looking_at_newline(win, start - 1) || line == 0) break;
    if (point_prev_line(win)) break;
  }
  if (start != remembered) {
    win->point = start;
    info_show_point(win);
  } else {
    win->point = remembered;
  }
}

void info_forward_char(window *win, int count, int key) {
  if (count < 0) {
    info_backward_char(win, opposite(count), key);
    return;
  }
  walk_scope scope;
  if (!win->node) return;
  for (long i = 0; i < count; i++) {
    if (point_forward_char(win) == 0) continue;
    if (cursor_movement_scrolls_p && walk_forward(win)) {
      win->point = 0;
      continue;
    }
    win->point = last_byte(win);
    break;
  }
  info_show_point(win);
}

void info_backward_char(window *win, int count, int key) {
  if (count < 0) {
    info_forward_char(win, opposite(count), key);
    return;
  }
  walk_scope scope;
  if (!win->node) return;
  for (long i = 0; i < count; i++) {
    if (point_backward_char(win) == 0) continue;
    if (cursor_movement_scrolls_p && walk_backward(win)) {
      win->point = last_byte(win);
      show_last_page(win);
      continue;
    }
    win->point = 0;
    break;
  }
  info_show_point(win);
}

void info_forward_word(window *win, int count, int key) {
  if (count < 0) {
    info_backward_word(win, opposite(count), key);
    return;
  }
  walk_scope scope;
  if (!win->node) return;
  for (long i = 0; i < count; i++) {
    long before = win->point;
    if (point_forward_word(win) == 0) {
      // A step that did not move (in front of a malformed byte) would not
      // move on any later step either.
      if (win->point == before) break;
      continue;
    }
    if (cursor_movement_scrolls_p && walk_forward(win)) {
      win->point = 0;
      continue;
    }
    break;
  }
  info_show_point(win);
}

void info_backward_word(window *win, int count, int key) {
  if (count < 0) {
    info_forward_word(win, opposite(count), key);
    return;
  }
  walk_scope scope;
  if (!win->node) return;
  for (long i = 0; i < count; i++) {
    long before = win->point;
    if (point_backward_word(win) == 0) {
      if (win->point == before) break;
      continue;
    }
    if (cursor_movement_scrolls_p && walk_backward(win)) {
      show_last_page(win);
      win->point = node_length(win);
      continue;
    }
    break;
  }
  info_show_point(win);
}

void info_move_to_window_line(window *win, int count, int) {
  if (!win->node) return;
  long top = win->pagetop;
  long target;
  if (!info_explicit_arg && count == 1)
    target = top + win->height / 2;
  else if (count < 0)
    target = top + win->height + count;
  else
    target = top + count;
  if (target > top + win->height - 1) target = top + win->height - 1;
  if (target < top) target = top;
  if (target > win->line_start_count - 1) target = win->line_start_count - 1;
  if (target < 0) target = 0;
  win->point = window_line_offset(win, target);
}

void info_redraw_display(window *win, int count, int) {
  if ((!info_explicit_arg && count == 1) || echo_area_is_active) {
    terminal_clear_screen();
    display_clear_display(the_display);
    window_mark_chain(windows, window_flag_update);
    display_update_display(windows);
    return;
  }
  long row = count < 0 ? win->height + count : count;
  if (row > win->height - 1) row = win->height - 1;
  if (row < 0) row = 0;
  long line = window_line_of_point(win);
  if (line - win->pagetop != row) {
    long top = line - row;
    set_window_pagetop(win, top < 0 ? 0 : static_cast<int>(top > INT_MAX ? INT_MAX : top));
  }
}
