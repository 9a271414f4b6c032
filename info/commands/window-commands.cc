// Window commands: moving between windows, splitting, deleting, keeping one
// window, scrolling the other window, growing, tiling, line wrap and the
// search mode.  The geometry is the window list's; these commands keep the
// histories and the footnotes window in step and report refusals.

#include <libintl.h>

#include <climits>
#include <memory>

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
#include "info/session/variables.h"
#include "info/session/window-view.h"

#define _(text) gettext(text)

namespace {

int negated(int count) {
  return count == INT_MIN ? INT_MAX : -count;
}

window *last_window() {
  window *w = windows;
  while (w && w->next)
    w = w->next;
  return w;
}

int window_count() {
  int n = 0;
  for (window *w = windows; w; w = w->next)
    n++;
  return n;
}

// The stops of the next/prev cycle: every window, and the echo area while a
// read is active.  After the first step the walk repeats with this period,
// so a huge count costs no more than one round.
int reduced_count(int count) {
  int period = window_count() + (echo_area_is_active ? 1 : 0);
  if (period > 0 && count > period) count = (count - 1) % period + 1;
  return count;
}

// The window reached is made active; the footnotes follow it when they are
// kept automatically.
void make_active(window *w) {
  if (w == active_window) return;
  if (auto_footnotes_p) info_get_or_remove_footnotes(w);
  w->flags |= window_flag_update;
  active_window = w;
}

} // namespace

void info_next_window(window *win, int count, int key) {
  if (count < 0) {
    info_prev_window(win, negated(count), key);
    return;
  }
  if (!windows->next && !echo_area_is_active) {
    info_error("%s", msg_one_window);
    return;
  }
  window *w = win;
  for (count = reduced_count(count); count > 0; count--) {
    if (w->next)
      w = w->next;
    else if (echo_area_is_active && w != the_echo_area)
      w = the_echo_area;
    else
      w = windows;
  }
  make_active(w);
}

void info_prev_window(window *win, int count, int key) {
  if (count < 0) {
    info_next_window(win, negated(count), key);
    return;
  }
  if (!windows->next && !echo_area_is_active) {
    info_error("%s", msg_one_window);
    return;
  }
  window *w = win;
  for (count = reduced_count(count); count > 0; count--) {
    if (w == the_echo_area || (w == windows && !echo_area_is_active))
      w = last_window();
    else if (w == windows)
      w = the_echo_area;
    else if (w->prev)
      w = w->prev;
    else
      w = last_window();
  }
  make_active(w);
}

void info_split_window(window *win, int, int) {
  window *saved = active_window;
  active_window = win;
  window *split = window_make_window(win->node);
  active_window = saved;
  if (!split) {
    info_error("%s", msg_win_too_small);
    return;
  }
  info_show_point(win);

  // The new window shows the same node; an internal one (help, completions,
  // index results) is not worth a second view, so the new window shows the
  // oldest real node of the histories instead, read anew.
  std::shared_ptr<node> shown;
  if (internal_info_node_p(split->node)) {
    for (const auto &record : info_windows) {
      for (int i = 0; i < record->nodes_index && !shown; i++) {
        const node *n = record->nodes[static_cast<size_t>(i)].get();
        if (!n || internal_info_node_p(n)) continue;
        const std::string &file = n->split_parent.empty() ? n->source_path : n->split_parent;
        std::unique_ptr<node> fresh = info_get_node(file.c_str(), n->name.c_str(), 0);
        if (fresh) {
          shown = std::move(fresh);
          window_set_node_of_window(split, shown.get());
        }
      }
      if (shown) break;
    }
  }
  if (!shown) {
    shown = window_shared_node(win);
    // A window outside the histories still gives the new window a record
    // of its own that keeps the text alive.
    if (!shown && split->node) shown = std::make_shared<node>(*split->node);
    if (shown && split->node != shown.get()) split->node = shown.get();
  }

  split->pagetop = win->pagetop;
  if (auto_tiling_p)
    window_tile_windows(0);
  else
    window_adjust_pagetop(split);
  remember_window_and_node(split, shown);
}

void info_delete_window(window *win, int, int) {
  if (!windows->next) {
    info_error("%s", msg_cant_kill_last);
    return;
  }
  if (win->flags & window_flag_permanent) {
    info_error("%s", _("Cannot delete a permanent window"));
    return;
  }
  info_delete_window_internal(win);
  if (auto_footnotes_p) info_get_or_remove_footnotes(active_window);
  if (auto_tiling_p) window_tile_windows(0);
}

void info_keep_one_window(window *win, int, int) {
  int old_pagetop = win->pagetop;
  long old_top = win->top_row;
  long old_bottom = win->top_row + win->height;
  int deleted = 0;
  for (;;) {
    window *victim = nullptr;
    for (window *w = windows; w; w = w->next)
      if (w != win && !(w->flags & window_flag_permanent)) {
        victim = w;
        break;
      }
    if (!victim) break;
    info_delete_window_internal(victim);
    // A window that could not go (the last one) ends the search.
    if (window_is_in_list(victim)) break;
    deleted++;
  }
  if (deleted > 0)
    display_scroll_display(
        static_cast<int>(old_top), static_cast<int>(old_bottom),
        static_cast<int>((win->top_row - old_top) - (win->pagetop - old_pagetop)));
  win->flags |= window_flag_update;
}

void info_scroll_other_window(window *win, int count, int key) {
  if (!windows->next) {
    info_error("%s", msg_one_window);
    return;
  }
  window *other = win->next ? win->next : win->prev;
  // Called from outside the list (the echo area): the first other window.
  if (!other) other = windows != win ? windows : windows->next;
  info_scroll_forward(other, count, key);
}

void info_scroll_other_window_backward(window *win, int count, int key) {
  info_scroll_other_window(win, negated(count), key);
}

void info_grow_window(window *win, int count, int) {
  window_change_window_height(win, count);
}

void info_tile_windows(window *, int, int) {
  window_tile_windows(1);
}

void info_toggle_wrap(window *win, int, int) {
  window_toggle_wrap(win);
}

void info_toggle_regexp(window *, int, int) {
  use_regex = use_regex ? 0 : 1;
  window_message_in_echo_area("%s", use_regex ? _("Using regular expressions for searches.")
                                              : _("Using literal strings for searches."));
}
