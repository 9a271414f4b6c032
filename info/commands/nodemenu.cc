// The visited-nodes menu and the commands that show it and choose from it.
#include "info/commands/nodemenu.h"

#include <libintl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "info/document/gc.h"
#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/echo.h"
#include "info/screen/window.h"
#include "info/session/command-names.h"
#include "info/session/commands.h"
#include "info/session/completion.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-select.h"
#include "info/session/session.h"
#include "lib/mbscasecmp.h"

#define _(text) gettext(text)

const char *nodemenu_nodename = "*Node Menu*";

namespace {

// Reused by every format_node_info; each result is a copy.
std::string node_info_line;

bool is_node_menu(const node *n) {
  return internal_info_node_p(n) && n->name == nodemenu_nodename;
}

} // namespace

const char *nodemenu_format_info() {
  return _("\n* Menu:\n"
           "  (File)Node                        Lines   Size   Containing File\n"
           "  ----------                        -----   ----   ---------------");
}

std::string format_node_info(const node *n) {
  std::string &line = node_info_line;
  const char *parent = nullptr;
  if (!n->split_parent.empty())
    parent = n->split_parent.c_str();
  else if (!n->source_path.empty())
    parent = n->source_path.c_str();

  line = "* ";
  if (parent) {
    const char *file = filename_non_directory(parent);
    line += '(';
    line += *file ? file : "dir";
    line += ')';
  }
  line += n->name;
  line += "::";

  long lines = 1;
  if (n->text)
    lines += static_cast<long>(std::count(n->text, n->text + std::max(0L, n->length), '\n'));
  pad_to(36, line);
  line += std::to_string(lines);
  pad_to(44, line);
  line += std::to_string(n->length);
  if (!n->source_path.empty()) {
    pad_to(51, line);
    line += n->source_path;
  }
  return line;
}

int compare_strings(const void *a, const void *b) {
  const char *s1 = *static_cast<const char *const *>(a);
  const char *s2 = *static_cast<const char *const *>(b);
  int c = mbscasecmp(s1, s2);
  // Lines equal but for case are ordered byte for byte, so that identical
  // lines always end up next to each other and are dropped as duplicates.
  return c != 0 ? c : std::strcmp(s1, s2);
}

std::unique_ptr<node> get_visited_nodes(visited_node_predicate keep) {
  if (info_windows.empty()) return nullptr;

  std::vector<std::string> lines;
  for (const auto &record : info_windows)
    for (int i = 0; i < record->nodes_index; i++) {
      const node *n = record->nodes[static_cast<size_t>(i)].get();
      if (!n || is_node_menu(n) || (keep && !keep(n))) continue;
      lines.push_back(format_node_info(n));
    }

  std::vector<const char *> order;
  order.reserve(lines.size());
  for (const std::string &l : lines)
    order.push_back(l.c_str());
  if (!order.empty()) {
    std::qsort(order.data(), order.size(), sizeof order[0], compare_strings);
    std::vector<const char *> kept;
    for (size_t i = 0; i < order.size(); i++)
      if (i + 1 == order.size() || std::strcmp(order[i], order[i + 1]) != 0)
        kept.push_back(order[i]);
    order = std::move(kept);
  }

  initialize_message_buffer();
  printf_to_message_buffer(
      "%s", replace_in_documentation(
                _("Here is the menu of nodes you have recently visited.\n"
                  "Select one from this menu, or use `\\[history-node]' in another window.\n"),
                0));
  printf_to_message_buffer("%s\n", nodemenu_format_info());
  for (const char *l : order)
    printf_to_message_buffer("%s\n", l);

  std::unique_ptr<node> result = message_buffer_to_node();
  add_gcable_pointer(result->contents);
  return result;
}

void list_visited_nodes(window *win, int, int) {
  set_remembered_pagetop_and_point(win);

  // The window already showing the menu, the one below, the first one, a
  // new one split off this one, or this one.
  window *target = get_internal_info_window(nodemenu_nodename);
  if (!target) {
    if (win->next)
      target = win->next;
    else if (win != windows)
      target = windows;
    else {
      window *saved = active_window;
      active_window = win;
      target = window_make_window(nullptr);
      active_window = saved;
      if (!target) target = win;
    }
  }
  target->flags |= window_flag_no_wrap;

  std::shared_ptr<node> menu(get_visited_nodes(nullptr));
  if (!menu) return;
  name_internal_node(menu.get(), nodemenu_nodename);
  window_set_node_of_window(target, menu.get());
  remember_window_and_node(target, menu);
  active_window = target;
}

void select_visited_node(window *win, int, int) {
  reference_list menu;
  {
    std::unique_ptr<node> listing = get_visited_nodes(nullptr);
    if (listing) menu = info_menu_of_node(listing.get());
  }

  std::optional<std::string> answer =
      info_read_completing_in_echo_area(win, _("Select visited node: "), &menu);
  win = active_window;
  if (!answer) {
    info_abort_key(win, 0, 0);
    return;
  }
  if (!answer->empty()) {
    reference *entry = info_get_labeled_reference(*answer, menu);
    if (!entry)
      info_error(_("The reference disappeared! (%s)."), answer->c_str());
    else
      info_select_reference(win, entry);
  }
  if (!info_error_was_printed) window_clear_echo_area();
}
