// Help: the help node and its window, the listing of a keymap, and the help
// commands describe-key and where-is.
#include "info/commands/infodoc.h"

#include <libintl.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "info/document/filesys.h"
#include "info/document/gc.h"
#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/document/text-buffer.h"
#include "info/screen/echo.h"
#include "info/screen/layout.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/command-names.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/session.h"
#include "lib/mbscasecmp.h"

#define _(text) gettext(text)
#define N_(text) text

const char *const info_internal_help_text[] = {
    N_("Basic Info command keys\n"),
    "\n",
    N_("\\%-10[quit-help]  Close this help window.\n"),
    N_("\\%-10[quit]  Quit Info altogether.\n"),
    N_("\\%-10[get-info-help-node]  Invoke the Info tutorial.\n"),
    "\n",
    N_("\\%-10[prev-line]  Move up one line.\n"),
    N_("\\%-10[next-line]  Move down one line.\n"),
    N_("\\%-10[scroll-backward]  Scroll backward one screenful.\n"),
    N_("\\%-10[scroll-forward]  Scroll forward one screenful.\n"),
    N_("\\%-10[beginning-of-node]  Go to the beginning of this node.\n"),
    N_("\\%-10[end-of-node]  Go to the end of this node.\n"),
    "\n",
    N_("\\%-10[move-to-next-xref]  Skip to the next hypertext link.\n"),
    N_("\\%-10[select-reference-this-line]  Follow the hypertext link under the cursor.\n"),
    N_("\\%-10[history-node]  Go back to the last node seen in this window.\n"),
    "\n",
    N_("\\%-10[global-prev-node]  Go to the previous node in the document.\n"),
    N_("\\%-10[global-next-node]  Go to the next node in the document.\n"),
    N_("\\%-10[prev-node]  Go to the previous node on this level.\n"),
    N_("\\%-10[next-node]  Go to the next node on this level.\n"),
    N_("\\%-10[up-node]  Go up one level.\n"),
    N_("\\%-10[top-node]  Go to the top node of this document.\n"),
    N_("\\%-10[dir-node]  Go to the main `directory' node.\n"),
    "\n",
    N_("1...9       Pick the first...ninth item in this node's menu.\n"),
    N_("\\%-10[last-menu-item]  Pick the last item in this node's menu.\n"),
    N_("\\%-10[menu-item]  Pick a menu item specified by name.\n"),
    N_("\\%-10[xref-item]  Follow a cross reference specified by name.\n"),
    N_("\\%-10[goto-node]  Go to a node specified by name.\n"),
    "\n",
    N_("\\%-10[search]  Search forward for a specified string.\n"),
    N_("\\%-10[search-previous]  Search for previous occurrence.\n"),
    N_("\\%-10[search-next]  Search for next occurrence.\n"),
    N_("\\%-10[index-search]  Search for a specified string in the index, and\n"
       "              select the node referenced by the first entry found.\n"),
    N_("\\%-10[virtual-index]  Synthesize menu of matching index entries.\n"),
    "\n",
    N_("\\%-10[abort-key]  Cancel the current operation.\n"),
    "\n",
    nullptr,
};

std::shared_ptr<node> internal_info_help_node;
const char *internal_info_help_node_contents = nullptr;
const char *const info_help_nodename = "*Info Help*";

namespace {

constexpr const char *separator_line = "---------------------\n";

// The key the dispatcher tries for a key bound to do-lowercase-version.
int lowercase_key(int key) {
  auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  if (key > 0x80) return lower(key & 0x7f) | 0x80;
  return lower(key);
}

} // namespace

void dump_map_to_message_buffer(std::string_view prefix, keymap map) {
  if (!map) return;
  std::string seq(prefix);
  for (int k = 0; k < keymap_size; k++) {
    seq.resize(prefix.size());
    seq += static_cast<char>(k);
    const keymap_entry &entry = map[k];
    if (entry.kind == keymap_entry_keymap) {
      if (entry.map) dump_map_to_message_buffer(seq, entry.map.get());
      continue;
    }
    if (!entry.function) continue;
    std::string doc = function_documentation(entry.function);
    if (doc.empty()) continue;

    int last = k;
    while (last + 1 < keymap_size && map[last + 1].kind == keymap_entry_command &&
           map[last + 1].function == entry.function)
      last++;
    if (last == k) {
      printf_to_message_buffer("%s\t", pretty_keyseq(seq));
    } else {
      printf_to_message_buffer("%s .. ", pretty_keyseq(seq));
      seq.back() = static_cast<char>(last);
      printf_to_message_buffer("%s\t", pretty_keyseq(seq));
    }
    k = last;

    printf_to_message_buffer("(%s)", entry.function->name ? entry.function->name : "");
    long screen_width = the_screen ? the_screen->width : 0;
    if (40 + static_cast<long>(doc.size()) >= screen_width) {
      printf_to_message_buffer("%s", "\n     ");
    } else {
      int column = message_buffer_length_this_line();
      while (column < 40) {
        text_buffer_add_char(&message_buffer, '\t');
        column += character_width('\t', column);
      }
    }
    printf_to_message_buffer("%s\n", doc.c_str());
  }
}

void create_internal_info_help_node(int help_is_only_window_p) {
  initialize_message_buffer();

  for (size_t i = 0; info_internal_help_text[i]; i++) {
    const char *line =
        replace_in_documentation(_(info_internal_help_text[i]), help_is_only_window_p);
    text_buffer_add_string(&message_buffer, line, std::strlen(line));
  }

  printf_to_message_buffer("%s", separator_line);
  printf_to_message_buffer("%s", _("The current search path is:\n"));
  printf_to_message_buffer("%s\n", infopath.c_str());
  printf_to_message_buffer("%s\n", separator_line);

  printf_to_message_buffer("%s", _("Commands available in Info windows:\n\n"));
  dump_map_to_message_buffer("", info_keymap);
  printf_to_message_buffer("%s\n", separator_line);
  printf_to_message_buffer("%s", _("Commands available in the echo area:\n\n"));
  dump_map_to_message_buffer("", echo_area_keymap);

  // Commands that no key reaches.
  std::string execute_keys = where_is(info_keymap, named_function("execute-command"));
  const command *lowercase = &function_doc_array[0];
  for (int i = 0; i < function_doc_count; i++)
    if (function_doc_array[i].function == info_do_lowercase_version)
      lowercase = &function_doc_array[i];
  bool listed = false;
  for (int i = 0; i < function_doc_count; i++) {
    const command *cmd = &function_doc_array[i];
    if (cmd == lowercase) continue;
    if (where_is_internal(info_keymap, cmd) || where_is_internal(echo_area_keymap, cmd)) continue;
    if (!listed) {
      printf_to_message_buffer("%s\n", separator_line);
      if (!execute_keys.empty())
        printf_to_message_buffer(_("The following commands can only be invoked via %s:\n\n"),
                                 execute_keys.c_str());
      else
        printf_to_message_buffer("%s", _("The following commands cannot be invoked at all:\n\n"));
      listed = true;
    }
    std::string doc = function_documentation(cmd);
    printf_to_message_buffer("%s %s\n     %s\n", execute_keys.c_str(), cmd->name, doc.c_str());
  }
  if (listed) printf_to_message_buffer("%s", "\n");

  std::shared_ptr<node> help(message_buffer_to_node());
  internal_info_help_node = help;
  internal_info_help_node_contents = help->text;
  add_gcable_pointer(help->contents);
  name_internal_node(help.get(), info_help_nodename);
  // An ordinary node from here on: deleting its window does not free it.
  help->flags &= ~flag_internal;
}

window *info_find_or_create_help_window() {
  window *help_window =
      internal_info_help_node ? get_window_of_node(internal_info_help_node.get()) : nullptr;
  if (help_window) {
    create_internal_info_help_node(windows && !windows->next);
    if (help_window != active_window) {
      set_remembered_pagetop_and_point(active_window);
      active_window = help_window;
    }
  } else {
    window *tallest = nullptr;
    for (window *w = windows; w; w = w->next)
      if (w->height != 0 && (!tallest || static_cast<unsigned long>(w->height) >
                                             static_cast<unsigned long>(tallest->height)))
        tallest = w;
    if (!tallest) return nullptr;
    bool small = static_cast<unsigned long>(tallest->height) < 24;
    create_internal_info_help_node(small);
    if (small) {
      set_remembered_pagetop_and_point(active_window);
      help_window = active_window;
    } else {
      active_window = tallest;
      help_window = window_make_window(internal_info_help_node.get());
      if (!help_window) return nullptr;
    }
  }
  window_set_node_of_window(help_window, internal_info_help_node.get());
  remember_window_and_node(help_window, internal_info_help_node);
  return help_window;
}

void info_get_help_window(window *, int, int) {
  window *help_window = info_find_or_create_help_window();
  if (!help_window) {
    info_error("%s", msg_cant_make_help);
    return;
  }
  active_window = help_window;
  active_window->flags |= window_flag_update;
}

void info_get_info_help_node(window *, int, int) {
  for (window *w = windows; w; w = w->next) {
    const node *n = w->node;
    if (!n) continue;
    if (mbscasecmp(filename_non_directory(n->source_path.c_str()), "info") == 0 &&
        (n->name == "Help" || n->name == "Help-Small-Screen")) {
      active_window = w;
      return;
    }
  }

  const char *nodename = active_window->height < 24 ? "Help-Small-Screen" : "Help";
  std::shared_ptr<node> help(info_get_node("Info", nodename, parse_node_default));
  if (!help) {
    if (info_recent_file_error)
      info_error("%s", info_recent_file_error->c_str());
    else
      info_error(msg_cant_file_node, "Info", nodename);
    return;
  }
  window *made = active_window->height > 45 ? window_make_window(help.get()) : nullptr;
  if (made) {
    active_window = made;
  } else {
    set_remembered_pagetop_and_point(active_window);
    window_set_node_of_window(active_window, help.get());
  }
  remember_window_and_node(active_window, help);
}

void describe_key(window *win, int, int) {
  keymap map = win ? win->keymap : nullptr;
  if (!map) return;
  std::string keys;
  for (;;) {
    message_in_echo_area(_("Describe key: %s"), pretty_keyseq(keys));
    unsigned char key = info_get_input_char();
    unmessage_in_echo_area();
    keys += static_cast<char>(key);
    const keymap_entry &entry = map[key];
    if (entry.kind == keymap_entry_keymap && entry.map) {
      map = entry.map.get();
      continue;
    }
    const command *cmd = entry.kind == keymap_entry_command ? entry.function : nullptr;
    if (cmd && cmd->function == info_do_lowercase_version) {
      const keymap_entry &lower = map[lowercase_key(key)];
      if (lower.kind == keymap_entry_command && !lower.function) cmd = nullptr;
    }
    if (!cmd) {
      // Replaces the echo area's message rather than stacking it: nothing
      // would ever take a stacked one back off.
      window_message_in_echo_area(_("%s is undefined."), pretty_keyseq(keys));
      return;
    }
    std::string name = pretty_keyseq(keys);
    std::string doc = function_documentation(cmd);
    std::string text = format_string("%s (%s): %s.", name.c_str(), cmd->name, doc.c_str());
    window_message_in_echo_area("%s", text.c_str());
    return;
  }
}

void info_where_is(window *win, int, int) {
  std::optional<std::string> name = read_function_name(_("Where is command: "), win);
  if (!name) {
    info_abort_key(active_window, 0, 0);
    return;
  }
  if (name->empty()) return;
  command *cmd = named_function(name->c_str());
  if (!cmd) {
    info_error(_("There is no function named `%s'"), name->c_str());
    return;
  }
  std::string location = where_is(active_window->keymap, cmd);
  if (location.empty()) {
    info_error(_("`%s' is not on any keys"), name->c_str());
    return;
  }
  if (location.find(cmd->name) != std::string::npos)
    window_message_in_echo_area(_("%s can only be invoked via %s."), name->c_str(),
                                location.c_str());
  else
    window_message_in_echo_area(_("%s can be invoked via %s."), name->c_str(), location.c_str());
}
