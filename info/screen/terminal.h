// The reader's only contact with the terminal: the terminal description read through
// termcap, the screen size, key-at-a-time reading and the output primitives.
// Every primitive writes to buffered standard output; callers flush after drawing.
#pragma once

#include <cstddef>

// Screen size in columns and rows.
extern int screenwidth;
extern int screenheight;

// The terminal has no description or cannot move the cursor.
extern int terminal_is_dumb_p;
// The terminal can insert ("AL"/"al") and delete ("DL"/"dl") lines.
extern int terminal_can_scroll;
// The terminal has a visible bell ("vb").
extern int terminal_has_visible_bell_p;
// The user asked for the visible bell instead of the audible one.
extern int terminal_use_visible_bell_p;

// What the terminal's special keys send; null when the terminal does not say.
extern const char *term_ku; // up arrow
extern const char *term_kd; // down arrow
extern const char *term_kl; // left arrow
extern const char *term_kr; // right arrow
extern const char *term_kP; // page up
extern const char *term_kN; // page down
extern const char *term_kh; // home
extern const char *term_ke; // end ("@7")
extern const char *term_ki; // insert ("kI")
extern const char *term_kx; // delete ("kD")

// Reads the description of the named terminal type (null: TERM, else "dumb").
void terminal_initialize_terminal(const char *terminal_name);
// Same as terminal_initialize_terminal.
void terminal_new_terminal(const char *terminal_name);
// Sets screenwidth and screenheight: window size of standard output, else
// COLUMNS/LINES, else the description's "co"/"li", else 80 by 24.
void terminal_get_screen_size();
// Enter and leave key-at-a-time reading on standard input; calls must alternate.
void terminal_prep_terminal();
void terminal_unprep_terminal();

// Output primitives.  Coordinates count from 0.
void terminal_goto_xy(int x, int y);
void terminal_put_text(const char *string);
void terminal_write_chars(const char *bytes, size_t count);
void terminal_clear_to_eol();
void terminal_clear_screen();
void terminal_up_line();
void terminal_down_line();
void terminal_begin_inverse();
void terminal_end_inverse();
void terminal_ring_bell();
// Moves screen rows start..end-1 by amount rows (down when positive) with line
// deletion and insertion; does nothing when the terminal cannot scroll.
void terminal_scroll_terminal(int start, int end, int amount);

// Line insertion and deletion at a row (a negative row counts as 0); they flush.
void terminal_insert_lines(int start, int count);
void terminal_delete_lines(int start, int count);

// Replacement hooks: when set, the primitive calls its hook with its own
// arguments and does nothing else.
extern void (*terminal_goto_xy_hook)(int x, int y);
extern void (*terminal_put_text_hook)(const char *string);
extern void (*terminal_write_chars_hook)(const char *bytes, size_t count);
extern void (*terminal_clear_to_eol_hook)();
extern void (*terminal_clear_screen_hook)();
extern void (*terminal_up_line_hook)();
extern void (*terminal_down_line_hook)();
extern void (*terminal_begin_inverse_hook)();
extern void (*terminal_end_inverse_hook)();
extern void (*terminal_ring_bell_hook)();
extern void (*terminal_scroll_terminal_hook)(int start, int end, int amount);
extern void (*terminal_new_terminal_hook)(const char *terminal_name);
extern void (*terminal_get_screen_size_hook)();
extern void (*terminal_initialize_terminal_hook)(const char *terminal_name);
extern void (*terminal_prep_terminal_hook)();
extern void (*terminal_unprep_terminal_hook)();
