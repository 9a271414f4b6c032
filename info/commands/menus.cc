// Menu and cross-reference commands.
#include "info/commands/menus.h"

#include <libintl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "info/document/info-utils.h"
#include "info/document/man.h"
#include "info/document/nodes.h"
#include "info/document/search.h"
#include "info/screen/echo.h"
#include "info/screen/layout.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/completion.h"
#include "info/session/info.h"
#include "info/session/node-search.h"
#include "info/session/node-select.h"
#include "info/session/node-walk.h"
#include "info/session/session.h"
#include "info/session/window-view.h"
#include "lib/mbscasecmp.h"

#define _(text) gettext(text)

namespace {

constexpr std::string_view menu_line = "\n* Menu:";

// A prompt format with its one %s filled in.
std::string with_label(const char *format, const std::string &label) {
  std::string text = format;
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, label);
  return text;
}

// Literal search of STRING in the node's body from START in direction DIR,
// ignoring case: the offset of the match's first byte, or -1.
long search_in_node(std::string_view string, node *n, long start, int dir) {
  return static_cast<long>(info_search_in_node(string, n, start, nullptr, dir, 0, 0));
}

// The offset in the node text where screen line LINE starts; the node's
// length past the last line.
long line_offset(const window *win, long line) {
  if (line < 0 || line >= win->line_start_count ||
      static_cast<size_t>(line) >= win->line_starts.size() || !win->line_starts[line])
    return win->node->length;
  return static_cast<long>(win->line_starts[static_cast<size_t>(line)] - win->node->text);
}

// next-line for a count within the node's screen lines, else nothing: the
// line number a reference may carry.
void internal_next_line(window *win, int count, int key) {
  if (count >= 0 && count < win->line_start_count) info_next_line(win, count, key);
}

std::unique_ptr<reference> copy_as_default(const reference &r) {
  auto copy = std::make_unique<reference>();
  copy->label = r.label;
  copy->target_file = r.target_file;
  copy->target_node = r.target_node;
  copy->target_line = r.target_line;
  return copy;
}

// The reference offered by default: the menu item starting on point's line,
// or the cross reference nearest to point (in a man page, one on point's
// line). None on the "* Menu:" line itself.
std::unique_ptr<reference> default_reference(window *win, const reference_list &list, bool menus) {
  const node *n = win->node;
  long line = window_line_of_point(win);
  long start = line_offset(win, line);
  long end = line_offset(win, line + 1);
  reference_list candidates;
  if (menus) {
    // The newline before the line is part of a menu item's marker.
    if (line != 0 && start > 0) start--;
    search_binding b;
    b.text = n->text;
    b.start = start;
    b.end = end;
    candidates = info_menu_items(&b);
  } else if (n->flags & flag_man_page) {
    search_binding b{n->text, start, end, 0};
    candidates = manpage_xrefs_in_binding(n, &b);
  } else {
    candidates = nearest_xref(list, win->point);
  }
  if (candidates.empty()) return nullptr;
  if (menus && candidates.front()->label == "Menu") return nullptr;

  const reference *chosen = candidates.front().get();
  if (!menus && candidates.size() > 1) {
    const reference *holding = nullptr;
    const reference *before = nullptr;
    for (const auto &c : candidates) {
      if (!holding && c->start <= win->point && win->point <= c->end) holding = c.get();
      if (c->start < win->point) before = c.get();
    }
    if (holding)
      chosen = holding;
    else if (before)
      chosen = before;
  }
  return copy_as_default(*chosen);
}

} // namespace

reference_list nearest_xref(const reference_list &list, long offset) {
  reference_list result;
  const reference *best = nullptr;
  long best_distance = 0;
  for (const auto &r : list) {
    if (r->start <= offset && offset <= r->end) {
      best = r.get();
      break;
    }
    // From the start of the "*Note" before the label, or from its end.
    long from_note = std::labs(offset - (r->start - 5));
    long from_end = std::labs(offset - r->end);
    long distance = from_note < from_end ? from_note : from_end;
    if (!best || distance <= best_distance) {
      best = r.get();
      best_distance = distance;
    }
  }
  if (best) result.push_back(info_copy_reference(*best));
  return result;
}

void info_menu_digit(window *win, int, int key) {
  reference_list menu = info_menu_of_node(win->node);
  if (menu.empty()) {
    info_error("%s", msg_no_menu_node);
    return;
  }
  // A meta digit counts as its digit; a key that is no digit (the command
  // run by name) selects the first item.
  int digit = key > 0x80 ? key & 0x7f : key;
  int item_number = digit >= '0' && digit <= '9' ? digit - '0' : 1;
  const reference *item = nullptr;
  if (item_number == 0)
    item = menu.back().get();
  else if (static_cast<size_t>(item_number) <= menu.size())
    item = menu[static_cast<size_t>(item_number - 1)].get();
  if (!item) {
    info_error(ngettext("There isn't %d item in this menu.", "There aren't %d items in this menu.",
                        static_cast<unsigned long>(item_number)),
               item_number);
    return;
  }
  info_select_reference(win, item);
  if (item->target_line > 0) internal_next_line(win, item->target_line - 1, key);
}

void info_last_menu_item(window *win, int, int) {
  info_menu_digit(win, 1, '0');
}

void info_menu_or_ref_item(window *win, int count, int key, reference_list_builder builder,
                           int ask) {
  (void)count;
  bool menus = builder == info_menu_of_node;
  reference_list list = builder(win->node);
  if (list.empty()) {
    info_error("%s", menus ? msg_no_menu_node : msg_no_xref_node);
    return;
  }
  std::unique_ptr<reference> defentry = default_reference(win, list, menus);

  std::string answer;
  if (!ask) {
    if (!defentry) return;
    answer = defentry->label;
  } else {
    std::string prompt;
    if (defentry)
      prompt = with_label(menus ? _("Menu item (%s): ") : _("Follow xref (%s): "), defentry->label);
    else
      prompt = menus ? _("Menu item: ") : _("Follow xref: ");
    std::optional<std::string> read = info_read_completing_in_echo_area(win, prompt.c_str(), &list);
    win = active_window;
    if (!read) {
      info_abort_key(active_window, 0, 0);
      return;
    }
    if (!read->empty())
      answer = std::move(*read);
    else if (defentry)
      answer = defentry->label;
    else {
      if (!info_error_was_printed) window_clear_echo_area();
      return;
    }
  }

  const reference *entry = nullptr;
  if (defentry && answer == defentry->label) {
    entry = defentry.get();
  } else {
    // Of the labels equal to the answer in any case, the one ending nearest
    // to point.
    long best = 0;
    for (const auto &r : list)
      if (mbscasecmp(r->label.c_str(), answer.c_str()) == 0) {
        long distance = std::labs(r->end - win->point);
        if (!entry || distance < best) {
          entry = r.get();
          best = distance;
        }
      }
    if (!entry) {
      info_error(_("The reference disappeared! (%s)."), answer.c_str());
      return;
    }
  }

  const node *before = win->node;
  info_select_reference(win, entry);
  if (!menus && win->node != before && !(win->node->flags & flag_from_anchor)) {
    // Point goes to the reference's label in the node reached, looked for
    // after its first screen line.
    long start = win->line_start_count < 2 ? 0 : line_offset(win, 1);
    long found = static_cast<long>(info_target_search_node(win->node, entry->label, start, 0));
    win->point = found != -1 ? found : win->node->body_start;
    window_adjust_pagetop(win);
  }
  if (entry->target_line > 0) internal_next_line(win, entry->target_line - 1, key);
  if (!info_error_was_printed) window_clear_echo_area();
}

void info_menu_item(window *win, int count, int key) {
  info_menu_or_ref_item(win, count, key, info_menu_of_node, 1);
}

void info_xref_item(window *win, int count, int key) {
  info_menu_or_ref_item(win, count, key, info_xrefs_of_node, 1);
}

void info_select_reference_this_line(window *win, int count, int key) {
  long line = window_line_of_point(win);
  long start = line_offset(win, line);
  const node *n = win->node;
  bool menu_line_here =
      start + 2 <= n->length && n->text[start] == '*' && n->text[start + 1] == ' ';
  info_menu_or_ref_item(win, count, key, menu_line_here ? info_menu_of_node : info_xrefs_of_node,
                        0);
}

void info_find_menu(window *win, int, int) {
  const node *n = win->node;
  search_binding b;
  b.text = n->text;
  b.start = 0;
  b.end = n->length;
  b.flags = search_fold_case | search_skip_match;
  int64_t found = 0;
  if (!n->text || search(menu_line, &b, &found) != search_found) {
    info_error("%s", msg_no_menu_node);
    return;
  }
  win->point = static_cast<long>(found);
  window_adjust_pagetop(win);
  win->flags |= window_flag_update;
}

void info_visit_menu(window *win, int, int) {
  reference_list menu = info_menu_of_node(win->node);
  if (menu.empty()) {
    info_error("%s", msg_no_menu_node);
    return;
  }
  for (const auto &item : menu) {
    if (info_error_was_printed) break;
    window *made = window_make_window(win->node);
    window_tile_windows(1);
    if (!made) {
      info_error("%s", msg_win_too_small);
      break;
    }
    active_window = made;
    info_select_reference(made, item.get());
  }
}

namespace {

// The "\n" before the next menu item from START in direction DIR, the
// "* Menu:" line itself skipped; -1 when none.
long find_menu_item(node *n, long start, int dir) {
  long found = search_in_node("\n* ", n, start, dir);
  if (found != -1 && found + static_cast<long>(menu_line.size()) <= n->length &&
      std::string_view(n->text + found, menu_line.size()) == menu_line)
    found = search_in_node("\n* ", n, found + dir, dir);
  return found;
}

// Of a menu item (at the "\n" before it) and a cross reference, the one met
// first in direction DIR, the cross reference on a tie; -1 for neither.
long choose(long menu, long xref, int dir) {
  if (menu != -1) menu++;
  if (menu == -1) return xref;
  if (xref == -1) return menu;
  if (dir > 0) return menu < xref ? menu : xref;
  return menu > xref ? menu : xref;
}

} // namespace

int info_move_to_xref(window *win, int, int, int dir) {
  node *n = win->node;
  if (!n) return 0;
  bool man_page = (n->flags & flag_man_page) != 0;
  long start = dir > 0 ? 0 : n->length;
  long first_menu = find_menu_item(n, start, dir);
  long first_xref = search_in_node("*Note", n, start, dir);
  if (first_xref == -1 && man_page) first_xref = locate_manpage_xref(n, start, dir);
  if (first_menu == -1 && first_xref == -1) {
    if (!cursor_movement_scrolls_p) info_error("%s", msg_no_xref_node);
    return cursor_movement_scrolls_p;
  }

  long next_menu = find_menu_item(n, win->point + dir, dir);
  long next_xref = search_in_node("*Note", n, win->point + dir, dir);
  if (next_xref == -1 && man_page && first_xref != -1)
    next_xref = locate_manpage_xref(n, win->point + dir, dir);
  long place = choose(next_menu, next_xref, dir);
  if (place == -1) {
    if (cursor_movement_scrolls_p) return 1;
    place = choose(first_menu, first_xref, dir);
  }
  win->point = place;
  window_adjust_pagetop(win);
  win->flags |= window_flag_update;
  return 0;
}

namespace {

// Moves point to the next (DIR 1) or previous (-1) menu item or cross
// reference, walking on through the document structure while the node has
// none left in that direction.  The walk stops at the first move that fails
// or reports an error: a Next or Prev node that cannot be found leaves the
// window where it was, and trying the same move again would fail again.  A
// document with no reference at all is walked round at most once (the walk
// scope stops at a node reached before).
void move_to_xref_walking(window *win, int count, int key, int dir) {
  walk_scope scope;
  while (info_move_to_xref(win, count, key, dir)) {
    info_error_was_printed = 0;
    int stays = dir > 0 ? forward_move_node_structure(win, info_scroll_behaviour)
                        : backward_move_node_structure(win, info_scroll_behaviour);
    if (stays || info_error_was_printed) break;
    move_to_new_line(win, dir > 0 ? 0 : win->line_start_count - 1);
  }
}

} // namespace

void info_move_to_next_xref(window *win, int count, int key) {
  move_to_xref_walking(win, count, key, 1);
}

void info_move_to_prev_xref(window *win, int count, int key) {
  move_to_xref_walking(win, count, key, -1);
}
