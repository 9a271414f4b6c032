// Help: the help node "*Info Help*" and its window, the listing of a keymap,
// and the commands get-help-window, get-info-help-node, describe-key and
// where-is (declared with every other command in commands.h). The names of
// keys and commands they show are the core's (command-names.h).
#pragma once

#include <memory>
#include <string_view>

#include "info/session/infomap.h"

struct node;
struct window;

// The short guide at the top of the help node, one line each (untranslated),
// ending with a null entry.
extern const char *const info_internal_help_text[];

// The help node built last (null before the first build) and its text.
extern std::shared_ptr<node> internal_info_help_node;
extern const char *internal_info_help_node_contents;
extern const char *const info_help_nodename; // "*Info Help*"

// Appends the listing of every documented key of MAP, each key preceded by
// PREFIX, to the message buffer.
void dump_map_to_message_buffer(std::string_view prefix, keymap map);

// Rebuilds the help node from the current keymaps, screen width and search path.
void create_internal_info_help_node(int help_is_only_window_p);
// Shows a freshly built help node in a window (reusing one that shows the
// last one, else taking over or splitting the tallest window); null when no
// window can hold it.
window *info_find_or_create_help_window();
