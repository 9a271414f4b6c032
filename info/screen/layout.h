// Line layout: how node text becomes screen lines (printed form, wrapping and
// truncation), the start of every screen line of a window, and the column map
// of the screen line that holds point.
#pragma once

#include <cstddef>
#include <vector>

struct node;
struct window;
struct mbiter_multi;

// For the screen line holding point: the node offset shown in each screen
// column.  A character of n columns gives n equal entries.
struct line_map {
  struct node *node = nullptr; // node the map was built for
  size_t line_index = 0;       // screen line described
  size_t used = 0;             // entries in use; 0 means out of date
  std::vector<long> offsets;   // offsets[0..used); the vector's size is the capacity
};

// Called for every finished screen line: (closure, screen line number from the
// start position, newline-separated line number from the start position, first
// byte of the line in the node, printed line (NUL-terminated), its bytes, its
// columns).  A nonzero answer stops the layout.
using line_callback = int (*)(void *closure, size_t pl_num, size_t ll_num, const char *line_start,
                              const char *printed_line, size_t pl_bytes, size_t pl_columns);

// Colour (SGR) sequences of a document go to the terminal raw; off with
// --no-raw-escapes, when they show as text.
extern int raw_escapes_p;
// Show invalid multibyte sequences in their printed form instead of raw.
extern int show_malformed_multibyte_p;

// Lays out the window's node text from start to the node's end; returns the
// number of screen lines handed to fn.
size_t process_node_text(window *win, const char *start, int handle_tags, line_callback fn,
                         void *closure);

// Line starts of the window's node (the old arrays are not freed here).
void calculate_line_starts(window *win);
// Frees the old line starts, then calculates them again.
void recalculate_line_starts(window *win);

int window_line_of_point(window *win);
size_t window_log_to_phys_line(window *win, size_t ln);
int window_physical_lines(const struct node *n);

void window_line_map_init(window *win);
void line_map_init(line_map *map, struct node *n, size_t line);
void line_map_add(line_map *map, long offset);

// Called for each character walked by window_scan_line: (closure, offset of the
// character in the node, its width in columns).
using scan_function = void (*)(void *closure, long offset, int width);
long window_scan_line(window *win, int line, int to_eol, scan_function fn, void *closure);
// scan_function appending the offset width times to the window's line map
// (closure: the window).
void add_line_map(void *win, long offset, int width);

void window_compute_line_map(window *win);
long window_point_to_column(window *win, long offset, long *np);
long window_get_cursor_column(window *win);
long window_get_goal_column(window *win);
long window_chars_to_goal(window *win, long goal);
long window_end_of_line(window *win);

// Widths of text outside the layout, used to align message-buffer lines.
int character_width(int character, int hpos);
int string_width(const char *string, int hpos);

// Length of the colour (SGR) sequence at [p, end), 0 when there is none or raw
// escapes are off.  ESC "[", at most 16 parameters of digits separated by ";",
// then "m".
size_t ansi_escape_length(const char *p, const char *end);
// The same at an iterator's position (the iterator is not moved): 1 with the
// length in *plen, else 0.
int ansi_escape(const mbiter_multi &iter, size_t *plen);
// An inline tag at the iterator's position: 1 with its length (text + 6) in
// *plen, else 0; with handle set its text is handed to handle_tag.
int info_tag(const mbiter_multi &iter, int handle, size_t *plen);
