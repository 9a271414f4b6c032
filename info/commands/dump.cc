// Writing nodes without a terminal (--output, --subnodes, and standard output
// when it is not a terminal).
#include "info/commands/dump.h"

#include <fcntl.h>
#include <libintl.h>
#include <strings.h>

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/document/search.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/ignored-signal.h"
#include "info/session/info.h"
#include "info/session/node-select.h"

#define _(text) gettext(text)

namespace {

// The nodes written in the current dump, by name. While a dump holds its file checks, the
// names of one buffer's tags are marked by the position of the first tag of each name;
// other names are kept as copies, so that a node record released meanwhile never leaves a
// dangling name behind.
struct written_nodes {
  file_buffer *fb = nullptr; // whose tags the marks count; null before it is known
  std::vector<bool> marks;
  std::unordered_set<std::string> names;

  void clear() {
    fb = nullptr;
    marks.clear();
    names.clear();
  }

  // From now on, the names of FB's tags are marked by position.
  void key_by_tags_of(file_buffer *buffer) {
    fb = buffer;
    marks.assign(fb->tags.size(), false);
    for (const std::string &name : names)
      if (tag_entry *tag = info_tag_of_name(fb, name)) marks[position(tag)] = true;
  }

  size_t position(const tag_entry *tag) const { return static_cast<size_t>(tag - fb->tags.data()); }

  // Whether the tag at POSITION was written already; marks it written.
  bool mark(size_t position) {
    if (marks[position]) return false;
    marks[position] = true;
    return true;
  }

  // Whether a node of that name was written already; marks it written.
  bool mark(const std::string &name) {
    if (fb)
      if (tag_entry *tag = info_tag_of_name(fb, name)) return mark(position(tag));
    return names.insert(name).second;
  }
} written;

// The progress report of each node, translated once per dump, and the parts of it around
// its "%s" when that is its only directive.
const char *writing_node_format = nullptr;
std::string_view writing_node_prefix, writing_node_suffix;
bool writing_node_split = false;

void translate_progress_report() {
  if (writing_node_format) return;
  writing_node_format = _("Writing node %s...");
  std::string_view format = writing_node_format;
  size_t directive = format.find('%');
  writing_node_split = directive != std::string_view::npos &&
                       format.compare(directive, 2, "%s") == 0 &&
                       format.find('%', directive + 2) == std::string_view::npos;
  if (writing_node_split) {
    writing_node_prefix = format.substr(0, directive);
    writing_node_suffix = format.substr(directive + 2);
  }
}

// Reports that the node named NAME of FILE is written. info_error shows the
// names in their printed form; the node's own bytes are written as they are.
void report_writing(const std::string &file, const std::string &name) {
  translate_progress_report();
  if (!writing_node_split) {
    info_error(writing_node_format, node_printed_rep(file, name).c_str());
    return;
  }
  static std::string message;
  message.assign(writing_node_prefix);
  append_node_printed_rep(message, file, name);
  message += writing_node_suffix;
  info_error_message(message.c_str());
}

// The same for a node of a file's tags, whose report up to the node's name is the same for
// every node of that file: REPORT, made at the first.
void report_writing(std::optional<info_repeated_error> &report, const std::string &file,
                    const std::string &name) {
  translate_progress_report();
  if (!writing_node_split) {
    report_writing(file, name);
    return;
  }
  if (!report) {
    std::string head(writing_node_prefix);
    append_node_printed_rep(head, file, "");
    report.emplace(std::move(head));
  }
  // The name up to its first null byte, as node_printed_rep takes it.
  report->report({std::string_view(name.c_str()), writing_node_suffix});
}

// The first error number of a failed write in the current dump; 0 for none.
int dump_write_error = 0;

void note_write_error() {
  if (dump_write_error == 0) dump_write_error = errno ? errno : EIO;
}

// Whether the current dump wrote a node, and whether a node it was asked for
// could not be found: a dump that wrote nothing because of that failed.
bool dump_wrote_node = false;
bool dump_lookup_failed = false;

// Node texts written with writev straight from the file texts, many nodes a
// call, instead of being copied into the stream's buffer first: while a whole
// dump runs (its files stay loaded, their texts with them) and nothing else
// writes into the output's file meanwhile.
class direct_output {
public:
  // From now on the texts for STREAM go straight to its descriptor.
  void begin(FILE *stream) {
    std::fflush(stream);
    stream_ = stream;
    fd_ = fileno(stream);
#ifdef F_SETPIPE_SZ
    // A pipe that holds a whole write lets the reader take it in a few
    // large reads instead of waking for every few kilobytes.
    struct stat status;
    constexpr int large_pipe = static_cast<int>(most_bytes);
    if (fstat(fd_, &status) == 0 && S_ISFIFO(status.st_mode) &&
        fcntl(fd_, F_GETPIPE_SZ) < large_pipe)
      (void)fcntl(fd_, F_SETPIPE_SZ, large_pipe);
#endif
  }
  // Writes what is pending; texts go through their stream again.
  void end() {
    flush();
    stream_ = nullptr;
    fd_ = -1;
  }

  bool takes(FILE *stream) const {
    return stream_ && stream == stream_;
  }

  void add(const char *text, size_t size) {
    pending_.push_back({const_cast<char *>(text), size});
    bytes_ += size;
    if (pending_.size() == most_pieces || bytes_ >= most_bytes) flush();
  }

  // Writes what is pending; false (and the error noted) when that fails.
  bool flush() {
    bool ok = true;
    iovec *piece = pending_.data(), *end = piece + pending_.size();
    while (piece < end) {
      ssize_t n = writev(fd_, piece, static_cast<int>(end - piece));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = EIO;
        note_write_error();
        ok = false;
        break;
      }
      for (auto done = static_cast<size_t>(n); done > 0;) {
        size_t take = std::min(done, piece->iov_len);
        piece->iov_base = static_cast<char *>(piece->iov_base) + take;
        piece->iov_len -= take;
        done -= take;
        if (piece->iov_len == 0) piece++;
      }
    }
    pending_.clear();
    bytes_ = 0;
    return ok;
  }

private:
  static constexpr size_t most_pieces = 1024; // IOV_MAX on the systems we know
  static constexpr size_t most_bytes = size_t{1} << 20;
  FILE *stream_ = nullptr;
  int fd_ = -1;
  std::vector<iovec> pending_;
  size_t bytes_ = 0;
} direct;

bool write_text_to_stream(const char *text, long length, FILE *stream) {
  if (!text || length <= 0) return true;
  errno = 0;
  size_t size = static_cast<size_t>(length);
  if (direct.takes(stream)) {
    direct.add(text, size);
    return true;
  }
  if (std::fwrite(text, 1, size, stream) != size) {
    note_write_error();
    return false;
  }
  return true;
}

// A dump of one node and, depth first, of the nodes its menu names in the same file. Nodes
// of the file's tag table are written straight from its text; any other (an anchor, a name
// not in the table, a file not yet read) through a whole node lookup, with its messages.
class node_dumper {
public:
  node_dumper(const char *filename, FILE *stream, int subnodes)
      : filename_(filename), stream_(stream), subnodes_(subnodes), index_("Index") {}

  void run(const char *nodename) {
    dump_by_lookup(nodename);
    // Depth first without recursion, so that a long chain of menus cannot exhaust the
    // stack: the items still to be written, the next one on top.
    while (!pending_.empty()) {
      item it = pending_.back();
      pending_.pop_back();
      std::string_view name = std::string_view(names_).substr(it.begin, it.end - it.begin);
      // The tag is found only now: the nodes are mostly written in the order of the file,
      // so that the node an item names is mostly the one after the last written.
      tag_entry *tag = it.by_tag ? tag_of_menu_name(name, next_guess_) : nullptr;
      std::string copy;
      if (!tag) copy = name;
      // The last item of a menu is taken after all the others, and after the menus pushed
      // above it: its menu's names are no longer needed.
      if (it.last) names_.resize(it.menu);
      if (tag)
        dump_tag(written.position(tag));
      else
        dump_by_lookup(copy.empty() ? nullptr : copy.c_str());
    }
  }

private:
  struct item {
    bool by_tag;       // whether the name is looked for among fb_'s tags first
    bool last;         // whether it is the last item of its menu
    size_t menu;       // where the names of the item's menu begin in names_
    size_t begin, end; // the name's bytes in names_
  };

  // Whether the menu of a node of that name is followed: not for indices.
  bool menu_followed(const std::string &name) const { return index_.in_line(name.c_str()) == -1; }

  // Looks up and writes one node as any lookup would. The texts still to be written
  // are written first, and this node's before its record goes: a lookup may read a file
  // again, and only the record keeps its text then.
  void dump_by_lookup(const char *nodename) {
    if (direct.takes(stream_)) direct.flush();
    std::unique_ptr<node> n = info_get_node(filename_, nodename, parse_node_default);
    if (!n) {
      dump_lookup_failed = true;
      const char *shown = nodename ? nodename : "Top";
      if (info_recent_file_error)
        info_error("%s", info_recent_file_error->c_str());
      else if (!filename_ || shown[0] == '(')
        info_error(msg_cant_find_node, shown);
      else
        info_error(msg_cant_file_node, filename_non_directory(filename_), shown);
      return;
    }
    if (!written.mark(n->name)) return;
    const std::string &file = n->split_parent.empty() ? n->source_path : n->split_parent;
    report_writing(file, n->name);
    write_text_to_stream(n->text, n->length, stream_);
    if (direct.takes(stream_)) direct.flush();
    dump_wrote_node = true;
    if (subnodes_ && menu_followed(n->name)) push_menu(n->text, n->length);
  }

  // Writes the node of a tag found by name in the menu of a node written before.
  void dump_tag(size_t position) {
    tag_entry *tag = &fb_->tags[position];
    if (written.marks[position]) return;
    next_guess_ = position + 1;
    node_location where;
    if (info_locate_tag(fb_, tag, &where) != locate_result::found) {
      std::string name = tag->name;
      dump_by_lookup(name.c_str());
      return;
    }
    written.mark(position);
    report_writing(report_, fb_->full_path, tag->name);
    write_text_to_stream(where.text, where.length, stream_);
    dump_wrote_node = true;
    if (subnodes_ && menu_followed(tag->name)) push_menu(where.text, where.length);
  }

  // The buffer whose tags name the nodes of the menus, once a lookup has read it; null
  // while nodes are still looked up one by one.
  file_buffer *tags_buffer() {
    if (fb_ || given_up_) return fb_;
    given_up_ = true;
    // Outside a hold every lookup looks at the disk again, and may read a new version of
    // the file; the dir and man pages have lookups of their own.
    if (!filename_ || !*filename_ || !info_file_checks_held() || is_dir_name(filename_) ||
        is_dir_name(filename_non_directory(filename_)) || strcasecmp(filename_, "*manpages*") == 0)
      return nullptr;
    file_buffer *fb = info_find_file(filename_);
    if (!fb || !fb->text || (fb->flags & flag_man_page) || fb->tags.empty()) return nullptr;
    if (written.fb && written.fb != fb) return nullptr;
    if (!written.fb) written.key_by_tags_of(fb);
    fb_ = fb;
    return fb_;
  }

  // The tag a node name from a menu finds by itself, when a lookup would go straight to it:
  // a name that parses as itself, other than the whole file "*".
  // GUESS is where the tag most likely is.
  tag_entry *tag_of_menu_name(std::string_view name, size_t guess) {
    if (name.empty()) name = "Top";
    if (name == "*" || name[0] == ' ' || name[0] == '\t' || name[0] == '(') return nullptr;
    if (static_cast<size_t>(skip_node_characters(name.data(), name.size(), parse_node_default)) !=
        name.size())
      return nullptr;
    return info_tag_of_name(fb_, name, guess);
  }

  // Queues the items of the menu in TEXT, the first on top.
  void push_menu(const char *text, long length) {
    size_t base = names_.size();
    ends_.clear();
    info_menu_targets(text, length, names_, ends_);
    if (ends_.empty()) return;
    const bool by_tags = have_looked_up_ && tags_buffer();
    have_looked_up_ = true;
    size_t first = pending_.size();
    size_t begin = base;
    for (size_t end : ends_) {
      pending_.push_back({by_tags, false, base, begin, end});
      begin = end;
    }
    pending_.back().last = true;
    std::reverse(pending_.begin() + static_cast<std::ptrdiff_t>(first), pending_.end());
  }

  const char *filename_;
  FILE *stream_;
  int subnodes_;
  folded_string index_;
  file_buffer *fb_ = nullptr;
  std::optional<info_repeated_error> report_; // of the nodes of fb_'s tags
  bool given_up_ = false;
  bool have_looked_up_ = false;
  size_t next_guess_ = 0; // the position after the tag written last
  std::vector<item> pending_;
  std::string names_;
  std::vector<size_t> ends_;
};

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
    // Held by this thread, each report's write into the buffer takes no lock of its own.
    flockfile(stderr);
    info_error_flush_held = true;
    held = true;
  }
  ~held_error_output() {
    if (!held) return;
    funlockfile(stderr);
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
  // The marks by tag position count only while the buffer is sure to stay.
  ~held_file_checks() {
    info_hold_file_checks(false);
    written.clear();
  }
  held_file_checks(const held_file_checks &) = delete;
  held_file_checks &operator=(const held_file_checks &) = delete;
};

FILE *open_output(const char *output) {
  FILE *stream = stdout;
  if (std::strcmp(output, "-") != 0) {
    stream = std::fopen(output, "we");
    if (!stream) {
      info_error(_("Could not create output file `%s'."), output);
      return nullptr;
    }
  }
  // A whole document is written in large pieces (to a pipe, standard output
  // would otherwise be written a few kilobytes at a time); where standard
  // error may write into the same file, the usual buffer keeps the order it
  // always had.
  static char buffer[1 << 18];
  if (!shares_error_file(stream)) {
    if (stream == stdout) std::fflush(stdout);
    std::setvbuf(stream, buffer, _IOFBF, sizeof buffer);
  }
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
  // A mapped file that shrank while it was written out: past its new end the
  // output holds NUL bytes, not the file.
  if (std::optional<std::string> damaged = filesys_damaged_text_path()) {
    info_error("%s", filesys_error_string(damaged->c_str(), EIO).value_or("").c_str());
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
  if (!shares_error_file(stream)) direct.begin(stream);
  write(stream);
  direct.end();
  return close_output(stream, output);
}

} // namespace

void initialize_dumping() {
  writing_node_format = nullptr;
  written.clear();
  dump_write_error = 0;
  dump_wrote_node = false;
  dump_lookup_failed = false;
}

bool write_node_to_stream(const node *n, FILE *stream) {
  return write_text_to_stream(n->text, n->length, stream);
}

void dump_node_to_stream(const char *filename, const char *nodename, FILE *stream, int subnodes) {
  node_dumper(filename, stream, subnodes).run(nodename);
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
