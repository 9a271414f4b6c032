// Reading the dir file and the Info file whole (through their decompressor
// when compressed), creating a missing dir file from the template, and
// replacing the dir file safely with its new text.
#pragma once

#include <string>
#include <sys/types.h>

namespace dirmaint {

// A file read whole. The text is NUL-terminated after its last byte.
struct file_text {
  std::string text;
  // The name the file was actually opened under.
  std::string opened_name;
  // "gzip", "xz", ..., or null for a plain file.
  const char *compression_program = nullptr;
};

// Called with the name given when the file cannot be found under any name.
using create_routine = void (*)(const char *name);

// Reads the file under its name or a compression suffix; every failure
// (missing file, read error, decompressor failure) ends the run.
file_text readfile(const char *name, create_routine create);

// Creates the dir file from the built-in template when it does not exist;
// does nothing in test mode.
void ensure_dirfile_exists(const char *name);

// The compression program whose signature the first 13 bytes carry, or null.
const char *compression_program_for(const unsigned char *b);

// The template text of a new dir file.
std::string dir_file_template();

// Starts program (with one optional argument) searched along PATH, with
// in_fd as its standard input and out_fd as its standard output, never
// through a shell. Returns 0, or the error number when it could not start.
int start_filter(const char *program, const char *arg, int in_fd, int out_fd, pid_t *pid);

// Waits for the child; returns its wait status.
int wait_for_child(pid_t pid);

// Writes text (through program when not null) to a new file beside the dir
// file and renames it over the dir file. On any failure the old file is
// untouched, the new one removed, and the run ends with status 1.
void write_dir_file(const std::string &name, const std::string &text, const char *program);

} // namespace dirmaint
