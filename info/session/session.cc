// The interactive session: start-up, the command loop, keyboard input,
// dispatch through the keymaps, numeric arguments and the key-sequence echo.
#include "info/session/session.h"

#include <fcntl.h>
#include <libintl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "info/document/filesys.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"
#include "info/screen/signals.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/dribble.h"
#include "info/session/history.h"
#include "info/session/info.h"

// Turns typed bytes into commands. Each turn of info_read_and_dispatch redraws if no input waits,
// fetches a key with info_get_input_char and gives it to info_dispatch_on_key, which runs a
// command or reads a further key for a nested keymap. A key comes from the pending character
// first, then the typeahead ring, then a blocking read, so C-g can overtake earlier typing. The
// numeric argument and the key-sequence record are globals, reset on each turn and filled in
// during dispatch. The terminal, keymaps, windows and hooks must be set up by
// initialize_info_session before the loop runs.
#define _(text) gettext(text)

// A command's count is this value times info_numeric_arg_sign. info_explicit_arg tells typed
// digits from the default 1, so that the first digit replaces the value and later ones extend it.
int info_numeric_arg = 1;
int info_numeric_arg_sign = 1;
int info_explicit_arg = 0;
command_function info_last_executed_command = nullptr;
// Ends each running level of the command loop. It is set when quit runs inside the echo area,
// where leaving one level would only end the prompt.
int quit_info_immediately = 0;

// Holds the typed keys and a closing null byte, whose position is info_keyseq_index; even an empty
// record is therefore a valid C string.
std::vector<char> info_keyseq(1, '\0');
int info_keyseq_index = 0;
int info_keyseq_displayed_p = 0;

namespace {

// ---------------------------------------------------------------------------
// Keyboard input state.

// Descriptor keys are read from: standard input, or the --restore file until
// its end; -1 until set.
int info_input_fd = -1;
int pending_input_character = 0;
// The pending key was read once already and is in the dribble file.
bool pending_input_recorded = false;

constexpr int input_buffer_size = 512;
unsigned char info_input_buffer[input_buffer_size];
// push_index is the next slot to fill and pop_index the next to read; equal means empty. One slot
// stays free, since a completely full ring would look empty.
int push_index = 0;
int pop_index = 0;

bool input_is_stdin() {
  return info_input_fd == STDIN_FILENO;
}

// Handles the signals recorded meanwhile (the wake-up pipe is drained either
// way, so that a byte left in it cannot keep the reader busy).
void process_signals() {
  if (!signals_process_pending()) {
    int fd = signals_wakeup_fd();
    if (fd >= 0) {
      char buffer[64];
      // The loop ends only when read gives 0 or an error, so the descriptor has to be
      // non-blocking.
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    }
  }
}

// Waits until FD can be read or the timeout (null: none) passes.  Signals
// are processed here; with STOP_ON_SIGNAL a processed signal also ends the
// wait.  True when FD is readable (or at its end, or in error: the read
// tells).
bool wait_for_input(int fd, const struct timespec *timeout, bool stop_on_signal = false) {
  struct timespec deadline {};
  if (timeout) {
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeout->tv_sec;
    deadline.tv_nsec += timeout->tv_nsec;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec++;
      deadline.tv_nsec -= 1000000000L;
    }
  }
  for (;;) {
    if (info_signal_pending_p()) {
      process_signals();
      if (stop_on_signal) return false;
    }
    struct pollfd p[2] = {};
    p[0].fd = fd;
    p[0].events = POLLIN;
    p[1].fd = signals_wakeup_fd();
    p[1].events = POLLIN;
    nfds_t count = p[1].fd >= 0 ? 2 : 1;
    struct timespec left {};
    if (timeout) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      left.tv_sec = deadline.tv_sec - now.tv_sec;
      left.tv_nsec = deadline.tv_nsec - now.tv_nsec;
      if (left.tv_nsec < 0) {
        left.tv_sec--;
        left.tv_nsec += 1000000000L;
      }
      if (left.tv_sec < 0) return false;
    }
    int r = ppoll(p, count, timeout ? &left : nullptr, nullptr);
    if (r < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return true; // let the read report the failure
    }
    if (r == 0) return false;
    if (count == 2 && (p[1].revents & POLLIN)) {
      process_signals();
      if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        if (stop_on_signal) return false;
        continue;
      }
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) return true;
  }
}

// One byte from FD, waiting for it; false at the end of the input or on an
// error.  Interrupted reads and a descriptor left non-blocking are retried.
bool read_one_byte(int fd, unsigned char *key) {
  for (;;) {
    if (!wait_for_input(fd, nullptr)) continue;
    ssize_t n = read(fd, key, 1);
    if (n == 1) return true;
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return false;
  }
}

// Moves what can be read at once into the ring, without processing signals
// (the redisplay asks this while it draws).
void gather_without_signals() {
  if (info_input_fd < 0) return;
  // No more is read than the ring can take, so no key taken from the descriptor is lost to a full
  // ring. The free space is at most 511 and fits the local buffer.
  int space = info_input_buffer_space_available();
  if (space <= 0) return;
  struct pollfd p = {};
  p.fd = info_input_fd;
  p.events = POLLIN;
  int r;
  do
    r = poll(&p, 1, 0);
  while (r < 0 && errno == EINTR);
  if (r <= 0 || !(p.revents & POLLIN)) return;
  unsigned char buffer[input_buffer_size];
  ssize_t n;
  do
    n = read(info_input_fd, buffer, static_cast<size_t>(space));
  while (n < 0 && errno == EINTR);
  // After a failed read n is negative and nothing is pushed. A C-g among the bytes discards those
  // queued before it, while those after it are kept.
  for (ssize_t i = 0; i < n; i++)
    info_push_typeahead(buffer[i]);
}

// The display's question: is a key (or a signal) waiting?
int key_waiting_for_display() {
  return info_any_buffered_input_p();
}

// ---------------------------------------------------------------------------
// Hooks of the layers below.

void new_screen_size(int width, int height) {
  display_initialize_display(width, height);
  window_new_screen_size(width, height);
}

void redisplay_after_signal_hook() {
  display_clear_display(the_display);
  // All windows are flagged first so that the update draws each of them; the cursor comes last
  // because drawing moves it.
  window_mark_chain(windows, window_flag_update);
  display_update_display(windows);
  display_cursor_at_point(active_window);
}

bool show_error_in_echo_area(const char *message) {
  if (display_inhibited) return false;
  if (info_error_rings_bell_p) terminal_ring_bell();
  if (!echo_area_is_active)
    window_message_in_echo_area("%s", message);
  else
    inform_in_echo_area(message);
  return true;
}

bool show_error_node_in_echo_area(const node *message_node) {
  if (info_error_rings_bell_p) terminal_ring_bell();
  if (echo_area_is_active) {
    // The node's text is bounded by its length, while inform_in_echo_area takes a C string, so a
    // terminated copy is made.
    std::string text(message_node->text ? message_node->text : "",
                     message_node->text ? static_cast<size_t>(message_node->length) : 0);
    inform_in_echo_area(text.c_str());
    return true;
  }
  free_echo_area();
  window_set_node_of_window(the_echo_area, const_cast<node *>(message_node));
  display_update_one_window(the_echo_area);
  return true;
}

void decompression_notice(const char *notice) {
  message_in_echo_area("%s", notice);
}

void decompression_notice_clear() {
  unmessage_in_echo_area();
}

void install_session_hooks() {
  signals_new_screen_size_hook = new_screen_size;
  signals_redisplay_hook = redisplay_after_signal_hook;
  display_key_waiting_hook = key_waiting_for_display;
  info_error_display_hook = show_error_in_echo_area;
  error_node_display_hook = show_error_node_in_echo_area;
  filesys_notice_hook = decompression_notice;
  filesys_notice_clear_hook = decompression_notice_clear;
}

// The window showing the most lines, the first of equal heights.
window *tallest_window() {
  window *best = nullptr;
  for (window *w = windows; w; w = w->next)
    if (!best || w->height > best->height) best = w;
  return best;
}

// Saturating arithmetic for numeric arguments.
int times_four(int value) {
  // The limits are tested before multiplying, so the product cannot overflow. With 32-bit int, 4
  // gives 16, and anything above 536870911 gives INT_MAX.
  return value > INT_MAX / 4 ? INT_MAX : value < INT_MIN / 4 ? INT_MIN : value * 4;
}

int times_ten_plus(int value, int digit) {
  // With 32-bit int, 214748364 followed by 7 just fits, while followed by 8 it becomes INT_MAX.
  // The value is not negative here, because the sign is kept apart.
  if (value > (INT_MAX - digit) / 10) return INT_MAX;
  return value * 10 + digit;
}

int lowercase_key(int key) {
  auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  // The meta bit is taken off, the letter lowered and the bit put back: 0xC1 becomes 0xE1.
  if (key > 0x80) return lower(key & 0x7f) | 0x80;
  return lower(key);
}

bool is_command(const keymap_entry &entry, command_function fn) {
  return entry.kind == keymap_entry_command && entry.function && entry.function->function == fn;
}

bool unbound(const keymap_entry &entry) {
  return entry.kind == keymap_entry_command && (!entry.function || !entry.function->function);
}

// Where the record stands in the control sequence a terminal sends for a
// special key: ESC [ or ESC O, parameter bytes (0x30-0x3F), intermediate
// bytes (0x20-0x2F) and one final byte (0x40-0x7E).
enum class sequence_stage { none, parameters, intermediates };

sequence_stage control_sequence_stage() {
  const auto *record = reinterpret_cast<const unsigned char *>(info_keyseq.data());
  int length = info_keyseq_index;
  // The last introducer of the record; prefixes such as ESC or a numeric
  // argument may come before it.
  int start = -1;
  for (int i = length - 2; i >= 0; i--)
    if (record[i] == 0x1b && (record[i + 1] == '[' || record[i + 1] == 'O')) {
      start = i + 2;
      break;
    }
  if (start < 0) return sequence_stage::none;
  sequence_stage stage = sequence_stage::parameters;
  for (int i = start; i < length; i++) {
    unsigned char c = record[i];
    if (c >= 0x30 && c <= 0x3f && stage == sequence_stage::parameters) continue;
    if (c >= 0x20 && c <= 0x2f) {
      stage = sequence_stage::intermediates;
      continue;
    }
    return sequence_stage::none; // ended by its final byte, or no such sequence
  }
  return stage;
}

// An undefined key that stands inside a terminal's control sequence: the
// bytes the terminal still sends for it are read into the record, so that
// none of them runs a command of its own.  A byte that cannot belong to the
// sequence is the next key.
void read_rest_of_control_sequence() {
  sequence_stage stage = control_sequence_stage();
  while (stage != sequence_stage::none) {
    unsigned char c = info_get_another_input_char();
    bool parameter = c >= 0x30 && c <= 0x3f && stage == sequence_stage::parameters;
    bool intermediate = c >= 0x20 && c <= 0x2f;
    bool final = c >= 0x40 && c <= 0x7e;
    if (!parameter && !intermediate && !final) {
      // The pending slot cannot hold NUL; such a byte goes with the sequence.
      if (c != 0) info_give_back_input(c);
      return;
    }
    add_char_to_keyseq(static_cast<char>(c));
    if (final) return;
    if (intermediate) stage = sequence_stage::intermediates;
  }
}

// Reports KEY, the last of the record, as undefined, together with the rest
// of the control sequence it stands in.
void undefined_key(unsigned char key) {
  add_char_to_keyseq(static_cast<char>(key));
  read_rest_of_control_sequence();
  dispatch_error(info_keyseq.data());
}

// Echo of the record's name, with a "-" when more keys are expected.
std::string pretty_keyseq_of_record() {
  return pretty_keyseq(
      std::string(info_keyseq.data(), static_cast<size_t>(info_keyseq_index)).c_str());
}

} // namespace

// ---------------------------------------------------------------------------
// Session start and end.

void initialize_info_session(std::shared_ptr<node> n, int clear_screen) {
  const char *term = std::getenv("TERM");
  terminal_initialize_terminal(term);
  if (terminal_is_dumb_p) {
    // The terminal has not been prepared yet, so this exit has nothing to restore.
    info_error(msg_term_too_dumb, term ? term : "dumb");
    close_dribble_file();
    std::exit(1);
  }
  if (clear_screen) {
    terminal_prep_terminal();
    terminal_clear_screen();
  }
  initialize_info_keymaps();
  window_info_keymap = info_keymap;
  window_echo_area_keymap = echo_area_keymap;
  window_initialize_windows(screenwidth, screenheight);
  initialize_info_signal_handler();
  install_session_hooks();
  display_initialize_display(screenwidth, screenheight);
  info_set_node_of_window(0, active_window, std::move(n));
  window_deletion_notifier = forget_window_and_nodes;
  // An input file opened before the session starts stays in use. Otherwise keys are read straight
  // from the descriptor, and stdio buffering is switched off so that it cannot hold any back.
  if (info_input_fd < 0) {
    std::setbuf(stdin, nullptr);
    info_input_fd = STDIN_FILENO;
  }
  info_windows_initialized_p = 1;
}

void begin_info_session(std::shared_ptr<node> n) {
  initialize_info_session(std::move(n), 1);
  display_startup_message_and_start();
}

void begin_multiple_window_info_session(const char *filename,
                                        const std::vector<const char *> &nodenames) {
  // The first node starts the session and each later one gets a window of its own. The loop stops
  // at the first name that fails to load and shows the nodes before it; if that is the very first
  // name, no session starts.
  bool started = false;
  for (const char *name : nodenames) {
    std::shared_ptr<node> n = info_get_node(filename, name, parse_node_default);
    if (!n) break;
    if (!started) {
      initialize_info_session(std::move(n), 1);
      started = true;
      continue;
    }
    window *tallest = tallest_window();
    if (!tallest || tallest->height == 0) {
      display_update_display(windows);
      info_error("%s", msg_cant_find_window);
      // With no room for another window the session runs on those already made. The exit
      // afterwards keeps the caller from going on once the user has quit.
      info_session();
      std::exit(0);
    }
    active_window = tallest;
    window *made = window_make_window(n.get());
    if (!made) {
      display_update_display(windows);
      info_error("%s", msg_win_too_small);
      info_session();
      std::exit(0);
    }
    window_tile_windows(1);
    // window_make_window was given a bare pointer; n keeps the node alive until its ownership
    // passes to the history here.
    remember_window_and_node(made, std::move(n));
  }
  if (!started) return;
  display_startup_message_and_start();
}

void display_startup_message_and_start() {
  std::string format =
      _("Welcome to Info version %s. Type \\[get-help-window] for help, \\[menu-item] for menu "
        "item.");
  // The version goes where "%s" stands; the key names put in by the escapes
  // are shown as they are.
  std::string text;
  size_t at = format.find("%s");
  if (at == std::string::npos) {
    text = replace_in_documentation(format.c_str(), 0);
  } else {
    text = replace_in_documentation(format.substr(0, at).c_str(), 0);
    text += PACKAGE_VERSION;
    text += replace_in_documentation(format.substr(at + 2).c_str(), 0);
  }
  window_message_in_echo_area("%s", text.c_str());
  info_session();
}

void info_session() {
  display_update_display(windows);
  info_last_executed_command = nullptr;
  info_read_and_dispatch();
  terminal_goto_xy(0, screenheight - 1);
  terminal_clear_to_eol();
  std::fflush(stdout);
  terminal_unprep_terminal();
  close_dribble_file();
}

void info_read_and_dispatch() {
  while (!quit_info_immediately) {
    // The goal column lasts only through a run of line motions; after another command it goes back
    // to -1.
    if (info_last_executed_command != info_next_line &&
        info_last_executed_command != info_prev_line && active_window)
      active_window->goal_column = -1;

    int lk = 0;
    if (echo_area_is_active) {
      lk = echo_area_last_command_was_kill;
      echo_area_prep_read();
    }
    // Drawing waits while input is queued, so fast typing is not held up by screens that would be
    // replaced at once.
    if (!info_any_buffered_input_p()) display_update_display(windows);
    display_cursor_at_point(active_window);
    info_initialize_numeric_arg();
    initialize_keyseq();
    unsigned char key = info_get_input_char();
    // The last message stays up until a key arrives. Clearing the error flag with it lets a
    // command such as info_search_1 see whether its own run reported an error.
    if (!echo_area_is_active) window_clear_echo_area();
    info_error_was_printed = 0;
    info_dispatch_on_key(key, active_window ? active_window->keymap : nullptr);

    if (echo_area_is_active) {
      // A flag that the command left as it was stems from an earlier kill and is cleared, so a
      // kill command has to change its value to be noticed.
      if (echo_area_last_command_was_kill == lk) echo_area_last_command_was_kill = 0;
      if (ea_last_executed_command == ea_newline || info_aborted_echo_area) {
        // Cleared so that the newline which ended this prompt does not end the next one after its
        // first key.
        ea_last_executed_command = nullptr;
        break;
      }
      if (info_last_executed_command == info_quit) quit_info_immediately = 1;
    } else if (info_last_executed_command == info_quit) {
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Keyboard input.

int info_input_pending_p() {
  return pending_input_character;
}

void info_set_pending_input(int key) {
  pending_input_character = key;
  pending_input_recorded = false;
}

void info_give_back_input(int key) {
  info_set_pending_input(key);
  pending_input_recorded = true;
}

void info_clear_pending_input() {
  pending_input_character = 0;
  pending_input_recorded = false;
}

int info_input_buffer_space_available() {
  // Adding the size keeps the left side from going negative. Both indexes at 0 give 511 free
  // slots; push_index 511 with pop_index 0 gives 0, a full ring.
  return (pop_index - push_index - 1 + input_buffer_size) % input_buffer_size;
}

void info_push_typeahead(int key) {
  if (key == 0x07) { // C-g drops what was typed before it and is read next
    push_index = pop_index;
    info_set_pending_input(key);
    return;
  }
  if (info_input_buffer_space_available() == 0) return;
  info_input_buffer[push_index] = static_cast<unsigned char>(key);
  push_index = (push_index + 1) % input_buffer_size;
}

int info_get_key_from_typeahead(unsigned char *key) {
  if (push_index == pop_index) return 0;
  *key = info_input_buffer[pop_index];
  pop_index = (pop_index + 1) % input_buffer_size;
  return 1;
}

void info_gather_typeahead() {
  if (info_signal_pending_p()) process_signals();
  gather_without_signals();
}

int info_any_buffered_input_p() {
  gather_without_signals();
  // A waiting signal counts as input. The pending character does not, which is why
  // info_get_another_input_char asks for it separately.
  return push_index != pop_index || info_signal_pending_p();
}

unsigned char info_get_input_char() {
  info_gather_typeahead();
  unsigned char key;
  bool recorded = false;
  if (pending_input_character) {
    key = static_cast<unsigned char>(pending_input_character);
    recorded = pending_input_recorded;
    info_clear_pending_input();
  } else if (!info_get_key_from_typeahead(&key)) {
    if (info_input_fd < 0) info_input_fd = STDIN_FILENO;
    bool got = read_one_byte(info_input_fd, &key);
    if (!got && !input_is_stdin()) {
      close(info_input_fd);
      info_input_fd = STDIN_FILENO;
      display_inhibited = 0;
      window_mark_chain(windows, window_flag_update);
      display_update_display(windows);
      display_cursor_at_point(active_window);
      got = read_one_byte(info_input_fd, &key);
    }
    if (!got) {
      terminal_unprep_terminal();
      close_dribble_file();
      std::exit(0);
    }
  }
  if (!recorded) dribble(key);
  return key;
}

unsigned char info_get_another_input_char() {
  // The keys typed so far are shown only if the user hesitates for about a second in mid-sequence.
  // Once they are on show, each further key is echoed without a wait.
  if (!info_keyseq_displayed_p) {
    if (!info_any_buffered_input_p() && !info_input_pending_p() && info_input_fd >= 0) {
      struct timespec hesitation = {1, 750 * 1000};
      if (!wait_for_input(info_input_fd, &hesitation)) display_info_keyseq(1);
    }
  } else {
    display_info_keyseq(1);
  }
  return info_get_input_char();
}

bool info_wait_for_key_or_signal(const struct timespec &timeout) {
  if (info_input_fd < 0) info_input_fd = STDIN_FILENO;
  return wait_for_input(info_input_fd, &timeout, true);
}

void info_set_input_from_file(const char *filename) {
  if (!filename) return;
  int fd;
  do
    fd = open(filename, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  if (info_input_fd >= 0 && !input_is_stdin()) close(info_input_fd);
  info_input_fd = fd;
  // Drawing stays off until the file is used up, when info_get_input_char turns it on again.
  display_inhibited = 1;
}

// ---------------------------------------------------------------------------
// The key-sequence record.

void initialize_keyseq() {
  info_keyseq.assign(1, '\0');
  info_keyseq_index = 0;
  info_keyseq_displayed_p = 0;
}

void add_char_to_keyseq(char character) {
  // Makes room for the new key and the null after it: at index 2 the size becomes 4, with the key
  // in slot 2 and the null in slot 3.
  info_keyseq.resize(static_cast<size_t>(info_keyseq_index) + 2);
  info_keyseq[static_cast<size_t>(info_keyseq_index++)] = character;
  info_keyseq[static_cast<size_t>(info_keyseq_index)] = '\0';
}

void display_info_keyseq(int expecting_future_input) {
  std::string text = pretty_keyseq_of_record();
  if (expecting_future_input) text += '-';
  if (echo_area_is_active) {
    inform_in_echo_area(text.c_str());
  } else {
    window_message_in_echo_area("%s", text.c_str());
    display_cursor_at_point(active_window);
  }
  info_keyseq_displayed_p = 1;
}

// ---------------------------------------------------------------------------
// Dispatch.

void dispatch_error(const char *keyseq) {
  std::string name = pretty_keyseq(keyseq ? keyseq : "");
  if (!echo_area_is_active) {
    info_error(_("Unknown command (%s)."), name.c_str());
  } else {
    terminal_ring_bell();
    std::string format = _("`%s' is invalid");
    std::string message;
    size_t at = format.find("%s");
    if (at == std::string::npos)
      message = format;
    else
      message = format.substr(0, at) + name + format.substr(at + 2);
    inform_in_echo_area(message.c_str());
  }
}

void info_dispatch_on_key(unsigned char key, keymap map) {
  if (!map) {
    undefined_key(key);
    return;
  }
  keymap_entry &entry = map[key];
  if (entry.kind == keymap_entry_command) {
    if (unbound(entry)) {
      undefined_key(key);
      return;
    }
    if (entry.function->function == info_do_lowercase_version) {
      int lower = lowercase_key(key);
      // The final letter of a terminal's control sequence is named as sent
      // when its lower case is not bound either.
      if (lower == key ||
          (unbound(map[lower]) && control_sequence_stage() != sequence_stage::none)) {
        undefined_key(key);
        return;
      }
      info_dispatch_on_key(static_cast<unsigned char>(lower), map);
      return;
    }
    add_char_to_keyseq(static_cast<char>(key));
    if (info_keyseq_displayed_p) display_info_keyseq(0);
    window *where = active_window;
    command_function routine = entry.function->function;
    long count = static_cast<long>(info_numeric_arg) * info_numeric_arg_sign;
    if (count > INT_MAX) count = INT_MAX;
    if (count < -INT_MAX) count = -INT_MAX;
    routine(active_window, static_cast<int>(count), key);
    if (!info_input_pending_p()) {
      const keymap_entry &now = map[key];
      command_function ran =
          now.kind == keymap_entry_command && now.function ? now.function->function : nullptr;
      if (where == the_echo_area)
        ea_last_executed_command = ran;
      else
        info_last_executed_command = ran;
    }
    return;
  }
  if (!entry.map) {
    undefined_key(key);
    return;
  }
  add_char_to_keyseq(static_cast<char>(key));
  unsigned char next = info_get_another_input_char();
  info_dispatch_on_key(next, entry.map.get());
}

// ---------------------------------------------------------------------------
// Numeric arguments and the loop's own commands.

void info_initialize_numeric_arg() {
  info_numeric_arg = 1;
  info_numeric_arg_sign = 1;
  info_explicit_arg = 0;
}

void info_add_digit_to_numeric_arg(window *win, int count, int key) {
  info_numeric_arg_digit_loop(win, count, key);
}

void info_universal_argument(window *win, int count, int) {
  // The first use gives 4, a second in a row 16. info_explicit_arg stays 0, so a digit typed next
  // replaces the 4 instead of extending it.
  info_numeric_arg = times_four(info_numeric_arg);
  info_numeric_arg_digit_loop(win, count, 0);
}

void info_numeric_arg_digit_loop(window *win, int, int key) {
  keymap map = win ? win->keymap : nullptr;
  if (!map) return;
  // Key 0 asks the loop to read a key first; a digit command passes its own key, which then counts
  // as the first digit.
  int pure_key = key;
  for (;;) {
    if (pure_key == 0) {
      if (display_was_interrupted_p && !info_any_buffered_input_p())
        display_update_display(windows);
      if (active_window != the_echo_area) display_cursor_at_point(active_window);
      pure_key = info_get_another_input_char();
      add_char_to_keyseq(static_cast<char>(pure_key));
    }
    int read_key = pure_key;
    pure_key = 0;
    if (is_command(map[read_key], info_universal_argument)) {
      info_numeric_arg = times_four(info_numeric_arg);
      continue;
    }
    // A digit typed with meta counts like a plain one: 0xB5 becomes 0x35, the digit 5.
    int c = read_key > 0x80 ? read_key & 0x7f : read_key;
    if (c >= '0' && c <= '9') {
      int digit = c - '0';
      info_numeric_arg = info_explicit_arg ? times_ten_plus(info_numeric_arg, digit) : digit;
      info_explicit_arg = 1;
      continue;
    }
    // Minus is a sign only before the first digit; after one it is dispatched as an ordinary key.
    // Alone it gives -1, and followed by 5 it gives -5.
    if (c == '-' && !info_explicit_arg) {
      info_numeric_arg_sign = -1;
      info_numeric_arg = 1;
      continue;
    }
    // The key that ends the argument is already in the record and the dispatcher adds it again, so
    // it is taken off first.
    if (info_keyseq_index > 0) info_keyseq[static_cast<size_t>(--info_keyseq_index)] = '\0';
    info_dispatch_on_key(static_cast<unsigned char>(read_key), map);
    return;
  }
}

void info_abort_key(window *, int, int) {
  // With the flag set, the error display rings the bell itself, so ringing here covers only the
  // other case.
  if (!info_error_rings_bell_p) terminal_ring_bell();
  info_error("%s", _("Quit"));
  info_initialize_numeric_arg();
  info_clear_pending_input();
  info_last_executed_command = nullptr;
}

// The loop ends when it sees that quit ran; the routine itself does nothing.
void info_quit(window *, int, int) {}

// The dispatcher handles do-lowercase-version itself; this routine only
// stands in the command table.
void info_do_lowercase_version(window *, int, int) {}
