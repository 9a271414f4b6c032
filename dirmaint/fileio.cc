// File access of the dir-file tool: compressed and plain reading, the dir
// template, and the write-then-rename replacement of the dir file.
#include "dirmaint/fileio.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <libintl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "dirmaint/diag.h"
#include "lib/gzip-members.h"
#include "lib/program-search.h"

#define _(s) gettext(s)

extern char **environ;

namespace dirmaint {

namespace {

struct stream {
  int fd = -1;
  pid_t pid = -1;
  int pipe_flag = 0;
  std::string opened_name;
  const char *program = nullptr;
  // Bytes already read from a plain file (its signature block).
  std::string head;
  // The text of gzip data inflated here; none where the decompressor runs.
  std::optional<std::string> inflated;
  // Not found, and the create routine allows a new dir file.
  bool missing = false;
};

// The folder part of a path with its final slash, or empty for a bare name.
std::string folder_part(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The folder part as a path of its own: "." for a bare name.
std::string folder_path(const std::string &path) {
  std::string folder = folder_part(path);
  return folder.empty() ? std::string(".") : folder;
}

int open_read(const char *name) {
  int fd;
  do
    fd = open(name, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

void close_fd(int fd) {
  // A close interrupted by a signal has released the descriptor on Linux.
  close(fd);
}

// Reads up to n bytes, fewer only at end of file. -1 on error.
ssize_t read_full(int fd, char *buf, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t k = read(fd, buf + got, n - got);
    if (k < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (k == 0) break;
    got += static_cast<size_t>(k);
  }
  return static_cast<ssize_t>(got);
}

// 0, or the error number of the first failing write.
int write_all(int fd, const char *buf, size_t n) {
  while (n > 0) {
    ssize_t k = write(fd, buf, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    buf += k;
    n -= static_cast<size_t>(k);
  }
  return 0;
}

// "FILE: COMMAND exited with status N" or "... was killed by signal N".
void report_child_failure(const std::string &file, const std::string &command, int status) {
  if (WIFSIGNALED(status))
    error(_("%s: %s was killed by signal %d"), file.c_str(), command.c_str(), WTERMSIG(status));
  else
    error(_("%s: %s exited with status %d"), file.c_str(), command.c_str(),
          WIFEXITED(status) ? WEXITSTATUS(status) : status);
}

bool child_failed(int status) {
  return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

// Texts of 4 GiB or more are beyond the line model.
void check_size(const std::string &name, size_t size) {
  if (size > 0xffffffffu) fatal(_("%s: file too large"), name.c_str());
}

// The text of the gzip file open on FD where it is whole members, each with a good check
// and size, inflated here; none otherwise (the decompressor then reads the file). The file's
// offset is left where it was.
std::optional<std::string> inflate_whole_members(int fd) {
  struct stat st;
  // Larger data than the line model holds is left to the decompressor.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 20 ||
      static_cast<uint64_t>(st.st_size) > 0xffffffffu)
    return std::nullopt;
  std::string data(static_cast<size_t>(st.st_size), '\0');
  for (size_t got = 0; got < data.size();) {
    ssize_t k = pread(fd, data.data() + got, data.size() - got, static_cast<off_t>(got));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return std::nullopt;
    got += static_cast<size_t>(k);
  }
  // The size the last member states, as room to reserve: only a hint, and never more than
  // a text compressed sixty-four times would need.
  const auto *end = reinterpret_cast<const unsigned char *>(data.data() + data.size());
  uint32_t stated = static_cast<uint32_t>(end[-4]) | static_cast<uint32_t>(end[-3]) << 8 |
                    static_cast<uint32_t>(end[-2]) << 16 | static_cast<uint32_t>(end[-1]) << 24;
  std::string text;
  text.reserve(std::min<size_t>(stated, data.size() * 64));
  gzip_text_hooks hooks;
  hooks.most = 0xffffffffu; // texts beyond the line model are left to the decompressor
  if (!inflate_gzip_members(data, text, hooks)) return std::nullopt;
  return text;
}

stream open_possibly_compressed_file(const char *name, create_routine create) {
  stream s;
  static const char *const suffixes[] = {".gz", ".xz", ".bz2", ".lz", ".lzma"};
  s.opened_name = name;
  s.fd = open_read(name);
  int first_error = errno;
  for (size_t i = 0; s.fd < 0 && i < sizeof suffixes / sizeof *suffixes; i++) {
    s.opened_name = concat(name, suffixes[i], "");
    s.fd = open_read(s.opened_name.c_str());
  }
  if (s.fd < 0) {
    if (!create) {
      // Report the error of the name as given, not of its last suffix.
      errno = first_error;
      pfatal_with_name(name);
    }
    s.opened_name = name;
    errno = first_error;
    if (create(name)) {
      s.missing = true;
      return s;
    }
    s.fd = open_read(name);
    if (s.fd < 0) pfatal_with_name(name);
  }

  unsigned char block[13];
  ssize_t got = read_full(s.fd, reinterpret_cast<char *>(block), sizeof block);
  if (got < 0) pfatal_with_name(s.opened_name.c_str());
  if (got < static_cast<ssize_t>(sizeof block)) fatal(_("%s: empty file"), s.opened_name.c_str());

  s.program = compression_program_for(block);
  if (!s.program) {
    s.head.assign(reinterpret_cast<char *>(block), sizeof block);
    return s;
  }

  // Gzip data of whole members is inflated here, where the decompressor could be started:
  // starting it would give the same text, and a program that cannot start gives its
  // message as before.
  if (std::strcmp(s.program, "gzip") == 0 && spawn_would_start(s.program)) {
    s.inflated = inflate_whole_members(s.fd);
    if (s.inflated) {
      close_fd(s.fd);
      s.fd = -1;
      return s;
    }
  }

  // The decompressor reads the file from its start on its standard input.
  if (lseek(s.fd, 0, SEEK_SET) != 0) pfatal_with_name(s.opened_name.c_str());
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) pfatal_with_name(s.opened_name.c_str());
  int rc = start_filter(s.program, "-cd", s.fd, p[1], &s.pid);
  close_fd(p[1]);
  close_fd(s.fd);
  if (rc != 0) {
    errno = rc;
    std::string what = concat(s.program, " -cd < ", s.opened_name.c_str());
    pfatal_with_name(what.c_str());
  }
  s.fd = p[0];
  s.pipe_flag = 1;
  return s;
}

} // namespace

const char *compression_program_for(const unsigned char *b) {
  if (b[0] == 0x1f && b[1] == 0x8b) return "gzip";
  if (b[0] == 0xfd && b[1] == '7' && b[2] == 'z' && b[3] == 'X' && b[4] == 'Z' && b[5] == 0)
    return "xz";
  if (b[0] == 'B' && b[1] == 'Z' && b[2] == 'h') return "bzip2";
  if (b[0] == 'B' && b[1] == 'Z' && b[2] == '0') return "bzip";
  if (b[0] == 'L' && b[1] == 'Z' && b[2] == 'I' && b[3] == 'P' && b[4] == 1) return "lzip";
  bool zero_tail = b[9] == 0 && b[10] == 0 && b[11] == 0 && b[12] == 0;
  bool ff_tail = true;
  for (int i = 5; i <= 12; i++)
    ff_tail = ff_tail && b[i] == 0xff;
  bool lzma_header =
      b[0] == 0xff && b[1] == 'L' && b[2] == 'Z' && b[3] == 'M' && b[4] == 'A' && b[5] == 0;
  if (zero_tail || ff_tail || lzma_header) return "lzma";
  return nullptr;
}

int start_filter(const char *program, const char *arg, int in_fd, int out_fd, pid_t *pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (int rc = posix_spawn_file_actions_init(&actions)) return rc;
  if (int rc = posix_spawnattr_init(&attr)) {
    posix_spawn_file_actions_destroy(&actions);
    return rc;
  }
  int rc = posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  if (!rc) rc = posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  // The tool ignores SIGPIPE and SIGXFSZ around its own writes; the child
  // gets the usual dispositions and an empty signal mask.
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGCHLD);
  sigemptyset(&mask);
  if (!rc) rc = posix_spawnattr_setsigdefault(&attr, &defaults);
  if (!rc) rc = posix_spawnattr_setsigmask(&attr, &mask);
  if (!rc) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (!rc) {
    char *argv[3] = {const_cast<char *>(program), const_cast<char *>(arg), nullptr};
    rc = posix_spawnp(pid, program, &actions, &attr, argv, environ);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

int wait_for_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

file_text readfile(const char *name, create_routine create) {
  stream s = open_possibly_compressed_file(name, create);
  file_text result;
  if (s.missing) {
    result.owned = dir_file_template();
    result.opened_name = std::move(s.opened_name);
    result.missing = true;
    return result;
  }
  std::string &text = result.owned;
  if (s.inflated) {
    text = std::move(*s.inflated);
    result.opened_name = std::move(s.opened_name);
    result.compression_program = s.program;
    return result;
  }
  text = std::move(s.head);
  if (!s.pipe_flag) {
    struct stat st;
    if (fstat(s.fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      // A plain file is used where it lies in the page cache: no copy, and
      // none of the page faults of a buffer as large as the file.
      size_t len = static_cast<size_t>(st.st_size);
      check_size(s.opened_name, len);
      void *addr = mmap(nullptr, len, PROT_READ, MAP_PRIVATE | MAP_POPULATE, s.fd, 0);
      if (addr != MAP_FAILED) {
        close_fd(s.fd);
        watch_mapped_files();
        result.mapped =
            std::shared_ptr<const char>(static_cast<const char *>(addr), [len](const char *p) {
              munmap(const_cast<char *>(p), len);
            });
        result.mapped_size = len;
        result.owned.clear();
        result.opened_name = std::move(s.opened_name);
        return result;
      }
      text.reserve(len);
    }
  }
  const size_t chunk = 65536;
  for (;;) {
    size_t used = text.size();
    // Grow only when full: a plain file read into room for its size needs
    // no second block just to see its end.
    if (text.capacity() == used) text.reserve(std::max(text.capacity() * 2, used + chunk));
    text.resize(text.capacity());
    ssize_t k = read(s.fd, &text[used], text.size() - used);
    if (k < 0 && errno == EINTR) {
      text.resize(used);
      continue;
    }
    if (k <= 0) {
      int e = errno;
      text.resize(used);
      if (k < 0) {
        errno = e;
        pfatal_with_name(s.opened_name.c_str());
      }
      break;
    }
    text.resize(used + static_cast<size_t>(k));
  }
  close_fd(s.fd);
  check_size(s.opened_name, text.size());
  if (s.pipe_flag) {
    int status = wait_for_child(s.pid);
    if (status == -1) pfatal_with_name(s.opened_name.c_str());
    // A truncated or damaged compressed file must not pass for a short one.
    if (child_failed(status)) {
      report_child_failure(s.opened_name, concat(s.program, " -cd", ""), status);
      std::exit(1);
    }
  }
  result.opened_name = std::move(s.opened_name);
  result.compression_program = s.program;
  return result;
}

std::string dir_file_template() {
  const char *format =
      _("This is the file .../info/dir, which contains the\n"
        "topmost node of the Info hierarchy, called (dir)Top.\n"
        "The first time you invoke Info you start off looking at this node.\n"
        "\x1f\n"
        "%s\tThis is the top of the INFO tree\n"
        "\n"
        "  This (the Directory node) gives a menu of major topics.\n"
        "  Typing \"q\" exits, \"?\" lists all Info commands, \"d\" returns here,\n"
        "  \"h\" gives a primer for first-timers,\n"
        "  \"mVellum<Return>\" visits the Vellum manual, etc.\n"
        "\n"
        "  In Vellum, you can click mouse button 2 on a menu item or cross "
        "reference\n"
        "  to select it.\n"
        "\n"
        "%s\n");
  // Only the two "%s" of the format are filled in; nothing else in it is
  // taken as a directive.
  const char *values[2] = {"File: dir,\tNode: Top", "* Menu:"};
  std::string out;
  int used = 0;
  for (const char *p = format; *p; p++) {
    if (p[0] == '%' && p[1] == 's' && used < 2) {
      out += values[used++];
      p++;
    } else {
      out += *p;
    }
  }
  return out;
}

bool ensure_dirfile_exists(const char *name) {
  if (chicken_flag) return false;
  int fd = open_read(name);
  if (fd >= 0) {
    close_fd(fd);
    return false;
  }
  if (errno != ENOENT) return false;
  std::string read_error = std::strerror(errno);
  // A dangling symbolic link is not replaced by a new file.
  struct stat st;
  if (lstat(name, &st) == 0) return false;
  // The new file is made by the rename of a temporary file in the folder.
  if (faccessat(AT_FDCWD, folder_path(name).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    std::string create_error = std::strerror(errno);
    fatal(_("%s: could not read (%s) and could not create (%s)"), name, read_error.c_str(),
          create_error.c_str());
  }
  return true;
}

namespace {

// The descriptor whose lock serializes the runs on one folder; -1 while none
// is held.
int folder_lock_fd = -1;

[[noreturn]] void write_failed(const std::string &name, const std::string &temp, int e) {
  if (!temp.empty()) unlink(temp.c_str());
  set_pending_temp_file("");
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(e));
  std::exit(1);
}

// Ends a run whose failure was reported, the temporary file removed.
[[noreturn]] void drop_temp_and_exit(const std::string &temp) {
  unlink(temp.c_str());
  set_pending_temp_file("");
  std::exit(1);
}

// Seconds to wait for the folder lock before giving up: long enough for
// any ordinary run on the biggest dir file to end.
constexpr long lock_wait_seconds = 10;

double now_seconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Writes to a descriptor through a buffer; the first error is kept and every
// later piece dropped.
class fd_sink final : public text_sink {
public:
  explicit fd_sink(int fd) : fd_(fd) { buffer_.reserve(capacity); }
  using text_sink::put;
  void put(const char *bytes, size_t n) override {
    if (error_) return;
    if (buffer_.size() + n > capacity) {
      flush();
      if (n >= capacity) {
        error_ = write_all(fd_, bytes, n);
        return;
      }
    }
    buffer_.insert(buffer_.end(), bytes, bytes + n);
  }
  // Writes what is still buffered; 0 or the first error number.
  int finish() {
    flush();
    return error_;
  }

private:
  static constexpr size_t capacity = 128 * 1024;
  void flush() {
    if (!error_ && !buffer_.empty()) error_ = write_all(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  int fd_;
  int error_ = 0;
  std::vector<char> buffer_;
};

// Sets O_NONBLOCK on our end of a pipe (the child's end stays blocking).
void set_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The check that a new compressed file gives back exactly the text written: a
// compressor that exits 0 without writing what it was given must not replace
// the dir file. `PROG -cd` gets the bytes of the file on its standard input
// (so that it can be started before the file is finished) and what it writes
// is compared with the text.
class read_back_check {
public:
  read_back_check(const char *program, const std::string &text)
      : program_(program), command_(concat(program, " -cd", "")), text_(text) {}
  ~read_back_check() { abandon(); }
  read_back_check(const read_back_check &) = delete;
  read_back_check &operator=(const read_back_check &) = delete;

  bool started() const { return pid_ >= 0 || failure_ != failure::none; }

  // Starts the decompressor; a failure to start is the check's verdict.
  void start() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return fail_with_errno();
    if (pipe2(out, O_CLOEXEC) != 0) {
      close_fd(in[0]);
      close_fd(in[1]);
      return fail_with_errno();
    }
    int rc = start_filter(program_, "-cd", in[0], out[1], &pid_);
    close_fd(in[0]);
    close_fd(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
    if (rc != 0) {
      pid_ = -1;
      failure_ = failure::start;
      error_number_ = rc;
      return close_pipes();
    }
    set_nonblocking(to_child_);
    set_nonblocking(from_child_);
  }

  // Gives the decompressor the whole file, as much as the pipe takes now and
  // the rest in finish. The file must outlive the check.
  void give(std::string_view file) {
    file_ = file;
    if (to_child_ < 0) return;
    // Room for the whole file and text where the system allows it, so that
    // neither side waits for the other a piece at a time.
    fcntl(to_child_, F_SETPIPE_SZ, static_cast<int>(std::min<size_t>(file.size(), 1 << 20)));
    fcntl(from_child_, F_SETPIPE_SZ, static_cast<int>(std::min<size_t>(text_.size(), 1 << 20)));
    feed();
  }

  // Waits for the decompressor's end and compares; true when the text came
  // back exactly.
  bool finish() {
    std::vector<pollfd> fds;
    while (from_child_ >= 0) {
      fds.clear();
      if (to_child_ >= 0) fds.push_back({to_child_, POLLOUT, 0});
      fds.push_back({from_child_, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        fail_with_errno();
        break;
      }
      if (to_child_ >= 0 && fds[0].revents) feed();
      if (fds.back().revents) take_output();
    }
    close_pipes();
    if (pid_ >= 0) {
      int status = wait_for_child(pid_);
      pid_ = -1;
      // A decompressor stopped by the closed pipe after a difference fails too.
      if (failure_ == failure::none && (status == -1 || child_failed(status)))
        failure_ = failure::differs;
    }
    if (failure_ == failure::none && seen_ != text_.size()) failure_ = failure::differs;
    return failure_ == failure::none;
  }

  // The message of a failed check.
  void report(const std::string &name) const {
    if (failure_ == failure::start)
      error("%s: %s: %s", name.c_str(), command_.c_str(), std::strerror(error_number_));
    else if (failure_ == failure::system)
      error("%s: %s", name.c_str(), std::strerror(error_number_));
    else
      error(_("%s: %s does not give back the text written"), name.c_str(), command_.c_str());
  }

  // Ends a check whose verdict no longer matters.
  void abandon() {
    close_pipes();
    if (pid_ >= 0) {
      kill(pid_, SIGKILL);
      wait_for_child(pid_);
      pid_ = -1;
    }
  }

  // A failure of the system around the check (reading the file, a pipe).
  void fail_with_errno() {
    if (failure_ == failure::none) {
      failure_ = failure::system;
      error_number_ = errno;
    }
    close_pipes();
  }

private:
  enum class failure { none, start, system, differs };

  void close_input() {
    if (to_child_ >= 0) close_fd(to_child_);
    to_child_ = -1;
  }
  void close_pipes() {
    close_input();
    if (from_child_ >= 0) close_fd(from_child_);
    from_child_ = -1;
  }

  void feed() {
    while (given_ < file_.size()) {
      ssize_t k = write(to_child_, file_.data() + given_, file_.size() - given_);
      if (k < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return;
        // A decompressor that stopped reading is judged by its output and status.
        break;
      }
      given_ += static_cast<size_t>(k);
    }
    close_input();
  }

  void take_output() {
    char buf[65536];
    for (;;) {
      ssize_t k = read(from_child_, buf, sizeof buf);
      if (k < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN) fail_with_errno();
        return;
      }
      size_t n = static_cast<size_t>(k);
      if (n == 0 || n > text_.size() - seen_ || std::memcmp(buf, text_.data() + seen_, n) != 0) {
        // At its end, or at a difference: the decompressor is left to end on
        // the closed pipes and waited for.
        if (n != 0) failure_ = failure::differs;
        return close_pipes();
      }
      seen_ += n;
    }
  }

  const char *program_;
  std::string command_;
  const std::string &text_;
  pid_t pid_ = -1;
  int to_child_ = -1, from_child_ = -1;
  std::string_view file_;
  size_t given_ = 0;
  size_t seen_ = 0;
  failure failure_ = failure::none;
  int error_number_ = 0;
};

// Keeps the whole text, to compare with what the file gives back, and passes
// it on to the compressor a piece at a time while it is made. The check's
// decompressor starts while the compressor works, once the compressor has
// begun to read (more than the pipe holds has gone in), and waits there for
// the finished file; a text the pipe holds is checked after the compressor.
class compressor_sink final : public text_sink {
public:
  compressor_sink(int fd, std::string &text, read_back_check &check)
      : fd_(fd), text_(text), check_(check) {
    int held = fcntl(fd, F_GETPIPE_SZ);
    held_ = held > 0 ? static_cast<size_t>(held) : SIZE_MAX;
  }
  using text_sink::put;
  void put(const char *bytes, size_t n) override {
    text_.append(bytes, n);
    if (text_.size() - sent_ >= piece) send();
  }
  // Sends the rest; 0 or the error number of the first failing write.
  int finish() {
    send();
    return error_;
  }

private:
  static constexpr size_t piece = 64 * 1024;
  void send() {
    if (error_ || sent_ == text_.size()) return;
    // SIGPIPE is ignored for the whole run: a compressor that dies early
    // gives an error here, not the end of the tool.
    error_ = write_all(fd_, text_.data() + sent_, text_.size() - sent_);
    sent_ = text_.size();
    if (!error_ && sent_ > held_ && !check_.started()) check_.start();
  }
  int fd_;
  std::string &text_;
  read_back_check &check_;
  size_t held_;
  size_t sent_ = 0;
  int error_ = 0;
};

// Compresses the text made by produce through program into the temporary
// file fd and checks that the file gives back the text. On any failure the
// run ends with its message, the temporary file removed.
void compress_into(int fd, const std::string &name, const std::string &temp, const char *program,
                   const text_producer &produce) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) {
    int e = errno;
    close_fd(fd);
    write_failed(name, temp, e);
  }
  // Started first: the compressor gets ready while the text is made.
  pid_t pid;
  int rc = start_filter(program, nullptr, p[0], fd, &pid);
  close_fd(p[0]);
  if (rc != 0) {
    close_fd(p[1]);
    close_fd(fd);
    write_failed(name, temp, rc);
  }
  std::string text;
  read_back_check check(program, text);
  compressor_sink sink(p[1], text, check);
  produce(sink);
  int e = sink.finish();
  if (close(p[1]) != 0 && e == 0) e = errno;
  int status = wait_for_child(pid);
  if (status == -1 || child_failed(status)) {
    int wait_error = errno;
    check.abandon();
    close_fd(fd);
    if (status == -1) write_failed(name, temp, wait_error);
    report_child_failure(name, program, status);
    drop_temp_and_exit(temp);
  }
  if (e != 0) {
    check.abandon();
    close_fd(fd);
    write_failed(name, temp, e);
  }

  // The check is given the whole file as the compressor left it.
  struct stat st;
  std::string whole;
  if (fstat(fd, &st) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
    check.fail_with_errno();
  } else {
    whole.resize(static_cast<size_t>(st.st_size));
    ssize_t k = read_full(fd, whole.data(), whole.size());
    if (k != static_cast<ssize_t>(whole.size())) {
      if (k >= 0) errno = EIO;
      check.fail_with_errno();
    }
  }
  if (!check.started()) check.start();
  check.give(whole);
  // The file reaches the disk while the decompressor works.
  if (fsync(fd) != 0) {
    e = errno;
    check.abandon();
    close_fd(fd);
    write_failed(name, temp, e);
  }
  if (!check.finish()) {
    check.report(name);
    close_fd(fd);
    drop_temp_and_exit(temp);
  }
}

} // namespace

void lock_dir_folder(const char *name) {
  std::string folder = folder_path(name);
  int fd;
  do
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return;
    fatal(_("%s: could not lock its folder (%s)"), name, std::strerror(errno));
  }
  const long wait = lock_wait_seconds;
  const double deadline = now_seconds() + static_cast<double>(wait);
  long delay_us = 500;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK)
      fatal(_("%s: could not lock its folder (%s)"), name, std::strerror(errno));
    double left = deadline - now_seconds();
    if (left <= 0)
      fatal(_("%s: another run is updating this dir file; gave up after %ld seconds"), name, wait);
    // Short naps at first, so that a run queued behind another starts soon
    // after it; never past the deadline.
    double nap = std::min(static_cast<double>(delay_us) / 1e6, left);
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(nap);
    ts.tv_nsec = static_cast<long>((nap - static_cast<double>(ts.tv_sec)) * 1e9);
    nanosleep(&ts, nullptr);
    delay_us = std::min(delay_us * 2, 20000L);
  }
  folder_lock_fd = fd;
}

void write_dir_file(const std::string &name, const text_producer &produce, const char *program,
                    bool new_file) {
  // Only a run that holds the folder's lock may replace the dir file.
  if (folder_lock_fd < 0) write_failed(name, "", ENOLCK);
  std::string target = name;
  struct stat st {};
  mode_t mode;
  if (new_file) {
    // The permissions an ordinary creation would give.
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  } else {
    // A symbolic link is kept: its target gets the new text.
    if (lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      char *real = realpath(name.c_str(), nullptr);
      if (!real) write_failed(name, "", errno);
      target = real;
      std::free(real);
    }
    if (stat(target.c_str(), &st) != 0) write_failed(name, "", errno);
    // A dir file its owner made read-only stays refused, as a rewrite in
    // place would be, although the rename could replace it.
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) write_failed(name, "", errno);
    mode = st.st_mode & 07777;
  }

  std::string folder = folder_part(target);
  std::string temp = folder + ".dirmaint-XXXXXX";
  int fd;
  {
    cleanup_signals_held held;
    fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd >= 0) set_pending_temp_file(temp);
  }
  if (fd < 0) write_failed(name, "", errno);

  if (!new_file && fchown(fd, st.st_uid, st.st_gid) != 0)
    mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
  if (fchmod(fd, mode) != 0) {
    int e = errno;
    close_fd(fd);
    write_failed(name, temp, e);
  }

  int e = 0;
  if (program) {
    compress_into(fd, name, temp, program, produce);
  } else {
    fd_sink sink(fd);
    produce(sink);
    e = sink.finish();
    if (e == 0 && fsync(fd) != 0) e = errno;
  }
  if (close(fd) != 0 && e == 0) e = errno;
  if (e != 0) write_failed(name, temp, e);
  {
    cleanup_signals_held held;
    // A new dir file never replaces one that another program made meanwhile.
    int rc;
    if (new_file) {
      rc = renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
      // A file system that does not know the flag gets the plain rename.
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS))
        rc = rename(temp.c_str(), target.c_str());
    } else {
      rc = rename(temp.c_str(), target.c_str());
    }
    if (rc != 0) write_failed(name, temp, errno);
    set_pending_temp_file("");
  }
  // Make the new name itself durable; a failure here loses nothing.
  int dfd = open(folder_path(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close_fd(dfd);
  }
}

} // namespace dirmaint
