// The command line of the dir-file tool and the order in which a run reads,
// merges and writes.
#pragma once

namespace dirmaint {

// Rewrites each old-style "--section REGEX TITLE" triple as "--regex=REGEX
// --section=TITLE --add-once". 1 when the vector was replaced, 0 when left
// alone, -1 on error (vector left alone).
int munge_old_style_brantel_options(int argc, char **argv, int *new_argc, char ***new_argv);

void print_help();

// The whole run; returns the exit status.
int dirmaint_main(int argc, char **argv);

} // namespace dirmaint
