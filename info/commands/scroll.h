// The paging and line-scrolling commands (their routines are declared with
// every other command in commands.h); at the ends of a node they walk the
// document structure (node-walk.h).
#pragma once

struct window;

// Page size set by the set-window scroll commands; 0 or less: unset.
extern int default_window_size;
// Half-screen scroll size set by a typed argument; 0 or less: unset.
extern int default_scroll_size;

// The paging step of the scroll commands.
void _scroll_forward(window *win, int count, int key, int behaviour);
void _scroll_backward(window *win, int count, int key, int behaviour);
