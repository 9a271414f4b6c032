// Reading the dir file and the Info file whole (through their decompressor
// when compressed), creating a missing dir file from the template, and
// replacing the dir file safely with its new text.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dirmaint {

// A file read whole: a plain file mapped, a compressed one decompressed
// into a string, a missing dir file as the template text.
struct file_text {
  std::string owned;
  std::shared_ptr<const char> mapped;
  size_t mapped_size = 0;
  const char *data() const { return mapped ? mapped.get() : owned.data(); }
  size_t size() const { return mapped ? mapped_size : owned.size(); }
  // The name the file was actually opened under.
  std::string opened_name;
  // "gzip", "xz", ..., or null for a plain file.
  const char *compression_program = nullptr;
  // No file of that name exists yet: the text is the template of a new dir
  // file, made on disk only when the run writes it.
  bool missing = false;
};

// Called with the name given when the file cannot be found under any name;
// true when the run may go on with the template text and make the file when
// it writes. On false the name is tried once more and its failure reported.
using create_routine = bool (*)(const char *name);

// Reads the file under its name or a compression suffix; every failure
// (missing file, read error, decompressor failure) ends the run.
file_text readfile(const char *name, create_routine create);

// Whether a missing dir file may be made: never in test mode, nor when the
// name exists in some form (a dangling link, an unreadable entry). Ends the
// run when its folder could not take a new file. Writes nothing.
bool ensure_dirfile_exists(const char *name);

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

// Takes the exclusive lock that serializes every run on the dir files of
// the folder of name, waiting a bounded time (10 seconds) for a run that holds it; held until the
// process ends. The lock is on the folder itself, which the rename of a dir file never replaces, so
// nothing is left beside the dir file. Ends the run with status 1 when the lock cannot be had. A
// folder that does not exist is not locked: no dir file can be read from it, and write_dir_file
// refuses to write.
void lock_dir_folder(const char *name);

// Receives a text piece by piece.
class text_sink {
public:
  virtual void put(const char *bytes, size_t n) = 0;
  void put(std::string_view s) { put(s.data(), s.size()); }
  void put(char c) { put(&c, 1); }

protected:
  ~text_sink() = default;
};

// Collects the pieces in a string.
class string_sink final : public text_sink {
public:
  explicit string_sink(std::string &out) : out_(out) {}
  using text_sink::put;
  void put(const char *bytes, size_t n) override { out_.append(bytes, n); }

private:
  std::string &out_;
};

// Produces the whole new dir text into a sink.
using text_producer = std::function<void(text_sink &)>;

// Writes the text made by produce (through program when not null) to a new
// file beside the dir file, checks it, and renames it over the dir file (or
// to the name of a dir file that is missing, when new_file). On any failure
// the old file is untouched, the new one removed, and the run ends with
// status 1.
void write_dir_file(const std::string &name, const text_producer &produce, const char *program,
                    bool new_file);

} // namespace dirmaint
