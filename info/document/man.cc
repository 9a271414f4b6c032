// Man pages as nodes of the pseudo file "*manpages*".
#include "info/document/man.h"

#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "info/document/filesys.h"
#include "info/document/tilde.h"
#include "lib/mbiter.h"
#include "lib/mbscasecmp.h"

// Keeps formatted man pages in one growing text and makes nodes from it. A lookup first tries the
// buffer's tags; on a miss it runs the formatter in a child process, cleans the output and appends
// it, behind a node header, to a fresh copy of the text. The tags are then rebuilt, history nodes
// are offered replacements in the new text, and the lookup is repeated. Other functions find
// references such as ls(1) in a page's SEE ALSO or RELATED INFORMATION section. Page name, section
// and child state are globals, so only one page can be fetched at a time.
std::optional<std::string> manpage_pagename;
std::optional<std::string> manpage_section;
int manpage_read_timeout = 15;
void (*manpage_replace_history_nodes_hook)(manpage_node_replacer replace, void *closure) = nullptr;

namespace {

const char manpages_name[] = "*manpages*";

// Both pointers stay null until install_manpage_support runs; clean_manpage then recognises no
// escapes and drops malformed bytes.
escape_length_fn escape_length_hook = nullptr;
const int *show_malformed_p = nullptr;

// The formatter's path, searched until found and then kept for the run.
std::optional<std::string> formatter_path;

// Pages the formatter was asked for and gave nothing: not asked again this run.
std::vector<std::string> missing_pages;

bool known_missing(const char *pagename) {
  for (const std::string &name : missing_pages)
    if (mbscasecmp(name.c_str(), pagename) == 0) return true;
  return false;
}

// A page becomes one node whose header names it: a name that the header would
// not give back whole (a newline, a separator byte, a comma...) would leave a
// node under another name, so it gives no page.
bool header_keeps_name(const char *pagename) {
  size_t length = std::strlen(pagename);
  return static_cast<size_t>(skip_node_characters(pagename, length, parse_node_default)) ==
             length &&
         !std::memchr(pagename, '\x1f', length);
}

// Tried in this order over the whole node: the first starter found anywhere wins, even if a later
// one occurs earlier in the text.
const char *const reference_section_starters[] = {"\nRELATED INFORMATION",
                                                  "\nRELATED\tINFORMATION",
                                                  "RELATED INFORMATION\n",
                                                  "RELATED\tINFORMATION\n",
                                                  "\nSEE ALSO",
                                                  "\nSEE\tALSO",
                                                  "SEE ALSO\n",
                                                  "SEE\tALSO\n"};

// find_reference_section returns a pointer to this, so its result holds only until the next call.
search_binding frs_binding;

// Name endings tried when searching the formatter.
const char *const exec_extensions[] = {""};

// The formatter running now; the SIGCHLD handler reaps only it.
volatile pid_t formatter_pid = -1;
volatile sig_atomic_t formatter_reaped = 0;
volatile int formatter_status = 0;

// Waits for the formatter's pid alone, so other children keep their exit status for whoever
// started them. A child that ends before formatter_pid is set is left for wait_for_formatter.
// errno is restored because the signal may land between a failed call and the test of its error.
void reap_children(int) {
  int saved = errno;
  pid_t pid = formatter_pid;
  int status;
  if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
    formatter_status = status;
    formatter_reaped = 1;
  }
  errno = saved;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::unique_ptr<node> manpage_lookup_hook(const char *name) {
  return make_manpage_node(name);
}

reference_list manpage_xrefs_hook(const node *n) {
  return xrefs_of_manpage(n);
}

// Waits for the child by pid unless the handler already did.
void wait_for_formatter(pid_t pid) {
  int status;
  while (!formatter_reaped) {
    pid_t r = waitpid(pid, &status, 0);
    // An interrupted wait is repeated; any other error means there is no child left to wait for.
    if (r == pid || (r < 0 && errno != EINTR)) break;
  }
}

} // namespace

// The malformed setting is kept by address and read at each use, so later changes take effect and
// the variable must outlive its use here.
void install_manpage_support(escape_length_fn escape_length, const int *show_malformed) {
  escape_length_hook = escape_length;
  show_malformed_p = show_malformed;
  make_manpage_node_hook = manpage_lookup_hook;
  create_manpage_file_buffer_hook = create_manpage_file_buffer;
  get_manpage_node_hook = get_manpage_node;
  info_manpage_xrefs_hook = manpage_xrefs_hook;
}

std::unique_ptr<node> make_manpage_node(const char *pagename) {
  return info_get_node(manpages_name, pagename, parse_node_verbatim);
}

std::unique_ptr<file_buffer> create_manpage_file_buffer() {
  auto fb = make_file_buffer();
  fb->requested_name = manpages_name;
  fb->full_path = manpages_name;
  // An empty text rather than none: the node lookup reads a buffer without
  // text again from its file, which the pseudo file does not have.
  fb->contents = std::make_shared<file_text>();
  fb->text = fb->contents->contents.data();
  fb->text_length = 0;
  fb->status.st_size = 0;
  fb->flags = flag_internal | flag_keep_contents | flag_man_page;
  return fb;
}

// Takes the first tag that matches without regard to case and whose offset lies inside the text.
// The node points into the buffer's text and shares its block, so it stays valid after the buffer
// moves on to a longer one.
std::unique_ptr<node> manpage_node_of_file_buffer(file_buffer *fb, const char *pagename) {
  if (!fb || !fb->text || !pagename) return nullptr;
  for (const tag_entry &tag : fb->tags) {
    if (mbscasecmp(tag.name.c_str(), pagename) != 0) continue;
    if (tag.offset < 0 || tag.offset >= fb->text_length) continue;
    auto n = std::make_unique<node>();
    n->source_path = fb->requested_name;
    n->name = tag.name;
    n->text = fb->text + tag.offset + skip_node_separator(fb->text + tag.offset);
    long avail = fb->text + fb->text_length - n->text;
    // A negative length, or one running past the end of the text, is not used; the length is then
    // measured from the start of the node's text.
    if (tag.length >= 0 && tag.length <= avail) {
      n->length = tag.length;
    } else {
      search_binding b{fb->text, n->text - fb->text, fb->text_length, 0};
      n->length = get_node_length(&b);
    }
    n->initial_point = 0;
    const void *nl = std::memchr(n->text, '\n', static_cast<size_t>(n->length));
    n->body_start = nl ? static_cast<const char *>(nl) - n->text : 0;
    n->flags = flag_tag_table | flag_man_page;
    n->contents = fb->contents;
    return n;
  }
  return nullptr;
}

std::unique_ptr<node> get_manpage_node(file_buffer *fb, const char *pagename) {
  if (!fb || !pagename) return nullptr;
  if (auto n = manpage_node_of_file_buffer(fb, pagename)) return n;
  if (!header_keeps_name(pagename) || known_missing(pagename)) return nullptr;

  bool started = false;
  std::optional<std::string> page = get_manpage_contents(pagename, &started);
  if (!page) {
    if (started) missing_pages.emplace_back(pagename);
    return nullptr;
  }

  const char *old_text = fb->text;
  long old_length = fb->text_length;
  // Nodes made before share the old text and keep it alive; the new text is a
  // separate block.
  auto grown = std::make_shared<file_text>();
  std::string &t = grown->contents;
  std::string header = "\n\n";
  header += '\x1f';
  header += "\nFile: ";
  header += fb->requested_name;
  header += ",  Node: ";
  header += pagename;
  header += ",  Up: (dir)\n\n";
  t.reserve(static_cast<size_t>(old_length) + header.size() + page->size());
  if (old_text && old_length > 0) t.append(old_text, static_cast<size_t>(old_length));
  t += header;
  t += *page;
  fb->contents = grown;
  fb->text = grown->contents.data();
  fb->text_length = static_cast<long>(t.size());
  fb->status.st_size = static_cast<off_t>(t.size());
  build_tags_and_nodes(fb);
  search_texts_changed();

  if (old_text && old_length > 0 && old_text != fb->text && manpage_replace_history_nodes_hook) {
    struct rebuild {
      const char *old_text;
      long old_length;
      file_buffer *fb;
    } r{old_text, old_length, fb};
    manpage_replace_history_nodes_hook(
        [](void *closure, const node &old) -> std::shared_ptr<node> {
          auto *c = static_cast<rebuild *>(closure);
          if (old.source_path != manpages_name || !old.text) return nullptr;
          if (old.text < c->old_text || old.text + old.length > c->old_text + c->old_length)
            return nullptr;
          return manpage_node_of_file_buffer(c->fb, old.name.c_str());
        },
        &r);
  }
  return manpage_node_of_file_buffer(fb, pagename);
}

// Returns the first match in list order: "/usr/bin" and "man" give "/usr/bin/man", and a directory
// already ending in a slash gets no second one. Requiring a regular file keeps out directories,
// which also carry execute permission.
std::optional<std::string> executable_file_in_path(const char *name, const char *dirlist) {
  if (!dirlist || !name) return std::nullopt;
  size_t index = 0;
  while (auto unit = extract_colon_unit(dirlist, index)) {
    std::string dir = *unit;
    if (!dir.empty() && dir[0] == '~') dir = tilde_expand_word(dir);
    std::string base = dir;
    if (base.empty() || base.back() != '/') base += '/';
    base += name;
    for (const char *ext : exec_extensions) {
      std::string path = base + ext;
      struct stat st;
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
        return path;
    }
  }
  return std::nullopt;
}

std::optional<std::string> find_man_formatter() {
  // The whole value becomes the path given to execv, so it is neither split at blanks nor looked
  // up in PATH.
  if (const char *cmd = std::getenv("INFO_MAN_COMMAND")) return std::string(cmd);
  return executable_file_in_path("man", std::getenv("PATH"));
}

// Splits "ls(1)" into page "ls" and section "1"; a missing closing parenthesis, as in "ls(1",
// gives the same. Without any parenthesis the section is none, which differs from the empty
// section of "ls()".
void get_page_and_section(const char *pagename) {
  std::string name = pagename ? pagename : "";
  size_t open = name.find('(');
  if (open == std::string::npos) {
    manpage_pagename = name;
    manpage_section.reset();
    return;
  }
  manpage_pagename = name.substr(0, open);
  size_t close = name.find(')', open + 1);
  manpage_section =
      name.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// The timeout applies to each wait, not to the whole page, so a slow formatter that keeps writing
// is read to its end. When it expires, text already received is still returned; none means that
// nothing arrived.
std::optional<std::string> read_from_fd(int fd) {
  std::string text;
  size_t used = 0;
  for (;;) {
    // Wait for more; a formatter that stays silent is given up on.
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    // select changes the set, and on Linux the timeout too, so both are filled in anew each round.
    struct timeval tv {
      manpage_read_timeout, 0
    };
    int r = select(fd + 1, &fds, nullptr, nullptr, &tv);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (used == 0) return std::nullopt;
      break;
    }
    // Keeps at least 1024 bytes free for the read below: after 1000 bytes in a buffer of 1024 only
    // 24 are left, so it grows to 2048.
    if (text.size() - used < 1024) text.resize(text.size() + 1024);
    ssize_t n = read(fd, text.data() + used, 1023);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  text.resize(used);
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> get_manpage_contents(const char *pagename, bool *started) {
  if (started) *started = false;
  if (!formatter_path) formatter_path = find_man_formatter();
  if (!formatter_path) return std::nullopt;

  get_page_and_section(pagename);
  // Names come from documents and users: one that the formatter would read as
  // an option is no page.
  if (manpage_pagename->empty() || (*manpage_pagename)[0] == '-' ||
      (manpage_section && !manpage_section->empty() && (*manpage_section)[0] == '-'))
    return std::nullopt;
  std::string section = manpage_section ? *manpage_section : "-a";
  std::string page = *manpage_pagename;
  std::vector<char *> formatter_args{formatter_path->data(), section.data(), page.data(), nullptr};

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) < 0) return std::nullopt;

  struct sigaction action {
  }, previous{};
  action.sa_handler = reap_children;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  formatter_reaped = 0;
  formatter_pid = -1;
  sigaction(SIGCHLD, &action, &previous);

  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    sigaction(SIGCHLD, &previous, nullptr);
    return std::nullopt;
  }
  if (pid == 0) {
    close(fds[0]);
    int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0 && null_in != 0) {
      dup2(null_in, 0);
      close(null_in);
    }
    int null_err = open("/dev/null", O_WRONLY);
    if (null_err >= 0 && null_err != 2) {
      dup2(null_err, 2);
      close(null_err);
    }
    if (fds[1] == 1)
      fcntl(1, F_SETFD, 0);
    else
      dup2(fds[1], 1);
    execv(formatter_args[0], formatter_args.data());
    close(fds[1]);
    _exit(0);
  }

  formatter_pid = pid;
  if (started) *started = true;
  close(fds[1]);
  std::optional<std::string> text = read_from_fd(fds[0]);
  close(fds[0]);
  // A formatter still running after the reading stopped is not waited for.
  // SIGCHLD stays blocked meanwhile, so the pid cannot be reaped (and reused)
  // between the test and the kill.
  sigset_t chld, saved_mask;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &saved_mask);
  if (!formatter_reaped) kill(pid, SIGKILL);
  wait_for_formatter(pid);
  formatter_pid = -1;
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  sigaction(SIGCHLD, &previous, nullptr);

  if (text) clean_manpage(*text);
  return text;
}

void clean_manpage(std::string &text) {
  std::string out;
  out.reserve(text.size());
  // Starts of the characters written, so a backspace takes back a whole one.
  std::vector<size_t> starts;
  mbiter_multi it;
  for (mbiter_multi_begin(it, text.data(), text.size()); mbiter_multi_more(it);) {
    const char *p = it.cur.ptr;
    // A separator byte would end the page's node there, a NUL would start an
    // inline tag: the page stays one node of plain text.
    if (*p == '\x1f' || *p == '\0') {
      mbiter_multi_step(it);
      continue;
    }
    if (*p == '\b' || *p == '\f') {
      if (!starts.empty()) {
        out.resize(starts.back());
        starts.pop_back();
      }
      mbiter_multi_step(it);
      continue;
    }
    size_t esc = escape_length_hook ? escape_length_hook(p, it.end) : 0;
    if (esc) {
      starts.push_back(out.size());
      out.append(p, esc);
      mbiter_multi_begin(it, p + esc, static_cast<size_t>(it.end - (p + esc)));
      continue;
    }
    if (it.cur.length == 1) {
      if (it.cur.valid || (show_malformed_p && *show_malformed_p)) {
        starts.push_back(out.size());
        out += *p;
      }
    } else {
      starts.push_back(out.size());
      out.append(p, it.cur.length);
    }
    mbiter_multi_step(it);
  }
  text = std::move(out);
}

search_binding *find_reference_section(const node *n) {
  if (!n || !n->text) return nullptr;
  // With search_skip_match the offset found lies after the heading, so the heading itself is not
  // part of the section.
  search_binding whole{n->text, 0, n->length, search_skip_match};
  int64_t start = -1;
  for (const char *starter : reference_section_starters) {
    int64_t off;
    if (search(starter, &whole, &off) == search_found) {
      start = off;
      break;
    }
  }
  if (start < 0) return nullptr;
  int64_t end = n->length;
  // The section stops before the first newline not followed by a space or tab, so an empty line
  // ends it just as an unindented heading does. Without one it runs to the end of the node.
  for (int64_t i = start; i < n->length - 2; i++) {
    if (n->text[i] == '\n' && !is_blank(n->text[i + 1])) {
      end = i;
      break;
    }
  }
  frs_binding.text = n->text;
  frs_binding.start = start;
  frs_binding.end = end;
  frs_binding.flags = search_skip_match;
  return &frs_binding;
}

// Works outwards from each opening parenthesis: back to the preceding blank for the page name,
// forward to the closing parenthesis. In "  ls(1), cat(1)" this gives "ls(1)" and "cat(1)",
// without the comma.
reference_list xrefs_of_manpage(const node *n) {
  reference_list refs;
  search_binding *section = find_reference_section(n);
  if (!section) return refs;
  const char *t = n->text;
  int64_t s = section->start, e = section->end;
  for (int64_t pos = s; pos < e; pos++) {
    if (t[pos] != '(') continue;
    int64_t ref_start = pos;
    while (ref_start > s + 1 && !is_blank(t[ref_start - 1]))
      ref_start--;
    int64_t ref_end = -1;
    int64_t k = pos + 1;
    for (; k < e; k++) {
      if (t[k] == ')') {
        ref_end = k + 1;
        break;
      }
      if (is_blank(t[k])) break;
    }
    // The section ended before a closing parenthesis, so the label runs to its end. A blank inside
    // the parentheses instead leaves ref_end at -1, and the next test skips text such as "(see
    // below)".
    if (k >= e) ref_end = e;
    if (ref_end <= ref_start) continue;
    auto r = std::make_unique<reference>();
    r->label.assign(t + ref_start, static_cast<size_t>(ref_end - ref_start));
    // The label doubles as the node name, in the form get_page_and_section takes apart.
    r->target_node = r->label;
    r->target_file = n->source_path;
    r->start = static_cast<long>(ref_start);
    r->end = static_cast<long>(ref_end);
    r->target_line = 0;
    refs.push_back(std::move(r));
  }
  return refs;
}

// Relies on the references being in text order. With starts at 100, 120 and 150 and offset 120, a
// positive dir gives 150 and any other gives 100; a reference starting at the offset itself is
// passed over, and -1 means none.
long locate_manpage_xref(const node *n, long offset, int dir) {
  long found = -1;
  for (const auto &r : xrefs_of_manpage(n)) {
    if (dir > 0 && r->start > offset) return r->start;
    if (dir <= 0 && r->start < offset) found = r->start;
  }
  return found;
}

reference_list manpage_xrefs_in_binding(const node *n, const search_binding *binding) {
  reference_list inside;
  if (!n || !binding) return inside;
  // The binding may count from a point inside the node, while references count from its start: a
  // range 0 to 80 on text 200 bytes in becomes 200 to 280. Both tests are strict, so a reference
  // touching either bound is left out.
  long shift = static_cast<long>(binding->text - n->text);
  long start = static_cast<long>(binding->start) + shift;
  long end = static_cast<long>(binding->end) + shift;
  for (auto &r : xrefs_of_manpage(n))
    if (r->start > start && r->end < end) inside.push_back(std::move(r));
  return inside;
}
