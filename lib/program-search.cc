// The search along PATH for a program to start, made without starting it.
#include "lib/program-search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

// What starting a file gives: it runs, the search along PATH passes it over
// (missing, or refused), or the search stops there with a failure.
enum class exec_outcome { runs, passed_over, stops };

// How the system would most likely take starting `file`: a regular file we may
// execute runs when it begins as a binary or names an interpreter that runs.
// Anything in doubt stops the search, so that the program is started for real.
exec_outcome exec_outcome_of(const std::string &file, int depth = 0) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR || errno == EACCES ? exec_outcome::passed_over
                                                                  : exec_outcome::stops;
  // Starting a directory or a file without execute permission is refused.
  if (!S_ISREG(st.st_mode)) return exec_outcome::passed_over;
  if (faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) != 0)
    return errno == EACCES ? exec_outcome::passed_over : exec_outcome::stops;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return exec_outcome::stops;
  char head[256];
  ssize_t n = pread(fd, head, sizeof head, 0);
  close(fd);
  std::string_view start(head, n > 0 ? static_cast<size_t>(n) : 0);
  if (start.starts_with("\x7f"
                        "ELF"))
    return exec_outcome::runs;
  if (!start.starts_with("#!") || depth >= 4) return exec_outcome::stops;
  // A script starts when its interpreter does; a missing one is passed over.
  size_t end_of_line = start.find('\n');
  if (end_of_line == std::string_view::npos) return exec_outcome::stops;
  std::string_view line = start.substr(2, end_of_line - 2);
  size_t from = line.find_first_not_of(" \t");
  if (from == std::string_view::npos) return exec_outcome::stops;
  line = line.substr(from);
  std::string interpreter(line.substr(0, line.find_first_of(" \t")));
  return exec_outcome_of(interpreter, depth + 1);
}

} // namespace

bool spawn_would_start(const std::string &program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return exec_outcome_of(program) == exec_outcome::runs;
  const char *path = std::getenv("PATH");
  std::string_view rest = path ? path : "/bin:/usr/bin";
  for (;;) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    exec_outcome outcome =
        exec_outcome_of(dir.empty() ? program : std::string(dir) + "/" + program);
    if (outcome != exec_outcome::passed_over) return outcome == exec_outcome::runs;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}
