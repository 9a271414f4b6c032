// Cursor motion over the screen layout of a node: by screen lines keeping a
// goal column, by characters and words, to the ends of a line and to a line of
// the window, and redrawing or re-centring the display. The commands
// themselves are declared with every other command in commands.h.
#pragma once

struct window;

// One step without drawing: 0 when point moved, 1 when there is no next
// (previous) screen line, character or word in the node.
int point_next_line(window *win);
int point_prev_line(window *win);
int point_forward_char(window *win);
int point_backward_char(window *win);
int point_forward_word(window *win);
int point_backward_word(window *win);

// Skip separators from line-map column *column, onto further screen lines
// when needed: 0 with the column of the stopping character, 1 at the node's
// end (start).
int point_skip_ws_forward(window *win, long *column);
int point_skip_ws_backward(window *win, long *column);

// 1 when the character at that node offset is a newline.
int _looking_at_newline(window *win, long offset);
