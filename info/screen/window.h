// Windows of the reader's screen: the window list (top to bottom), its
// geometry, and the two records outside the list for the whole screen and the
// echo area.  Drawing is left to the redisplay: every change flags the window.
#pragma once

#include <string>
#include <vector>

#include "info/screen/layout.h"

struct node;
// The keymap of a window belongs to the session; a window only points at it.
struct keymap_entry;

struct window {
  window *next = nullptr; // neighbours in the window list
  window *prev = nullptr;
  long width = 0;        // columns
  long height = 0;       // text lines, the mode line not included
  long top_row = 0;      // screen row of the first text line; mode line at top_row + height
  long goal_column = -1; // column kept by vertical motion; -1 none
  keymap_entry *keymap = nullptr; // not owned
  struct node *node = nullptr;    // not owned
  int pagetop = 0;                // index of the first shown screen line in line_starts
  long point = 0;                 // cursor as an offset into the node's text
  struct line_map line_map;
  std::string modeline; // mode-line text, width bytes
  // Start of every screen line of the node, followed by a null entry.
  std::vector<const char *> line_starts;
  long line_start_count = 0;
  // Newline-separated line of each screen line, followed by a 0 entry.
  std::vector<long> logical_line_numbers;
  int flags = 0;
};

constexpr int window_flag_update = 0x01;
constexpr int window_flag_permanent = 0x02;
constexpr int window_flag_visible = 0x04;
constexpr int window_flag_no_modeline = 0x08;
constexpr int window_flag_no_wrap = 0x10;
constexpr int window_flag_temporary = 0x40;

// A window's position, saved and restored by value.
struct window_state {
  struct node *node = nullptr;
  int pagetop = 0;
  long point = 0;
};

extern window *windows;       // head of the window list
extern window *active_window; // receives commands
extern window *the_screen;    // carries only the screen's width and height
extern window *the_echo_area; // the one-line window on the screen's last row

// Called before a window is deleted because the screen became too small.
extern void (*window_deletion_notifier)(window *win);
// Called after such a deletion, with the (now freed) record's address only for
// comparison, so that an echo-area read can forget it.  Installed by the session.
extern void (*window_deleted_hook)(window *win);
// The root keymaps that new windows and the echo area get; the session sets
// them before window_initialize_windows.
extern keymap_entry *window_info_keymap;
extern keymap_entry *window_echo_area_keymap;

extern int window_scroll_step; // user variable scroll-step

void window_initialize_windows(int width, int height);
void window_new_screen_size(int width, int height);
// The least screen height at which window_new_screen_size keeps every window
// of the list with lines to show.
int window_least_screen_height();
window *window_make_window(struct node *n);
void window_change_window_height(window *win, int amount);
void window_tile_windows(int style);
void window_toggle_wrap(window *win);
void window_set_node_of_window(window *win, struct node *n);
void window_delete_window(window *win);
void window_adjust_pagetop(window *win);
void window_mark_chain(window *chain, int flag);
void window_unmark_chain(window *chain, int flag);
void window_get_state(window *win, window_state *state);
void window_set_state(window *win, const window_state *state);
void window_goto_percentage(window *win, int percent);

// True while win is still a window of the list (a window held across key
// reads may have been deleted by a screen-size change meanwhile).
bool window_is_in_list(const window *win);
