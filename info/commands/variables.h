// The commands describe-variable and set-variable (declared with every other
// command in commands.h) and the reading of a variable name they share.
#pragma once

#include "info/document/info-utils.h"

struct variable;
struct window;

// Completion items for every variable name, in table order.
reference_list make_variable_completions_array();

// Reads a variable name with completion; null when aborted (abort-key has then
// run), when nothing was typed, or for a name not in the table.
variable *read_variable_name(const char *prompt, window *win);
