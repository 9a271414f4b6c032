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

// Commands by name, screen height and user variables.

// Indices and apropos.

// Footnotes and the visited-nodes menu.
PLACEHOLDER(list_visited_nodes, "list-visited-nodes")
PLACEHOLDER(select_visited_node, "select-visited-node")
PLACEHOLDER(info_show_footnotes, "show-footnotes")
