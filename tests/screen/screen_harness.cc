// Virtual terminal over libvterm and the pseudo-terminal runner.

#include "tests/screen/screen_harness.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vterm.h>

namespace screen_test {

namespace {

// Encodes one code point, choosing the length by its range. U+00E9 takes the two-byte branch: 0xE9
// >> 6 is 3, giving 0xC3, and the low six bits 0x29 give 0xA9.
void append_utf8(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ')
    s.pop_back();
  return s;
}

// A final newline ends the last line and does not start an empty one: "a\n" gives one line,
// "a\n\nb" gives three, and empty text gives none. Both sides of screen_matches rely on this to
// have equal line counts.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Takes the replies the emulator would send back to the program, such as answers to status
// queries, and drops them.
void discard_output(const char *, size_t, void *) {}

using steady = std::chrono::steady_clock;

int elapsed_ms(steady::time_point since) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - since).count());
}

// A number from /proc/PID/FILE on the line that starts with KEY; -1 when
// there is none (the process ended, say).
long read_proc_number(pid_t pid, const char *file, const char *key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  size_t key_length = std::strlen(key);
  while (std::getline(in, line))
    if (line.compare(0, key_length, key) == 0)
      return std::strtol(line.c_str() + key_length, nullptr, 10);
  return -1;
}

// The process is stopped by a signal.
bool is_stopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the parenthesised command name.
  size_t close_paren = line.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < line.size() &&
         line[close_paren + 2] == 'T';
}

} // namespace

// Needs every column reversed, including blank ones at the end of the row, which works because
// screen() keeps the flags at full width while it trims the text. The cols test matters because
// all_of is true for an empty range.
bool screen_state::row_inverse(int row) const {
  if (row < 0 || row >= rows || cols == 0) return false;
  const auto &r = reverse[static_cast<size_t>(row)];
  return std::all_of(r.begin(), r.end(), [](bool b) { return b; });
}

bool screen_state::row_has_inverse(int row) const {
  if (row < 0 || row >= rows) return false;
  const auto &r = reverse[static_cast<size_t>(row)];
  return std::any_of(r.begin(), r.end(), [](bool b) { return b; });
}

std::string format_screen(const screen_state &screen) {
  std::string out;
  for (int row = 0; row < screen.rows; row++) {
    out += screen.row_inverse(row) ? '#' : screen.row_has_inverse(row) ? '~' : ' ';
    out += row == screen.cursor_row ? '>' : ' ';
    out += '|';
    out += screen.lines[static_cast<size_t>(row)];
    out += '\n';
  }
  out += "cursor " + std::to_string(screen.cursor_row) + "," + std::to_string(screen.cursor_col) +
         "\n";
  return out;
}

::testing::AssertionResult screen_matches(const screen_state &got, std::string_view wanted) {
  // Lets a raw string start its picture on the line below the opening quote.
  if (!wanted.empty() && wanted.front() == '\n') wanted.remove_prefix(1);
  std::vector<std::string> want = split_lines(wanted);
  std::vector<std::string> have = split_lines(format_screen(got));
  // The cursor is compared only if the wanted text ends with a cursor line. Otherwise that line is
  // dropped from the actual screen and the > column is blanked on both sides, so a picture may
  // leave the cursor out.
  bool compare_cursor = !want.empty() && want.back().rfind("cursor ", 0) == 0;
  if (!compare_cursor) {
    have.pop_back();
    for (auto &line : have)
      if (line.size() > 1) line[1] = ' ';
    for (auto &line : want)
      if (line.size() > 1) line[1] = ' ';
  }
  // Trailing blanks are ignored on both sides, so an empty row may be written with or without
  // them.
  for (auto &line : want)
    line = trim_right(line);
  for (auto &line : have)
    line = trim_right(line);
  if (want == have) return ::testing::AssertionSuccess();
  std::string got_text, wanted_text;
  for (auto &line : have)
    got_text += line + "\n";
  for (auto &line : want)
    wanted_text += line + "\n";
  return ::testing::AssertionFailure() << "screen differs\n--- got:\n"
                                       << got_text << "--- wanted:\n"
                                       << wanted_text;
}

virtual_terminal::virtual_terminal(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, discard_output, nullptr);
  screen_ = vterm_obtain_screen(vt_);
  // Without this, libvterm would ignore a program's switch to the alternate screen and draw over
  // the normal one.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

virtual_terminal::~virtual_terminal() {
  vterm_free(vt_);
}

void virtual_terminal::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void virtual_terminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  vterm_screen_flush_damage(screen_);
}

screen_state virtual_terminal::screen() const {
  screen_state s;
  s.rows = rows_;
  s.cols = cols_;
  for (int row = 0; row < rows_; row++) {
    std::string text;
    std::vector<bool> reverse(static_cast<size_t>(cols_), false);
    for (int col = 0; col < cols_; col++) {
      VTermScreenCell cell;
      VTermPos pos{row, col};
      if (!vterm_screen_get_cell(screen_, pos, &cell)) {
        text += ' ';
        continue;
      }
      // The flag is stored before the skips below, so blank cells and the right halves of wide
      // characters still count towards a fully reversed row.
      reverse[static_cast<size_t>(col)] = cell.attrs.reverse;
      // The right half of a wide character holds no text of its own.
      if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;
      if (cell.chars[0] == 0) {
        text += ' ';
        continue;
      }
      // A cell holds a base character and any combining marks, ended by a zero unless the cell is
      // full.
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; i++)
        append_utf8(text, cell.chars[i]);
    }
    s.lines.push_back(trim_right(text));
    s.reverse.push_back(std::move(reverse));
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  s.cursor_row = cursor.row;
  s.cursor_col = cursor.col;
  return s;
}

stdout_capture::stdout_capture() {
  // Text already buffered must reach the old descriptor before it is swapped, or it would turn up
  // in the capture.
  fflush(stdout);
  file_ = tmpfile();
  saved_ = dup(1);
  if (file_) dup2(fileno(file_), 1);
}

stdout_capture::~stdout_capture() {
  if (file_) finish();
}

// Restores descriptor 1 before reading the file back. The flush has to come first, while 1 still
// points at the file. Clearing file_ makes a second call return an empty string and keeps the
// destructor from finishing again.
std::string stdout_capture::finish() {
  std::string bytes;
  if (!file_) return bytes;
  fflush(stdout);
  dup2(saved_, 1);
  close(saved_);
  rewind(file_);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file_)) > 0)
    bytes.append(buffer, n);
  fclose(file_);
  file_ = nullptr;
  return bytes;
}

pty_session::~pty_session() {
  if (leader_ > 0 && !exited_) {
    if (program_ > 0) kill(program_, SIGKILL);
    kill(leader_, SIGKILL);
    int status;
    while (waitpid(leader_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

bool pty_session::start(const std::vector<std::string> &argv, const pty_options &options) {
  if (argv.empty()) return false;
  std::vector<std::string> environment = options.environment;
  if (const char *path = getenv("PATH")) environment.push_back(std::string("PATH=") + path);
  std::vector<char *> args, envp;
  for (const auto &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  for (const auto &e : environment)
    envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  // report: the small parent tells the program's pid; go: the test lets the
  // program run once it has recorded the pty's modes.
  int report[2], go[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  if (pipe2(go, O_CLOEXEC) != 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }

  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
  if (pid < 0) {
    for (int fd : {report[0], report[1], go[0], go[1]})
      close(fd);
    return false;
  }
  if (pid == 0) {
    // The session leader: sets the modes, starts the program in a
    // foreground process group of its own and waits for it.
    close(report[0]);
    close(go[1]);
    if (options.setup_modes) {
      struct termios modes;
      if (tcgetattr(0, &modes) == 0) {
        options.setup_modes(modes);
        tcsetattr(0, TCSANOW, &modes);
      }
    }
    pid_t program = fork();
    if (program < 0) _exit(126);
    if (program == 0) {
      setpgid(0, 0);
      char byte;
      while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
      }
      close(go[0]);
      if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
        _exit(126);
      execve(args[0], args.data(), envp.data());
      _exit(127);
    }
    close(go[0]);
    setpgid(program, program);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(0, program);
    ssize_t w = write(report[1], &program, sizeof program);
    (void)w;
    close(report[1]);
    int status;
    while (waitpid(program, &status, 0) < 0) {
      if (errno != EINTR) _exit(126);
    }
    if (WIFSIGNALED(status)) _exit(128 + WTERMSIG(status));
    _exit(WEXITSTATUS(status));
  }
  leader_ = pid;
  close(report[1]);
  close(go[0]);
  pid_t program = -1;
  ssize_t n;
  while ((n = read(report[0], &program, sizeof program)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  // The modes are read before the program may change them.
  bool have_modes = n == sizeof program && tcgetattr(master_, &modes_at_start_) == 0;
  if (have_modes) {
    ssize_t w;
    while ((w = write(go[1], "g", 1)) < 0 && errno == EINTR) {
    }
  }
  close(go[1]);
  if (!have_modes) return false;
  program_ = program;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  slave_ = ioctl(master_, TIOCGPTPEER, O_RDWR | O_NOCTTY | O_CLOEXEC);
  terminal_ = std::make_unique<virtual_terminal>(options.rows, options.cols);
  return true;
}

void pty_session::send(std::string_view keys) {
  switches_at_send_ = read_proc_number(program_, "status", "voluntary_ctxt_switches:");
  bytes_read_at_send_ = read_proc_number(program_, "io", "rchar:");
  keys_arrived_ = false;
  while (!keys.empty()) {
    ssize_t n = write(master_, keys.data(), keys.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        read_some(10);
        continue;
      }
      return;
    }
    keys.remove_prefix(static_cast<size_t>(n));
  }
}

// Reads what is there, waiting up to timeout_ms for the first byte; true
// when bytes came.
bool pty_session::read_some(int timeout_ms) {
  struct pollfd p {};
  p.fd = master_;
  p.events = POLLIN;
  int r = poll(&p, 1, timeout_ms);
  if (r <= 0) return false;
  bool got = false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
      terminal_->feed(std::string_view(buffer, static_cast<size_t>(n)));
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EIO && !got) {
      // Every copy of the pty's other side is closed and all it wrote was
      // read: nothing more will come.
      other_side_closed_ = true;
      struct timespec pause {
        0, 10 * 1000 * 1000
      };
      nanosleep(&pause, nullptr);
    }
    break;
  }
  return got;
}

bool pty_session::wait_quiet(int quiet_ms, int max_ms) {
  // A silent spell of quiet_ms says little on a busy machine; what callers
  // wait for is the program done with the keys sent.
  (void)quiet_ms;
  return wait_idle(max_ms);
}

bool same_modes(const struct termios &a, const struct termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void shell_modes(struct termios &modes) {
  modes.c_lflag |= ICANON | ECHO | ISIG;
  modes.c_cc[VINTR] = 3;
  modes.c_cc[VSUSP] = 26;
}

pty_options reader_pty_options(const temp_folder &home, int rows, int cols, bool from_shell,
                               const std::vector<std::string> &environment) {
  pty_options options;
  options.rows = rows;
  options.cols = cols;
  options.environment = {"TERM=xterm", "LC_ALL=C", "HOME=" + home.path(),
                         "INFO_MAN_COMMAND=/nonexistent/man"};
  for (const std::string &entry : environment) {
    std::string name = entry.substr(0, entry.find('=') + 1);
    auto same = std::find_if(options.environment.begin(), options.environment.end(),
                             [&](const std::string &e) { return e.rfind(name, 0) == 0; });
    if (same != options.environment.end())
      *same = entry;
    else
      options.environment.push_back(entry);
  }
  options.working_directory = home.path();
  if (from_shell) options.setup_modes = shell_modes;
  return options;
}

::testing::AssertionResult start_reader(pty_session &pty, const std::vector<std::string> &argv,
                                        const pty_options &options, const std::string &mode_line) {
  if (!pty.start(argv, options))
    return ::testing::AssertionFailure() << argv[0] << " did not start";
  if (!pty.wait_for([&](const screen_state &s) { return has_row_starting(s, mode_line); }))
    return ::testing::AssertionFailure() << "no mode line \"" << mode_line << "\" came:\n"
                                         << format_screen(pty.screen());
  if (!pty.wait_idle())
    return ::testing::AssertionFailure() << "the reader never waited for a key:\n"
                                         << format_screen(pty.screen());
  return ::testing::AssertionSuccess();
}

bool has_row_starting(const screen_state &s, const std::string &text) {
  return std::any_of(s.lines.begin(), s.lines.end(),
                     [&](const std::string &row) { return row.rfind(text, 0) == 0; });
}

bool mode_line_shown(const screen_state &s) {
  return has_row_starting(s, "-----Info: ");
}

std::function<bool(const screen_state &)> last_row_is(const std::string &text) {
  return [text](const screen_state &s) { return !s.lines.empty() && s.lines.back() == text; };
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool pty_session::check_exit() {
  if (exited_) return true;
  int status;
  if (leader_ <= 0 || waitpid(leader_, &status, WNOHANG) != leader_) return false;
  exited_ = true;
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // What the program wrote last may still be on its way through the pty:
  // with the test's own copy of the program side closed, reading ends only
  // when all of it has come.
  if (slave_ >= 0) {
    close(slave_);
    slave_ = -1;
  }
  auto start = steady::now();
  while (!other_side_closed_ && elapsed_ms(start) < 5000)
    read_some(50);
  return true;
}

std::string pty_session::program_wait() const {
  // A stopped program does nothing until it is continued.
  if (is_stopped(program_)) return "stopped";
  // The system call the program is blocked in and its arguments, or
  // "running".  Waits for input: ppoll (of a key, or of a key for a while),
  // poll of a time other than none, select of the standard input alone.
  std::ifstream in("/proc/" + std::to_string(program_) + "/syscall");
  std::string line;
  std::getline(in, line);
  std::istringstream fields(line);
  long number = -1;
  std::string argument[3];
  if (!(fields >> number >> argument[0] >> argument[1] >> argument[2])) return "";
  long first = std::strtol(argument[0].c_str(), nullptr, 16);
  long third = std::strtol(argument[2].c_str(), nullptr, 16);
  bool waits = false;
  switch (number) {
#ifdef SYS_poll
  case SYS_poll:
    waits = third != 0;
    break;
#endif
  case SYS_ppoll:
    waits = true;
    break;
#ifdef SYS_select
  case SYS_select:
#endif
  case SYS_pselect6:
    waits = first == 1;
    break;
  default:
    break;
  }
  return waits ? line : "";
}

bool pty_session::wait_idle(int max_ms) {
  auto start = steady::now();
  auto last_output = steady::now();
  std::string last_look;
  for (;;) {
    if (read_some(5)) last_output = steady::now();
    if (check_exit()) return true;
    // Keys just written may still be on their way to the program, which
    // meanwhile still waits as before them: they must have come to its
    // terminal, or it must have read since, and it must have woken since.
    int unread = 0;
    bool keys_read = slave_ < 0 || (ioctl(slave_, FIONREAD, &unread) == 0 && unread == 0);
    if (!keys_arrived_)
      keys_arrived_ = unread > 0 || slave_ < 0 ||
                      read_proc_number(program_, "io", "rchar:") > bytes_read_at_send_;
    long switches = read_proc_number(program_, "status", "voluntary_ctxt_switches:");
    bool woken = switches_at_send_ < 0 || switches > switches_at_send_;
    std::string wait = keys_arrived_ && keys_read && woken ? program_wait() : "";
    // The same wait at two looks, the program not having run in between:
    // not a moment's stop on the way.
    std::string look = wait.empty() ? ""
                                    : wait + " " + std::to_string(switches) + " " +
                                          std::to_string(read_proc_number(
                                              program_, "status", "nonvoluntary_ctxt_switches:"));
    bool same_wait = !look.empty() && look == last_look;
    last_look = look;
    if (same_wait) {
      // Whatever the program wrote before it began to wait is in the pty:
      // read until the count it wrote has come.  Bytes it wrote to files of
      // its own count too, so a long enough quiet spell also ends the wait.
      long written = read_proc_number(program_, "io", "wchar:");
      if (written >= 0 && static_cast<long>(output_.size()) >= written) break;
      if (elapsed_ms(last_output) >= 250) break;
    }
    if (elapsed_ms(start) >= max_ms) return false;
  }
  switches_at_send_ = -1;
  return true;
}

bool pty_session::send_each(const std::vector<std::string> &groups, int max_ms) {
  for (const std::string &keys : groups) {
    send(keys);
    if (!wait_idle(max_ms)) return false;
  }
  return true;
}

bool pty_session::wait_for(const std::function<bool(const screen_state &)> &test, int max_ms) {
  auto start = steady::now();
  for (;;) {
    // Tested before the time is checked, so the condition is tried at least once even with max_ms
    // 0.
    if (test(screen())) return true;
    int remaining = max_ms - elapsed_ms(start);
    if (remaining <= 0) return false;
    read_some(std::min(50, remaining));
  }
}

void pty_session::resize(int rows, int cols) {
  switches_at_send_ = read_proc_number(program_, "status", "voluntary_ctxt_switches:");
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);
  terminal_->resize(rows, cols);
}

void pty_session::send_signal(int sig) {
  switches_at_send_ = read_proc_number(program_, "status", "voluntary_ctxt_switches:");
  if (program_ > 0) kill(program_, sig);
}

bool pty_session::modes(struct termios *out) const {
  return tcgetattr(master_, out) == 0;
}

bool pty_session::wait_stopped(int max_ms) {
  auto start = steady::now();
  for (;;) {
    if (is_stopped(program_)) return true;
    if (elapsed_ms(start) >= max_ms) return false;
    read_some(20);
  }
}

int pty_session::wait_exit(int max_ms) {
  auto start = steady::now();
  while (!check_exit()) {
    if (elapsed_ms(start) >= max_ms) return -1;
    read_some(20);
  }
  return exit_status_;
}

} // namespace screen_test
