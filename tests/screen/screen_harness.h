// Test harness for everything that draws on a terminal: a virtual terminal
// (libvterm) that interprets the bytes a program writes, and a runner that
// starts a program in a pseudo-terminal and reads its screen back.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>
#include <termios.h>

struct VTerm;
struct VTermScreen;

namespace screen_test {

// What a terminal shows at one moment.
struct screen_state {
  int rows = 0;
  int cols = 0;
  // Each row's text as UTF-8, trailing blanks removed.
  std::vector<std::string> lines;
  // reverse[row][col]: the cell is drawn in inverse video.
  std::vector<std::vector<bool>> reverse;
  int cursor_row = 0;
  int cursor_col = 0;

  // The row is inverse from its first to its last column.
  bool row_inverse(int row) const;
  // Some cell of the row is inverse.
  bool row_has_inverse(int row) const;
};

// The whole screen as text, one line per row: a marker column ('#' row
// entirely inverse, '~' partly inverse, ' ' none), a second marker ('>' on
// the cursor's row), a '|', and the row's text; then a last line
// "cursor ROW,COL".  Expected screens in tests are written in this form.
std::string format_screen(const screen_state &screen);

// Compares a screen with an expected block in the form of format_screen
// (rows may omit trailing blanks; a missing "cursor" line means the cursor
// is not compared).  On failure the message shows got and wanted.
::testing::AssertionResult screen_matches(const screen_state &got, std::string_view wanted);

// A virtual terminal of a fixed size; UTF-8 input, alternate screen enabled.
class virtual_terminal {
public:
  virtual_terminal(int rows, int cols);
  ~virtual_terminal();
  virtual_terminal(const virtual_terminal &) = delete;
  virtual_terminal &operator=(const virtual_terminal &) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int cols);
  screen_state screen() const;
  int rows() const { return rows_; }
  int cols() const { return cols_; }

private:
  VTerm *vt_ = nullptr;
  VTermScreen *screen_ = nullptr;
  int rows_;
  int cols_;
};

// Sends standard output (descriptor 1 and stdout) to a temporary file until
// finish(), which returns the bytes written meanwhile and puts standard output
// back.  The terminal driver then reports no window size.  Test assertions
// print to standard output too: check results after finish().
class stdout_capture {
public:
  stdout_capture();
  ~stdout_capture();
  stdout_capture(const stdout_capture &) = delete;
  stdout_capture &operator=(const stdout_capture &) = delete;
  std::string finish();

private:
  FILE *file_ = nullptr;
  int saved_ = -1;
};

// Runs one program in a pseudo-terminal.
struct pty_options {
  int rows = 24;
  int cols = 80;
  // The environment is exactly this (plus PATH from the test's own
  // environment), so that nothing of the caller leaks in.
  std::vector<std::string> environment = {"TERM=xterm", "LC_ALL=C"};
  std::string working_directory; // empty: unchanged
  // Applied to the pty's initial modes in the child before the program runs.
  std::function<void(struct termios &)> setup_modes;
};

class pty_session {
public:
  pty_session() = default;
  ~pty_session();
  pty_session(const pty_session &) = delete;
  pty_session &operator=(const pty_session &) = delete;

  // Starts argv[0] (a path) with the arguments.  The program runs in a
  // process group of its own in the foreground of the pty, under a small
  // parent in the same session, as under a shell, so that suspend signals
  // stop it.  False when the start failed.
  bool start(const std::vector<std::string> &argv, const pty_options &options = {});

  // Writes bytes to the program's keyboard.
  void send(std::string_view keys);
  // Waits as wait_idle does, up to max_ms.  A silent spell of quiet_ms, what
  // this once waited for, says little on a busy machine; the argument stays
  // for the callers that give it.
  bool wait_quiet(int quiet_ms = 200, int max_ms = 5000);
  // Waits until the program has read every key sent so far, has gone back to
  // waiting for the next one (or for a pause to end) or is stopped, and every
  // byte it wrote is on the virtual terminal; or until it ended.  False when
  // max_ms passed first.
  bool wait_idle(int max_ms = 20000);
  // Sends each group of keys once the program has read the group before and
  // waits (wait_idle) after the last.  False when it stayed busy.
  bool send_each(const std::vector<std::string> &groups, int max_ms = 20000);
  // Reads output until the screen satisfies the test, or max_ms passed.
  bool wait_for(const std::function<bool(const screen_state &)> &test, int max_ms = 5000);

  screen_state screen() const { return terminal_->screen(); }
  // Every byte the program wrote so far.
  const std::string &output() const { return output_; }

  // Sets the pty size; the kernel sends SIGWINCH to the program.
  void resize(int rows, int cols);
  // Sends a signal to the program.
  void send_signal(int sig);
  // The pty's current modes, as the program left them.
  bool modes(struct termios *out) const;
  // The pty's modes as they were before the program started (after
  // setup_modes).
  const struct termios &modes_at_start() const { return modes_at_start_; }
  // Waits until the program is stopped (true) or max_ms passed.
  bool wait_stopped(int max_ms = 5000);
  // Waits for the program's end; the status is the exit code, or 128 + the
  // signal number when a signal ended it; -1 when it did not end in time.
  int wait_exit(int max_ms = 5000);

  pid_t program_pid() const { return program_; }

private:
  bool read_some(int timeout_ms);
  // Reaps the small parent when it has ended, and then reads all the program
  // wrote; true when it has ended.
  bool check_exit();
  // The system call in which the program waits for input from its terminal,
  // with its arguments, or "stopped"; empty when it does not wait.
  std::string program_wait() const;

  int slave_ = -1; // the pty's program side, to see the keys not read yet
  bool other_side_closed_ = false;
  long switches_at_send_ = -1;   // the program's voluntary context switches
  long bytes_read_at_send_ = -1; // and the bytes it had read, at the last send
  bool keys_arrived_ = true;     // what was sent last has reached it
  struct termios modes_at_start_ {};

  int master_ = -1;
  pid_t leader_ = -1;  // the small parent, child of the test
  pid_t program_ = -1; // the program itself
  std::unique_ptr<virtual_terminal> terminal_;
  std::string output_;
  bool exited_ = false;
  int exit_status_ = -1;
};

class temp_folder;

// The two sets of terminal modes are the same.
bool same_modes(const struct termios &a, const struct termios &b);

// Modes as a shell leaves them: line editing, echo and the signal keys on.
void shell_modes(struct termios &modes);

// The reader's usual start in a pseudo-terminal of the size: only TERM=xterm
// and LC_ALL=C in the environment, HOME and the working directory the folder,
// no man page formatter, and the modes as the pty starts or, with
// from_shell, as a shell leaves them.  Each NAME=VALUE of environment takes
// the place of the usual entry of that name, or is one more.
pty_options reader_pty_options(const temp_folder &home, int rows, int cols, bool from_shell = false,
                               const std::vector<std::string> &environment = {});

// Starts argv (the reader, or a shell that becomes it) and waits until its
// first screen is drawn, a row beginning with mode_line among its rows, and
// it waits for a key.  The failure says which and shows the screen.
::testing::AssertionResult start_reader(pty_session &pty, const std::vector<std::string> &argv,
                                        const pty_options &options,
                                        const std::string &mode_line = "-----Info: ");

// Some row begins with text.
bool has_row_starting(const screen_state &s, const std::string &text);
// Some row is a mode line.
bool mode_line_shown(const screen_state &s);
// The echo area (the last row) is exactly text.
std::function<bool(const screen_state &)> last_row_is(const std::string &text);
// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::string &path);

// A fresh folder for HOME and the working directory of one run, removed with
// everything in it afterwards.
class temp_folder {
public:
  temp_folder() {
    char name[] = "/tmp/screen-test-XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~temp_folder() {
    if (!path_.empty()) {
      std::string command = "rm -rf '" + path_ + "'";
      int ignored = std::system(command.c_str());
      (void)ignored;
    }
  }
  temp_folder(const temp_folder &) = delete;
  temp_folder &operator=(const temp_folder &) = delete;
  const std::string &path() const { return path_; }
  // Writes a file of the given bytes into the folder.
  void write(const std::string &name, const std::string &bytes) const {
    std::ofstream(path_ + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
  }

private:
  std::string path_;
};

} // namespace screen_test
