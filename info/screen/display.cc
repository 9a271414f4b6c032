// Redisplay against a model of the screen.
#include "info/screen/display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "info/document/nodes.h"
#include "info/screen/echo.h"
#include "info/screen/layout.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "lib/mbiter.h"
#include "lib/mbschr.h"

// Draws windows on the terminal and keeps this model of what each screen row shows, so that blank
// rows and unchanged mode lines need no output. display_update_display visits the windows marked
// for update, and for each one the node's lines go through a callback that writes a row and
// records it. Scrolling moves terminal rows and model rows alike. Each change to the terminal must
// be matched in the model, since later updates decide from the model what to write. A waiting key
// can stop the drawing between two lines.
display_model the_display;
int display_inhibited = 0;
int display_was_interrupted_p = 0;
int (*display_key_waiting_hook)() = nullptr;

namespace {

// State handed to the line callback while one window is drawn.
struct display_closure {
  window *win;
  display_model *display;
  bool interrupted = false;
};

bool key_waiting() {
  return display_key_waiting_hook && display_key_waiting_hook();
}

// Gives null for a row outside the model, so callers can pass computed rows and need only test the
// result.
display_line *model_row(display_model &model, long row) {
  if (row < 0 || row >= static_cast<long>(model.size())) return nullptr;
  return model[static_cast<size_t>(row)].get();
}

void empty_row(display_line *row) {
  row->text.clear();
  row->columns = 0;
  row->inverse = 0;
}

// Byte length of the equal leading part of a and b, compared character by
// character: equal when both are valid and the same character, or both
// invalid with the same bytes.
void find_diff(const char *a, size_t alen, const char *b, size_t blen, size_t *ppos) {
  mbiter_multi ia, ib;
  mbiter_multi_begin(ia, a, alen);
  mbiter_multi_begin(ib, b, blen);
  while (mbiter_multi_more(ia) && mbiter_multi_more(ib)) {
    const mbchar &ca = ia.cur, &cb = ib.cur;
    bool same = ca.valid && cb.valid ? ca.wc == cb.wc
                                     : !ca.valid && !cb.valid && ca.length == cb.length &&
                                           std::memcmp(ca.ptr, cb.ptr, ca.length) == 0;
    if (!same) break;
    mbiter_multi_step(ia);
    mbiter_multi_step(ib);
  }
  *ppos = static_cast<size_t>(ia.cur.ptr - a);
}

int display_node_text(void *closure, size_t pl_num, size_t, const char *, const char *printed_line,
                      size_t pl_bytes, size_t pl_columns) {
  display_closure *dc = static_cast<display_closure *>(closure);
  window *win = dc->win;
  // `pl_num` counts from 0 at the window's first row.
  long row_number = win->top_row + static_cast<long>(pl_num);
  display_line *row = model_row(*dc->display, row_number);
  if (row) {
    int y = static_cast<int>(row_number);
    // Such a row is wiped on the terminal and in the model together, so the new line starts from a
    // plain, blank row.
    if (row->inverse || (raw_escapes_p && mbschr(row->text.c_str(), '\033'))) {
      terminal_goto_xy(0, y);
      terminal_clear_to_eol();
      empty_row(row);
    }
    // When both the old and the new line are blank, the terminal needs nothing. Otherwise the
    // whole line is written from column 0.
    if (pl_columns != 0 || row->columns != 0) {
      terminal_goto_xy(0, y);
      terminal_put_text(printed_line);
      // Colour sequences of the document must not reach other rows.
      if (raw_escapes_p && std::memchr(printed_line, '\033', pl_bytes)) terminal_end_inverse();
      // A shorter line leaves the old tail standing: 25 columns over 40 would keep columns 25 to
      // 39. A line that fills the window has no tail to clear.
      if (static_cast<long>(pl_columns) < row->columns &&
          static_cast<long>(pl_columns) < win->width)
        terminal_clear_to_eol();
      std::fflush(stdout);
    }
    size_t same = 0;
    // The comparison serves the model only: the common start of the stored text stays and the rest
    // is replaced.
    find_diff(row->text.data(), row->text.size(), printed_line, pl_bytes, &same);
    row->text.replace(same, std::string::npos, printed_line + same, pl_bytes - same);
    row->columns = static_cast<int>(pl_columns);
    row->inverse = 0;
  }
  // The key is checked after the row has been recorded, so the model agrees with the terminal even
  // when drawing stops here.
  if (key_waiting()) {
    display_was_interrupted_p = 1;
    dc->interrupted = true;
    return 1;
  }
  // Gives 1 at the window's last text row, so the line after it does not land on the mode line.
  return static_cast<long>(pl_num) + 1 == win->height;
}

} // namespace

display_model make_display(int width, int height) {
  display_model model;
  for (int i = 0; i < height; i++) {
    auto row = std::make_unique<display_line>();
    row->text.reserve(static_cast<size_t>(width > 0 ? width : 0) + 1);
    model.push_back(std::move(row));
  }
  return model;
}

void free_display(display_model &model) {
  model.clear();
}

void display_initialize_display(int width, int height) {
  free_display(the_display);
  the_display = make_display(width, height);
  display_clear_display(the_display);
}

// Nothing is sent to the terminal, so the result is true only when the screen itself is blank.
void display_clear_display(display_model &model) {
  for (auto &row : model)
    if (row) empty_row(row.get());
}

void display_update_display(window *chain) {
  display_was_interrupted_p = 0;
  for (window *w = chain; w; w = w->next) {
    if ((w->flags & window_flag_visible) && (w->flags & window_flag_update) && w->height != 0)
      display_update_one_window(w);
    if (display_was_interrupted_p) break;
  }
  // The echo area is updated whatever its flags say, and also after an interruption among the
  // windows.
  display_update_one_window(the_echo_area);
}

void display_update_one_window(window *win) {
  // Reporting an interruption makes display_update_display leave its loop; the window keeps its
  // update flag for a later call.
  if (display_inhibited) {
    display_was_interrupted_p = 1;
    return;
  }
  if (win->height <= 0 || win->width <= 0 || win->top_row < 0 || win->top_row > the_screen->height)
    return;

  size_t drawn = 0;
  if (win->node && win->line_start_count > 0 && win->pagetop >= 0 &&
      win->pagetop < win->line_start_count) {
    display_closure dc{win, &the_display};
    drawn = process_node_text(win, win->line_starts[static_cast<size_t>(win->pagetop)], 1,
                              display_node_text, &dc);
    // Returning here leaves the update flag set and skips the clearing below, which would
    // otherwise wipe rows that were merely not reached.
    if (dc.interrupted) return;
  }

  // Rows below the last drawn line still show older text. With no node, or a page top out of
  // range, `drawn` is 0 and the whole window is cleared.
  for (long i = static_cast<long>(drawn); i < win->height; i++) {
    display_line *row = model_row(the_display, win->top_row + i);
    if (row && row->columns) {
      terminal_goto_xy(0, static_cast<int>(win->top_row + i));
      terminal_clear_to_eol();
      empty_row(row);
    }
  }

  if (!(win->flags & window_flag_no_modeline)) {
    window_make_modeline(win);
    // The mode line sits just below the text rows: a window at row 0 with height 20 has it in row
    // 20.
    long y = win->top_row + win->height;
    display_line *row = model_row(the_display, y);
    // A row that is not inverse held ordinary text, so it is rewritten even if the text happens to
    // be equal.
    if (row && (!row->inverse || row->text != win->modeline)) {
      terminal_goto_xy(0, static_cast<int>(y));
      terminal_begin_inverse();
      terminal_put_text(win->modeline.c_str());
      terminal_end_inverse();
      row->text = win->modeline;
      row->inverse = 1;
      row->columns = static_cast<int>(win->width);
    }
  }

  std::fflush(stdout);
  win->flags &= ~window_flag_update;
}

// Moves rows [start, end) by `amount`, down when positive. If the terminal cannot scroll or a key
// is waiting, neither the terminal nor the model changes.
void display_scroll_display(int start, int end, int amount) {
  if (!terminal_can_scroll || the_display.empty() || key_waiting()) return;
  terminal_scroll_terminal(start, end, amount);

  long size = static_cast<long>(the_display.size());
  auto exchange = [&](long a, long b) {
    if (a >= 0 && a < size && b >= 0 && b < size)
      std::swap(the_display[static_cast<size_t>(a)], the_display[static_cast<size_t>(b)]);
  };
  auto empty = [&](long r) {
    if (display_line *row = model_row(the_display, r)) empty_row(row);
  };
  // Moving down starts at the bottom so that no row is displaced before its turn. With start 2,
  // end 5 and amount 1 the swaps are 4-5, 3-4, 2-3, and row 2 is then emptied.
  if (amount > 0) {
    for (long k = 1; k <= end - start; k++)
      exchange(end - k, end + amount - k);
    for (long r = start; r < start + amount; r++)
      empty(r);
  } else {
    // Moving up needs the opposite order. With start 3, end 5 and amount -1 the swaps are 3-2 and
    // 4-3, and row 4 is then emptied.
    for (long k = 0; k < end - start; k++)
      exchange(start + k, start + amount + k);
    for (long r = end + amount; r < end; r++)
      empty(r);
  }
}

// Lines are matched by the address of their first byte, not by content, so old and new starts
// agree only when both point into the same text.
void display_scroll_line_starts(window *win, int old_pagetop,
                                const std::vector<const char *> &old_starts, long old_count) {
  const long h = win->height;
  const long old_top = old_pagetop;
  const long new_top = win->pagetop;
  const long last_new = std::min(new_top + h - 1, win->line_start_count - 1);
  const long last_old = std::min(old_top + h - 1, old_count - 1);
  auto old_at = [&](long i) { return old_starts[static_cast<size_t>(i)]; };
  auto new_at = [&](long j) { return win->line_starts[static_cast<size_t>(j)]; };

  long i = old_top;
  // Lines already in place.
  while (i < last_old && i - old_top + new_top < last_new &&
         old_at(i) == new_at(i - old_top + new_top))
    i++;

  long scrolled = 0;
  while (i < last_old) {
    // A line without a match counts as a run of 1, so the outer loop always advances.
    long run = 1;
    for (long j = new_top; j < last_new; j++) {
      if (old_at(i) != new_at(j)) continue;
      run = 1;
      // Neighbouring lines that also match are taken as one run, so they are not looked up again
      // one by one.
      while (i + run < last_old && j + run < last_new && old_at(i + run) == new_at(j + run))
        run++;
      long amount = j - (i + scrolled);
      long start = win->top_row + (i + scrolled - old_top);
      // Moving down must not push rows over the mode line. With top row 1, height 20 and amount 3,
      // `end` is 18, so the last row moved, 17, lands on 20, the window's last.
      long end = win->top_row + h - (amount > 0 ? amount : 0);
      if (amount != 0 && end > start) {
        display_scroll_display(static_cast<int>(start), static_cast<int>(end),
                               static_cast<int>(amount));
        scrolled += amount;
      }
      break;
    }
    i += run;
  }
}

void display_cursor_at_point(window *win) {
  // The line of point is counted from the node's start, so the page top is subtracted to get a row
  // within the window.
  long row = (window_line_of_point(win) - win->pagetop) + win->top_row;
  long column = window_get_cursor_column(win);
  terminal_goto_xy(static_cast<int>(column < 0 ? 0 : column), static_cast<int>(row < 0 ? 0 : row));
  std::fflush(stdout);
}
