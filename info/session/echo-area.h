// The echo-area line editor: the one input line with its prompt, typed text
// and point, the read that runs a nested command loop on it, the editing
// commands and the kill ring, nested reads, the calling window that a read
// remembers (the completion list may borrow it), and bracketed notes shown
// behind the typed text.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/session/commands.h"

struct window;

// The input line: the prompt, then the typed text.  During a read the byte
// at input_line_end is a newline, the bytes after it are blanks and the last
// byte is a newline.  Positions are byte offsets.
constexpr int input_line_size = 257;
constexpr int input_line_max_end = 255; // prompt and typed text together
extern char input_line[input_line_size];
extern const char *input_line_prompt; // not owned; may be null
extern int input_line_beg;            // start of the typed text
extern int input_line_end;            // end of the typed text
extern int input_line_point;          // between beg and end
extern node input_line_node;          // what the echo area shows during a read

// The window a read was started from, and what it showed then.
extern window *calling_window;
extern node *calling_window_node;
extern long calling_window_point;
extern int calling_window_pagetop;

// Read control, shared with the command loop.
extern int echo_area_is_active; // nesting depth of reads; 0 = no read
extern int info_aborted_echo_area;
extern command_function ea_last_executed_command;
extern int echo_area_last_command_was_kill; // consecutive-kill counter

// Kill ring, shared by all reads for the whole run.  Entries follow the order
// of their kills cyclically.
constexpr int max_retained_kills = 15;
extern std::vector<std::string> kill_ring;
extern int kill_ring_index; // entries in use
extern int kill_ring_loc;   // the entry echo-area-yank inserts

// Completion state of the current read (the list is the caller's).
extern const reference_list *echo_area_completion_items;
extern int echo_area_must_complete_p;
extern window *echo_area_completions_window; // made by this read for the list

// One saved outer read.
struct echo_area_state {
  std::string line; // all input_line_size bytes
  const char *prompt = nullptr;
  const reference_list *completion_items = nullptr;
  int point = 0;
  int beg = 0;
  int end = 0;
  int must_complete = 0;
  node line_node;
  window *completions_window = nullptr;
  // The outer read's calling window, so that it is made active again when
  // the outer read ends.
  window *calling = nullptr;
  node *calling_node = nullptr;
  long calling_point = 0;
  int calling_pagetop = 0;
};
extern std::vector<std::unique_ptr<echo_area_state>> pushed_echo_areas;

// Shared with the completing reads: the start of every read (the hooks a
// read relies on; no yank or kill pending, also in a nested read), and the
// end of a read (the calling window active again and given back what the
// completion list took).
void echo_area_begin_read();
void echo_area_finish_read();

// Reads a line in the echo area: the typed text (empty when nothing was
// typed), or none when the user aborted.
std::optional<std::string> info_read_in_echo_area(window *win, const char *prompt);

// Shows MESSAGE in brackets behind the typed text until a key arrives or 2
// seconds pass.
void inform_in_echo_area(const char *message);

// Called after a window was deleted while a read is active (the pointer is
// only compared).
void echo_area_inform_of_deleted_window(window *win);
// Called by the command loop before each key of a read.
void echo_area_prep_read();

void remember_calling_window(window *win);
void restore_calling_window();

void initialize_input_line(const char *prompt);
void echo_area_initialize_node();
std::optional<std::string> echo_area_after_read();
void push_echo_area();
void pop_echo_area();
bool echo_area_stack_contains_completions_p();
// Waits until a key can be read or 2 seconds pass; the key stays unread.
void pause_or_input();
// Removes the bytes between FROM and TO from the line and files them in the
// kill ring (TO before FROM: a backward kill).  Point is the caller's.
void ea_kill_text(int from, int to);
