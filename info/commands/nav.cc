// The navigation commands: the header pointers, the first, last and Top
// nodes, the dir, going to a node by name or along a menu path, the
// invocation node, man pages, files, and going back in a window's history.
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
#include "info/session/echo-area.h"
#include "info/session/footnotes.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-select.h"
#include "info/session/session.h"
#include "lib/mbscasecmp.h"
#include "lib/mbslen.h"
#include "lib/mbsncasecmp.h"

#define _(text) gettext(text)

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
  info_show_node(win, std::move(found));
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

namespace {

// The answer to a prompt read in the echo area; none after the user quit the read, which
// the abort command (given COUNT) then answers. WIN becomes the window the read gave back.
std::optional<std::string> answer_or_abort(window *&win, std::optional<std::string> answer,
                                           int count = 0) {
  win = active_window;
  if (!answer) info_abort_key(win, count, 0);
  return answer;
}

} // namespace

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
  std::optional<std::string> answer =
      answer_or_abort(win, info_read_maybe_completing(win, _("Goto node: "), &names));
  names.clear();
  if (!answer) return;
  canonicalize_whitespace(*answer);
  if (!answer->empty()) info_parse_and_select(answer->c_str(), win);
  if (!info_error_was_printed) window_clear_echo_area();
}

void info_menu_sequence(window *win, int, int) {
  std::optional<std::string> answer =
      answer_or_abort(win, info_read_in_echo_area(win, _("Follow menus: ")));
  if (!answer) return;
  canonicalize_whitespace(*answer);
  if (!answer->empty()) {
    std::unique_ptr<node> start = info_get_node(nullptr, nullptr, parse_node_default);
    if (!start && win->node)
      start = info_get_node(node_main_file(win->node).c_str(), nullptr, parse_node_default);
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
    if (reached) info_show_node(win, std::move(reached));
  }
  if (!info_error_was_printed) window_clear_echo_area();
}

void info_goto_invocation_node(window *win, int, int) {
  std::string file = win->node ? node_main_file(win->node) : std::string();
  std::string guessed = program_name_from_file_name(file.c_str());
  std::string prompt = format_string(_("Find Invocation node of [%s]: "), guessed.c_str());
  std::optional<std::string> answer =
      answer_or_abort(win, info_read_in_echo_area(win, prompt.c_str()));
  if (!answer) return;
  const std::string &program = answer->empty() ? guessed : *answer;
  std::unique_ptr<node> top = info_get_node(file.c_str(), nullptr, parse_node_default);
  if (!top) {
    info_error(msg_cant_find_node, "Top");
    return;
  }
  info_intuit_options_node(win, std::move(top), program.c_str());
}

void info_man(window *win, int, int) {
  std::optional<std::string> answer =
      answer_or_abort(win, info_read_in_echo_area(win, _("Get Manpage: ")));
  if (!answer) return;
  canonicalize_whitespace(*answer);
  if (!answer->empty()) {
    std::string node_text = format_string("(%s)%s", "*manpages*", answer->c_str());
    info_parse_and_select(node_text.c_str(), win);
  }
  if (!info_error_was_printed) window_clear_echo_area();
}

void info_view_file(window *win, int, int) {
  std::optional<std::string> answer =
      answer_or_abort(win, info_read_in_echo_area(win, _("Find file: ")), 1);
  if (!answer) return;
  if (!answer->empty()) {
    // The whole file as one node.
    std::unique_ptr<node> found = info_get_node(answer->c_str(), "*", parse_node_default);
    if (found)
      info_show_node(win, std::move(found));
    else if (info_recent_file_error)
      info_error("%s", info_recent_file_error->c_str());
    else
      info_error(_("Cannot find `%s'."), answer->c_str());
  }
  if (!info_error_was_printed) window_clear_echo_area();
}
