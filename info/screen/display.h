// Redisplay: a model of what every screen row shows, and the drawing of
// flagged windows against it, so that only what changed reaches the terminal.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct window;

// One screen row of the model.
struct display_line {
  std::string text; // bytes written to the row
  int columns = 0;  // columns occupied
  int inverse = 0;  // the row shows a mode line in inverse video
};

// One entry per screen row from the top.
using display_model = std::vector<std::unique_ptr<display_line>>;

extern display_model the_display;     // empty before the session builds it
extern int display_inhibited;         // nothing is drawn while set
extern int display_was_interrupted_p; // the last redisplay stopped early

// Asks the command loop whether a key is waiting; the session installs it.
// Without it no key is ever waiting.
extern int (*display_key_waiting_hook)();

display_model make_display(int width, int height);
void free_display(display_model &model);
void display_initialize_display(int width, int height);
void display_clear_display(display_model &model);
void display_update_display(window *chain);
void display_update_one_window(window *win);
void display_scroll_display(int start, int end, int amount);
void display_scroll_line_starts(window *win, int old_pagetop,
                                const std::vector<const char *> &old_starts, long old_count);
void display_cursor_at_point(window *win);
