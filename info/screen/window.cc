// Window list and geometry.
#include "info/screen/window.h"

#include <algorithm>
#include <memory>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"

// Keeps the text windows in a doubly linked list from top to bottom and divides the screen rows
// among them. Below each window's text is one row for its mode line, and the echo area takes the
// bottom row; the_screen and the_echo_area are not in the list. window_initialize_windows must run
// first. Later operations move rows between neighbours so that heights, mode lines and echo area
// still add up to the screen height, then call window_adjust_pagetop to keep point visible.
// Changed windows get window_flag_update for a later redraw.
window *windows = nullptr;
window *active_window = nullptr;
window *the_screen = nullptr;
window *the_echo_area = nullptr;
// Both callbacks serve the deletions forced by a shrinking screen in window_new_screen_size, one
// before and one after; window_delete_window itself calls neither.
void (*window_deletion_notifier)(window *win) = nullptr;
void (*window_deleted_hook)(window *win) = nullptr;
// The keymaps are copied into windows when these are set up, so they must be assigned before
// window_initialize_windows runs.
keymap_entry *window_info_keymap = nullptr;
keymap_entry *window_echo_area_keymap = nullptr;
int window_scroll_step = 1;

namespace {

// Every window record made here; a record lives until window_delete_window.
std::vector<std::unique_ptr<window>> records;

// The vector holds pointers, so a window keeps its address while other records are added or
// erased.
window *new_window() {
  records.push_back(std::make_unique<window>());
  return records.back().get();
}

void free_window(window *win) {
  auto it = std::find_if(records.begin(), records.end(),
                         [win](const std::unique_ptr<window> &p) { return p.get() == win; });
  if (it != records.end()) records.erase(it);
}

// At least 1 after set-up, since window_delete_window refuses to remove the last window.
// window_new_screen_size divides by this number.
int count_windows() {
  int n = 0;
  for (window *w = windows; w; w = w->next)
    n++;
  return n;
}

// Installed as info_find_window_hook. Returns the first match from the top and skips windows
// without a node.
window *find_window(info_window_test test, const void *closure) {
  for (window *w = windows; w; w = w->next)
    if (w->node && test(w->node, closure)) return w;
  return nullptr;
}

// After new line starts: the top line is the screen line that now holds the
// byte the old top line started with.
void keep_top_byte(window *win, const char *old_top) {
  // Line starts ascend, so the last one not beyond old_top is wanted. With starts at bytes 0, 40
  // and 80 and an old top at byte 60, pagetop becomes 1. Without an old top the window goes back
  // to its first line.
  win->pagetop = 0;
  if (!old_top) return;
  for (long i = 1; i < win->line_start_count && win->line_starts[static_cast<size_t>(i)] <= old_top;
       i++)
    win->pagetop = static_cast<int>(i);
}

// A screen of HEIGHT rows gives COUNT windows more than three rows each
// (text and mode line) beside the echo area.
bool windows_fit(long height, int count) {
  return (height - (the_echo_area->height + 1)) / count > 3;
}

} // namespace

int window_least_screen_height() {
  int count = std::max(count_windows(), 1);
  int height = static_cast<int>(the_echo_area->height) + 3;
  while (!windows_fit(height, count))
    height++;
  return height;
}

void window_initialize_windows(int width, int height) {
  the_screen = new_window();
  the_echo_area = new_window();
  window *first = new_window();
  first->flags = window_flag_visible;
  the_echo_area->flags = window_flag_permanent | window_flag_visible | window_flag_no_modeline;
  the_screen->flags = window_flag_permanent;
  the_echo_area->height = 1;
  // From the still-zero screen height, so that the layout below leaves room
  // for the mode line and the echo area.
  first->height = the_screen->height - 1 - the_echo_area->height;
  windows = active_window = first;
  info_find_window_hook = find_window;
  // The first window enters with height -2, and the whole screen height is added to it as growth:
  // on 24 rows it gets 22, which with the mode line and the echo area makes 24.
  window_new_screen_size(width, height);
  if (first->height < 0) first->height = 0; // a 0 by 0 screen changes nothing above
  the_echo_area->keymap = window_echo_area_keymap;
  first->keymap = window_info_keymap;
}

void window_new_screen_size(int width, int height) {
  if (width == the_screen->width && height == the_screen->height) return;
  if (height < the_echo_area->height + 3) height = 0;
  if (width < 0) width = 0;

  int numwins = count_windows();
  while (!windows_fit(height, numwins)) {
    if (numwins == 1) {
      windows->height = 0;
      windows->pagetop = 0;
      windows->line_starts = {};
      windows->logical_line_numbers = {};
      windows->line_start_count = 0;
      window_line_map_init(windows);
      break;
    }
    window *victim = windows;
    for (window *w = windows; w; w = w->next)
      if (w->flags & window_flag_temporary) {
        victim = w;
        break;
      }
    if (window_deletion_notifier) window_deletion_notifier(victim);
    window_delete_window(victim);
    if (window_deleted_hook) window_deleted_hook(victim);
    numwins--;
  }

  long delta = height - the_screen->height;
  the_screen->width = width;
  the_screen->height = height;
  the_echo_area->top_row = height - the_echo_area->height;
  the_echo_area->width = width;
  the_echo_area->flags |= window_flag_update;
  // What the echo area shows is laid out again for the new width.
  if (the_echo_area->node) recalculate_line_starts(the_echo_area);

  // A window left without lines stays so until the screen grows again.
  if (numwins == 1 && windows->height == 0 && delta <= 0) return;

  long share = delta / numwins;
  long leftover = delta - share * numwins;
  for (window *w = windows; w; w = w->next) {
    if (w->width != width && !(w->flags & window_flag_no_modeline)) {
      w->width = width;
      w->modeline.clear();
    }
    if (w->height == 0 && numwins == 1) {
      // Back from a screen too small for any text: the whole new height.
      w->height = height - (the_echo_area->height + 1);
    } else {
      w->height += share;
      if (w->height == share) w->height -= the_echo_area->height + 1;
    }
    if (w->prev) w->top_row = w->prev->top_row + w->prev->height + 1;
    if (!w->next) w->height += leftover;
    if (w->node) {
      const char *old_top = w->pagetop >= 0 && w->pagetop < w->line_start_count
                                ? w->line_starts[static_cast<size_t>(w->pagetop)]
                                : nullptr;
      recalculate_line_starts(w);
      keep_top_byte(w, old_top);
    }
    w->flags |= window_flag_update;
  }

  // Whenever the screen shrank, the windows must still all fit.
  if (delta < 0 && numwins > 1 && windows->height != 0) {
    long available = height - (numwins + the_echo_area->height);
    bool retile = false;
    for (window *w = windows; w; w = w->next)
      if (w->height < 2 || w->height > available) retile = true;
    if (retile) {
      for (window *w = windows; w; w = w->next) {
        w->height = available / numwins;
        if (w->prev) w->top_row = w->prev->top_row + w->prev->height + 1;
        if (!w->next) w->height += available % numwins;
      }
    }
  }

  for (window *w = windows; w; w = w->next) {
    if (w->height < 0) w->height = 0;
    if (w->width < 0) w->width = 0;
    window_adjust_pagetop(w);
  }
}

// Splits the active window and puts the new one below it, showing n or, when n is null, the active
// window's node. Returns null when the active window has fewer than 6 rows. The active window
// stays active.
window *window_make_window(struct node *n) {
  window *active = active_window;
  if (!n) n = active->node;
  if (active->height / 2 < 3) return nullptr;

  window *w = new_window();
  w->width = the_screen->width;
  // The extra 1 pays for the new mode line. From 20 rows the new window gets 9 and the old one
  // keeps 10; the new one starts 11 rows below the old top, just after the old window's mode line.
  w->height = active->height / 2 - 1;
  w->top_row = active->top_row + (active->height - w->height);
  w->keymap = window_info_keymap;
  w->flags = window_flag_update | window_flag_visible;
  // Height must be set by now, because this call places pagetop so that point fits into it.
  window_set_node_of_window(w, n);

  active->height -= w->height + 1;
  active->flags |= window_flag_update;
  window_adjust_pagetop(active);
  window_make_modeline(active);

  w->prev = active;
  w->next = active->next;
  if (active->next) active->next->prev = w;
  active->next = w;
  return w;
}

// Rows come from or go to the direct neighbours only, so the total stays the same. A request that
// cannot be met in full is dropped rather than reduced.
void window_change_window_height(window *win, int amount) {
  if (!windows->next || amount == 0 || !window_is_in_list(win)) return;
  window *next = win->next;
  window *prev = win->prev;

  if (amount < 0) {
    long n = -static_cast<long>(amount);
    // A shrinking window keeps at least two rows.
    if (win->height - n < 2) return;
    win->height -= n;
    // The shorter neighbour gets the rows, the lower one on a tie. When it is the upper one, this
    // window's top moves down; otherwise the lower window's top moves up.
    if ((prev && next && prev->height < next->height) || (prev && !next)) {
      prev->height += n;
      win->top_row += n;
      window_adjust_pagetop(prev);
    } else {
      next->height += n;
      next->top_row -= n;
      window_adjust_pagetop(next);
    }
  } else {
    long n = amount;
    // A neighbour can spare what it has beyond three rows.
    long spare_next = next ? next->height - 3 : 0;
    long spare_prev = prev ? prev->height - 3 : 0;
    if (n > spare_next + spare_prev) return;
    auto from_next = [&](long k) {
      next->height -= k;
      next->top_row += k;
      win->height += k;
    };
    auto from_prev = [&](long k) {
      prev->height -= k;
      win->top_row -= k;
      win->height += k;
    };
    // One neighbour gives everything if it still has at least as much to spare as the other
    // afterwards.
    if (next && (!prev || spare_next - n >= spare_prev)) {
      from_next(n);
    } else if (prev && (!next || spare_prev - n >= spare_next)) {
      from_prev(n);
    } else {
      // Both give: first even out their spare lines, then alternate.
      long diff = spare_next - spare_prev;
      if (diff > 0)
        from_next(diff);
      else
        from_prev(-diff);
      // With 5 and 2 rows to spare and 5 wanted, the lower neighbour first gives 3, which leaves 2
      // and 2. Then each gives one, and both end with 1 to spare.
      n -= diff > 0 ? diff : -diff;
      while (n > 0) {
        if (n & 1)
          from_prev(1);
        else
          from_next(1);
        n--;
      }
    }
    if (next) window_adjust_pagetop(next);
    if (prev) window_adjust_pagetop(prev);
  }
  if (prev) prev->flags |= window_flag_update;
  if (next) next->flags |= window_flag_update;
  win->flags |= window_flag_update;
  window_adjust_pagetop(win);
}

// Evens out the heights of the counted windows. Style 1 counts them all; other styles leave
// windows on internal nodes at their height. Heights 10, 4 and 5 become 6, 6 and 7, the last
// counted window taking the remainder.
void window_tile_windows(int style) {
  auto counted = [style](const window *w) { return style == 1 || !internal_info_node_p(w->node); };
  long total = 0;
  int count = 0;
  window *last = nullptr;
  for (window *w = windows; w; w = w->next)
    if (counted(w)) {
      total += w->height;
      count++;
      last = w;
    }
  if (count < 2 || the_screen->height == 0) return;
  for (window *w = windows; w; w = w->next)
    if (counted(w)) w->height = total / count + (w == last ? total % count : 0);
  // Windows that kept their height may still have to move, so the top rows are worked out again
  // for the whole list.
  for (window *w = windows; w; w = w->next) {
    if (w->prev) w->top_row = w->prev->top_row + w->prev->height + 1;
    window_adjust_pagetop(w);
    w->flags |= window_flag_update;
  }
}

void window_toggle_wrap(window *win) {
  win->flags ^= window_flag_no_wrap;
  if (win != the_echo_area) {
    // The old line starts are moved aside before the new layout, because the display code needs
    // both to compare them. If pagetop changed as well, that comparison is skipped and the update
    // flag alone remains.
    std::vector<const char *> old_starts = std::move(win->line_starts);
    std::vector<long> old_numbers = std::move(win->logical_line_numbers);
    long old_count = win->line_start_count;
    int old_pagetop = win->pagetop;
    calculate_line_starts(win);
    window_adjust_pagetop(win);
    if (win->pagetop == old_pagetop)
      display_scroll_line_starts(win, old_pagetop, old_starts, old_count);
  }
  win->flags |= window_flag_update;
}

void window_set_node_of_window(window *win, struct node *n) {
  win->node = n;
  // The old position belongs to another text, so it is reset before the new lines are laid out.
  // Point then goes to the node's initial point, and window_adjust_pagetop scrolls there if it
  // lies below the first screenful. A null node leaves both at 0.
  win->pagetop = 0;
  win->point = 0;
  recalculate_line_starts(win);
  win->flags |= window_flag_update;
  win->point = n ? n->initial_point : 0;
  window_adjust_pagetop(win);
  window_make_modeline(win);
}

// Does nothing for null, for the last window, for a permanent one or for one outside the list.
// Otherwise the record is freed at the end, so callers must drop their pointer.
void window_delete_window(window *win) {
  if (!win || (win == windows && !win->next) || (win->flags & window_flag_permanent) ||
      !window_is_in_list(win))
    return;
  window *next = win->next;
  window *prev = win->prev;
  if (prev)
    prev->next = next;
  else
    windows = next;
  if (next) next->prev = prev;

  // The window below becomes active, or the one above when the bottom window goes.
  if (active_window == win) active_window = next ? next : prev;

  // The rows go to the active window if it is a neighbour, else to the one below, else to the one
  // above.
  window *receiver;
  if (next && next == active_window)
    receiver = next;
  else if (prev && prev == active_window)
    receiver = prev;
  else
    receiver = next ? next : prev;

  if (receiver == next) {
    receiver->top_row = win->top_row;
    // The receiver now starts higher up, so its top line moves back by the rows gained and its
    // text stays where it was on the screen. Removing a 5-row window turns pagetop 10 into 4; near
    // the start of the text it stops at 0.
    receiver->pagetop = std::max(0L, receiver->pagetop - (win->height + 1));
  }
  receiver->height += win->height + 1;
  receiver->flags |= window_flag_update;
  free_window(win);
}

void window_adjust_pagetop(window *win) {
  if (!win->node) return;
  long line = window_line_of_point(win);
  long top = win->pagetop;
  long h = win->height;
  if (top <= line && line - top <= h - 1) return;
  long s = window_scroll_step;
  if (s < 0 || s >= h)
    top = line - (h - 1) / 2;
  else if (top - s <= line && line < top)
    top -= s;
  else if (line > top && line - (top + s) < h)
    top += s;
  else
    top = line - (h - 1) / 2;
  win->pagetop = static_cast<int>(std::max(0L, top));
  win->flags |= window_flag_update;
}

void window_mark_chain(window *chain, int flag) {
  for (window *w = chain; w; w = w->next)
    w->flags |= flag;
}

void window_unmark_chain(window *chain, int flag) {
  for (window *w = chain; w; w = w->next)
    w->flags &= ~flag;
}

void window_get_state(window *win, window_state *state) {
  state->node = win->node;
  state->pagetop = win->pagetop;
  state->point = win->point;
}

void window_set_state(window *win, const window_state *state) {
  // Must come first, because setting a node resets pagetop and point. The saved values are then
  // stored as they are, without a check that point is visible.
  if (win->node != state->node) window_set_node_of_window(win, state->node);
  win->pagetop = state->pagetop;
  win->point = state->point;
}

void window_goto_percentage(window *win, int percent) {
  long top = 0;
  if (percent > 0 && win->line_start_count > 0) {
    top = static_cast<long>(static_cast<long long>(percent) * win->line_start_count / 100);
    top = std::min(top, win->line_start_count - 1);
  }
  win->pagetop = static_cast<int>(top);
  // Point is a byte offset into the node's text, so the line's start pointer is turned into a
  // distance from the beginning.
  win->point = win->node && win->line_start_count > 0
                   ? static_cast<long>(win->line_starts[static_cast<size_t>(top)] - win->node->text)
                   : 0;
  win->flags |= window_flag_update;
  window_make_modeline(win);
}

// Compares addresses without reading through win; null, the_screen and the_echo_area give false.
bool window_is_in_list(const window *win) {
  for (window *w = windows; w; w = w->next)
    if (w == win) return true;
  return false;
}
