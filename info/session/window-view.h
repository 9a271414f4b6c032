// Where a window stands in its node, as the commands and the echo-area reads
// move it: the top line kept with point in view, point put on a screen line at
// the goal column, and the deletion of a window together with its history.
#pragma once

struct window;

// Byte offset of screen line LINE from the start of the window's node; 0 for
// a line the node does not have.
long window_line_offset(const window *win, long line);

// Makes screen line `desired` (kept within the node's lines) the window's top
// line, moving point onto it when point left the window, and scrolls the
// terminal rows that stay visible when that is worth it.
void set_window_pagetop(window *win, long desired);

// Brings point's line into view, draws the window at once when it is flagged
// and puts the terminal cursor at point.
void info_show_point(window *win);

// Puts point on screen line LINE at the goal column; nothing for a line the
// node does not have.
void move_to_new_line(window *win, long line);

// Deletes the window with its history, unless it is the only window or a
// permanent one; an echo-area read in progress is told.
void info_delete_window_internal(window *win);
