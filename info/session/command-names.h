// Names of keys and commands: printable names of keys and key sequences, the
// keys that run a command, a command by name (and the reading of one with
// completion), and the expansion of the \[command] escapes in the program's
// own texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "info/session/infomap.h"

struct window;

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

// Reads the name of a command of the command table in the echo area; the
// answer must complete to a name. Empty when nothing was typed, none when
// the user aborted.
std::optional<std::string> read_function_name(const char *prompt, window *win);
