// The interactive session: its start-up in a fixed order, the command loop
// that reads keys and dispatches them through the active window's keymap, all
// keyboard input (pending key, typeahead ring, the --restore file), numeric
// arguments, the echo of a key sequence being typed, undefined keys, and the
// commands quit, abort-key and do-lowercase-version.
#pragma once

#include <ctime>
#include <memory>
#include <vector>

#include "info/session/commands.h"
#include "info/session/infomap.h"

struct node;
struct window;

// Session start and end.
// Describes the terminal (exits with status 1 on a dumb one), optionally
// prepares and clears it, builds keymaps, windows, signal handling and the
// display, and shows N in the first window.
void initialize_info_session(std::shared_ptr<node> n, int clear_screen);
void begin_info_session(std::shared_ptr<node> n);
// One window per node name of FILENAME, up to the first name that is not found.
void begin_multiple_window_info_session(const char *filename,
                                        const std::vector<const char *> &nodenames);
void display_startup_message_and_start();
// Full redraw, the command loop, then the terminal is handed back.
void info_session();
// The command loop; runs nested for every echo-area read.
void info_read_and_dispatch();

// Keyboard input.
unsigned char info_get_input_char();
unsigned char info_get_another_input_char();
int info_any_buffered_input_p();
void info_gather_typeahead();
int info_input_pending_p();
void info_set_pending_input(int key);
// Gives back KEY, just read: it is the next key, and it is not written to
// the dribble file again when it is read once more.
void info_give_back_input(int key);
void info_clear_pending_input();
void info_push_typeahead(int key);
int info_get_key_from_typeahead(unsigned char *key);
int info_input_buffer_space_available();
// Waits up to TIMEOUT for a key.  A signal that comes meanwhile is handled at
// once (a new screen size laid out and drawn) and ends the wait.  True when
// a key can be read.
bool info_wait_for_key_or_signal(const struct timespec &timeout);
// Keys come from FILENAME until its end (--restore); nothing changes when it
// cannot be opened.
void info_set_input_from_file(const char *filename);

// Dispatch and arguments.
void info_dispatch_on_key(unsigned char key, keymap map);
void dispatch_error(const char *keyseq);
void initialize_keyseq();
void add_char_to_keyseq(char character);
void display_info_keyseq(int expecting_future_input);
void info_initialize_numeric_arg();

extern int info_numeric_arg;      // saturates at the limits of int
extern int info_numeric_arg_sign; // 1 or -1
extern int info_explicit_arg;     // a digit was typed
extern command_function info_last_executed_command;
extern int quit_info_immediately;

// The key sequence being typed, NUL-terminated.
extern std::vector<char> info_keyseq;
extern int info_keyseq_index;
extern int info_keyseq_displayed_p;

// The state of echo-area reads that the loop consults (echo_area_is_active,
// echo_area_prep_read, ...) and inform_in_echo_area.
#include "info/session/echo-area.h"

// Key names and the expansion of the \[command] escapes in the program's own
// texts (pretty_keyseq, where_is, replace_in_documentation).
#include "info/session/command-names.h"
