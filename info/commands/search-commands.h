// The non-incremental search commands (their routines are declared with every
// other command in commands.h) and their common body; the search itself is the
// core's (node-search.h).
#pragma once

struct window;

// The common body of the non-incremental search commands.
void info_search_1(window *win, int count, int key, int case_sensitive, int ask_for_string);
