// The echo-area line editor, the kill ring, nested reads, the calling window
// and bracketed notes.
#include "info/session/echo-area.h"

#include <libintl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "info/screen/display.h"
#include "info/screen/layout.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/completion.h"
#include "info/session/session.h"
#include "info/session/window-view.h"

// Edits one line of text held in a fixed global buffer, input_line, which also serves directly as
// the text of the node that the echo area shows. A read saves any outer read, lays out the prompt,
// notes the calling window, makes the echo area active and runs the command loop, whose ea_
// commands change the buffer through insert_byte and remove_bytes. When the loop returns, the
// calling window is made active again, the typed text is copied out and the outer read is put
// back. Notes borrow the space behind the typed text for a moment. Killed text outlives a read in
// the kill ring, from which the yank commands copy.
#define _(text) gettext(text)

namespace {

// The node points straight at input_line instead of holding a copy, so an edit of the buffer
// changes the node's text without setting it again. The length is constant and leaves out the
// buffer's last byte, so whatever lies behind the typed text belongs to the node too and has to be
// kept blank.
node make_input_line_node() {
  node n;
  n.text = input_line;
  n.length = input_line_size - 1;
  n.flags = flag_internal;
  return n;
}

} // namespace

char input_line[input_line_size];
const char *input_line_prompt = nullptr;
// Offsets into input_line: the prompt fills 0 to beg, the typed text beg to end, and
// input_line[end] holds a newline. Editing keeps beg <= point <= end. With the prompt "Find: " and
// "abc" typed, beg is 6 and end is 9.
int input_line_beg = 0;
int input_line_end = 0;
int input_line_point = 0;
node input_line_node = make_input_line_node();

// The window a read returns to, with the node, point and page top it had when it was recorded.
// restore_calling_window needs these if the completion list was shown in that very window.
window *calling_window = nullptr;
node *calling_window_node = nullptr;
long calling_window_point = 0;
int calling_window_pagetop = 0;

// A depth rather than a flag: each nested read adds one and takes it away when it ends.
int echo_area_is_active = 0;
int info_aborted_echo_area = 0;
command_function ea_last_executed_command = nullptr;
int echo_area_last_command_was_kill = 0;

std::vector<std::string> kill_ring;
// The number of entries in use, which stops growing at max_retained_kills. kill_ring_loc is the
// entry that the next yank copies and that a joined kill extends.
int kill_ring_index = 0;
int kill_ring_loc = 0;

const reference_list *echo_area_completion_items = nullptr;
int echo_area_must_complete_p = 0;
window *echo_area_completions_window = nullptr;

std::vector<std::unique_ptr<echo_area_state>> pushed_echo_areas;

namespace {

// New entries made so far: the n-th lands in entry (n - 1) mod the ring size.
long kills_made = 0;
// Bytes the last yank put in (fewer than its entry when the line was full).
int last_yank_length = 0;

void line_changed() {
  if (the_echo_area) window_line_map_init(the_echo_area);
}

// Blanks from the end of the typed text up to the last byte, which is a
// newline.
void blank_after_end() {
  // This also overwrites the newline at input_line_end, so callers store that newline again right
  // afterwards.
  for (int i = input_line_end; i < input_line_size - 1; i++)
    input_line[i] = ' ';
  input_line[input_line_size - 1] = '\n';
}

// Inserts one byte at point and moves point past it. Returns false, with a bell, when the line is
// full; yank_entry relies on that result to count what really went in.
bool insert_byte(int key) {
  if (input_line_end >= input_line_max_end) {
    terminal_ring_bell();
    return false;
  }
  // The newline at the end moves with the text.
  std::memmove(input_line + input_line_point + 1, input_line + input_line_point,
               static_cast<size_t>(input_line_end - input_line_point + 1));
  input_line[input_line_point] = static_cast<char>(key);
  input_line_point++;
  input_line_end++;
  line_changed();
  return true;
}

// Removes COUNT bytes at FROM; later bytes and the final newline move left.
void remove_bytes(int from, int count) {
  if (count <= 0) return;
  // The count includes the newline at the end. With end 6, removing 3 bytes at 2 moves 6 - 2 - 3 +
  // 1 = 2 bytes, the last character and the newline; the new end is 3, and bytes 4 to 6 are
  // blanked below so that no old text shows behind the line.
  std::memmove(input_line + from, input_line + from + count,
               static_cast<size_t>(input_line_end - from - count + 1));
  int old_end = input_line_end;
  input_line_end -= count;
  for (int i = input_line_end + 1; i <= old_end; i++)
    input_line[i] = ' ';
  // Point is pulled back only when it lies beyond the new end. A caller that removes text in front
  // of point must set point itself.
  if (input_line_point > input_line_end) input_line_point = input_line_end;
  line_changed();
}

bool word_byte(char c) {
  // The character tests are undefined for negative values, which a plain char above 127 can have.
  unsigned char u = static_cast<unsigned char>(c);
  return std::isupper(u) || std::islower(u) || std::isdigit(u);
}

// Each round skips what is not a word and then the word itself, stopping just behind it. In "foo
// bar" with point 3, the blank is skipped to 4 and point ends at 7.
void forward_words(int count) {
  for (int i = 0; i < count; i++) {
    if (input_line_point == input_line_end) return;
    if (!word_byte(input_line[input_line_point])) {
      while (input_line_point < input_line_end && !word_byte(input_line[input_line_point]))
        input_line_point++;
    }
    if (input_line_point == input_line_end) return;
    input_line_point++;
    while (input_line_point < input_line_end && word_byte(input_line[input_line_point]))
      input_line_point++;
  }
}

// The mirror of forward_words: it looks at the byte before point and stops on a word's first byte.
// In "foo bar" point goes from 7 to 4, then to 0. It does not enter the prompt.
void backward_words(int count) {
  for (int i = 0; i < count; i++) {
    if (input_line_point == input_line_beg) return;
    if (!word_byte(input_line[input_line_point - 1])) {
      while (input_line_point > input_line_beg && !word_byte(input_line[input_line_point - 1]))
        input_line_point--;
    }
    while (input_line_point > input_line_beg && word_byte(input_line[input_line_point - 1]))
      input_line_point--;
  }
}

void yank_entry(int entry) {
  last_yank_length = 0;
  // A reference is enough, since insert_byte does not touch the ring.
  const std::string &text = kill_ring[static_cast<size_t>(entry)];
  for (char c : text)
    if (insert_byte(static_cast<unsigned char>(c))) last_yank_length++;
}

// Lays the line out again and draws the echo area alone.  The line starts
// are computed afresh each time, since the text moved since the last layout.
void draw_input_line() {
  window *ea = the_echo_area;
  if (!ea) return;
  recalculate_line_starts(ea);
  ea->pagetop = 0;
  ea->point = input_line_point;
  window_line_map_init(ea);
  window_adjust_pagetop(ea);
  display_update_one_window(ea);
  // Drawing may leave the cursor elsewhere, so it is put back in the active window, which need not
  // be the echo area when a note is shown outside a read.
  if (active_window) display_cursor_at_point(active_window);
  std::fflush(stdout);
}

bool only_window(const window *win) {
  return win == windows && !win->next;
}

// Windows deleted by a change of the screen size.
void window_deleted_during_read(window *win) {
  if (echo_area_is_active) echo_area_inform_of_deleted_window(win);
}

// A window to call from when the calling window went away: the first window
// that does not show the completion list, else the first window.
window *replacement_calling_window() {
  for (window *w = windows; w; w = w->next)
    if (!completions_window_p(w)) return w;
  return windows;
}

void record_calling_window(window *win) {
  calling_window = win;
  calling_window_node = win ? win->node : nullptr;
  calling_window_point = win ? win->point : 0;
  calling_window_pagetop = win ? win->pagetop : 0;
}

// The end shared by every read: the calling window is active again and gets
// back what the completion list took from it.
void end_read() {
  echo_area_is_active--;
  // A read started from the echo area (by a command of an outer read) goes
  // back there.
  bool callable =
      calling_window && (calling_window == the_echo_area || window_is_in_list(calling_window));
  // The calling window may have been deleted during the read, in which case the first window
  // becomes active.
  active_window = callable ? calling_window : windows;
  restore_calling_window();
  if (active_window) display_cursor_at_point(active_window);
  std::fflush(stdout);
}

} // namespace

// Clears what an earlier read left behind, so that the first command of this read can neither
// replace an old yank nor join an old kill.
void echo_area_begin_read() {
  window_deleted_hook = window_deleted_during_read;
  ea_last_executed_command = nullptr;
  echo_area_last_command_was_kill = 0;
}

void echo_area_finish_read() {
  end_read();
}

// ---------------------------------------------------------------------------
// Reading a line.

std::optional<std::string> info_read_in_echo_area(window *win, const char *prompt) {
  echo_area_begin_read();
  // The saving must come before initialize_input_line, which overwrites the buffer and offsets
  // shared by all reads.
  if (echo_area_is_active) push_echo_area();
  initialize_input_line(prompt);
  echo_area_initialize_node();
  remember_calling_window(win);
  echo_area_is_active++;
  active_window = the_echo_area;
  info_read_and_dispatch();
  end_read();
  // The text is copied out here because pop_echo_area overwrites the buffer.
  std::optional<std::string> result = echo_area_after_read();
  // end_read has already lowered the depth, so a nonzero value means that this read was nested and
  // pushed a state on entry; pushes and pops therefore stay paired.
  if (echo_area_is_active) pop_echo_area();
  return result;
}

// Copies the prompt and places all three offsets behind it, so the typed text starts empty. It
// writes neither the newline nor the blanks; echo_area_initialize_node must follow.
void initialize_input_line(const char *prompt) {
  input_line_prompt = prompt;
  size_t length = prompt ? std::strlen(prompt) : 0;
  // A prompt always leaves room for one byte of input.
  if (length > static_cast<size_t>(input_line_max_end - 1)) length = input_line_max_end - 1;
  if (length) std::memcpy(input_line, prompt, length);
  input_line_beg = input_line_end = input_line_point = static_cast<int>(length);
}

// Makes the buffer fit to show: blanks behind the text, a newline at its end, and the input node
// set in the echo area. The prompt and typed text stay as they are, so it also serves to wipe a
// note.
void echo_area_initialize_node() {
  blank_after_end();
  input_line[input_line_end] = '\n';
  if (the_echo_area) window_set_node_of_window(the_echo_area, &input_line_node);
}

std::optional<std::string> echo_area_after_read() {
  // The flag is cleared as it is read, so aborting a nested read does not abort the outer one too.
  // An empty line gives an empty string, which callers can tell from an abort.
  if (info_aborted_echo_area) {
    info_aborted_echo_area = 0;
    return std::nullopt;
  }
  return std::string(input_line + input_line_beg,
                     static_cast<size_t>(input_line_end - input_line_beg));
}

// Takes the echo area back if another node was shown there, then draws the line with its current
// text and point.
void echo_area_prep_read() {
  if (!the_echo_area) return;
  if (the_echo_area->node != &input_line_node) echo_area_initialize_node();
  input_line[input_line_end] = '\n';
  draw_input_line();
}

// ---------------------------------------------------------------------------
// Notes.

void pause_or_input() {
  if (display_inhibited) return; // nothing to look at while keys are replayed
  if (info_input_pending_p() || info_any_buffered_input_p()) return;
  const struct timespec note_time = {2, 0};
  info_wait_for_key_or_signal(note_time);
}

// Shows the first line of MESSAGE in brackets behind the typed text, pauses, then wipes it. The
// offsets do not change, so the note never becomes part of the input.
void inform_in_echo_area(const char *message) {
  if (!the_echo_area) return;
  std::string text = message ? message : "";
  size_t newline = text.find('\n');
  if (newline != std::string::npos) text.resize(newline);
  const char *separator = echo_area_is_active ? " " : "";
  // During a read the blank, two brackets and newline make 4 bytes, otherwise 3. Cutting the text
  // to the room left after them keeps the copy below inside input_line.
  long decoration = static_cast<long>(std::strlen(separator)) + 3; // "[", "]", newline
  long room = input_line_size - input_line_end - decoration;

  echo_area_initialize_node();
  if (room < 0) return; // not even the brackets fit behind the text
  if (static_cast<long>(text.size()) > room) text.resize(static_cast<size_t>(room));
  std::string note = std::string(separator) + "[" + text + "]\n";
  std::memcpy(input_line + input_line_end, note.data(), note.size());
  draw_input_line();
  pause_or_input();
  echo_area_initialize_node();
}

// ---------------------------------------------------------------------------
// The calling window.

void remember_calling_window(window *win) {
  // A window showing the completion list is not taken as the caller while other windows exist; the
  // one recorded before stays.
  if (win && completions_window_p(win) && !only_window(win)) return;
  record_calling_window(win);
}

void restore_calling_window() {
  window *list_window = nullptr;
  for (window *w = windows; w; w = w->next) {
    if (completions_window_p(w)) list_window = w;
    if (w == calling_window && w == list_window) {
      window_set_node_of_window(calling_window, calling_window_node);
      calling_window->point = calling_window_point;
      calling_window->pagetop = calling_window_pagetop;
      window_adjust_pagetop(calling_window);
      list_window = nullptr;
      break;
    }
  }
  if (!list_window || only_window(list_window) || echo_area_stack_contains_completions_p()) return;

  // The freed rows go to a neighbour; what any window shows where its rows
  // or position changed must be drawn again.
  struct geometry {
    window *win;
    long top_row, height;
  };
  std::vector<geometry> before;
  for (window *w = windows; w; w = w->next)
    if (w != list_window) before.push_back({w, w->top_row, w->height});
  window *below = list_window->next;
  int below_pagetop = below ? below->pagetop : 0;
  long list_row = list_window->top_row;
  long deleted_height = list_window->height;
  info_delete_window_internal(list_window);
  if (echo_area_completions_window == list_window) echo_area_completions_window = nullptr;
  for (const geometry &g : before)
    if (window_is_in_list(g.win) && (g.win->top_row != g.top_row || g.win->height != g.height))
      g.win->flags |= window_flag_update;
  // When the window below took the rows, its lines move up with it on the
  // screen instead of being drawn again.
  if (below && window_is_in_list(below) && below->top_row == list_row) {
    long below_row = list_row + deleted_height + 1;
    long below_height = below->height - (deleted_height + 1);
    display_scroll_display(static_cast<int>(below_row), static_cast<int>(below_row + below_height),
                           static_cast<int>(-(deleted_height + 1)));
    below->pagetop = below_pagetop;
  }
  display_update_display(windows);
}

void echo_area_inform_of_deleted_window(window *win) {
  if (win == calling_window) {
    window *chosen = active_window == the_echo_area ? windows : active_window;
    remember_calling_window(chosen);
    // remember_calling_window may have refused the choice because it shows completions, or the
    // choice may be the deleted window itself. In both cases the record still names WIN and
    // another window is looked for.
    if (calling_window == win) record_calling_window(replacement_calling_window());
  }
  if (win == echo_area_completions_window) echo_area_completions_window = nullptr;
  // Saved outer reads must not keep the window either.
  for (auto &state : pushed_echo_areas) {
    // Without this, pop_echo_area would bring back a pointer to a window that is gone.
    if (state->completions_window == win) state->completions_window = nullptr;
    if (state->calling == win) {
      state->calling = calling_window;
      state->calling_node = calling_window_node;
      state->calling_point = calling_window_point;
      state->calling_pagetop = calling_window_pagetop;
    }
  }
}

// ---------------------------------------------------------------------------
// Nested reads.

void push_echo_area() {
  auto state = std::make_unique<echo_area_state>();
  // The whole buffer is saved by length, blanks and newline included, so that pop_echo_area can
  // copy back exactly input_line_size bytes.
  state->line.assign(input_line, input_line_size);
  state->prompt = input_line_prompt;
  state->completion_items = echo_area_completion_items;
  state->point = input_line_point;
  state->beg = input_line_beg;
  state->end = input_line_end;
  state->must_complete = echo_area_must_complete_p;
  state->line_node = input_line_node;
  state->completions_window = echo_area_completions_window;
  state->calling = calling_window;
  state->calling_node = calling_window_node;
  state->calling_point = calling_window_point;
  state->calling_pagetop = calling_window_pagetop;
  pushed_echo_areas.push_back(std::move(state));
  // The inner read must not complete from the outer read's items. The saved pointer is not owned,
  // so the outer read's list has to outlive the inner one.
  echo_area_completion_items = nullptr;
}

void pop_echo_area() {
  if (pushed_echo_areas.empty()) return;
  std::unique_ptr<echo_area_state> state = std::move(pushed_echo_areas.back());
  pushed_echo_areas.pop_back();
  std::memcpy(input_line, state->line.data(), input_line_size);
  input_line_prompt = state->prompt;
  echo_area_completion_items = state->completion_items;
  input_line_point = state->point;
  input_line_beg = state->beg;
  input_line_end = state->end;
  echo_area_must_complete_p = state->must_complete;
  input_line_node = state->line_node;
  echo_area_completions_window = state->completions_window;
  calling_window = state->calling;
  calling_window_node = state->calling_node;
  calling_window_point = state->calling_point;
  calling_window_pagetop = state->calling_pagetop;
  // The completion items have just changed back to those of the outer read, so matches worked out
  // for the inner one no longer apply.
  completions_must_be_rebuilt();
  if (echo_area_completions_window && !window_is_in_list(echo_area_completions_window))
    echo_area_completions_window = nullptr;
  if (calling_window && calling_window != the_echo_area && !window_is_in_list(calling_window))
    record_calling_window(replacement_calling_window());
  line_changed();
}

bool echo_area_stack_contains_completions_p() {
  return std::any_of(
      pushed_echo_areas.begin(), pushed_echo_areas.end(),
      [](const std::unique_ptr<echo_area_state> &s) { return s->completions_window != nullptr; });
}

// ---------------------------------------------------------------------------
// Killing.

void ea_kill_text(int from, int to) {
  bool backward = to < from;
  if (backward) std::swap(from, to);
  from = std::clamp(from, input_line_beg, input_line_end);
  to = std::clamp(to, input_line_beg, input_line_end);
  std::string text(input_line + from, static_cast<size_t>(to - from));
  remove_bytes(from, to - from);

  if (kill_ring_index == 0) kills_made = 0;
  if (echo_area_last_command_was_kill && kill_ring_index > 0) {
    // Successive kills build one entry in reading order. Killing "bar" and then "foo " backward
    // puts the second piece in front, giving "foo bar"; forward kills add at the back.
    std::string &entry = kill_ring[static_cast<size_t>(kill_ring_loc)];
    if (backward)
      entry.insert(0, text);
    else
      entry += text;
  } else {
    int slot;
    if (kill_ring_index < max_retained_kills) {
      kill_ring.push_back(std::move(text));
      slot = kill_ring_index++;
    } else {
      // Once the ring is full, the oldest entry is replaced. After exactly max_retained_kills
      // kills the remainder is 0, so the next one lands in entry 0, the one after in entry 1.
      slot = static_cast<int>(kills_made % max_retained_kills);
      kill_ring[static_cast<size_t>(slot)] = std::move(text);
    }
    kills_made++;
    kill_ring_loc = slot;
  }
  echo_area_last_command_was_kill++;
}

// ---------------------------------------------------------------------------
// Editing commands.

void ea_forward(window *win, int count, int key) {
  if (count < 0) {
    ea_backward(win, -count, key);
    return;
  }
  // The sum is formed in long so that, where long is wider than int, a huge count stops at the end
  // of the text instead of overflowing.
  input_line_point =
      static_cast<int>(std::min<long>(static_cast<long>(input_line_point) + count, input_line_end));
}

void ea_backward(window *win, int count, int key) {
  if (count < 0) {
    ea_forward(win, -count, key);
    return;
  }
  input_line_point =
      static_cast<int>(std::max<long>(static_cast<long>(input_line_point) - count, input_line_beg));
}

void ea_beg_of_line(window *, int, int) {
  input_line_point = input_line_beg;
}

void ea_end_of_line(window *, int, int) {
  input_line_point = input_line_end;
}

void ea_forward_word(window *win, int count, int key) {
  if (count < 0) {
    ea_backward_word(win, -count, key);
    return;
  }
  forward_words(count);
}

void ea_backward_word(window *win, int count, int key) {
  if (count < 0) {
    ea_forward_word(win, -count, key);
    return;
  }
  backward_words(count);
}

void ea_delete(window *win, int count, int key) {
  if (count < 0) {
    ea_rubout(win, -count, key);
    return;
  }
  if (input_line_point == input_line_end) return;
  // A plain single delete does not touch the kill ring; with an explicit argument or a larger
  // count the text is kept for yanking.
  if (!info_explicit_arg && count <= 1) {
    remove_bytes(input_line_point, 1);
    return;
  }
  long to = std::min<long>(static_cast<long>(input_line_point) + count, input_line_end);
  ea_kill_text(input_line_point, static_cast<int>(to));
}

void ea_rubout(window *win, int count, int key) {
  if (count < 0) {
    ea_delete(win, -count, key);
    return;
  }
  if (input_line_point == input_line_beg) return;
  int start = input_line_point;
  // Point moves first, so the bytes to remove then start at point. Passing the old position as the
  // first argument below marks the kill as backward.
  input_line_point =
      static_cast<int>(std::max<long>(static_cast<long>(input_line_point) - count, input_line_beg));
  if (!info_explicit_arg && count <= 1)
    remove_bytes(input_line_point, 1);
  else
    ea_kill_text(start, input_line_point);
}

// The first abort on a line with text just empties it and rings the bell; an abort on an empty
// line sets the flag that makes the read return nothing.
void ea_abort(window *, int, int) {
  if (input_line_end == input_line_beg) {
    info_aborted_echo_area = 1;
    return;
  }
  terminal_ring_bell();
  input_line_end = input_line_point = input_line_beg;
  blank_after_end();
  input_line[input_line_end] = '\n';
  line_changed();
  // A different node in the calling window means something such as the completion list was shown
  // there, and it no longer fits the emptied line.
  if (calling_window && window_is_in_list(calling_window) &&
      calling_window->node != calling_window_node)
    restore_calling_window();
}

// The command loop ends the read after this command.
void ea_newline(window *, int, int) {}

// Takes the next input byte as it comes and inserts it, so a key bound to a command can be typed
// as text.
void ea_quoted_insert(window *win, int count, int) {
  unsigned char key = info_get_another_input_char();
  ea_insert(win, count, key);
}

void ea_insert(window *, int, int key) {
  insert_byte(key);
}

void ea_tab_insert(window *win, int count, int) {
  ea_insert(win, count, '\t');
}

void ea_transpose_chars(window *, int count, int) {
  // At least two typed bytes are required, so the swap at the end of the line, which reaches back
  // to point - 2, stays out of the prompt.
  if (count == 0 || input_line_point == input_line_beg || input_line_end - input_line_beg < 2)
    return;
  long steps = count < 0 ? -static_cast<long>(count) : count;
  for (long i = 0; i < steps; i++) {
    if (input_line_point == input_line_beg) break;
    if (input_line_point == input_line_end) {
      std::swap(input_line[input_line_point - 1], input_line[input_line_point - 2]);
    } else {
      // The bytes on both sides of point change places and point steps on: "abc" with point 1
      // becomes "bac" with point 2. At the end of the line the last two are swapped instead and
      // point stays.
      std::swap(input_line[input_line_point], input_line[input_line_point - 1]);
      if (count < 0)
        input_line_point--;
      else
        input_line_point++;
    }
  }
  line_changed();
}

void ea_yank(window *, int, int) {
  if (kill_ring_index == 0) {
    last_yank_length = 0;
    inform_in_echo_area(_("Kill ring is empty"));
    return;
  }
  yank_entry(kill_ring_loc);
}

void ea_yank_pop(window *, int, int) {
  // Replacing makes sense only directly after a yank, while point still stands behind the text
  // that it put in.
  if ((ea_last_executed_command != ea_yank && ea_last_executed_command != ea_yank_pop) ||
      kill_ring_index == 0)
    return;
  // Only what the last yank put in goes, never more than the typed text.
  int n = std::min(last_yank_length, input_line_point - input_line_beg);
  input_line_point -= n;
  remove_bytes(input_line_point, n);
  // Steps to the previous entry, from entry 0 round to the last. The new place is kept, so
  // repeated use walks through the ring and a later yank starts from there.
  kill_ring_loc = kill_ring_loc == 0 ? kill_ring_index - 1 : kill_ring_loc - 1;
  yank_entry(kill_ring_loc);
}

void ea_kill_line(window *, int count, int) {
  if (count < 0) {
    ea_kill_text(input_line_point, input_line_beg);
    input_line_point = input_line_beg;
  } else {
    ea_kill_text(input_line_point, input_line_end);
  }
}

void ea_backward_kill_line(window *, int count, int) {
  if (count < 0) {
    ea_kill_text(input_line_point, input_line_end);
  } else {
    ea_kill_text(input_line_point, input_line_beg);
    input_line_point = input_line_beg;
  }
}

void ea_kill_word(window *win, int count, int key) {
  if (count < 0) {
    ea_backward_kill_word(win, -count, key);
    return;
  }
  int start = input_line_point;
  forward_words(count);
  if (input_line_point != start) ea_kill_text(start, input_line_point);
  // Moving over the words was only a way to find the end of the kill; the text after them has
  // moved to the old position, where point belongs.
  input_line_point = start;
}

void ea_backward_kill_word(window *win, int count, int key) {
  if (count < 0) {
    ea_kill_word(win, -count, key);
    return;
  }
  int start = input_line_point;
  backward_words(count);
  // No reset of point is needed: backward_words left it at the start of the removed text.
  if (input_line_point != start) ea_kill_text(start, input_line_point);
}
