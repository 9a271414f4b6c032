// Taking a window to another node: by reference, by "(file)node" text, by
// the header pointers, along a path of menu items, to a program's invocation
// node; the "(file)node" form of a node that messages show.
#include "info/session/node-select.h"

#include <libintl.h>

#include <optional>
#include <utility>

#include "info/document/filesys.h"
#include "info/document/nodes.h"
#include "info/document/search.h"
#include "info/screen/echo.h"
#include "info/screen/window.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "lib/mbscasecmp.h"
#include "lib/mbslen.h"
#include "lib/mbsncasecmp.h"

#define _(text) gettext(text)

namespace {

// Set once: the first menu argument followed in this run has been seen. Only
// that argument may also name a file or a man page.
bool first_argument_seen = false;

std::unique_ptr<node> manpage_node(const char *name) {
  return make_manpage_node_hook ? make_manpage_node_hook(name) : nullptr;
}

// The first menu argument that names no menu item: a file of that name (its
// Top node, its directory put in front of the search path), else a man page.
std::unique_ptr<node> file_or_manpage_node(const char *name) {
  std::unique_ptr<node> n = info_get_node(name, nullptr, parse_node_default);
  if (n)
    add_file_directory_to_path(name);
  else if (filesys_error_number != filesys_error_not_regular)
    n = manpage_node(name);
  return n;
}

} // namespace

const std::string &node_main_file(const node *n) {
  return n->split_parent.empty() ? n->source_path : n->split_parent;
}

file_buffer *file_buffer_of_window(const window *win) {
  if (!win || !win->node) return nullptr;
  const std::string &file = node_main_file(win->node);
  if (file.empty()) return nullptr;
  return info_find_file(file.c_str());
}

void info_show_node(window *win, std::shared_ptr<node> n) {
  const node *shown = n.get();
  info_set_node_of_window(1, win, std::move(n));
  if (win->node != shown || window_shared_node(win)) return;
  window_history *record = get_info_window_of_window(win);
  if (record && record->nodes_index > 0)
    win->node = record->nodes[static_cast<size_t>(record->current)].get();
}

std::string node_printed_rep(const node *n) {
  return node_printed_rep(node_main_file(n), n->name);
}

std::string node_printed_rep(const std::string &file, const std::string &name) {
  std::string rep;
  append_node_printed_rep(rep, file, name);
  return rep;
}

void append_node_printed_rep(std::string &out, const std::string &file, const std::string &name) {
  if (file.empty()) {
    out += name;
    return;
  }
  // As "(%s)%s" would print them: each up to its first null byte.
  out += '(';
  out += filename_non_directory(file.c_str());
  out += ')';
  out += name.c_str();
}

reference *entry_in_menu(const char *label, const reference_list &menu, int exact) {
  if (reference *entry = info_get_labeled_reference(label, menu)) return entry;
  if (exact) return nullptr;
  size_t characters = mbslen(label);
  reference *prefix_match = nullptr;
  for (const auto &entry : menu) {
    if (mbscasecmp(entry->label.c_str(), label) == 0) return entry.get();
    if (mbsncasecmp(entry->label.c_str(), label, characters) == 0) prefix_match = entry.get();
  }
  return prefix_match;
}

std::unique_ptr<node> info_follow_menus(std::unique_ptr<node> initial,
                                        std::span<const char *const> names,
                                        std::unique_ptr<node> *error_node) {
  std::unique_ptr<node> current = std::move(initial);
  if (error_node) error_node->reset();
  auto fail = [&](std::string message) {
    if (error_node) *error_node = format_message_node("%s", message.c_str());
    return std::move(current);
  };

  for (const char *arg : names) {
    if (!current) break;
    const char *name = arg[0] == ' ' ? arg + 1 : arg;
    bool first_argument = !first_argument_seen;
    first_argument_seen = true;

    std::unique_ptr<node> next;
    reference_list menu = info_menu_of_node(current.get());
    if (menu.empty()) {
      // A dir node without menu items (no document installed through it) must
      // not hide the documents themselves, so the file is tried here too.
      if (first_argument) next = file_or_manpage_node(name);
      if (!next)
        return fail(
            format_string(_("No menu in node `%s'."), node_printed_rep(current.get()).c_str()));
    } else {
      // An exact label, else the first label equal in any case, else the first
      // that begins with the name in any case.
      reference *entry = info_get_labeled_reference(name, menu);
      if (!entry) {
        size_t characters = mbslen(name);
        reference *prefix_match = nullptr;
        for (const auto &candidate : menu) {
          if (mbscasecmp(candidate->label.c_str(), name) == 0) {
            entry = candidate.get();
            break;
          }
          if (!prefix_match && mbsncasecmp(candidate->label.c_str(), name, characters) == 0)
            prefix_match = candidate.get();
        }
        if (!entry) entry = prefix_match;
      }

      if (!entry) {
        if (first_argument) next = file_or_manpage_node(name);
        if (!next)
          return fail(format_string(_("No menu item `%s' in node `%s'."), name,
                                    node_printed_rep(current.get()).c_str()));
      } else {
        if (!entry->target_file) entry->target_file = node_main_file(current.get());
        next = info_get_node(entry->target_file->c_str(),
                             entry->target_node ? entry->target_node->c_str() : nullptr,
                             parse_node_verbatim);
        if (!next && first_argument) next = manpage_node(name);
        if (!next && entry->target_node && *entry->target_node == entry->label)
          next = info_get_node(entry->label.c_str(), "Top", parse_node_default);
        if (!next)
          return fail(format_string(_("Unable to find node referenced by `%s' in `%s'."),
                                    entry->label.c_str(), node_printed_rep(current.get()).c_str()));
      }
    }
    current = std::move(next);
  }
  return current;
}

// ---------------------------------------------------------------------------
// Selecting nodes.

void info_select_reference(window *win, const reference *entry) {
  std::string file = entry->target_file ? *entry->target_file : node_main_file(win->node);
  std::string name = entry->target_node ? *entry->target_node : std::string("Top");
  std::unique_ptr<node> found = info_get_node(file.c_str(), name.c_str(), parse_node_verbatim);
  std::optional<std::string> file_error;
  if (!found) {
    if (info_recent_file_error) file_error = info_recent_file_error;
    // A dir-style entry ("label::") whose node is not in this file names a
    // document by its label.
    if (entry->target_node && *entry->target_node == entry->label) {
      found = info_get_node(entry->label.c_str(), "Top", parse_node_default);
      if (!found && info_recent_file_error) file_error = info_recent_file_error;
    }
  }
  if (!found) {
    if (file_error)
      info_error("%s", file_error->c_str());
    else
      info_error(msg_cant_find_node, name.c_str());
    return;
  }
  info_show_node(win, std::move(found));
}

void info_parse_and_select(const char *line, window *win) {
  info_parse_node(line, parse_node_default);
  reference entry;
  entry.label = "*info-parse-and-select*";
  entry.target_file = info_parsed_filename;
  entry.target_node = info_parsed_nodename;
  info_select_reference(win, &entry);
}

void info_handle_pointer(const char *label, window *win) {
  if (!info_parsed_filename && !info_parsed_nodename) {
    info_error(msg_no_pointer, label);
    return;
  }
  std::string file = info_parsed_filename ? *info_parsed_filename : node_main_file(win->node);
  std::string name = info_parsed_nodename ? *info_parsed_nodename : std::string("Top");
  std::unique_ptr<node> found = info_get_node(file.c_str(), name.c_str(), parse_node_default);
  if (!found) {
    if (info_recent_file_error)
      info_error("%s", info_recent_file_error->c_str());
    else
      info_error(msg_cant_file_node, file.c_str(), name.c_str());
    return;
  }
  set_remembered_pagetop_and_point(win);
  info_show_node(win, std::move(found));
}

// ---------------------------------------------------------------------------
// Menu paths and the invocation node.

std::vector<char *> split_list_of_nodenames(char *string) {
  std::vector<char *> names;
  if (!string) return names;
  names.push_back(string);
  for (size_t i = 0; string[i];) {
    if (string[i + 1] == ',') {
      string[i + 1] = '\0';
      names.push_back(string + i + 2);
      // The new name's first byte is never taken as a separator.
      i += 2;
    } else {
      i++;
    }
  }
  return names;
}

const char *const invocation_nodes[14] = {
    "%s invocation", "Invoking %s", "Preliminaries", "Invocation", "Command Arguments",
    "Invoking `%s'", "%s options",  "Options",       "Option ",    "Invoking",
    "All options",   "Arguments",   "%s cmdline",    "%s",
};

namespace {

std::string fill_in_program(const char *pattern, const char *program) {
  std::string label = pattern;
  size_t at = label.find("%s");
  if (at != std::string::npos) label.replace(at, 2, program);
  return label;
}

} // namespace

void info_intuit_options_node(window *win, std::shared_ptr<node> n, const char *program) {
  // Nodes reached so far, by text and name: a menu that leads back to a node
  // of the descent would otherwise descend for ever; the descent stops before
  // going round.
  std::vector<std::pair<const char *, std::string>> reached;
  while (n) {
    reached.emplace_back(n->text, n->name);
    reference_list menu = info_menu_of_node(n.get());
    if (menu.empty()) break;
    reference *entry = nullptr;
    constexpr size_t patterns = sizeof invocation_nodes / sizeof invocation_nodes[0];
    for (size_t i = 0; i < patterns && !entry; i++) {
      std::string label = fill_in_program(invocation_nodes[i], program);
      entry = entry_in_menu(label.c_str(), menu, i == patterns - 1);
    }
    if (!entry) break;
    if (!entry->target_file) entry->target_file = node_main_file(n.get());
    std::unique_ptr<node> next = info_get_node(
        entry->target_file->c_str(), entry->target_node ? entry->target_node->c_str() : nullptr,
        parse_node_verbatim);
    if (!next) break;
    bool seen = false;
    for (const auto &r : reached)
      if (r.first == next->text && r.second == next->name) seen = true;
    if (seen) break;
    n = std::move(next);
  }
  if (n) info_show_node(win, std::move(n));
  if (!info_error_was_printed) window_clear_echo_area();
}

std::string program_name_from_file_name(const char *file) {
  std::string name = filename_non_directory(file);
  // The first byte is never examined: a name like ".info" stays whole.
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i] != '.') continue;
    bool info_suffix = name.compare(i, 4, ".inf") == 0; // also ".info"
    bool digit = i + 1 < name.size() && name[i + 1] >= '0' && name[i + 1] <= '9';
    if (info_suffix || digit) {
      name.resize(i);
      break;
    }
  }
  return name;
}
