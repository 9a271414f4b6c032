// User variables: the table of named integers that the user may inspect and
// set (describe-variable, set-variable) and that the user key file may
// preset; some take one of a few named choices.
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

// Settings of the table that only command files read: automatic-tiling
// (splitting and deleting a window re-tile the screen) and show-index-match
// (flip the letter case of the matched part of a substring match in the found
// message). The others belong to the modules that use them.
extern int auto_tiling_p;
extern int show_index_match;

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
