// Help and key documentation: names of keys and key sequences, the keys that
// run a command, the expansion of the \[command] escapes in the program's own
// texts, the help node "*Info Help*" and its window, and the commands
// get-help-window, get-info-help-node, describe-key and where-is.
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

// Printable names. Each result lives until the next call of the same function.
const char *pretty_keyname(int key);
const char *pretty_keyseq(const char *keyseq);
// The same for a sequence that may hold a NUL byte (C-@).
const char *pretty_keyseq(std::string_view keyseq);

// The name of the sequence bound last to CMD under the root MAP; null when
// there is none.
const char *where_is_internal(keymap map, const command *cmd);
// That name; else the key of execute-command followed by CMD's name; else "".
// The result lives until the next call.
const char *where_is(keymap map, const command *cmd);

// The command of that exact name, or null.
command *named_function(const char *name);
command *named_function(std::string_view name);
const char *function_name(const command *cmd);
// The documentation, translated and with its escapes replaced; lives until
// the next replace_in_documentation.
const char *function_documentation(const command *cmd);

// TEXT with every \[NAME], \[N NAME] and \%-W.P[NAME] escape replaced by key
// names; "quit-help" stands for history-node when HELP_IS_ONLY_WINDOW_P is
// nonzero, else for delete-window. The result lives until the next call.
const char *replace_in_documentation(const char *text, int help_is_only_window_p);

// Appends the listing of every documented key of MAP, each key preceded by
// PREFIX, to the message buffer.
void dump_map_to_message_buffer(std::string_view prefix, keymap map);

// Rebuilds the help node from the current keymaps, screen width and search path.
void create_internal_info_help_node(int help_is_only_window_p);
// Shows a freshly built help node in a window (reusing one that shows the
// last one, else taking over or splitting the tallest window); null when no
// window can hold it.
window *info_find_or_create_help_window();
