// Program entry of the reader: the command line and the start-up modes, the one
// error report of the whole reader (info_error) and its fixed messages (msg_*).
#pragma once

#include <cstdarg>
#include <initializer_list>
#include <string>
#include <string_view>

#include "lib/format.h"
#include "lib/xalloc-die.h" // program_name, set to "info" at start-up

struct node;

// Flags set from the command line and read by other modules of the session.
extern int dump_subnodes; // --subnodes: follow the menus of written nodes
extern int vi_keys_p;     // --vi-keys: choose the vi-like built-in key tables

// State of the error report.
extern int info_error_was_printed;     // set by every info_error
extern int info_error_rings_bell_p;    // ring the bell with errors shown in a session
extern int info_windows_initialized_p; // the terminal, windows and display exist

// The reader's fixed messages, translated once by init_messages.
extern const char *msg_cant_find_node;   // "Cannot find node `%s'."
extern const char *msg_cant_file_node;   // "Cannot find node `(%s)%s'."
extern const char *msg_cant_find_window; // "Cannot find a window!"
extern const char *msg_cant_find_point;
extern const char *msg_cant_kill_last;
extern const char *msg_no_menu_node;
extern const char *msg_no_foot_node;
extern const char *msg_no_xref_node;
extern const char *msg_no_pointer; // "No `%s' pointer for this node."
extern const char *msg_unknown_command;
extern const char *msg_term_too_dumb;
extern const char *msg_at_node_bottom;
extern const char *msg_at_node_top;
extern const char *msg_one_window;
extern const char *msg_win_too_small;
extern const char *msg_cant_make_help;

// Fills the msg_* texts from the message catalogue of the current locale.
void init_messages();

// The printf-style error report. Before the windows exist (or while the session
// hook declines, e.g. while keys are replayed with the display inhibited) it
// writes "info: MESSAGE\n" to standard error; afterwards the session shows it.
// Either way MESSAGE is in its printed form (printed_form): the node and file
// names in it cannot send control sequences to the terminal.
void info_error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void vinfo_error(const char *format, va_list arguments) __attribute__((format(printf, 1, 0)));
// The same for a message already formatted, up to its first null byte; or the whole view.
void info_error_message(const char *message);
void info_error_message(std::string_view message);
// Reports made very often whose messages all begin with the same text (a dump's report of
// every node it writes, up to the node's name): the line up to there is made once, and
// nothing is allocated for a report. Each writes what info_error_message would for its head
// and the parts after it.
class info_repeated_error {
public:
  explicit info_repeated_error(std::string head);
  void report(std::initializer_list<std::string_view> parts);

private:
  std::string head_;
  bool head_printable_;  // whether the head is its own printed form
  std::string line_;     // the program's name, ": " and the head; then the parts
  size_t line_head_ = 0; // the bytes of line_ up to the parts; 0 before the first report
};
// While set, reports written to standard error are left in its buffer instead
// of being flushed one by one (a dump of many nodes sets it for its duration).
extern bool info_error_flush_held;

// Shows a message node (its text is the message and a newline) as an error; on
// standard error in its printed form. Does not set info_error_was_printed.
void show_error_node(const node *message_node);

// What the session installs once its windows exist. Each receives what is to
// be shown, shows it (bell, echo area, or a notice behind an active echo-area
// read) and returns true; false sends the report to standard error instead.
using info_error_display_fn = bool (*)(const char *message);
using error_node_display_fn = bool (*)(const node *message_node);
extern info_error_display_fn info_error_display_hook;
extern error_node_display_fn error_node_display_hook;

// Puts the directory part of FILENAME, when it has one, in front of the search
// path. A name whose only "/" is its first byte adds an empty element.
void add_file_directory_to_path(const char *filename);

// Writes the help text to standard output and ends the process with status 0.
[[noreturn]] void info_short_help();

// The whole program: start-up, the chosen mode, and the exit status.
[[noreturn]] void info_main(int argc, char **argv);
