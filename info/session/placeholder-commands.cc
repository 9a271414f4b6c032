// Stand-ins for the command routines that are not written yet, so that the
// command table links. Each rings the bell and says in the echo area (through
// command_not_available_hook) that its command is not available yet. Delete a
// line here when the real routine is written.
#include "info/session/commands.h"

void (*command_not_available_hook)(const char *name) = nullptr;

namespace {
void not_available(const char *name) {
  if (command_not_available_hook) command_not_available_hook(name);
}
} // namespace

#define PLACEHOLDER(routine, name)                                                                 \
  void routine(window *, int, int) {                                                               \
    not_available(name);                                                                           \
  }

// Cursor motion by lines, characters and words.

// Scrolling, the top line and the walk through the node structure.

// Windows.
PLACEHOLDER(info_next_window, "next-window")
PLACEHOLDER(info_prev_window, "prev-window")
PLACEHOLDER(info_split_window, "split-window")
PLACEHOLDER(info_delete_window, "delete-window")
PLACEHOLDER(info_keep_one_window, "keep-one-window")
PLACEHOLDER(info_scroll_other_window, "scroll-other-window")
PLACEHOLDER(info_scroll_other_window_backward, "scroll-other-window-backward")
PLACEHOLDER(info_grow_window, "grow-window")
PLACEHOLDER(info_tile_windows, "tile-windows")
PLACEHOLDER(info_toggle_wrap, "toggle-wrap")
PLACEHOLDER(info_toggle_regexp, "toggle-regexp")

// Node navigation.

// Menus and cross references.

// Searching.

// Incremental search.

// The echo-area line editor.

// Completion in the echo area.

// Help and key documentation.
PLACEHOLDER(info_get_help_window, "get-help-window")
PLACEHOLDER(info_get_info_help_node, "get-info-help-node")
PLACEHOLDER(describe_key, "describe-key")
PLACEHOLDER(info_where_is, "where-is")

// Commands by name, screen height and user variables.
PLACEHOLDER(describe_command, "describe-command")
PLACEHOLDER(info_execute_command, "execute-command")
PLACEHOLDER(set_screen_height, "set-screen-height")
PLACEHOLDER(describe_variable, "describe-variable")
PLACEHOLDER(set_variable, "set-variable")

// Indices and apropos.
PLACEHOLDER(info_index_search, "index-search")
PLACEHOLDER(info_next_index_match, "next-index-match")
PLACEHOLDER(info_index_apropos, "index-apropos")
PLACEHOLDER(info_virtual_index, "virtual-index")

// Footnotes and the visited-nodes menu.
PLACEHOLDER(list_visited_nodes, "list-visited-nodes")
PLACEHOLDER(select_visited_node, "select-visited-node")
PLACEHOLDER(info_show_footnotes, "show-footnotes")

// The user key file reader is not written yet: no file, no sections.
#include "info/session/infomap.h"

const unsigned char *user_info_keys = nullptr;
unsigned user_info_keys_len = 0;
const unsigned char *user_ea_keys = nullptr;
unsigned user_ea_keys_len = 0;
const unsigned char *user_vars = nullptr;
unsigned user_vars_len = 0;
int fetch_user_maps() {
  return 0;
}
void section_to_vars(const unsigned char *, unsigned) {}
