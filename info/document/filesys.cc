// Finding documents along the search path and reading them into memory.
#include "info/document/filesys.h"
#include "info/document/search.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "info/document/tag.h"
#include "info/document/tilde.h"
#include "lib/gzip-members.h"
#include "lib/mbscasecmp.h"
#include "lib/program-search.h"
#include "lib/memory-pages.h"

// Turns a requested name into document text in two stages. Lookup expands the name or walks
// `infopath`, trying each Info suffix and then the compressed forms of a name that does not exist,
// and caches what it finds. Reading loads the file directly or through a child decompressor, then
// converts line ends and expands tags while a removal record tracks the dropped bytes, so stored
// offsets can still be translated. The path, the name cache and the last error are process-wide; a
// read resets the error on entry, so its message must be built before the next lookup or read.
extern char **environ;

std::string infopath;
size_t infopath_size = 0;
int filesys_error_number = 0;
namespace {
// The decompressor of the last decompression failure, named in its message.
const char *failed_decompressor = nullptr;
} // namespace
void (*filesys_notice_hook)(const char *notice) = nullptr;
void (*filesys_notice_clear_hook)() = nullptr;

// The order decides which file wins: with both "x.info" and "x" in one directory, "x.info" is
// returned because the empty suffix comes last. The null entry ends the loops in
// find_with_suffixes and is_dir_name.
const char *const info_suffixes[] = {".info", "-info", "/index", ".inf", "", nullptr};

// Suffixes are compared with case, so ".z" and ".Z" select different programs. The strings have
// static storage, which lets failed_decompressor keep a bare pointer to one, and
// status_2_is_warning matches them by their full text, so a changed command must be changed there
// too.
const compress_suffix compress_suffixes[] = {
    {".gz", "gzip -d"},   {".lz", "lzip -d"}, {".xz", "unxz"},
    {".bz2", "bunzip2"},  {".z", "gunzip"},   {".lzma", "unlzma"},
    {".Z", "uncompress"}, {".Y", "unyabba"},  {nullptr, nullptr},
};

// ---------------------------------------------------------------------------
// Removal records.

namespace {

// The stored offset of the byte at converted offset c.
size_t stored_of(const removal_record &record, size_t c) {
  // Finds the first segment starting after c; the one before it governs c. With the record
  // {1,1},{3,2} of "a\r\nb\r\nc", converted offset 2 falls under {1,1} and gives stored offset 3,
  // the "b". Before the first segment nothing was removed and c is returned unchanged.
  auto it = std::upper_bound(record.begin(), record.end(), c,
                             [](size_t value, const text_shift &s) { return value < s.offset; });
  if (it == record.begin()) return c;
  return c + std::prev(it)->removed;
}

} // namespace

// The inverse of stored_of, except that removed bytes map forward to the next kept one. With the
// record {1,1},{3,2}, stored offset 6 becomes 4. Stored offset 4, a removed CR, first gives 4 - 1
// = 3, which reaches the next segment and is held at its offset 3.
size_t translate_stored_offset(const removal_record &record, size_t stored) {
  // The last segment whose first byte was stored at or before `stored`; the
  // sums offset + removed grow strictly along the record.
  auto it =
      std::upper_bound(record.begin(), record.end(), stored, [](size_t value, const text_shift &s) {
        return value < s.offset + s.removed;
      });
  size_t removed = it == record.begin() ? 0 : std::prev(it)->removed;
  size_t c = stored - removed;
  // Inside the run removed before the next segment: its first byte.
  if (it != record.end() && c >= it->offset) c = it->offset;
  return c;
}

// Entries hold running totals, so the new count is added to the last total. Two removals that meet
// at the same converted offset share one entry, which keeps the offsets strictly increasing:
// adding 2 and then 3 bytes at offset 5 leaves the single entry {5,5}.
void removal_record_add(removal_record &record, size_t offset, size_t count) {
  if (count == 0) return;
  size_t total = (record.empty() ? 0 : record.back().removed) + count;
  if (!record.empty() && record.back().offset == offset)
    record.back().removed = total;
  else
    record.push_back({offset, total});
}

// For first = {1,1} and second = {3,2}, the candidate offsets are 1 and 3. Final offset 3 was
// intermediate offset 5, which was stored at 6, so 3 bytes are missing there, and the result is
// {1,1},{3,3}.
removal_record compose_removal_records(const removal_record &first, const removal_record &second) {
  if (second.empty()) return first;
  if (first.empty()) return second;
  // The composed shift changes only where one of the two does.
  std::vector<size_t> breaks;
  breaks.reserve(first.size() + second.size());
  for (const text_shift &s : second)
    breaks.push_back(s.offset);
  // Offsets of `first` count in the intermediate text and must be moved into the final text before
  // they can be sorted together with those of `second`. Several may land on one offset when
  // `second` removed the bytes between them, hence the unique step below.
  for (const text_shift &s : first)
    breaks.push_back(translate_stored_offset(second, s.offset));
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  removal_record result;
  size_t last = 0;
  for (size_t b : breaks) {
    size_t removed = stored_of(first, stored_of(second, b)) - b;
    // A candidate where the total stays the same starts no new segment, so the composed record
    // gets no redundant entries.
    if (removed != last) {
      result.push_back({b, removed});
      last = removed;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Search path.

namespace {

// A trailing colon yields no last empty element: "a:" gives "a" and leaves the index at the end,
// while "a::b" gives "a", "" and "b".
std::optional<std::string> next_colon_unit(std::string_view string, size_t &index) {
  if (index >= string.size()) return std::nullopt;
  size_t end = string.find(':', index);
  if (end == std::string_view::npos) end = string.size();
  std::string unit(string.substr(index, end - index));
  index = end < string.size() ? end + 1 : end;
  return unit;
}

bool is_directory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::optional<std::string> extract_colon_unit(const char *string, size_t &index) {
  if (!string) return std::nullopt;
  return next_colon_unit(string, index);
}

// Takes the parent of each PATH directory and prefers its "share/info" over its "info": "/usr/bin"
// gives "/usr/share/info" if that is a directory, else "/usr/info" if that is one. Elements
// without a parent below the root, such as "/bin", and those ending in "/" or "/." are skipped.
// PATH order is kept.
std::string build_infopath_from_path() {
  const char *path = std::getenv("PATH");
  std::string result;
  if (!path) return result;
  std::vector<std::string> parents;
  size_t index = 0;
  while (std::optional<std::string> element = extract_colon_unit(path, index)) {
    size_t slash = element->rfind('/');
    if (slash == std::string::npos || slash == 0) continue;
    std::string_view rest = std::string_view(*element).substr(slash + 1);
    if (rest.empty() || rest == ".") continue;
    std::string parent = element->substr(0, slash + 1);
    if (std::find(parents.begin(), parents.end(), parent) != parents.end()) continue;
    std::string dir = parent + "share/info";
    if (!is_directory(dir)) {
      dir = parent + "info";
      if (!is_directory(dir)) continue;
    }
    // Parents are recorded only once they have contributed a directory, so "/usr/bin" and
    // "/usr/sbin" add theirs a single time.
    parents.push_back(parent);
    if (!result.empty()) result += ':';
    result += dir;
  }
  return result;
}

void info_add_path(const char *path, int where) {
  std::string arg = path ? path : "";
  for (size_t pos = 0;;) {
    size_t end = arg.find(':', pos);
    if (end == std::string::npos) end = arg.size();
    if (arg.compare(pos, end - pos, "PATH") == 0) {
      arg.replace(pos, end - pos, build_infopath_from_path());
      // Scanning stops after the first "PATH" element, so the directories just put in are not
      // scanned themselves.
      break;
    }
    if (end == arg.size()) break;
    pos = end + 1;
  }

  // A size of 0 means the path was never set, so the built-in default is not mixed in: a path
  // given first replaces it, and maybe_initialize_infopath then leaves it alone.
  if (infopath_size == 0) {
    infopath.clear();
    infopath_size = arg.size() + 200;
  }
  // The size grows ahead of need. A first argument of 150 bytes sets it to 350; adding 200 more
  // needs 352, so it grows by 2 * 350 + 2 to 1052.
  if (infopath.size() + arg.size() + 2 >= infopath_size)
    infopath_size += 2 * (infopath.size() + arg.size()) + 2;
  infopath.reserve(infopath_size);

  if (infopath.empty())
    infopath = arg;
  else if (where)
    infopath.append(":").append(arg);
  else
    infopath.insert(0, arg + ":");
}

void maybe_initialize_infopath() {
  if (infopath_size != 0) return;
  infopath = default_infopath;
  infopath_size = infopath.size() + 1;
}

void zap_infopath() {
  infopath.clear();
  infopath.shrink_to_fit();
  infopath_size = 0;
}

// ---------------------------------------------------------------------------
// Name lookup.

namespace {

// Only successful lookups are stored, so a missing file is searched for again at the next request,
// while a hit is returned without looking at the disk. Entries are not erased, so a pointer from
// lookup_info_filename stays valid, though remembering the same name again changes the string it
// points to.
std::unordered_map<std::string, std::string> names_and_files;

std::string_view last_component(std::string_view name) {
  size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Folders already searched during one lookup. Searching a folder for a name
// always gives the same answer, so a folder reached again (through a symbolic
// link loop, say) is not searched again.
using visited_dirs = std::vector<std::pair<dev_t, ino_t>>;

// Declared ahead because the two functions call each other: a candidate that turns out to be a
// folder is searched in turn.
std::optional<std::string> find_in_directory(std::string_view dir, std::string_view name,
                                             visited_dirs &visited);

// `base` is a directory, "/" and the name: tries each Info suffix, and where a
// name does not exist at all, its compressed forms.
std::optional<std::string> find_with_suffixes(const std::string &base, std::string_view name,
                                              visited_dirs &visited) {
  for (const char *const *suffix = info_suffixes; *suffix; suffix++) {
    std::string candidate = base + *suffix;
    struct stat st;
    // An existing name settles this suffix: a regular file is the answer, a folder is searched,
    // and anything else is passed over without trying compressed forms. For "x" in "/usr/info", a
    // folder "/usr/info/x" met at the empty suffix leads on to "/usr/info/x/x.info".
    if (stat(candidate.c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode)) return candidate;
      if (S_ISDIR(st.st_mode)) {
        std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        if (std::find(visited.begin(), visited.end(), id) != visited.end()) continue;
        if (std::optional<std::string> found =
                find_in_directory(candidate, last_component(name), visited))
          return found;
      }
      continue;
    }
    for (const compress_suffix *cs = compress_suffixes; cs->suffix; cs++) {
      std::string compressed = candidate + cs->suffix;
      if (stat(compressed.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return compressed;
    }
  }
  return std::nullopt;
}

// One directory, taken as it is (a ":" in it separates nothing).
std::optional<std::string> find_in_directory(std::string_view dir, std::string_view name,
                                             visited_dirs &visited) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // Folders met on the way are searched for the last component of the name;
  // this one is the same search when the name is only that.
  if (name.find('/') == std::string_view::npos) {
    struct stat st;
    // An empty directory stands for the root here, just as the base path built below becomes "/"
    // and the name.
    std::string path = dir.empty() ? std::string("/") : std::string(dir);
    if (stat(path.c_str(), &st) == 0) {
      std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
      if (std::find(visited.begin(), visited.end(), id) == visited.end()) visited.push_back(id);
    }
  }
  std::string base(dir);
  if (base.empty() || base.back() != '/') base += '/';
  base += name;
  return find_with_suffixes(base, name, visited);
}

// The working directory, however long.
std::optional<std::string> working_directory() {
  // getcwd reports ERANGE when the buffer is too small, so the buffer is doubled until the path
  // fits. Any other error ends the attempt with errno intact for info_find_fullpath.
  std::string buf(1024, '\0');
  for (;;) {
    if (getcwd(buf.data(), buf.size())) {
      buf.resize(std::strlen(buf.c_str()));
      return buf;
    }
    if (errno != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 2);
  }
}

} // namespace

std::optional<std::string> info_file_in_path(std::string_view name, std::string_view path) {
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  size_t index = 0;
  // One visited list serves the whole walk, so a folder already searched under an earlier path
  // element is not entered again from a later one.
  visited_dirs visited;
  while (std::optional<std::string> element = next_colon_unit(path, index)) {
    if (!element->empty() && (*element)[0] == '~') *element = tilde_expand_word(*element);
    if (std::optional<std::string> found = find_in_directory(*element, name, visited)) return found;
  }
  return std::nullopt;
}

std::optional<std::string> info_absolute_file(std::string_view name) {
  size_t slash = name.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  visited_dirs visited;
  return find_in_directory(name.substr(0, slash), name.substr(slash + 1), visited);
}

const std::string *lookup_info_filename(std::string_view name) {
  auto it = names_and_files.find(std::string(name));
  return it == names_and_files.end() ? nullptr : &it->second;
}

void remember_info_filename(std::string_view name, std::string_view full_path) {
  names_and_files.insert_or_assign(std::string(name), std::string(full_path));
}

std::string info_find_fullpath(std::string_view name) {
  filesys_error_number = 0;
  maybe_initialize_infopath();
  if (name.empty()) return std::string(name);
  // The cache is consulted before the name is classified, so its keys are the names as requested,
  // before tilde or working directory expansion.
  if (const std::string *cached = lookup_info_filename(name)) return *cached;

  std::optional<std::string> found;
  std::string fallback(name);
  if (name[0] == '/') {
    found = info_absolute_file(name);
  } else if (name[0] == '~') {
    std::string expansion = tilde_expand_word(name);
    if (!expansion.empty() && expansion[0] == '/')
      found = info_absolute_file(expansion);
    else
      found = std::move(expansion);
  } else if (name.starts_with("./") || name.starts_with("../")) {
    std::optional<std::string> cwd = working_directory();
    if (!cwd) {
      filesys_error_number = errno;
      return fallback;
    }
    // Set before the search so that a failed lookup of a relative name still returns an absolute
    // path.
    fallback = *cwd + "/" + std::string(name);
    found = info_absolute_file(fallback);
  } else {
    found = info_file_in_path(name, infopath);
  }

  if (!found) return fallback;
  remember_info_filename(name, *found);
  return *found;
}

// ---------------------------------------------------------------------------
// Reading.

const char *filesys_decompressor_for_file(const char *name) {
  const char *dot = std::strrchr(name, '.');
  // A name whose only dot is its first byte, such as ".gz", has no suffix. A dot in a directory
  // part is harmless, since the text after it then contains a slash and matches no entry.
  if (!dot || dot == name) return nullptr;
  for (const compress_suffix *cs = compress_suffixes; cs->suffix; cs++)
    if (std::strcmp(dot, cs->suffix) == 0) return cs->decompressor;
  return nullptr;
}

int compressed_filename_p(const char *name) {
  return filesys_decompressor_for_file(name) != nullptr;
}

// Copies the stretches between CRs down over the gaps, with `out` trailing `in` by the bytes
// removed so far. A CR goes only when LF follows directly, so "a\r\r\n" keeps its first CR and
// loses its second, and a CR as the last byte stays. The LF itself is copied with the next
// stretch.
size_t convert_eols(char *text, size_t size, removal_record *record) {
  removal_record shifts;
  size_t out = 0;
  size_t in = 0;
  while (in < size) {
    const void *cr = std::memchr(text + in, '\r', size - in);
    size_t stretch_end = cr ? static_cast<size_t>(static_cast<const char *>(cr) - text) : size;
    if (out != in) std::memmove(text + out, text + in, stretch_end - in);
    out += stretch_end - in;
    in = stretch_end;
    if (in >= size) break;
    if (in + 1 < size && text[in + 1] == '\n') {
      removal_record_add(shifts, out, 1);
    } else {
      text[out++] = '\r';
    }
    in++;
  }
  // The new shifts count from the text as passed in. If the record already describes earlier
  // removals, the two must be composed; appending would mix offsets of two different texts.
  if (record) {
    if (record->empty())
      *record = std::move(shifts);
    else
      *record = compose_removal_records(*record, shifts);
  }
  return out;
}

namespace {

// Descriptors 0 to 2 are the child's; ours must stay out of the way of the
// redirections.
int above_standard(int fd) {
  // With standard input closed in this process, a pipe end could get descriptor 0 and be
  // overwritten by the child's first dup2. The copy keeps close-on-exec, and errno is saved around
  // close so the caller sees the error of fcntl.
  if (fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

void close_fd(int &fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::vector<std::string> split_at_blanks(const char *command) {
  std::vector<std::string> words;
  std::string word;
  for (const char *p = command;; p++) {
    // The terminating NUL counts as a blank, so the last word is stored before the loop ends. Runs
    // of blanks produce no empty words.
    if (*p == ' ' || *p == '\t' || *p == '\0') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (!*p) break;
    } else {
      word += *p;
    }
  }
  return words;
}

// Separates a program that cannot be executed from a lack of resources, which keeps its system
// error number in the message.
bool is_exec_failure(int error) {
  return error == ENOENT || error == EACCES || error == ENOEXEC || error == ENOTDIR ||
         error == ELOOP || error == ENAMETOOLONG || error == EPERM || error == EISDIR;
}

// gzip and xz (and the programs that are they under another name) end with 2
// after a warning, such as trailing garbage after complete data.
bool status_2_is_warning(const char *decompressor) {
  return std::strcmp(decompressor, "gzip -d") == 0 || std::strcmp(decompressor, "gunzip") == 0 ||
         std::strcmp(decompressor, "unxz") == 0 || std::strcmp(decompressor, "unlzma") == 0 ||
         std::strcmp(decompressor, "uncompress") == 0;
}

// Where the first carriage return and the first NUL of a text lie, noted piece
// by piece while it is read, while each piece is fresh in the cache (and for a
// pipe, while the decompressor works on the next): the conversions after the
// read start there instead of looking at the whole text again.
struct byte_marks {
  static constexpr size_t none = std::string::npos;
  size_t first_cr = none, first_nul = none, first_form_feed = none;

  void note(std::string_view text, size_t from, size_t to) {
    const char *base = text.data();
    // Most texts have none of them: all are looked for in one pass over the
    // bytes, which memory delivers no faster than one search would take.
    if (first_cr == none && first_nul == none && first_form_feed == none)
      from = skip_plain_blocks(base, from, to);
    find(base, from, to, '\r', first_cr);
    find(base, from, to, '\0', first_nul);
    find(base, from, to, '\f', first_form_feed);
  }

private:
  static void find(const char *base, size_t from, size_t to, char byte, size_t &first) {
    if (first == none)
      if (auto *at = static_cast<const char *>(std::memchr(base + from, byte, to - from)))
        first = static_cast<size_t>(at - base);
  }

  // The start of the first block of 64 bytes in [from, to) that holds a CR, a
  // NUL or a form feed, or of the bytes after the last whole block.
  static size_t skip_plain_blocks(const char *base, size_t from, size_t to) {
    using block = signed char __attribute__((vector_size(16)));
    const block cr = {'\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r',
                      '\r', '\r', '\r', '\r', '\r', '\r', '\r', '\r'};
    const block feed = {'\f', '\f', '\f', '\f', '\f', '\f', '\f', '\f',
                        '\f', '\f', '\f', '\f', '\f', '\f', '\f', '\f'};
    const block nul = {};
    for (; to - from >= 64; from += 64) {
      block hits = nul;
      for (size_t part = 0; part < 64; part += 16) {
        block bytes;
        std::memcpy(&bytes, base + from + part, sizeof bytes);
        hits |= (bytes == cr) | (bytes == nul) | (bytes == feed);
      }
      uint64_t halves[2];
      std::memcpy(halves, &hits, sizeof halves);
      if (halves[0] | halves[1]) break;
    }
    return from;
  }
};

// Brings in the pages of TEXT's storage past its bytes, up to UPTO bytes from
// its start (its whole storage by default), with one request where the system
// takes it: a fault for each page costs more than its bytes. Returns how far
// the storage is now brought in.
size_t populate_storage(std::string &text, size_t upto = std::string::npos) {
  upto = std::min(upto, text.capacity());
  if (upto > text.size()) populate_for_writing(text.data() + text.size(), upto - text.size());
  return upto;
}

// Texts are read a piece at a time through a buffer that stays in the cache and
// appended to their storage: that is written once, not zeroed first.
constexpr size_t read_piece = size_t{1} << 18;
// A text from this size on is read from a decompressor with pauses (see
// run_decompressor).
constexpr size_t large_text = size_t{8} << 20;

// The storage of a text filled at its end: reserved once where the file states
// the size (only a hint), grown by doubling past it. Its pages are brought in a
// stretch ahead of the bytes, while the decompressor works on the next ones,
// rather than all before it starts or one fault at a time.
struct growing_text {
  std::string text;
  size_t populated = 0;

  explicit growing_text(size_t size_hint) {
    if (size_hint) {
      text.reserve(size_hint);
      populated = populate_storage(text, populate_ahead);
    }
  }
  // Storage for `count` more bytes past the text's size.
  void make_room(size_t count) {
    size_t at = text.size();
    if (count <= text.capacity() - at) return;
    text.reserve(std::max(at + count, std::max<size_t>(text.capacity() * 2, read_piece)));
    populated = populate_storage(text);
  }
  // After the text grew: the next stretch of its storage is brought in.
  void grown() {
    if (populated < text.capacity() && text.size() + populate_ahead / 2 > populated)
      populated = populate_storage(text, text.size() + populate_ahead);
  }

private:
  static constexpr size_t populate_ahead = size_t{4} << 20;
};

// Reads exactly `size` bytes at `offset` of the file; false when they cannot be had.
bool read_at(int fd, void *buffer, size_t size, off_t offset) {
  auto *p = static_cast<unsigned char *>(buffer);
  while (size > 0) {
    ssize_t n = pread(fd, p, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

uint32_t little_endian_32(const unsigned char *p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A variable-length integer of the xz format at *p (below end); false when malformed.
bool xz_number(const unsigned char *&p, const unsigned char *end, uint64_t *value) {
  *value = 0;
  for (int shift = 0; p < end && shift < 63; shift += 7) {
    unsigned char byte = *p++;
    *value |= uint64_t{byte & 0x7fu} << shift;
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// The decompressed size that an xz file states in the index before its stream footer (the
// sum of its blocks' sizes), or 0 where it has no single stream that says so.
uint64_t xz_stated_size(int fd, off_t file_size) {
  unsigned char footer[12];
  if (file_size < 32 || !read_at(fd, footer, sizeof footer, file_size - 12)) return 0;
  if (footer[10] != 'Y' || footer[11] != 'Z') return 0;
  uint64_t index_size = (uint64_t{little_endian_32(footer + 4)} + 1) * 4;
  if (index_size > static_cast<uint64_t>(file_size) - 24 || index_size > (1u << 20)) return 0;
  std::vector<unsigned char> index(index_size);
  off_t index_offset = file_size - 12 - static_cast<off_t>(index_size);
  if (!read_at(fd, index.data(), index.size(), index_offset) || index[0] != 0) return 0;
  const unsigned char *p = index.data() + 1, *end = index.data() + index.size() - 4;
  uint64_t records, total = 0;
  if (!xz_number(p, end, &records)) return 0;
  for (uint64_t r = 0; r < records; r++) {
    uint64_t unpadded, uncompressed;
    if (!xz_number(p, end, &unpadded) || !xz_number(p, end, &uncompressed)) return 0;
    if (__builtin_add_overflow(total, uncompressed, &total)) return 0;
  }
  return total;
}

// How many bytes the decompressor of `in_fd` will most likely write, from the trailer of
// the formats that state it (gzip's last four bytes, the xz index); 0 where that is not
// known. Only a hint for the first allocation: the text read is what counts, and a
// statement far beyond what the format can pack into the file is not believed.
size_t stated_decompressed_size(int in_fd) {
  struct stat st;
  if (fstat(in_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 18) return 0;
  unsigned char magic[6];
  if (!read_at(in_fd, magic, sizeof magic, 0)) return 0;
  uint64_t size = 0;
  if (magic[0] == 0x1f && magic[1] == 0x8b) {
    unsigned char trailer[4];
    if (read_at(in_fd, trailer, sizeof trailer, st.st_size - 4)) size = little_endian_32(trailer);
  } else if (std::memcmp(magic,
                         "\xfd"
                         "7zXZ\0",
                         6) == 0) {
    size = xz_stated_size(in_fd, st.st_size);
  }
  constexpr uint64_t most_packed = 1100; // beyond what either format reaches
  if (size / most_packed > static_cast<uint64_t>(st.st_size)) return 0;
  return static_cast<size_t>(size);
}

// Runs `decompressor` with `in_fd` as its standard input and collects what it
// writes. Sets filesys_error_number and gives none on any failure.
std::optional<std::string> run_decompressor(const char *decompressor, int in_fd,
                                            byte_marks &marks) {
  const size_t size_hint = stated_decompressed_size(in_fd);
  std::vector<std::string> words = split_at_blanks(decompressor);
  std::vector<char *> argv;
  for (std::string &w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    filesys_error_number = errno;
    return std::nullopt;
  }
  int read_fd = above_standard(pipe_fds[0]);
  int write_fd = above_standard(pipe_fds[1]);
  if (read_fd < 0 || write_fd < 0) {
    filesys_error_number = errno;
    close_fd(read_fd);
    close_fd(write_fd);
    return std::nullopt;
  }

  // An inherited "ignore" for SIGCHLD would let the child vanish before the
  // wait; the default action is in force while the child runs.
  struct sigaction old_chld;
  sigaction(SIGCHLD, nullptr, &old_chld);
  bool restore_chld = (!(old_chld.sa_flags & SA_SIGINFO) && old_chld.sa_handler == SIG_IGN) ||
                      (old_chld.sa_flags & SA_NOCLDWAIT);
  if (restore_chld) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGCHLD, &dfl, nullptr);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, write_fd, 1);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, empty;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid;
  int spawn_error = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close_fd(write_fd);
  // A larger pipe lets the decompressor write more before the reader must
  // take its turn. Only a hint: the default size works as well.
  constexpr int large_pipe = 1 << 20;
  bool pipe_is_large = false;
#ifdef F_SETPIPE_SZ
  if (spawn_error == 0) pipe_is_large = fcntl(read_fd, F_SETPIPE_SZ, large_pipe) >= large_pipe;
#endif

  std::optional<std::string> result;
  if (spawn_error != 0) {
    filesys_error_number =
        is_exec_failure(spawn_error) ? filesys_error_no_decompressor : spawn_error;
    failed_decompressor = decompressor;
    close_fd(read_fd);
  } else {
    // Read straight into the end of the text, so that a large document costs
    // few reads and no copy per piece.
    growing_text storage(size_hint);
    std::string &text = storage.text;
    // A small text needs no large buffer: a short read costs less than its pages.
    std::vector<char> piece(size_hint ? std::clamp(size_hint + 1, size_t{4096}, read_piece)
                                      : read_piece);
    int read_error = 0;
    for (;;) {
      ssize_t n = read(read_fd, piece.data(), piece.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        read_error = errno;
        break;
      }
      if (n == 0) break;
      size_t at = text.size(), count = static_cast<size_t>(n);
      storage.make_room(count);
      text.append(piece.data(), count);
      storage.grown();
      marks.note(text, at, at + count);
      // A decompressor writes a few kilobytes at a time, and each write would
      // wake the reader for its bytes alone. Reading a large text, a short
      // read is followed by a pause in which the decompressor fills part of
      // the pipe, far from all of it: both then switch a hundredth as often.
      if (pipe_is_large && size_hint >= large_text && count < read_piece / 2) {
        struct timespec pause = {0, 300000};
        nanosleep(&pause, nullptr);
      }
    }
    // Closing first lets a decompressor still writing end with SIGPIPE.
    close_fd(read_fd);

    int status = 0;
    pid_t waited;
    do
      waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);

    if (waited < 0) {
      filesys_error_number = errno;
    } else if (read_error) {
      filesys_error_number = read_error;
    } else if (!WIFEXITED(status) ||
               (WEXITSTATUS(status) != 0 &&
                !(WEXITSTATUS(status) == 2 && status_2_is_warning(decompressor)))) {
      filesys_error_number = filesys_error_decompress_failed;
      failed_decompressor = decompressor;
    } else {
      result = std::move(text);
    }
  }

  if (restore_chld) sigaction(SIGCHLD, &old_chld, nullptr);
  return result;
}

// ---------------------------------------------------------------------------
// Inflating gzip data in the process.
//
// Starting the decompressor costs more than inflating a manual of a few hundred
// kilobytes, so the decompressors of gzip data are stood in for here, in the
// one case whose text is certain: whole members, each with a good check and
// size, from the first byte of the file to its last. Everything else (a
// damaged or truncated member, bytes after the last one, the other formats
// those programs read) is left to the program itself, which reads the file
// from its start and says on standard error and in its status what it always
// says; so is everything where the program could not be started at all.
//
// The text is what the data holds, whichever program of that name comes first
// on PATH: the decompressed text does not depend on which decompressor gives
// it, and a program that wrote something else for good gzip data would not be
// a decompressor. Only whether a program would be started is asked of PATH.

// The decompressors that read gzip data.
bool reads_gzip_data(const char *decompressor) {
  return std::strcmp(decompressor, "gzip -d") == 0 || std::strcmp(decompressor, "gunzip") == 0;
}

// The text of the gzip file `fd` where it is whole members from its first byte
// to its last, inflated straight into its storage; none for anything else,
// with nothing set. The file's offset is left where it was.
std::optional<std::string> inflate_gzip(int fd, byte_marks &marks) {
  struct stat st;
  char magic[3];
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 3 ||
      !read_at(fd, magic, sizeof magic, 0) ||
      !gzip_member_begins(std::string_view(magic, sizeof magic)))
    return std::nullopt;
  std::string data(static_cast<size_t>(st.st_size), '\0');
  if (!read_at(fd, data.data(), data.size(), 0)) return std::nullopt;
  growing_text storage(stated_decompressed_size(fd));
  gzip_text_hooks hooks;
  hooks.make_room = [&](std::string &) { storage.make_room(1); };
  hooks.inflated = [&](const std::string &text, size_t from, size_t to) {
    marks.note(text, from, to);
    storage.grown();
  };
  if (!inflate_gzip_members(data, storage.text, hooks)) return std::nullopt;
  return std::move(storage.text);
}

} // namespace

int filesys_open_regular(const char *path) {
  // Opening without blocking: a FIFO or a device at the path must not stop the
  // reader before it can even look at what it opened.
  int fd;
  do
    fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : filesys_error_not_regular;
  else {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) error = errno;
  }
  if (error) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

namespace {

std::optional<std::string> read_compressed(const char *path, byte_marks &marks) {
  filesys_error_number = 0;
  const char *decompressor = filesys_decompressor_for_file(path);
  if (!decompressor) return std::nullopt;

  bool notice = filesys_notice_hook != nullptr;
  if (notice) {
    std::string text = std::string(decompressor) + " < " + path + "...";
    filesys_notice_hook(text.c_str());
  }

  std::optional<std::string> result;
  int fd = filesys_open_regular(path);
  if (fd >= 0) fd = above_standard(fd);
  if (fd < 0) {
    filesys_error_number = errno;
  } else {
    if (reads_gzip_data(decompressor) && spawn_would_start(split_at_blanks(decompressor)[0]))
      result = inflate_gzip(fd, marks);
    if (!result) {
      marks = byte_marks{};
      result = run_decompressor(decompressor, fd, marks);
    }
    close(fd);
  }

  if (notice && filesys_notice_clear_hook) filesys_notice_clear_hook();
  return result;
}

} // namespace

std::optional<std::string> filesys_read_compressed(const char *path) {
  byte_marks marks;
  return read_compressed(path, marks);
}

namespace {

std::optional<std::string> read_plain_file(const char *path, const struct stat &status,
                                           byte_marks &marks) {
  int fd = filesys_open_regular(path);
  if (fd < 0) {
    filesys_error_number = errno;
    return std::nullopt;
  }
  size_t size = status.st_size > 0 ? static_cast<size_t>(status.st_size) : 0;
  std::string text;
  text.reserve(size);
  populate_storage(text);
  std::vector<char> piece(std::min(size, read_piece));
  int error = 0;
  while (text.size() < size) {
    size_t got = text.size();
    ssize_t n = read(fd, piece.data(), std::min(size - got, piece.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) {
      // The file shrank since it was examined: what is left is not the file.
      error = EIO;
      break;
    }
    text.append(piece.data(), static_cast<size_t>(n));
    marks.note(text, got, text.size());
  }
  close(fd);
  if (error) {
    filesys_error_number = error;
    return std::nullopt;
  }
  return text;
}

} // namespace

namespace {

// Texts mapped from their files, for the handler of bus errors: a file that
// shrinks under its mapping makes the pages past its new end fault. A slot is
// taken while its text lives; `path` is written before `begin` and read only
// outside the handler.
struct mapped_region {
  std::atomic<char *> begin{nullptr};
  std::atomic<size_t> length{0}; // the file's pages and the page of the final NUL
  std::atomic<bool> damaged{false};
  std::string path;
};
constexpr int most_mapped_texts = 64;
mapped_region mapped_regions[most_mapped_texts];
size_t mapping_page_size = 4096;
struct sigaction previous_bus_action;
bool bus_handler_installed = false;

void on_bus_error(int signal_number, siginfo_t *info, void *) {
  char *at = static_cast<char *>(info->si_addr);
  if (info->si_code > 0)
    for (mapped_region &region : mapped_regions) {
      char *begin = region.begin.load();
      size_t length = region.length.load();
      if (!begin || at < begin || at >= begin + length) continue;
      // From the faulting page on, the text becomes zero pages of its own:
      // the access is made again and reads NUL bytes.
      char *from = reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(at) &
                                            ~static_cast<uintptr_t>(mapping_page_size - 1));
      if (mmap(from, static_cast<size_t>(begin + length - from), PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
        break;
      region.damaged.store(true);
      return;
    }
  // No mapped text: the signal has the effect it had before this handler.
  sigaction(SIGBUS, &previous_bus_action, nullptr);
  if (info->si_code <= 0) raise(signal_number);
}

bool install_bus_handler() {
  if (bus_handler_installed) return true;
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0 || (page & (page - 1)) != 0) return false;
  mapping_page_size = static_cast<size_t>(page);
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &previous_bus_action) != 0) return false;
  bus_handler_installed = true;
  return true;
}

// Brings in the pages of a mapped text and notes its first CR and NUL. A large
// text is taken in parts side by side: bringing its pages in and looking at
// each byte would otherwise cost more than the rest of a dump of many nodes.
void note_mapped_text(byte_marks &marks, std::string_view text) {
  constexpr size_t least_part = size_t{8} << 20;
  std::vector<byte_marks> found(part_count(text.size(), least_part));
  in_parts(text.size(), least_part, [&](size_t part, size_t from, size_t to) {
    populate_for_reading(const_cast<char *>(text.data()) + from, to - from);
    found[part].note(text, from, to);
  });
  for (const byte_marks &part : found) {
    marks.first_cr = std::min(marks.first_cr, part.first_cr);
    marks.first_nul = std::min(marks.first_nul, part.first_nul);
    marks.first_form_feed = std::min(marks.first_form_feed, part.first_form_feed);
  }
}

enum class map_result { mapped, failed, not_mapped };

// Maps the first status.st_size bytes of a plain file as TEXT, the bytes
// read_plain_file would read, with a NUL after them. not_mapped where the
// system offers no mapping: the file is then read.
map_result map_plain_file(const char *path, const struct stat &status, file_text &text) {
  size_t size = status.st_size > 0 ? static_cast<size_t>(status.st_size) : 0;
  if (size == 0 || !install_bus_handler()) return map_result::not_mapped;
  int slot = 0;
  while (slot < most_mapped_texts && mapped_regions[slot].begin.load())
    slot++;
  if (slot == most_mapped_texts) return map_result::not_mapped;

  int fd = filesys_open_regular(path);
  if (fd < 0) {
    filesys_error_number = errno;
    return map_result::failed;
  }
  struct stat now;
  int error = fstat(fd, &now) != 0 ? errno
              // Reading would run out of bytes before the size it was given.
              : now.st_size < status.st_size ? EIO
                                             : 0;
  if (error) {
    filesys_error_number = error;
    close(fd);
    return map_result::failed;
  }
  const size_t page = mapping_page_size;
  const size_t file_pages = (size + page - 1) & ~(page - 1);
  // The page after the text's last byte holds its NUL: the region is reserved
  // with it, and the file's pages are laid over the front.
  const size_t length = (size + 1 + page - 1) & ~(page - 1);
  void *region = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) {
    close(fd);
    return map_result::not_mapped;
  }
  void *file = mmap(region, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0);
  close(fd);
  if (file == MAP_FAILED) {
    munmap(region, length);
    return map_result::not_mapped;
  }
  char *begin = static_cast<char *>(region);
  mapped_region &entry = mapped_regions[slot];
  entry.path = path;
  entry.damaged.store(false);
  entry.length.store(length);
  entry.begin.store(begin);
  // The rest of the last page would show what is later appended to the file:
  // written once, the page is a copy of its own and the NUL stays.
  if (size < file_pages) begin[size] = '\0';
  text.adopt_mapping(slot, begin, size);
  return map_result::mapped;
}

} // namespace

bool filesys_map_plain_files = false;

std::optional<std::string> filesys_damaged_text_path() {
  for (const mapped_region &region : mapped_regions)
    if (region.begin.load() && region.damaged.load()) return region.path;
  return std::nullopt;
}

void file_text::adopt_mapping(int slot, char *begin, size_t size) {
  release_mapping();
  contents.clear();
  mapping_slot_ = slot;
  mapped_ = begin;
  mapped_size_ = size;
}

void file_text::release_mapping() {
  if (!mapped_) return;
  mapped_region &region = mapped_regions[mapping_slot_];
  size_t length = region.length.load();
  region.begin.store(nullptr);
  munmap(mapped_, length);
  mapped_ = nullptr;
  mapped_size_ = 0;
  mapping_slot_ = -1;
}

file_text::file_text(const file_text &other)
    : contents(other.data(), other.size()), removals(other.removals), form_feeds(other.form_feeds) {
}

file_text::file_text(file_text &&other) noexcept
    : contents(std::move(other.contents)), removals(std::move(other.removals)),
      form_feeds(other.form_feeds), mapped_(other.mapped_), mapped_size_(other.mapped_size_),
      mapping_slot_(other.mapping_slot_) {
  other.mapped_ = nullptr;
  other.mapped_size_ = 0;
  other.mapping_slot_ = -1;
}

file_text &file_text::operator=(const file_text &other) {
  if (this != &other) *this = file_text(other);
  return *this;
}

file_text &file_text::operator=(file_text &&other) noexcept {
  if (this == &other) return *this;
  release_mapping();
  contents = std::move(other.contents);
  removals = std::move(other.removals);
  form_feeds = other.form_feeds;
  mapped_ = other.mapped_;
  mapped_size_ = other.mapped_size_;
  mapping_slot_ = other.mapping_slot_;
  other.mapped_ = nullptr;
  other.mapped_size_ = 0;
  other.mapping_slot_ = -1;
  search_texts_changed();
  return *this;
}

file_text::~file_text() {
  release_mapping();
  search_texts_changed();
}

std::optional<file_text> filesys_read_info_file(const char *path, const struct stat &status,
                                                bool *compressed) {
  filesys_error_number = 0;
  bool is_compressed = compressed_filename_p(path);
  if (compressed) *compressed = is_compressed;

  byte_marks marks;
  file_text result;
  std::optional<std::string> raw;
  map_result mapping = map_result::not_mapped;
  if (!is_compressed && filesys_map_plain_files) {
    mapping = map_plain_file(path, status, result);
    if (mapping == map_result::failed) return std::nullopt;
  }
  if (mapping == map_result::mapped) {
    note_mapped_text(marks, std::string_view(result.data(), result.size()));
    // The expansion of image tags gives bytes of the text itself.
    result.form_feeds = marks.first_form_feed != byte_marks::none;
    if (marks.first_cr == byte_marks::none) {
      if (marks.first_nul != byte_marks::none)
        if (std::optional<std::string> expanded =
                tags_expanded(std::string_view(result.data(), result.size()), &result.removals,
                              marks.first_nul)) {
          // Expanded image tags leave a text of the program's own.
          file_text owned;
          owned.contents = std::move(*expanded);
          owned.removals = std::move(result.removals);
          owned.form_feeds = result.form_feeds;
          result = std::move(owned);
        }
      return result;
    }
    // CR LF line ends are converted in memory of the text's own.
    raw.emplace(result.data(), result.size());
    result = file_text();
  } else {
    raw = is_compressed ? read_compressed(path, marks) : read_plain_file(path, status, marks);
    if (!raw) return std::nullopt;
  }

  if (marks.first_cr != byte_marks::none)
    raw->resize(convert_eols(raw->data(), raw->size(), &result.removals));
  // Removed carriage returns move the NUL bytes: then they are looked for again.
  size_t first_tag = marks.first_cr != byte_marks::none    ? 0
                     : marks.first_nul == byte_marks::none ? raw->size()
                                                           : marks.first_nul;
  tags_expand(*raw, &result.removals, first_tag);
  result.contents = std::move(*raw);
  result.form_feeds = marks.first_form_feed != byte_marks::none;
  return result;
}

// ---------------------------------------------------------------------------
// Dir names and errors.

int is_dir_name(const char *name) {
  for (const char *const *suffix = info_suffixes; *suffix; suffix++) {
    std::string plain = std::string("dir") + *suffix;
    if (mbscasecmp(name, plain.c_str()) == 0) return 1;
    for (const compress_suffix *cs = compress_suffixes; cs->suffix; cs++)
      if (mbscasecmp(name, (plain + cs->suffix).c_str()) == 0) return 1;
  }
  return 0;
}

std::optional<std::string> filesys_error_string(const char *name, int error_number) {
  if (error_number == 0) return std::nullopt;
  std::string message = name ? name : "";
  message += ": ";
  if (error_number == filesys_error_no_decompressor) {
    if (failed_decompressor) {
      std::string program = failed_decompressor;
      // Only the program is named here, so "gzip -d" becomes "gzip"; a command without a blank is
      // used whole. The failure message below keeps the arguments.
      message += "cannot run " + program.substr(0, program.find(' '));
    } else {
      message += "cannot run the decompressor";
    }
  } else if (error_number == filesys_error_decompress_failed) {
    message += failed_decompressor ? std::string(failed_decompressor) + " failed"
                                   : std::string("decompression failed");
  } else {
    message += std::strerror(error_number);
  }
  return message;
}
