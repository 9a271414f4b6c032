// User variables: the table of named integers owned by other modules that the
// user may inspect and set (describe-variable, set-variable) and that the
// user key file may preset; some take one of a few named choices.
#pragma once

#include <string>

#include "info/document/info-utils.h"

struct window;

struct variable {
  const char *name;          // null ends the table
  const char *documentation; // untranslated
  int *value;                // the controlled int; not owned
  // Null for a plain number; else the names of the choices, ending with a
  // null entry, and *value is the index of the chosen one.
  const char *const *choices;
};

extern variable info_variables[];

// Completion items for every variable name, in table order.
reference_list make_variable_completions_array();

// Reads a variable name with completion; null when aborted (abort-key has then
// run), when nothing was typed, or for a name not in the table.
variable *read_variable_name(const char *prompt, window *win);

// The entry of that exact name, or null.
variable *variable_named(const char *name);

// Sets a variable from text without asking: a plain number takes the leading
// decimal number of VALUE, a choice variable the choice named VALUE exactly.
// Unknown names and choices change nothing.
void set_variable_to_value(const char *name, const char *value);

// The leading decimal number of TEXT: optional white space and sign, then the
// digits up to the first other character; 0 without digits; saturated at the
// limits of int.
int leading_decimal_number(const char *text);
