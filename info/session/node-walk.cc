// The walk through the document structure that scrolling, cursor motion and
// reference motion fall back on at the ends of a node.
#include "info/session/node-walk.h"

#include <libintl.h>

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "info/document/filesys.h"
#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-select.h"

#define _(text) gettext(text)

int info_scroll_behaviour = scroll_behaviour_continuous;
int scroll_last_node = scroll_last_node_stop;
int cursor_movement_scrolls_p = 1;

namespace {

// A pointer leads somewhere in this document: it has a node name, or a file
// part that is not a dir file.
bool parsed_pointer_usable() {
  if (info_parsed_nodename) return true;
  return info_parsed_filename &&
         !is_dir_name(filename_non_directory(info_parsed_filename->c_str()));
}

bool parse_usable(const char *label, const node *n) {
  info_parse_label(label, n);
  return parsed_pointer_usable();
}

// The Prev pointer: "Prev:", else "Previous:" when "Prev:" has neither part.
void parse_prev(const node *n) {
  info_parse_label("Prev:", n);
  if (!info_parsed_filename && !info_parsed_nodename) info_parse_label("Previous:", n);
}

// What identifies a node during a walk: the same node text under the same
// name, whichever record holds it.
using node_identity = std::pair<const char *, std::string>;
node_identity identity_of(const node *n) {
  return {n->text, n->name};
}

const char *msg_no_more_nodes() {
  return _("No more nodes within this document.");
}

// Where a window stood before a walk: its position and the length of its
// history, so that the walk can be taken back entry for entry.
struct walk_start {
  int length = 0;
  int current = 0;
  window_state state;
  const char *text = nullptr; // the text shown, to know the history's record of it
};

walk_start checkpoint(window *win) {
  walk_start start;
  if (window_history *record = get_info_window_of_window(win)) {
    start.length = record->nodes_index;
    start.current = record->current;
  }
  window_get_state(win, &start.state);
  start.text = win->node ? win->node->text : nullptr;
  return start;
}

// Takes the window back to where it was, removing every history entry added
// since, then says that the walk found no node.
void undo_walk(window *win, const walk_start &start) {
  // The node shown before: the history's record of it when the history has
  // one (a walk that came back to it may have replaced the record the window
  // showed), else the record the window showed.
  node *shown = start.state.node;
  if (window_history *record = get_info_window_of_window(win)) {
    while (record->nodes_index > start.length && !record->nodes.empty()) {
      record->nodes.pop_back();
      record->pagetops.pop_back();
      record->points.pop_back();
      record->nodes_index--;
    }
    record->nodes_index = static_cast<int>(record->nodes.size());
    if (start.current >= 0 && start.current < record->nodes_index) {
      record->current = start.current;
      node *entry = record->nodes[static_cast<size_t>(start.current)].get();
      if (entry && entry->text == start.text) shown = entry;
    }
  }
  win->node = shown;
  win->pagetop = start.state.pagetop;
  win->point = start.state.point;
  recalculate_line_starts(win);
  win->flags |= window_flag_update;
  info_error("%s", msg_no_more_nodes());
}

// The nodes that walks reached during the current command (see walk_scope),
// so that a command repeating the walk for a large count stops when the
// document's structure leads it round in a circle.
int walk_scope_depth = 0;
std::set<node_identity> walked_nodes;

int forward_continuous(window *win) {
  if (last_node_p(win->node)) {
    switch (scroll_last_node) {
    case scroll_last_node_stop:
      info_error("%s", msg_no_more_nodes());
      return 1;
    case scroll_last_node_top:
      info_top_node(win, 1, 0);
      return 0;
    default:
      break;
    }
  }

  if (!info_menu_of_node(win->node).empty()) {
    info_menu_digit(win, 1, '1');
    return 0;
  }

  if (parse_usable("Next:", win->node)) {
    info_handle_pointer("Next", win);
    return 0;
  }

  // Climb the Up pointers to the first ancestor with a Next pointer that is
  // not its own first menu item.
  walk_start start = checkpoint(win);
  std::set<node_identity> climbed{identity_of(win->node)};
  while (!info_error_was_printed) {
    if (!parse_usable("Up:", win->node)) {
      undo_walk(win, start);
      return 1;
    }
    info_handle_pointer("Up", win);
    if (info_error_was_printed) return 1;
    // Up pointers that lead back to a node of this climb would climb forever.
    if (!climbed.insert(identity_of(win->node)).second) {
      undo_walk(win, start);
      return 1;
    }

    info_parse_label("Next:", win->node);
    if (!parsed_pointer_usable()) continue;
    if (info_parsed_filename) {
      info_handle_pointer("Next", win);
      return 0;
    }
    std::string next_name = *info_parsed_nodename;
    reference_list menu = info_menu_of_node(win->node);
    if (!menu.empty() && menu.front()->target_node && *menu.front()->target_node == next_name)
      continue;
    info_parse_label("Next:", win->node);
    info_handle_pointer("Next", win);
    return 0;
  }
  return 1;
}

int backward_continuous(window *win) {
  parse_prev(win->node);
  if (!parsed_pointer_usable()) {
    if (!parse_usable("Up:", win->node)) {
      info_error("%s", _("No `Prev' or `Up' for this node within this document."));
      return 1;
    }
    info_handle_pointer("Up", win);
    return 0;
  }

  bool prev_is_parent = false;
  if (info_parsed_nodename && !info_parsed_filename) {
    std::string prev_name = *info_parsed_nodename;
    info_parse_label("Up:", win->node);
    if (info_parsed_nodename && !info_parsed_filename && *info_parsed_nodename == prev_name)
      prev_is_parent = true;
    parse_prev(win->node);
  }
  const node_identity start = identity_of(win->node);
  info_handle_pointer("Prev", win);

  if (!prev_is_parent && !info_error_was_printed) {
    // Down the last menu items to the deepest last descendant. Menus that
    // lead back to a node of this descent stop it at the node reached.
    std::set<node_identity> descended{start, identity_of(win->node)};
    while (!info_menu_of_node(win->node).empty()) {
      info_menu_digit(win, 1, '0');
      if (info_error_was_printed) break;
      if (!descended.insert(identity_of(win->node)).second) {
        info_error("%s", msg_no_more_nodes());
        return 1;
      }
    }
  }
  return 0;
}

// The node reached by a walk is one that an earlier walk of the same command
// reached (or the node the command started from).
bool walked_before(const window *win, const std::set<node_identity> &seen) {
  return seen.count(identity_of(win->node)) != 0;
}

std::set<node_identity> &walk_memory(const window *win, std::set<node_identity> &local) {
  std::set<node_identity> &seen = walk_scope_depth > 0 ? walked_nodes : local;
  seen.insert(identity_of(win->node));
  return seen;
}

} // namespace

int last_node_p(const node *n) {
  if (!n) return 1;
  if (parse_usable("Next:", n)) return 0;
  if (!parse_usable("Up:", n)) return 1;
  return info_parsed_nodename && *info_parsed_nodename == "Top" ? 1 : 0;
}

namespace {

int forward_step(window *win, int behaviour) {
  switch (behaviour) {
  case scroll_behaviour_page_only:
    info_error("%s", msg_at_node_bottom);
    return 1;
  case scroll_behaviour_next_only:
    info_parse_label("Next:", win->node);
    if (!info_parsed_filename && !info_parsed_nodename) {
      info_error(msg_no_pointer, _("Next"));
      return 1;
    }
    info_handle_pointer("Next", win);
    return info_error_was_printed;
  case scroll_behaviour_continuous:
    return forward_continuous(win);
  default:
    return info_error_was_printed;
  }
}

int backward_step(window *win, int behaviour) {
  switch (behaviour) {
  case scroll_behaviour_page_only:
    info_error("%s", msg_at_node_top);
    return 1;
  case scroll_behaviour_next_only:
    parse_prev(win->node);
    if (!info_parsed_filename && !info_parsed_nodename) {
      info_error("%s", _("No `Prev' for this node."));
      return 1;
    }
    info_handle_pointer("Prev", win);
    return 0;
  case scroll_behaviour_continuous:
    return backward_continuous(win);
  default:
    return 0;
  }
}

} // namespace

walk_scope::walk_scope() {
  if (walk_scope_depth++ == 0) walked_nodes.clear();
}

walk_scope::~walk_scope() {
  if (--walk_scope_depth == 0) walked_nodes.clear();
}

namespace {

// Runs one step of a walk and tells whether it reported an error itself. The
// error flag keeps any error reported before.
int reporting_step(int (*step)(window *, int), window *win, int behaviour, bool *reported) {
  int earlier = info_error_was_printed;
  info_error_was_printed = 0;
  int result = step(win, behaviour);
  *reported = info_error_was_printed != 0;
  if (earlier) info_error_was_printed = earlier;
  return result;
}

} // namespace

int forward_move_node_structure(window *win, int behaviour) {
  if (!win->node) return 1;
  std::set<node_identity> local;
  std::set<node_identity> &seen = walk_memory(win, local);
  walk_start start = checkpoint(win);
  bool reported = false;
  int result = reporting_step(forward_step, win, behaviour, &reported);
  // A node that cannot be found leaves the window where it was: that is not
  // coming back to it.
  if (result != 0 || reported) return result;
  if (walked_before(win, seen)) {
    undo_walk(win, start);
    return 1;
  }
  seen.insert(identity_of(win->node));
  return 0;
}

int backward_move_node_structure(window *win, int behaviour) {
  if (!win->node) return 1;
  std::set<node_identity> local;
  std::set<node_identity> &seen = walk_memory(win, local);
  bool reported = false;
  int result = reporting_step(backward_step, win, behaviour, &reported);
  if (result != 0 || reported) return result;
  if (walked_before(win, seen)) {
    info_error("%s", msg_no_more_nodes());
    return 1;
  }
  seen.insert(identity_of(win->node));
  return 0;
}
