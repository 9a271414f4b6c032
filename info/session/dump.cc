// Writing nodes without a terminal (--output, --subnodes, and standard output
// when it is not a terminal).
#include "info/session/dump.h"

#include <libintl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/document/search.h"
#include "info/screen/window.h"
#include "info/session/info.h"
#include "info/session/nav.h"

#define _(text) gettext(text)

namespace {

// Names of the nodes written in the current dump. Copies, so that a node
// record released meanwhile never leaves a dangling name behind.
std::unordered_set<std::string> dumped_already;

// The progress report of each node, translated once per dump.
const char *writing_node_format = nullptr;

// The first error number of a failed write in the current dump; 0 for none.
int dump_write_error = 0;

void note_write_error() {
  if (dump_write_error == 0) dump_write_error = errno ? errno : EIO;
}

// Whether the current dump wrote a node, and whether a node it was asked for
// could not be found: a dump that wrote nothing because of that failed.
bool dump_wrote_node = false;
bool dump_lookup_failed = false;

// Looks up and writes one node; gives the node names of its menu items that
// are to be written after it (none when it is not written or not followed).
std::vector<std::optional<std::string>> dump_one_node(const char *filename, const char *nodename,
                                                      FILE *stream, int subnodes) {
  std::vector<std::optional<std::string>> children;
  std::unique_ptr<node> n = info_get_node(filename, nodename, parse_node_default);
  if (!n) {
    dump_lookup_failed = true;
    const char *shown = nodename ? nodename : "Top";
    if (info_recent_file_error)
      info_error("%s", info_recent_file_error->c_str());
    else if (!filename || shown[0] == '(')
      info_error(msg_cant_find_node, shown);
    else
      info_error(msg_cant_file_node, filename_non_directory(filename), shown);
    return children;
  }
  if (!dumped_already.insert(n->name).second) return children;

  // info_error shows the names in their printed form; the node's own bytes
  // are written as they are.
  if (!writing_node_format) writing_node_format = _("Writing node %s...");
  info_error(writing_node_format, node_printed_rep(n.get()).c_str());
  write_node_to_stream(n.get(), stream);
  dump_wrote_node = true;

  if (subnodes && string_in_line("Index", n->name.c_str()) == -1) {
    reference_list menu = info_menu_of_node(n.get());
    for (const auto &item : menu)
      if (!item->target_file) children.push_back(item->target_node);
  }
  return children;
}

// Whether what is written to STREAM and to standard error can land in the
// same file, where the order of the two streams' writes is what the reader
// sees. A character device that is no terminal (the null device) keeps no
// order. When that cannot be told, they are taken to share it.
bool shares_error_file(FILE *stream) {
  struct stat err, out;
  if (fstat(STDERR_FILENO, &err) != 0 || fstat(fileno(stream), &out) != 0) return true;
  return err.st_dev == out.st_dev && err.st_ino == out.st_ino &&
         !(S_ISCHR(err.st_mode) && !isatty(STDERR_FILENO));
}

// Standard error held fully buffered while a dump runs, so that the progress
// report of every node is not a write of its own; never where its bytes may
// land in the dump's output file.
class held_error_output {
public:
  explicit held_error_output(FILE *stream) {
    if (info_windows_initialized_p || info_error_flush_held) return;
    if (shares_error_file(stream)) return;
    std::fflush(stderr);
    if (std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer) != 0) return;
    info_error_flush_held = true;
    held = true;
  }
  ~held_error_output() {
    if (!held) return;
    std::fflush(stderr);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    info_error_flush_held = false;
  }
  held_error_output(const held_error_output &) = delete;
  held_error_output &operator=(const held_error_output &) = delete;

private:
  static char buffer[65536];
  bool held = false;
};

char held_error_output::buffer[65536];

// One dump reads one version of each file: a file found unchanged is not
// examined again for every node. The next lookup after the dump looks again.
struct held_file_checks {
  held_file_checks() { info_hold_file_checks(true); }
  ~held_file_checks() { info_hold_file_checks(false); }
  held_file_checks(const held_file_checks &) = delete;
  held_file_checks &operator=(const held_file_checks &) = delete;
};

FILE *open_output(const char *output) {
  if (std::strcmp(output, "-") == 0) return stdout;
  FILE *stream = std::fopen(output, "we");
  if (!stream) {
    info_error(_("Could not create output file `%s'."), output);
    return nullptr;
  }
  // A whole document is written in large pieces; where standard error may
  // write into the same file, the usual buffer keeps the order it always had.
  static char buffer[1 << 18];
  if (!shares_error_file(stream)) std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
  return stream;
}

// Ends a dump: flushes or closes the stream and reports what went wrong, or
// "Done." when nothing did. Returns the exit status.
int close_output(FILE *stream, const char *output) {
  errno = 0;
  if (stream == stdout) {
    if (std::fflush(stream) != 0 || std::ferror(stream)) note_write_error();
  } else {
    if (std::ferror(stream)) note_write_error();
    errno = 0;
    if (std::fclose(stream) != 0) note_write_error();
  }
  int status = 0;
  if (dump_write_error) {
    if (stream == stdout)
      info_error(_("Could not write to standard output: %s."), std::strerror(dump_write_error));
    else
      info_error(_("Could not write output file `%s': %s."), output,
                 std::strerror(dump_write_error));
    status = 1;
  }
  // Nothing written because no node could be found: that message was given.
  if (!dump_wrote_node && dump_lookup_failed) status = 1;
  if (status == 0) info_error("%s", _("Done."));
  return status;
}

// One dump to OUTPUT: WRITE(stream) writes its nodes. Returns the exit status.
template <typename write_function> int run_dump(const char *output, write_function write) {
  // A file size limit would end the reader by SIGXFSZ at the write that
  // passes it, without a word; ignored, the write fails with EFBIG instead,
  // and the dump reports it.
  ignored_signal no_size_signal(SIGXFSZ);
  FILE *stream = open_output(output);
  if (!stream) return 1;
  held_error_output hold(stream);
  held_file_checks checks;
  initialize_dumping();
  write(stream);
  return close_output(stream, output);
}

} // namespace

ignored_signal::ignored_signal(int sig) : sig_(sig) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(sig_, &ignore, &previous_);
}

ignored_signal::~ignored_signal() {
  sigaction(sig_, &previous_, nullptr);
}

void initialize_dumping() {
  writing_node_format = nullptr;
  dumped_already.clear();
  dump_write_error = 0;
  dump_wrote_node = false;
  dump_lookup_failed = false;
}

bool write_node_to_stream(const node *n, FILE *stream) {
  if (!n->text || n->length <= 0) return true;
  errno = 0;
  size_t length = static_cast<size_t>(n->length);
  if (std::fwrite(n->text, 1, length, stream) != length) {
    note_write_error();
    return false;
  }
  return true;
}

void dump_node_to_stream(const char *filename, const char *nodename, FILE *stream, int subnodes) {
  // Depth first without recursion, so that a long chain of menus cannot
  // exhaust the stack: each level holds the menu items still to be written.
  struct level {
    std::vector<std::optional<std::string>> names;
    size_t next = 0;
  };
  std::vector<level> pending;
  auto children = dump_one_node(filename, nodename, stream, subnodes);
  if (!children.empty()) pending.push_back({std::move(children), 0});
  while (!pending.empty()) {
    level &top = pending.back();
    if (top.next == top.names.size()) {
      pending.pop_back();
      continue;
    }
    std::optional<std::string> name = top.names[top.next++];
    children = dump_one_node(filename, name ? name->c_str() : nullptr, stream, subnodes);
    if (!children.empty()) pending.push_back({std::move(children), 0});
  }
}

int dump_nodes_to_file(const char *filename, std::span<const char *const> nodenames,
                       const char *output, int subnodes) {
  return run_dump(output, [&](FILE *stream) {
    for (const char *name : nodenames)
      dump_node_to_stream(filename, name, stream, subnodes);
  });
}

int dump_node_to_file(const node *n, const char *output, int subnodes) {
  return run_dump(output, [&](FILE *stream) {
    const std::string &file = n->split_parent.empty() ? n->source_path : n->split_parent;
    dump_node_to_stream(file.empty() ? nullptr : file.c_str(), n->name.c_str(), stream, subnodes);
  });
}

int dump_error_node(const node *error_node) {
  show_error_node(error_node);
  return 1;
}

file_buffer *file_buffer_of_window(const window *win) {
  if (!win || !win->node) return nullptr;
  const node *n = win->node;
  const std::string &file = n->split_parent.empty() ? n->source_path : n->split_parent;
  if (file.empty()) return nullptr;
  return info_find_file(file.c_str());
}
