// Diagnostics of the dir-file tool, its two string helpers, and the run
// settings that the command line sets and the other modules read.
#pragma once

#include <csignal>
#include <cstdarg>
#include <string>

namespace dirmaint {

// Run settings: written only while the options are read.
extern int remove_exactly;
extern int chicken_flag;
extern int add_entries_into_all_matching_sections;
extern int order_new_sections_alphabetically_flag;
extern int indent_flag;
extern int keep_old_flag;

// The name in every diagnostic, whatever the program was started as.
extern const char *const progname;

// "dirmaint: [PREFIX: ]MESSAGE\n" on standard error.
void vdiag(const char *format, const char *prefix, va_list args);
void error(const char *format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
// fatal with "<system error text> for NAME".
[[noreturn]] void pfatal_with_name(const char *name);
// "\tTry `dirmaint --help' ..." on standard error, then status 1.
[[noreturn]] void suggest_asking_for_help();

std::string concat(const char *a, const char *b, const char *c);
// A copy of the first n bytes of buffer; n <= 0 gives the empty string.
std::string copy_string(const char *buffer, long n);

// A temporary file that must not outlive the process: removed when the run
// ends through fatal, memory exhaustion, SIGTERM, SIGINT or SIGHUP. Empty
// name: none.
void set_pending_temp_file(const std::string &name);

// Makes SIGTERM, SIGINT and SIGHUP remove the pending temporary file and then
// end the process as the signal would; a signal the caller left ignored stays
// ignored.
void install_cleanup_signals();

// A file mapped for reading that another program cuts short raises SIGBUS
// when the lost part is touched: the run then removes its temporary file and
// ends with a message and status 1 instead of a crash.
void watch_mapped_files();

// Holds SIGTERM, SIGINT and SIGHUP back for its lifetime, so that a temporary
// file and its pending name come and go together.
class cleanup_signals_held {
public:
  cleanup_signals_held();
  ~cleanup_signals_held();
  cleanup_signals_held(const cleanup_signals_held &) = delete;
  cleanup_signals_held &operator=(const cleanup_signals_held &) = delete;

private:
  sigset_t old_;
};

// Routes the support library's memory-exhaustion report through error().
void install_xalloc_report();

} // namespace dirmaint
