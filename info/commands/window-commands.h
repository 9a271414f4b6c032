// The window commands of the reader (their routines are declared with every
// other command in commands.h) and the deletion step they share with the
// footnotes window and the completion list of echo-area reads.
#pragma once

struct window;

// User variable automatic-tiling: splitting and deleting a window re-tile the
// screen.
extern int auto_tiling_p;

// Deletes the window with its history, unless it is the only window or a
// permanent one; an echo-area read in progress is told.
void info_delete_window_internal(window *win);
