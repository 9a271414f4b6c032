// Terminal description, modes and output primitives, over the termcap
// interface of ncurses.

#include "info/screen/terminal.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <curses.h> // use_env
#include <termcap.h>

// Looks up what the terminal can do through termcap, keeps the answers in private strings and
// turns drawing requests into those strings on buffered standard output.
// terminal_initialize_terminal has to run first, because it fills in the capabilities, the screen
// size and the published key strings. The drawing calls then send what was found and send nothing
// where a capability is missing. terminal_prep_terminal saves the input modes and switches to
// key-at-a-time reading; terminal_unprep_terminal puts the saved modes back. A hook, when set,
// takes over from the built-in body of its function.
int screenwidth = 0;
int screenheight = 0;
int terminal_is_dumb_p = 0;
int terminal_can_scroll = 0;
int terminal_has_visible_bell_p = 0;
int terminal_use_visible_bell_p = 0;

// These pointers borrow the storage of the private key_* strings below. They must be read again
// after terminal_initialize_terminal, which replaces those strings and publishes new pointers.
const char *term_ku = nullptr;
const char *term_kd = nullptr;
const char *term_kl = nullptr;
const char *term_kr = nullptr;
const char *term_kP = nullptr;
const char *term_kN = nullptr;
const char *term_kh = nullptr;
const char *term_ke = nullptr;
const char *term_ki = nullptr;
const char *term_kx = nullptr;

void (*terminal_goto_xy_hook)(int x, int y) = nullptr;
void (*terminal_put_text_hook)(const char *string) = nullptr;
void (*terminal_write_chars_hook)(const char *bytes, size_t count) = nullptr;
void (*terminal_clear_to_eol_hook)() = nullptr;
void (*terminal_clear_screen_hook)() = nullptr;
void (*terminal_up_line_hook)() = nullptr;
void (*terminal_down_line_hook)() = nullptr;
void (*terminal_begin_inverse_hook)() = nullptr;
void (*terminal_end_inverse_hook)() = nullptr;
void (*terminal_ring_bell_hook)() = nullptr;
void (*terminal_scroll_terminal_hook)(int start, int end, int amount) = nullptr;
void (*terminal_new_terminal_hook)(const char *terminal_name) = nullptr;
void (*terminal_get_screen_size_hook)() = nullptr;
void (*terminal_initialize_terminal_hook)(const char *terminal_name) = nullptr;
void (*terminal_prep_terminal_hook)() = nullptr;
void (*terminal_unprep_terminal_hook)() = nullptr;

namespace {

// A capability string, copied out of the termcap library's storage so that a
// later look-up cannot change it under us.
using capability = std::optional<std::string>;

std::string term_name;

// An unset optional means that the terminal lacks the capability. A present but empty string still
// counts as having it, for example when terminal_can_scroll is worked out.
capability term_goto, term_clreol, term_clrpag, term_up, term_dn;
capability term_invbeg, term_invend;
capability visible_bell, audible_bell;
capability term_AL, term_al, term_DL, term_dl;
capability term_keypad_on, term_keypad_off;
capability term_begin_use, term_end_use;
capability key_up, key_down, key_left, key_right, key_page_up, key_page_down, key_home, key_end,
    key_insert, key_delete;

// Whether the last tgetent found an entry: after a failed one the library may
// still answer from the previous terminal, so look-ups are refused.
bool entry_found = false;

// original_termios means something only once have_original_termios is true. ttybuff is the
// modified copy that gets installed.
struct termios original_termios;
struct termios ttybuff;
bool have_original_termios = false;

capability lookup(const char *id) {
  if (!entry_found) return std::nullopt;
  // The null area argument relies on ncurses returning a pointer into its own storage instead of
  // filling a caller's buffer.
  const char *value = tgetstr(id, nullptr);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A refused look-up and a missing number both give -1, so a caller can test for a value above zero
// and fall through to its next source.
int lookup_number(const char *id) {
  if (!entry_found) return -1;
  return tgetnum(id);
}

// The result points into c and lasts only until c is assigned or reset.
const char *c_str_or_null(const capability &c) {
  return c ? c->c_str() : nullptr;
}

// The callback that tputs needs. It writes to the same stdout buffer as the text calls, so control
// strings and text leave in the order they were issued.
int output_character_function(int c) {
  putc(c, stdout);
  return c;
}

// Goes through tputs rather than fputs because a capability may contain padding requests.
// lines_affected scales the padding that is given per line.
void send(const capability &c, int lines_affected = 1) {
  if (c) tputs(c->c_str(), lines_affected, output_character_function);
}

// Leaves the public term_k* pointers stale, so publish_key_strings has to follow before anyone
// reads them. Both exits of terminal_initialize_terminal after this call do that.
void forget_key_strings() {
  key_up = key_down = key_left = key_right = std::nullopt;
  key_page_up = key_page_down = key_home = key_end = std::nullopt;
  key_insert = key_delete = std::nullopt;
}

// Must run after the last assignment to the key_* strings, since a later assignment could move the
// characters these pointers refer to.
void publish_key_strings() {
  term_ku = c_str_or_null(key_up);
  term_kd = c_str_or_null(key_down);
  term_kl = c_str_or_null(key_left);
  term_kr = c_str_or_null(key_right);
  term_kP = c_str_or_null(key_page_up);
  term_kN = c_str_or_null(key_page_down);
  term_kh = c_str_or_null(key_home);
  term_ke = c_str_or_null(key_end);
  term_ki = c_str_or_null(key_insert);
  term_kx = c_str_or_null(key_delete);
}

// Sends a start or end string with SIGWINCH ignored meanwhile, so that a size
// change reported in the middle of the switch does not interleave a redraw.
void send_screen_switch(const capability &keypad, const capability &screen_string) {
  send(keypad);
  // A terminal without a switch string, or with an empty one, skips the signal handling and the
  // pause. The keypad string is then sent by the final flush.
  if (screen_string && !screen_string->empty()) {
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGWINCH, &ignore, &previous);
    send(screen_string);
    // Flushed here so that the switch string has left the buffer before SIGWINCH gets its previous
    // action back.
    fflush(stdout);
    // This terminal needs a moment after switching before it takes output.
    if (term_name == "sun-cmd") sleep(1);
    sigaction(SIGWINCH, &previous, nullptr);
  }
  fflush(stdout);
}

void terminal_begin_using_terminal() {
  send_screen_switch(term_keypad_on, term_begin_use);
}

void terminal_end_using_terminal() {
  send_screen_switch(term_keypad_off, term_end_use);
}

// Parses a positive integer environment value; 0 when unset or not positive.
int environment_size(const char *name) {
  const char *value = getenv(name);
  if (value == nullptr) return 0;
  // strtol stops at the first character that is not part of the number, so "80x24" gives 80, and
  // text without leading digits gives 0.
  long n = strtol(value, nullptr, 10);
  if (n <= 0 || n > INT_MAX) return 0;
  return static_cast<int>(n);
}

} // namespace

// Rebuilds the whole description from scratch, so it can be called again for another terminal
// type. When the hook is set, only terminal_is_dumb_p is reset here; size, key strings and the
// other flags are then left to the hook.
void terminal_initialize_terminal(const char *terminal_name) {
  terminal_is_dumb_p = 0;
  if (terminal_initialize_terminal_hook) {
    terminal_initialize_terminal_hook(terminal_name);
    return;
  }

  const char *name = terminal_name;
  if (name == nullptr) name = getenv("TERM");
  if (name == nullptr) name = "dumb";
  term_name = name;

  // Every capability is looked up afresh; nothing from an earlier terminal
  // survives.
  term_goto = term_clreol = term_clrpag = term_up = term_dn = std::nullopt;
  term_invbeg = term_invend = visible_bell = audible_bell = std::nullopt;
  term_AL = term_al = term_DL = term_dl = std::nullopt;
  term_keypad_on = term_keypad_off = term_begin_use = term_end_use = std::nullopt;
  forget_key_strings();
  terminal_can_scroll = 0;
  terminal_has_visible_bell_p = 0;

  // ncurses keeps the entry itself; the buffer argument is only for form.
  static char term_buffer[2048];
  // The size numbers "co" and "li" must be the description's own: the window
  // size and COLUMNS/LINES are consulted here, each in its turn.
  use_env(FALSE);
  // A positive result means an entry was found, 0 that the name is unknown, and a negative one
  // that there is no database. An unknown name goes on through the code below: the look-ups are
  // refused, the size still comes from the window or the environment, the bell falls back to "\a",
  // and the missing "cm" marks the terminal dumb at the end.
  int found = tgetent(term_buffer, term_name.c_str());
  entry_found = found > 0;
  if (found < 0) {
    // No usable database: nothing can be drawn, and the size is not asked.
    terminal_is_dumb_p = 1;
    screenwidth = 80;
    screenheight = 24;
    publish_key_strings();
    return;
  }

  // PC is the global from which tputs takes its padding character; just the first byte of "pc" is
  // used.
  capability pad = lookup("pc");
  PC = pad && !pad->empty() ? (*pad)[0] : '\0';

  // tputs turns padding times into a number of characters with the help of ospeed. When standard
  // output is not a terminal there is no speed to read, and 9600 stands in.
  struct termios modes;
  if (tcgetattr(fileno(stdout), &modes) == 0)
    ospeed = static_cast<decltype(ospeed)>(cfgetospeed(&modes));
  else
    ospeed = static_cast<decltype(ospeed)>(B9600);

  term_clreol = lookup("ce");
  term_clrpag = lookup("cl");
  term_goto = lookup("cm");
  term_AL = lookup("AL");
  term_DL = lookup("DL");
  term_al = lookup("al");
  term_dl = lookup("dl");
  // Scrolling deletes lines in one place and inserts them in another, so both abilities are
  // required, in either the counted or the one-line form.
  terminal_can_scroll = (term_AL || term_al) && (term_DL || term_dl);

  term_invbeg = lookup("mr");
  // Without a string to start inverse video, the end string stays unset too, so
  // terminal_end_inverse sends nothing on such a terminal.
  if (term_invbeg) term_invend = lookup("me");

  // Has to come after entry_found is set, because the size may fall back to the "co" and "li"
  // numbers of this entry.
  terminal_get_screen_size();

  term_up = lookup("up");
  term_dn = lookup("dn");
  visible_bell = lookup("vb");
  terminal_has_visible_bell_p = visible_bell.has_value();
  audible_bell = lookup("bl");
  if (!audible_bell) audible_bell = std::string("\a");

  term_begin_use = lookup("ti");
  term_end_use = lookup("te");
  term_keypad_on = lookup("ks");
  term_keypad_off = lookup("ke");

  key_up = lookup("ku");
  key_down = lookup("kd");
  key_right = lookup("kr");
  key_left = lookup("kl");
  key_page_up = lookup("kP");
  key_page_down = lookup("kN");
  key_home = lookup("kh");
  key_end = lookup("@7");
  key_insert = lookup("kI");
  key_delete = lookup("kD");
  publish_key_strings();

  if (!term_goto) terminal_is_dumb_p = 1;
}

void terminal_new_terminal(const char *terminal_name) {
  if (terminal_new_terminal_hook) {
    terminal_new_terminal_hook(terminal_name);
    return;
  }
  terminal_initialize_terminal(terminal_name);
}

void terminal_get_screen_size() {
  if (terminal_get_screen_size_hook) {
    terminal_get_screen_size_hook();
    return;
  }
  // Width and height fall back separately, and a zero from the window system counts as unknown.
  // With a 0 by 0 window, COLUMNS=100, LINES unset and "li" 24, the result is 100 by 24. The final
  // defaults guarantee that both are positive.
  int width = 0;
  int height = 0;
  struct winsize size {};
  if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0) {
    width = size.ws_col;
    height = size.ws_row;
  }
  if (width <= 0) width = environment_size("COLUMNS");
  if (width <= 0) width = lookup_number("co");
  if (height <= 0) height = environment_size("LINES");
  if (height <= 0) height = lookup_number("li");
  if (width <= 0) width = 80;
  if (height <= 0) height = 24;
  screenwidth = width;
  screenheight = height;
}

void terminal_prep_terminal() {
  if (terminal_prep_terminal_hook) {
    terminal_prep_terminal_hook();
    return;
  }
  // Sent before the modes are examined, so the switch to full-screen use happens even when
  // standard input is not a terminal.
  terminal_begin_using_terminal();

  int tty = fileno(stdin);
  struct termios modes;
  if (tcgetattr(tty, &modes) != 0) return; // not a terminal: reading stays as it is
  // Calling this twice without terminal_unprep_terminal in between would save the modified modes
  // as the original ones, and the user's settings would be lost.
  original_termios = modes;
  ttybuff = modes;
  have_original_termios = true;

  // With ICRNL off, Return arrives as 13 instead of 10; with IXON off, C-s and C-q reach the
  // reader instead of stopping and starting output.
  ttybuff.c_iflag &= ~(ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // With ONLCR off, a newline sent to the terminal is no longer expanded to carriage return and
  // newline, so it moves the cursor down in the same column.
  ttybuff.c_oflag &= ~(ONLCR | OCRNL);
  // ISIG stays on: the interrupt, quit and suspend keys still raise signals.
  ttybuff.c_lflag &= ~(ICANON | ECHO);
  // A read waits without a time limit until at least one byte is there.
  ttybuff.c_cc[VMIN] = 1;
  ttybuff.c_cc[VTIME] = 0;
  // DEL and C-v are keys of the reader, not interrupt, quit or literal-next.
  if (ttybuff.c_cc[VINTR] == 127) ttybuff.c_cc[VINTR] = _POSIX_VDISABLE;
  if (ttybuff.c_cc[VQUIT] == 127) ttybuff.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VLNEXT
  if (ttybuff.c_cc[VLNEXT] == 22) ttybuff.c_cc[VLNEXT] = _POSIX_VDISABLE;
#endif

  // A signal can interrupt the call before the modes are set, so EINTR is retried; other errors
  // end the loop.
  while (tcsetattr(tty, TCSANOW, &ttybuff) != 0 && errno == EINTR) {
  }
  // Stopping and restarting leaves output running even if C-s had halted it before IXON was turned
  // off.
  tcflow(tty, TCOOFF);
  tcflow(tty, TCOON);
}

void terminal_unprep_terminal() {
  if (terminal_unprep_terminal_hook) {
    terminal_unprep_terminal_hook();
    return;
  }
  // Undoes terminal_prep_terminal in reverse order, first the modes and then the screen switch.
  // Without saved modes, standard input is left alone.
  if (have_original_termios) {
    while (tcsetattr(fileno(stdin), TCSANOW, &original_termios) != 0 && errno == EINTR) {
    }
  }
  terminal_end_using_terminal();
}

void terminal_goto_xy(int x, int y) {
  if (terminal_goto_xy_hook) {
    terminal_goto_xy_hook(x, y);
    return;
  }
  // tgoto takes the column before the row, which matches x and y here.
  if (term_goto) tputs(tgoto(term_goto->c_str(), x, y), 1, output_character_function);
}

void terminal_put_text(const char *string) {
  if (terminal_put_text_hook) {
    terminal_put_text_hook(string);
    return;
  }
  // Text bypasses tputs, so characters that look like padding requests are printed as they are.
  fputs(string, stdout);
}

void terminal_write_chars(const char *bytes, size_t count) {
  if (terminal_write_chars_hook) {
    terminal_write_chars_hook(bytes, count);
    return;
  }
  // The explicit count lets zero bytes through, which terminal_put_text would take as the end of
  // the string.
  if (count > 0) fwrite(bytes, 1, count, stdout);
}

void terminal_clear_to_eol() {
  if (terminal_clear_to_eol_hook) {
    terminal_clear_to_eol_hook();
    return;
  }
  send(term_clreol);
}

void terminal_clear_screen() {
  if (terminal_clear_screen_hook) {
    terminal_clear_screen_hook();
    return;
  }
  send(term_clrpag);
}

void terminal_up_line() {
  if (terminal_up_line_hook) {
    terminal_up_line_hook();
    return;
  }
  send(term_up);
}

void terminal_down_line() {
  if (terminal_down_line_hook) {
    terminal_down_line_hook();
    return;
  }
  send(term_dn);
}

void terminal_begin_inverse() {
  if (terminal_begin_inverse_hook) {
    terminal_begin_inverse_hook();
    return;
  }
  send(term_invbeg);
}

void terminal_end_inverse() {
  if (terminal_end_inverse_hook) {
    terminal_end_inverse_hook();
    return;
  }
  send(term_invend);
}

void terminal_ring_bell() {
  if (terminal_ring_bell_hook) {
    terminal_ring_bell_hook();
    return;
  }
  // The flash needs both the capability and the user's wish; otherwise the audible bell is sent.
  if (terminal_has_visible_bell_p && terminal_use_visible_bell_p)
    send(visible_bell);
  else
    send(audible_bell);
}

namespace {

// Shared body of line insertion and deletion: the parameterised string once,
// else the one-line string count times.
void change_lines(int start, int count, const capability &many, const capability &one) {
  // Lines from start to the bottom of the screen all move, and the padding is sized for them: on a
  // 24-row screen, start 5 affects 19 lines.
  if (start < 0) start = 0;
  int lines_affected = screenheight - start;
  // The cursor must be on the row first, because insertion and deletion act at the cursor. In the
  // tgoto call below, the count goes in the row position, where ncurses takes the first parameter
  // of the string.
  terminal_goto_xy(0, start);
  if (many)
    tputs(tgoto(many->c_str(), 0, count), lines_affected, output_character_function);
  else if (one)
    for (int i = 0; i < count; i++)
      send(one, lines_affected);
  fflush(stdout);
}

} // namespace

void terminal_delete_lines(int start, int count) {
  change_lines(start, count, term_DL, term_dl);
}

void terminal_insert_lines(int start, int count) {
  change_lines(start, count, term_AL, term_al);
}

void terminal_scroll_terminal(int start, int end, int amount) {
  // Unlike in the other primitives, this test comes before the hook, so a replacement is not
  // called when terminal_can_scroll is 0.
  if (!terminal_can_scroll || amount == 0) return;
  if (terminal_scroll_terminal_hook) {
    terminal_scroll_terminal_hook(start, end, amount);
    return;
  }
  // Deleting before inserting keeps the rows below the region from being pushed off the screen.
  // With start 2, end 10 and amount 3, rows 10 to 12 are deleted and three lines are inserted at
  // row 2: old rows 2 to 9 land on 5 to 12, and everything from row 13 is back in place.
  if (amount > 0) {
    terminal_delete_lines(end, amount);
    terminal_insert_lines(start, amount);
  } else {
    // Upward, the rows above the region are the ones given up. With start 5, end 13 and amount -3,
    // rows 2 to 4 are deleted, old rows 5 to 12 move to 2 to 9, and three lines inserted at row 10
    // return row 13 and below to their place.
    int n = -amount;
    terminal_delete_lines(start - n, n);
    terminal_insert_lines(end - n, n);
  }
}
