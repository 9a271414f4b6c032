// Node selection by reference, by name and by header pointer; menu paths,
// menu entries for a label, the invocation node, history going back, and the
// printed form of a node.
#include "info/commands/nav.h"

#include <libintl.h>

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <utility>

#include "info/document/nodes.h"
#include "info/document/search.h"
#include "info/screen/echo.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/completion.h"
#include "info/commands/dump.h"
#include "info/session/echo-area.h"
#include "info/commands/footnotes.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/session.h"
#include "lib/mbscasecmp.h"
#include "lib/mbslen.h"
#include "lib/mbsncasecmp.h"

#define _(text) gettext(text)

namespace {

// Set once: the first menu argument followed in this run has been seen. Only
// that argument may also name a file or a man page.
bool first_argument_seen = false;

std::string format_string(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string format_string(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (needed > 0) {
    text.resize(static_cast<size_t>(needed));
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  }
  va_end(arguments);
  return text;
}

// The file a reference without a file part means: the node's main file.
const std::string &file_of_node(const node *n) {
  return n->split_parent.empty() ? n->source_path : n->split_parent;
}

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

// Shows N in the window and records it in the history. A history whose
// current entry already shows the same text at the same place keeps its own
// record and adds none; the window then shows that record, which outlives N.
void show_node(window *win, std::shared_ptr<node> n) {
  const node *shown = n.get();
  info_set_node_of_window(1, win, std::move(n));
  if (win->node != shown || window_shared_node(win)) return;
  window_history *record = get_info_window_of_window(win);
  if (record && record->nodes_index > 0)
    win->node = record->nodes[static_cast<size_t>(record->current)].get();
}

} // namespace

std::string node_printed_rep(const node *n) {
  return node_printed_rep(file_of_node(n), n->name);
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
        if (!entry->target_file) entry->target_file = file_of_node(current.get());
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
  std::string file = entry->target_file ? *entry->target_file : file_of_node(win->node);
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
  show_node(win, std::move(found));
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
  std::string file = info_parsed_filename ? *info_parsed_filename : file_of_node(win->node);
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
  show_node(win, std::move(found));
}

void info_next_node(window *win, int, int) {
  info_parse_label("Next:", win->node);
  info_handle_pointer("Next", win);
}

void info_prev_node(window *win, int, int) {
  info_parse_label("Prev:", win->node);
  if (!info_parsed_filename && !info_parsed_nodename) info_parse_label("Previous:", win->node);
  info_handle_pointer("Prev", win);
}

void info_up_node(window *win, int, int) {
  info_parse_label("Up:", win->node);
  info_handle_pointer("Up", win);
}

namespace {

// The COUNT-th node of the window's file, anchors not counted; the last tag
// entry for a negative count, the last node for a count beyond the end.
void select_numbered_node(window *win, int count) {
  file_buffer *fb = file_buffer_of_window(win);
  const tag_entry *chosen = nullptr;
  if (fb && !fb->tags.empty()) {
    if (count < 0) {
      chosen = &fb->tags.back();
    } else {
      const tag_entry *last_seen = nullptr;
      for (size_t i = 0; i < fb->tags.size() && count != 0; i++)
        if (fb->tags[i].length != 0) {
          count--;
          last_seen = &fb->tags[i];
        }
      chosen = last_seen;
    }
  }
  std::unique_ptr<node> found;
  if (chosen)
    found = info_get_node(fb->requested_name.c_str(), chosen->name.c_str(), parse_node_default);
  if (!found) {
    info_error("%s", _("This window has no additional nodes"));
    return;
  }
  show_node(win, std::move(found));
}

} // namespace

void info_first_node(window *win, int count, int) {
  select_numbered_node(win, count == 0 ? 1 : count);
}

void info_last_node(window *win, int count, int) {
  select_numbered_node(win, count == 0 || !info_explicit_arg ? -1 : count);
}

void info_top_node(window *win, int, int) {
  info_parse_and_select("Top", win);
}

void info_dir_node(window *win, int, int) {
  info_parse_and_select("(dir)Top", win);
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
    if (!entry->target_file) entry->target_file = file_of_node(n.get());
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
  if (n) show_node(win, std::move(n));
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

// ---------------------------------------------------------------------------
// Going back in a window's history.

void kill_node(window *win, const char *name) {
  if (!name) {
    info_abort_key(win, 0, 0);
    return;
  }
  window_history *record = nullptr;
  for (const auto &candidate : info_windows) {
    if (candidate->win != win || candidate->nodes_index == 0) continue;
    const node *shown = candidate->nodes[static_cast<size_t>(candidate->current)].get();
    if (shown && shown->name == name) {
      record = candidate.get();
      break;
    }
  }
  if (!record) {
    if (!*name)
      window_clear_echo_area();
    else
      info_error(_("Cannot kill node `%s'"), name);
    return;
  }
  if (info_windows.size() == 1 && info_windows.front()->nodes_index == 1) {
    info_error("%s", _("Cannot kill the last node"));
    return;
  }

  // The window still shows the entry's node until another is set: keep it.
  std::shared_ptr<node> killed = std::move(record->nodes.back());
  record->nodes.pop_back();
  record->pagetops.pop_back();
  record->points.pop_back();
  record->nodes_index--;
  record->current = record->nodes_index - 1;

  if (record->nodes_index > 0) {
    size_t c = static_cast<size_t>(record->current);
    node *back = record->nodes[c].get();
    back->initial_point = record->points[c];
    window_set_node_of_window(win, back);
  } else {
    // A window left without history shows a node of the next window's.
    size_t at = 0;
    for (size_t i = 0; i < info_windows.size(); i++)
      if (info_windows[i].get() == record) at = i;
    const window_history *other = info_windows[(at + 1) % info_windows.size()].get();
    if (other == record || other->nodes_index == 0) {
      // Nothing to show instead: the entry stays.
      record->nodes.push_back(std::move(killed));
      record->pagetops.push_back(win->pagetop);
      record->points.push_back(win->point);
      record->current = record->nodes_index++;
      info_error("%s", _("Cannot kill the last node"));
      return;
    }
    {
      size_t e = other->current > 0 ? static_cast<size_t>(other->current - 1) : 0;
      auto copy = std::make_shared<node>(*other->nodes[e]);
      window_set_node_of_window(win, copy.get());
      win->point = other->points[e];
      win->pagetop = other->pagetops[e];
      win->flags |= window_flag_update;
      remember_window_and_node(win, std::move(copy));
    }
  }
  if (!info_error_was_printed) window_clear_echo_area();
  if (auto_footnotes_p) info_get_or_remove_footnotes(win);
}

void info_history_node(window *win, int, int) {
  kill_node(win, active_window && active_window->node ? active_window->node->name.c_str() : "");
}

std::optional<std::string> read_nodename_to_kill(window *win) {
  std::string fallback = active_window && active_window->node ? active_window->node->name : "";
  std::string prompt = format_string(_("Kill node (%s): "), fallback.c_str());
  reference_list names;
  for (const auto &record : info_windows) {
    if (!record->win || !record->win->node) continue;
    auto entry = std::make_unique<reference>();
    entry->label = record->win->node->name;
    names.push_back(std::move(entry));
  }
  std::optional<std::string> answer =
      info_read_completing_in_echo_area(win, prompt.c_str(), &names);
  if (answer && answer->empty()) return fallback;
  return answer;
}

void info_kill_node(window *win, int, int) {
  std::optional<std::string> name = read_nodename_to_kill(win);
  kill_node(active_window, name ? name->c_str() : nullptr);
}

namespace {

// The message node of the last menu path that broke off, which the echo area
// may still show.
std::unique_ptr<node> shown_error_node;

} // namespace

// ---------------------------------------------------------------------------
// Commands that ask for a node, a path of menu items, a program, a man page
// or a file. Each acts afterwards on the active window, which the read gives
// back to the window it was called from.

void info_goto_node(window *win, int, int) {
  // Every loaded file as "(file)*", and the names of its nodes and anchors:
  // bare for the file of the window's node, after their file part otherwise.
  reference_list names;
  const file_buffer *own = file_buffer_of_window(win);
  auto add = [&names](std::string label) {
    auto entry = std::make_unique<reference>();
    entry->label = std::move(label);
    names.push_back(std::move(entry));
  };
  for (const auto &fb : info_loaded_files) {
    std::string file_part = "(" + fb->requested_name + ")";
    add(file_part + "*");
    for (const tag_entry &tag : fb->tags)
      add(fb.get() == own ? tag.name : file_part + tag.name);
  }
  std::optional<std::string> answer = info_read_maybe_completing(win, _("Goto node: "), &names);
  names.clear();
  win = active_window;
  if (!answer) {
    info_abort_key(win, 0, 0);
    return;
  }
  canonicalize_whitespace(*answer);
  if (!answer->empty()) info_parse_and_select(answer->c_str(), win);
  if (!info_error_was_printed) window_clear_echo_area();
}

void info_menu_sequence(window *win, int, int) {
  std::optional<std::string> answer = info_read_in_echo_area(win, _("Follow menus: "));
  win = active_window;
  if (!answer) {
    info_abort_key(win, 0, 0);
    return;
  }
  canonicalize_whitespace(*answer);
  if (!answer->empty()) {
    std::unique_ptr<node> start = info_get_node(nullptr, nullptr, parse_node_default);
    if (!start && win->node)
      start = info_get_node(file_of_node(win->node).c_str(), nullptr, parse_node_default);
    if (!start) {
      info_error(msg_cant_find_node, "Top");
      return;
    }
    std::vector<char *> split = split_list_of_nodenames(answer->data());
    std::vector<const char *> names(split.begin(), split.end());
    std::unique_ptr<node> error_node;
    std::unique_ptr<node> reached = info_follow_menus(std::move(start), names, &error_node);
    if (error_node) {
      // The echo area shows the message node itself: it is kept until the
      // next one replaces it, and the message is not cleared at once.
      show_error_node(error_node.get());
      shown_error_node = std::move(error_node);
      return;
    }
    if (reached) show_node(win, std::move(reached));
  }
  if (!info_error_was_printed) window_clear_echo_area();
}

void info_goto_invocation_node(window *win, int, int) {
  std::string file = win->node ? file_of_node(win->node) : std::string();
  std::string guessed = program_name_from_file_name(file.c_str());
  std::string prompt = format_string(_("Find Invocation node of [%s]: "), guessed.c_str());
  std::optional<std::string> answer = info_read_in_echo_area(win, prompt.c_str());
  win = active_window;
  if (!answer) {
    info_abort_key(win, 0, 0);
    return;
  }
  const std::string &program = answer->empty() ? guessed : *answer;
  std::unique_ptr<node> top = info_get_node(file.c_str(), nullptr, parse_node_default);
  if (!top) {
    info_error(msg_cant_find_node, "Top");
    return;
  }
  info_intuit_options_node(win, std::move(top), program.c_str());
}

void info_man(window *win, int, int) {
  std::optional<std::string> answer = info_read_in_echo_area(win, _("Get Manpage: "));
  win = active_window;
  if (!answer) {
    info_abort_key(win, 0, 0);
    return;
  }
  canonicalize_whitespace(*answer);
  if (!answer->empty()) {
    std::string spec = format_string("(%s)%s", "*manpages*", answer->c_str());
    info_parse_and_select(spec.c_str(), win);
  }
  if (!info_error_was_printed) window_clear_echo_area();
}

void info_view_file(window *win, int, int) {
  std::optional<std::string> answer = info_read_in_echo_area(win, _("Find file: "));
  win = active_window;
  if (!answer) {
    info_abort_key(active_window, 1, 0);
    return;
  }
  if (!answer->empty()) {
    // The whole file as one node.
    std::unique_ptr<node> found = info_get_node(answer->c_str(), "*", parse_node_default);
    if (found)
      show_node(win, std::move(found));
    else if (info_recent_file_error)
      info_error("%s", info_recent_file_error->c_str());
    else
      info_error(_("Cannot find `%s'."), answer->c_str());
  }
  if (!info_error_was_printed) window_clear_echo_area();
}
