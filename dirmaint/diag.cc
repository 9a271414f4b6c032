// Diagnostics and string helpers shared by every module of the dir-file tool.
#include "dirmaint/diag.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <unistd.h>

#include "lib/xalloc-die.h"

// Writes diagnostics to standard error under one fixed program name and ends the run with status 1
// for the fatal kinds. One static buffer holds the name of a temporary file, which both fatal and
// the memory-exhaustion report unlink. A caller therefore registers the name once the file exists
// and clears it once the file is renamed or removed.
#define _(s) gettext(s)

namespace dirmaint {

int remove_exactly = 0;
int chicken_flag = 0;
int add_entries_into_all_matching_sections = 1;
int order_new_sections_alphabetically_flag = 1;
int indent_flag = 1;
int keep_old_flag = 0;

const char *const progname = "dirmaint";

namespace {
// Fixed-size so that removing it needs no allocation on the way out.
char pending_temp[4096];

void remove_pending_temp() {
  if (pending_temp[0] != '\0') {
    unlink(pending_temp);
    pending_temp[0] = '\0';
  }
}

const int cleanup_signals[] = {SIGTERM, SIGINT, SIGHUP};

void on_cleanup_signal(int sig) {
  // Only async-signal-safe calls here: the name is a fixed buffer.
  if (pending_temp[0] != '\0') unlink(pending_temp);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

// Made before the signal can come: the handler may not translate.
const char *bus_message = nullptr;

void on_bus_error(int) {
  if (pending_temp[0] != '\0') unlink(pending_temp);
  if (bus_message) {
    ssize_t ignored = write(STDERR_FILENO, bus_message, std::strlen(bus_message));
    (void)ignored;
  }
  _exit(1);
}

void report_exhaustion(const char *message) {
  remove_pending_temp();
  error("%s", message);
}
} // namespace

void set_pending_temp_file(const std::string &name) {
  cleanup_signals_held held;
  if (name.size() >= sizeof pending_temp) {
    pending_temp[0] = '\0';
    return;
  }
  std::memcpy(pending_temp, name.c_str(), name.size() + 1);
}

void install_cleanup_signals() {
  for (int sig : cleanup_signals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction act {};
    act.sa_handler = on_cleanup_signal;
    sigemptyset(&act.sa_mask);
    for (int other : cleanup_signals)
      sigaddset(&act.sa_mask, other);
    sigaction(sig, &act, nullptr);
  }
}

void watch_mapped_files() {
  if (bus_message) return;
  static std::string text =
      concat(progname, ": ", _("a file being read was cut short by another program")) + "\n";
  bus_message = text.c_str();
  struct sigaction act {};
  act.sa_handler = on_bus_error;
  sigemptyset(&act.sa_mask);
  sigaction(SIGBUS, &act, nullptr);
}

cleanup_signals_held::cleanup_signals_held() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : cleanup_signals)
    sigaddset(&set, sig);
  sigprocmask(SIG_BLOCK, &set, &old_);
}

cleanup_signals_held::~cleanup_signals_held() {
  sigprocmask(SIG_SETMASK, &old_, nullptr);
}

void install_xalloc_report() {
  program_name = progname;
  xalloc_die_report = report_exhaustion;
  xalloc_set_new_handler();
}

void vdiag(const char *format, const char *prefix, va_list args) {
  // Buffered normal output goes out first, so that both streams keep their order on a shared
  // terminal or log.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: ", progname);
  if (prefix) std::fprintf(stderr, "%s: ", prefix);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

void error(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vdiag(format, nullptr, args);
  va_end(args);
}

void warning(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vdiag(format, "warning", args);
  va_end(args);
}

void fatal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vdiag(format, nullptr, args);
  va_end(args);
  remove_pending_temp();
  std::exit(1);
}

void pfatal_with_name(const char *name) {
  // The error text is taken first, since later library calls may change errno.
  const char *text = std::strerror(errno);
  fatal(_("%s for %s"), text, name);
}

void suggest_asking_for_help() {
  std::fprintf(stderr, _("\tTry `%s --help' for a complete list of options.\n"), progname);
  std::exit(1);
}

std::string concat(const char *a, const char *b, const char *c) {
  std::string result;
  result.reserve(std::strlen(a) + std::strlen(b) + std::strlen(c));
  result.append(a).append(b).append(c);
  return result;
}

std::string copy_string(const char *buffer, long n) {
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

} // namespace dirmaint
