// Commands by name and the screen height: reading a command name with
// completion, execute-command, describe-command and set-screen-height.
#pragma once

#include <optional>
#include <string>

struct window;

// Reads the name of a command of the command table in the echo area; the
// answer must complete to a name. Empty when nothing was typed, none when
// the user aborted.
std::optional<std::string> read_function_name(const char *prompt, window *win);

// Highest screen height set-screen-height accepts; larger numbers are refused,
// so that a mistyped count cannot ask for millions of rows.
constexpr int max_screen_height = 10000;
