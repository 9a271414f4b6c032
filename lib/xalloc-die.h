// What happens when memory runs out: one report on standard error, then the
// process ends with status exit_failure. Both programs share this road; each
// names itself (program_name) or reports through its own routine (the hook).
#pragma once

// Exit status used when memory runs out; 1 unless a program changes it.
extern int exit_failure;

// Name printed before ": memory exhausted" by the default report. Each program
// sets it at start-up (the reader uses "info"); while null the message is
// printed without a prefix.
extern const char *program_name;

// A program with its own diagnostic routine installs it here; it receives the
// (translated) message "memory exhausted" and writes the whole line itself.
// When the hook returns, the process still ends with exit_failure. While null,
// the default report "PROGRAM: memory exhausted" is written to standard error.
using xalloc_die_report_fn = void (*)(const char *message);
extern xalloc_die_report_fn xalloc_die_report;

// Flushes standard output, reports exhaustion and ends the process with
// exit_failure. Never returns and never aborts.
[[noreturn]] void xalloc_die();

// Makes operator new (and so every standard container) end the program through
// xalloc_die instead of throwing std::bad_alloc. Call once at start-up.
void xalloc_set_new_handler();
