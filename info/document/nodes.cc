// Loaded documents and node lookup: file buffers kept for the whole run, their tag tables
// (read from the file, from a split document's indirect table, or built by scanning), and the
// node records made from them.
#include "info/document/nodes.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "info/document/dir.h"
#include "info/document/info-utils.h"
#include "lib/memory-pages.h"

std::vector<std::unique_ptr<file_buffer>> info_loaded_files;
std::optional<std::string> info_recent_file_error;
int strict_node_location_p = 0;

std::unique_ptr<node> (*make_manpage_node_hook)(const char *filename) = nullptr;
std::unique_ptr<file_buffer> (*create_manpage_file_buffer_hook)() = nullptr;
std::unique_ptr<node> (*get_manpage_node_hook)(file_buffer *fb, const char *nodename) = nullptr;

namespace {

constexpr const char node_label[] = "Node:";
constexpr const char ref_label[] = "Ref:";
constexpr const char end_tags_label[] = "\nEnd Tag Table";
constexpr const char tags_label[] = "Tag Table:\n";
constexpr const char indirect_label[] = "Indirect:\n";
constexpr long tags_window = 1000;   // how far back from the end a tag table is looked for
constexpr long locate_window = 1000; // how far around its tag offset a node is looked for

// The labels of a tag-table line and of a node header, in either case, as string_in_line
// finds them.
long node_label_in_line(const char *line) {
  static const folded_string label(node_label);
  return label.in_line(line);
}
long ref_label_in_line(const char *line) {
  static const folded_string label(ref_label);
  return label.in_line(line);
}

// Sum of two offsets, or -1 when it would not fit (hostile tag tables hold any number).
long offset_add(long a, long b) {
  long r;
  if (__builtin_add_overflow(a, b, &r)) return -1;
  return r;
}

long offset_sub(long a, long b) {
  long r;
  if (__builtin_sub_overflow(a, b, &r)) return -1;
  return r;
}

// A stored offset (as a tag table counts) in the text as read. Negative offsets stay as they
// are: they lie outside every text.
long stored_to_read(const file_text *t, long stored) {
  if (!t || t->removals.empty() || stored < 0) return stored;
  return static_cast<long>(translate_stored_offset(t->removals, static_cast<size_t>(stored)));
}

// The stored offset of the byte at `offset` of the text as read.
long read_to_stored(const file_text *t, long offset) {
  if (!t || t->removals.empty() || offset < 0) return offset;
  const removal_record &r = t->removals;
  auto it = std::upper_bound(r.begin(), r.end(), static_cast<size_t>(offset),
                             [](size_t off, const text_shift &s) { return off < s.offset; });
  if (it == r.begin()) return offset;
  return offset + static_cast<long>(std::prev(it)->removed);
}

// Installs a text as the buffer's current one.
void set_buffer_text(file_buffer *fb, std::shared_ptr<file_text> t) {
  fb->contents = std::move(t);
  fb->shifts_without_crs.clear();
  fb->shifts_without_crs_built = false;
  if (fb->contents) {
    fb->text = fb->contents->data();
    fb->text_length = static_cast<long>(fb->contents->size());
  } else {
    fb->text = nullptr;
    fb->text_length = 0;
  }
}

// The name index points into the tag entries: it goes whenever they may move.
void drop_tag_index(file_buffer *fb) {
  fb->tag_index.clear();
  fb->first_of_name.clear();
  fb->tag_index_built = false;
  fb->anchor_owner.clear();
}

bool is_manpages_name(const char *name) {
  return strcasecmp(name, "*manpages*") == 0;
}

// Offset of the line after the one holding offset `p` (the end of the text when it is the
// last line). A NUL does not end a line here, so every call moves forward.
long next_line(const file_buffer *fb, long p) {
  if (p >= fb->text_length) return fb->text_length;
  auto nl = static_cast<const char *>(
      memchr(fb->text + p, '\n', static_cast<size_t>(fb->text_length - p)));
  return nl ? nl - fb->text + 1 : fb->text_length;
}

bool at_indirect_label(const char *text) {
  return strncasecmp(text, "(Indirect)", 10) == 0;
}

// is_dir_name of the names asked for, which repeat with every node looked up.
int dir_name_p(const char *name) {
  static std::unordered_map<std::string, int> known;
  auto it = known.find(name);
  if (it != known.end()) return it->second;
  int yes = is_dir_name(name);
  if (known.size() < 1000) known.emplace(name, yes);
  return yes;
}

std::string_view last_component(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The buffers found unchanged on disk since the hold began.
bool file_checks_held = false;
std::vector<const file_buffer *> files_checked;

// Index of the names of info_loaded_files: every requested name and full path, and every
// last component of a full path, with the position of the first buffer that has it. Built
// again whenever the list is not the one it was built for.
constexpr size_t npos_index = static_cast<size_t>(-1);
struct loaded_files_index {
  std::unordered_map<std::string, size_t> by_name;
  std::unordered_map<std::string, size_t> by_last_component;
  std::vector<const file_buffer *> buffers; // the list as indexed
} loaded_index;

// Whether the index covers the first `n` buffers of the list exactly. Buffers are only
// appended or removed, so the count and the ends tell.
bool loaded_index_covers(size_t n) {
  const auto &b = loaded_index.buffers;
  if (b.size() != n || n > info_loaded_files.size()) return false;
  return n == 0 || (b.front() == info_loaded_files.front().get() &&
                    b.back() == info_loaded_files[n - 1].get());
}

void reset_loaded_index() {
  loaded_index.by_name.clear();
  loaded_index.by_last_component.clear();
  loaded_index.buffers.clear();
}

void index_loaded_file(size_t i) {
  const file_buffer *fb = info_loaded_files[i].get();
  loaded_index.buffers.push_back(fb);
  loaded_index.by_name.try_emplace(fb->requested_name, i);
  loaded_index.by_name.try_emplace(fb->full_path, i);
  loaded_index.by_last_component.try_emplace(std::string(last_component(fb->full_path)), i);
}

// The first loaded buffer whose requested name or full path is `name`, or, for a name not
// beginning with "/", the last component of whose full path is `name`.
size_t first_loaded_match(std::string_view name) {
  if (!loaded_index_covers(info_loaded_files.size())) {
    reset_loaded_index();
    for (size_t i = 0; i < info_loaded_files.size(); i++)
      index_loaded_file(i);
  }
  size_t best = npos_index;
  std::string key(name);
  auto it = loaded_index.by_name.find(key);
  if (it != loaded_index.by_name.end()) best = it->second;
  if (!name.starts_with('/')) {
    auto jt = loaded_index.by_last_component.find(key);
    if (jt != loaded_index.by_last_component.end()) best = std::min(best, jt->second);
  }
  return best;
}

// The offset that a tag-table line gives after its DEL, as strtol reads it; -1 when it does
// not fit. Plain digits, as nearly every line has them, are read here, and *end is then set
// just past them; otherwise to null.
long tag_offset_number(const char *digits, const char **end) {
  *end = nullptr;
  if (*digits < '0' || *digits > '9') {
    errno = 0;
    long off = strtol(digits, nullptr, 10);
    return errno == ERANGE ? -1 : off;
  }
  // So many digits always fit; only longer numbers are checked at every digit.
  constexpr long unchecked = std::numeric_limits<long>::digits10;
  long off = 0;
  const char *first = digits;
  for (; *digits >= '0' && *digits <= '9' && digits - first < unchecked; digits++)
    off = off * 10 + (*digits - '0');
  bool overflow = false;
  for (; *digits >= '0' && *digits <= '9'; digits++)
    overflow |=
        __builtin_mul_overflow(off, 10, &off) || __builtin_add_overflow(off, *digits - '0', &off);
  *end = digits;
  return overflow ? -1 : off;
}

// Reads one tag-table line beginning at `p` (offset in fb->text, below `end`) into an entry,
// whose offset counts bytes as read when `as_read`. Returns the offset of the next line, or -1
// when the line ends the reading.
long read_tag_line(file_buffer *fb, long p, bool *made, bool as_read) {
  const char *text = fb->text;
  const char *line = text + p;
  if (!*made && at_indirect_label(line)) return next_line(fb, p);
  long label = node_label_in_line(line);
  bool anchor = false;
  if (label == -1) {
    label = ref_label_in_line(line);
    anchor = true;
  }
  if (label == -1) return -1;
  const char *name = line + label;
  name += skip_whitespace(name);
  const char *text_end = text + fb->text_length;
  auto del = static_cast<const char *>(memchr(name, 0x7f, static_cast<size_t>(text_end - name)));
  if (!del) return next_line(fb, p);
  tag_entry &tag = fb->tags.emplace_back();
  tag.file_path = fb->full_path.c_str();
  tag.name.assign(name, static_cast<size_t>(del - name));
  const char *digits_end;
  tag.offset = tag_offset_number(del + 1, &digits_end);
  tag.length = anchor ? 0 : -1;
  tag.offset_translated = as_read;
  *made = true;
  // The line mostly ends right after its number.
  if (digits_end && digits_end < text_end && *digits_end == '\n') return digits_end + 1 - text;
  return next_line(fb, (del + 1) - text);
}

// Moves a tag's offset, counted in bytes as stored, into the text of its file as read.
void translate_tag_offset(tag_entry *tag, const file_text *t) {
  if (tag->offset_translated) return;
  if (tag->table_offset < 0 && t && !t->removals.empty()) tag->table_offset = tag->offset;
  tag->offset = stored_to_read(t, tag->offset);
  tag->offset_translated = true;
}

// The node `name` is where its tag says, *text: its header follows the first separator at the
// offset, or within 3 bytes before it. Moves *text to the node's first byte after the separator
// and returns the separator, or null.
char *node_at_offset(char **text, std::string_view name, long min, long max) {
  char *at = *text;
  long back = (*at != '\037' && min > 2) ? 3 : 0;
  search_binding exact{at - back, 0, max + back, 0};
  int64_t pos = find_node_separator(&exact);
  if (pos == -1 || skip_node_separator(at) == 0) return nullptr;
  char *sep = at - back + pos;
  char *header = sep + skip_node_separator(sep);
  long label = node_label_in_line(header);
  if (label == -1) return nullptr;
  const char *found = header + label;
  found += skip_whitespace(found);
  long len = skip_node_characters(found, parse_node_header);
  if (static_cast<size_t>(len) != name.size() || memcmp(found, name.data(), name.size()) != 0)
    return nullptr;
  *text = header;
  return sep;
}

// Moves *text past the separator `sep` of a node found elsewhere than where its tag said; that
// gives flag_position_corrected in *flags when they hold flag_tag_table.
char *node_moved_to(char **text, char *sep, int *flags) {
  *text = sep + skip_node_separator(sep);
  if (*flags & flag_tag_table) *flags |= flag_position_corrected;
  return sep;
}

// The node `name` by its header within [*text - min, *text + max), as node_at_offset does.
char *node_near_offset(char **text, std::string_view name, long min, long max, int *flags) {
  char *at = *text;
  search_binding window{at - min, 0, min + max, 0};
  int64_t found = find_node_in_binding(name, &window);
  if (found == -1) return nullptr;
  return node_moved_to(text, at - min + found, flags);
}

// Finds the separator of the node `name`, whose text is expected at *text, within
// [*text - min, *text + max); moves *text to the node's first byte after the separator and
// returns the separator, or null. A node found elsewhere than where its tag said gets
// flag_position_corrected in *flags when they hold flag_tag_table.
char *locate_node_start(char **text, std::string_view name, long min, long max, int *flags) {
  if (char *sep = node_at_offset(text, name, min, max)) return sep;
  return node_near_offset(text, name, min, max, flags);
}

// The offset in the text as read of `raw`, counted in bytes of the file without the CRs of its
// CR LF line ends; -1 for a negative one. Each CR dropped in reading left one byte of the
// record at the LF after it; what else was dropped (image tags) still counts.
long offset_counted_without_crs(file_buffer *file, long raw) {
  if (raw < 0) return -1;
  if (!file->shifts_without_crs_built) {
    size_t before = 0;
    for (const text_shift &s : file->contents->removals) {
      size_t dropped = s.removed - before;
      before = s.removed;
      size_t cr = static_cast<long>(s.offset) < file->text_length && file->text[s.offset] == '\n';
      if (dropped > cr) removal_record_add(file->shifts_without_crs, s.offset, dropped - cr);
    }
    file->shifts_without_crs_built = true;
  }
  return static_cast<long>(
      translate_stored_offset(file->shifts_without_crs, static_cast<size_t>(raw)));
}

// The separator of the node named `name` found by scanning the whole text, or -1. The first
// scan of a file indexes every node header, so later misses in it cost one lookup each.
long scanned_node_offset(file_buffer *file, std::string_view name) {
  if (!file->nodes_scanned) {
    file_buffer scratch;
    scratch.text = file->text;
    scratch.text_length = file->text_length;
    get_nodes_of_info_file(&scratch);
    for (tag_entry &tag : scratch.tags)
      if (tag.length != 0) file->scanned_nodes.try_emplace(std::move(tag.name), tag.offset);
    file->nodes_scanned = true;
  }
  auto it = file->scanned_nodes.find(std::string(name));
  return it == file->scanned_nodes.end() ? -1 : it->second;
}

// Finds the separator of the node `name` in `file` for a tag at `offset` (in the text as read),
// with *text moved to the node's first byte after it. Offsets are right in most files, and then
// the first look is the only one. A file whose line ends lost their CRs in reading may count
// its offsets either in bytes as stored or in bytes as read, so `table_offset` (the offset as
// the table gave it, -1 when none) is tried too: each exactly before either is searched
// around. A node in neither window is found by scanning the file. --strict-node-location takes
// only what stands exactly at the offset. A node found exactly at one of two differing offsets
// tells the file's convention (file->offsets_without_crs).
char *locate_node(file_buffer *file, char **text, std::string_view name, int *flags, long offset,
                  long table_offset) {
  const long len = file->text_length;
  auto look = [&](long off, bool exact) -> char * {
    if (off < 0 || off >= len) return nullptr;
    *text = file->text + off;
    long min = std::min(strict_node_location_p ? 0 : locate_window, off);
    long max = std::min(strict_node_location_p ? 2 : locate_window, len - off);
    return exact ? node_at_offset(text, name, min, max)
                 : node_near_offset(text, name, min, max, flags);
  };
  char *sep = look(offset, true);
  if (sep || strict_node_location_p) {
    if (!sep) return look(offset, false);
    if (table_offset >= 0 && file->offsets_without_crs < 0 &&
        offset_counted_without_crs(file, table_offset) != offset)
      file->offsets_without_crs = 0;
    return sep;
  }
  long as_given = table_offset < 0 ? offset : offset_counted_without_crs(file, table_offset);
  if (as_given != offset && (sep = look(as_given, true))) {
    file->offsets_without_crs = 1;
    return sep;
  }
  if ((sep = look(offset, false))) return sep;
  if (as_given != offset && (sep = look(as_given, false))) return sep;
  long found = scanned_node_offset(file, name);
  return found == -1 ? nullptr : node_moved_to(text, file->text + found, flags);
}

// The buffer holding a tag's node with its text: `fb` itself or a subfile; null when it cannot
// be read.
file_buffer *file_of_tag(file_buffer *fb, const tag_entry *tag) {
  // The buffer itself is never looked up again: a lookup that found its file changed would
  // forget it under our feet.
  file_buffer *file = fb;
  bool own = tag->file_path == fb->full_path.c_str() || fb->full_path == tag->file_path ||
             fb->requested_name == tag->file_path;
  if (!own)
    file = info_find_file_internal(tag->file_path, 0);
  else if (!fb->text && !info_reload_file_buffer_contents(fb))
    return nullptr;
  return file && file->text ? file : nullptr;
}

} // namespace

locate_result info_locate_tag(file_buffer *fb, tag_entry *tag, node_location *where) {
  file_buffer *file = file_of_tag(fb, tag);
  if (!file) return locate_result::not_found;
  translate_tag_offset(tag, file->contents.get());
  if (tag->offset < 0 || tag->offset >= file->text_length) {
    // An offset outside the text may still name a node that is there.
    if (strict_node_location_p) return locate_result::not_found;
    if (tag->length == 0) return locate_result::anchor;
    tag->length = -1;
  }

  where->file = file;
  where->text = tag->length == -1 ? nullptr : file->text + tag->offset;
  where->flags = 0;
  if (fb->flags & flag_tag_table) {
    where->flags |= flag_tag_table;
    if (fb->flags & flag_tags_indirect) where->flags |= flag_tags_indirect;
  }
  if (file->flags & flag_compressed) where->flags |= flag_compressed;

  // A length learnt earlier no longer fits when the file was read again shorter, or when
  // no separator stands at the offset any more: find the node again.
  if (tag->length > 0) {
    long sep = skip_node_separator(where->text);
    long end = offset_add(offset_add(tag->offset, sep), tag->length);
    if (sep == 0 || end < 0 || end > file->text_length) tag->length = -1;
  }

  if (tag->length == -1) {
    char *sep =
        locate_node(file, &where->text, tag->name, &where->flags, tag->offset, tag->table_offset);
    if (!sep) return locate_result::not_found;
    tag->offset = sep - file->text;
    search_binding rest{file->text, where->text - file->text, file->text_length, 0};
    tag->length = get_node_length(&rest, !file->contents || file->contents->form_feeds);
  } else if (tag->length == 0) {
    return locate_result::anchor;
  } else {
    where->text += skip_node_separator(where->text);
  }
  where->length = tag->length;
  return locate_result::found;
}

namespace {

// The node record of one tag: the steps of a lookup once the tag is chosen.
std::unique_ptr<node> node_of_tag(file_buffer *fb, tag_entry *tag) {
  node_location where;
  switch (info_locate_tag(fb, tag, &where)) {
  case locate_result::not_found:
    return nullptr;
  case locate_result::anchor:
    return find_node_of_anchor(fb, tag);
  case locate_result::found:
    break;
  }
  auto n = std::make_unique<node>();
  n->source_path = where.file->full_path;
  if (where.flags & flag_tags_indirect) n->split_parent = fb->full_path;
  n->name = tag->name;
  n->text = where.text;
  n->length = where.length;
  n->flags = where.flags;
  n->contents = where.file->contents;
  node_set_body_start(n.get());
  return n;
}

} // namespace

// ---------------------------------------------------------------------------
// Remembering buffers.

std::unique_ptr<file_buffer> make_file_buffer() {
  return std::make_unique<file_buffer>();
}

file_buffer *remember_info_file(std::unique_ptr<file_buffer> fb) {
  if (file_checks_held) files_checked.push_back(fb.get()); // just read: current
  info_loaded_files.push_back(std::move(fb));
  size_t n = info_loaded_files.size();
  if (loaded_index_covers(n - 1))
    index_loaded_file(n - 1);
  else
    reset_loaded_index();
  return info_loaded_files.back().get();
}

void forget_info_file(file_buffer *fb) {
  auto it = std::find_if(info_loaded_files.begin(), info_loaded_files.end(),
                         [fb](const std::unique_ptr<file_buffer> &b) { return b.get() == fb; });
  if (it == info_loaded_files.end()) return;
  // Nodes made from the buffer keep its text through their own reference to it.
  info_loaded_files.erase(it);
  std::erase(files_checked, fb);
  reset_loaded_index(); // positions after it moved
  search_texts_changed();
}

void forget_info_file(const char *filename) {
  for (auto &b : info_loaded_files) {
    if (b->requested_name == filename || b->full_path == filename) {
      forget_info_file(b.get());
      return;
    }
  }
}

void free_info_tag(tag_entry *tag) {
  if (tag) tag->name.clear();
}

void free_file_buffer_tags(file_buffer *fb) {
  drop_tag_index(fb);
  fb->tags.clear();
  fb->tags_built = false;
  fb->subfile_paths.clear();
}

// ---------------------------------------------------------------------------
// Finding and loading files.

std::unique_ptr<file_buffer> info_load_file_internal(const char *filename, int get_tags) {
  std::string fullpath = info_find_fullpath(filename);
  struct stat st;
  if (stat(fullpath.c_str(), &st) != 0) {
    // Try once more with the last component in lower case.
    std::string lower = filename;
    size_t slash = lower.rfind('/');
    for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < lower.size(); i++)
      if (lower[i] >= 'A' && lower[i] <= 'Z') lower[i] = static_cast<char>(lower[i] - 'A' + 'a');
    fullpath = info_find_fullpath(lower);
    if (stat(fullpath.c_str(), &st) != 0) {
      filesys_error_number = errno;
      return nullptr;
    }
  }
  bool compressed = false;
  std::optional<file_text> t = filesys_read_info_file(fullpath.c_str(), st, &compressed);
  if (!t) return nullptr;
  auto fb = make_file_buffer();
  fb->requested_name = filename;
  fb->full_path = fullpath;
  fb->status = st;
  set_buffer_text(fb.get(), std::make_shared<file_text>(std::move(*t)));
  if (compressed) fb->flags |= flag_compressed;
  if (get_tags) build_tags_and_nodes(fb.get());
  return fb;
}

std::unique_ptr<file_buffer> info_load_file(const char *filename) {
  return info_load_file_internal(filename, 1);
}

bool info_reload_file_buffer_contents(file_buffer *fb) {
  if (fb->flags & flag_man_page) return fb->text != nullptr;
  fb->flags &= ~flag_compressed;
  bool compressed = false;
  std::optional<file_text> t =
      filesys_read_info_file(fb->full_path.c_str(), fb->status, &compressed);
  if (!t) return false;
  set_buffer_text(fb, std::make_shared<file_text>(std::move(*t)));
  if (compressed) fb->flags |= flag_compressed;
  return true;
}

namespace {

bool checked_in_hold(const file_buffer *fb) {
  return file_checks_held &&
         std::find(files_checked.begin(), files_checked.end(), fb) != files_checked.end();
}

// The loaded buffer at position `i`, made current: read again when its text was collected,
// with its tag table when asked for. Null when it cannot be had (filesys_error_number tells
// why) or, with *changed set, when its file changed on disk and the buffer was forgotten.
file_buffer *current_buffer(size_t i, const char *filename, int get_tags, bool *changed) {
  *changed = false;
  file_buffer *fb = info_loaded_files[i].get();
  if (dir_name_p(filename_non_directory(filename)) || (fb->flags & flag_man_page)) return fb;
  struct stat st;
  bool unchanged = checked_in_hold(fb);
  if (!unchanged) {
    if (stat(fb->full_path.c_str(), &st) != 0) {
      filesys_error_number = errno;
      return nullptr;
    }
    unchanged = st.st_size == fb->status.st_size && st.st_mtime == fb->status.st_mtime;
    if (unchanged && file_checks_held) files_checked.push_back(fb);
  }
  if (unchanged) {
    if (!fb->text && !info_reload_file_buffer_contents(fb)) return nullptr;
    if (get_tags && !fb->tags_built) build_tags_and_nodes(fb);
    return fb;
  }
  // Changed on disk: this very buffer is replaced by a new one.
  forget_info_file(fb);
  *changed = true;
  return nullptr;
}

} // namespace

file_buffer *info_find_file_internal(const char *filename, int get_tags) {
  if (!filename) return nullptr;
  bool changed = false;
  size_t i = first_loaded_match(filename);
  if (i != npos_index) {
    file_buffer *fb = current_buffer(i, filename, get_tags, &changed);
    if (fb || !changed) return fb;
  }

  std::unique_ptr<file_buffer> fb;
  if (is_manpages_name(filename)) {
    if (create_manpage_file_buffer_hook) fb = create_manpage_file_buffer_hook();
  } else {
    // A file loaded before under another name is not read a second time.
    if (!changed) {
      std::string fullpath = info_find_fullpath(filename);
      size_t j = fullpath == filename ? npos_index : first_loaded_match(fullpath);
      if (j != npos_index && info_loaded_files[j]->full_path == fullpath) {
        file_buffer *same = current_buffer(j, filename, get_tags, &changed);
        if (same || !changed) return same;
      }
    }
    fb = info_load_file_internal(filename, get_tags);
  }
  if (!fb) return nullptr;
  return remember_info_file(std::move(fb));
}

void info_hold_file_checks(bool hold) {
  file_checks_held = hold;
  files_checked.clear();
}

bool info_file_checks_held() {
  return file_checks_held;
}

file_buffer *info_find_file(const char *filename) {
  return info_find_file_internal(filename, 1);
}

// ---------------------------------------------------------------------------
// Tag tables.

long get_node_length(const search_binding *binding, bool form_feeds) {
  const char *p = binding->text + binding->start;
  const char *end = binding->text + binding->end;
  // The node ends at the first separator byte, a form feed or the unit separator.
  if (p >= end) return 0;
  auto unit = static_cast<const char *>(memchr(p, '\037', static_cast<size_t>(end - p)));
  const char *limit = unit ? unit : end;
  if (!form_feeds) return limit - p;
  auto feed = static_cast<const char *>(memchr(p, '\f', static_cast<size_t>(limit - p)));
  return (feed ? feed : limit) - p;
}

void get_nodes_of_info_file(file_buffer *fb) {
  drop_tag_index(fb);
  search_binding b{fb->text, 0, fb->text_length, 0};
  int64_t pos;
  while ((pos = find_node_separator(&b)) != -1) {
    long after = pos + skip_node_separator(fb->text + pos);
    b.start = after;
    const char *line = fb->text + after;
    long label = node_label_in_line(line);
    bool anchor = false;
    if (label == -1) {
      label = ref_label_in_line(line);
      anchor = true;
    }
    if (label == -1) continue;
    const char *name = line + label;
    name += skip_whitespace(name);
    size_t limit = static_cast<size_t>(fb->text + fb->text_length - name);
    long len = skip_node_characters(name, limit, parse_node_default);
    tag_entry tag;
    tag.file_path = fb->full_path.c_str();
    tag.name.assign(name, static_cast<size_t>(len));
    tag.offset = pos;
    search_binding rest{fb->text, after, fb->text_length, 0};
    tag.length = anchor ? 0 : get_node_length(&rest, !fb->contents || fb->contents->form_feeds);
    tag.offset_translated = true;
    fb->tags.push_back(std::move(tag));
  }
}

void get_nodes_of_tags_table(file_buffer *fb, const search_binding *table) {
  drop_tag_index(fb);
  search_binding b = *table;
  b.flags |= search_fold_case;
  int64_t pos = find_tags_table(&b);
  if (pos == -1) return;
  long p = pos + skip_node_separator(fb->text + pos);
  p += skip_line(fb->text + p); // the "Tag Table:" line
  // An entry a line (the last may end without a newline): the table's storage is had once
  // and never moves while its pages are brought in.
  size_t lines = 1;
  for (const char *c = fb->text + p, *end = fb->text + table->end; c < end; c++)
    lines += *c == '\n';
  fb->tags.reserve(fb->tags.size() + lines);
  // The entries' storage is brought in while they are made.
  pages_brought_in_beside storage(fb->tags.data() + fb->tags.size(),
                                  (fb->tags.capacity() - fb->tags.size()) * sizeof(tag_entry));
  // Offsets into a text read as stored need no translation.
  const bool as_read = !fb->contents || fb->contents->removals.empty();
  bool made = false;
  while (p >= 0 && p < table->end)
    p = read_tag_line(fb, p, &made, as_read);
}

void get_tags_of_indirect_tags_table(file_buffer *fb, const search_binding *indirect,
                                     const search_binding *table) {
  get_nodes_of_tags_table(fb, table);

  struct subfile {
    std::string name;
    long first;
  };
  std::vector<subfile> subfiles;
  for (long p = indirect->start; p < indirect->end;) {
    const char *line = fb->text + p;
    long next = next_line(fb, p);
    auto colon = static_cast<const char *>(memchr(line, ':', static_cast<size_t>(next - p)));
    if (!colon) break;
    errno = 0;
    long first = strtol(colon + 1, nullptr, 10);
    if (errno == ERANGE) first = first < 0 ? LONG_MIN : LONG_MAX;
    subfiles.push_back({std::string(line, static_cast<size_t>(colon - line)), first});
    p = next;
  }
  if (subfiles.empty()) {
    free_file_buffer_tags(fb);
    return;
  }

  // Each subfile begins with a preamble as long as the main file's, in bytes as stored.
  search_binding whole{fb->text, 0, fb->text_length, 0};
  int64_t first_sep = find_node_separator(&whole);
  long preamble = first_sep == -1 ? 0 : read_to_stored(fb->contents.get(), first_sep);

  size_t slash = fb->full_path.rfind('/');
  for (const subfile &s : subfiles) {
    if (slash == std::string::npos)
      fb->subfile_paths.push_back(s.name);
    else
      fb->subfile_paths.push_back(fb->full_path.substr(0, slash) + "/" + s.name);
  }

  // Each tag belongs to the last subfile in list order whose first byte is at most the tag's
  // offset: the subfiles sorted by first byte, with the largest list index of each prefix.
  std::vector<size_t> order(subfiles.size());
  for (size_t i = 0; i < order.size(); i++)
    order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return subfiles[a].first < subfiles[b].first; });
  std::vector<size_t> last_index(order.size());
  for (size_t k = 0; k < order.size(); k++)
    last_index[k] = k == 0 ? order[0] : std::max(last_index[k - 1], order[k]);

  for (tag_entry &tag : fb->tags) {
    auto it = std::upper_bound(order.begin(), order.end(), tag.offset,
                               [&](long off, size_t i) { return off < subfiles[i].first; });
    if (it == order.begin()) {
      // A tag before the first subfile: the table cannot be trusted at all.
      free_file_buffer_tags(fb);
      return;
    }
    size_t which = last_index[static_cast<size_t>(it - order.begin()) - 1];
    tag.file_path = fb->subfile_paths[which].c_str();
    long rel = offset_sub(tag.offset, subfiles[which].first);
    tag.offset = rel < 0 ? -1 : offset_add(rel, preamble);
    // A table counting bytes as read counts the preamble so too.
    tag.table_offset = rel < 0 || first_sep == -1 ? -1 : offset_add(rel, first_sep);
    tag.offset_translated = false; // done against the subfile's own text when it is read
  }
  fb->flags |= flag_tags_indirect;
}

namespace {

void build_tags(file_buffer *fb) {
  free_file_buffer_tags(fb);
  fb->flags &= ~(flag_tag_table | flag_tags_indirect);
  if (!fb->text) return;
  const long len = fb->text_length;
  const char *text = fb->text;

  auto scan = [&] { get_nodes_of_info_file(fb); };

  search_binding b{text, len, std::max(0L, len - tags_window), search_fold_case};
  int64_t end_match;
  if (search_backward(end_tags_label, &b, &end_match) != search_found) return scan();

  const long end_label_len = static_cast<long>(sizeof end_tags_label - 1);
  search_binding sb{text, std::max<int64_t>(0, end_match - (5 + end_label_len)), end_match, 0};
  int64_t table_end = find_node_separator(&sb);
  if (table_end == -1) return scan();

  search_binding tb{text, table_end, 0, search_fold_case};
  int64_t tags_match;
  if (search_backward(tags_label, &tb, &tags_match) != search_found) return scan();
  const long tags_label_len = static_cast<long>(sizeof tags_label - 1);
  search_binding ssb{text, std::max<int64_t>(0, tags_match - (5 + tags_label_len)), tags_match, 0};
  int64_t table_start = find_node_separator(&ssb);
  if (table_start == -1) return scan();

  fb->flags |= flag_tag_table;
  search_binding table{text, table_start, table_end, 0};
  if (!at_indirect_label(text + tags_match)) {
    get_nodes_of_tags_table(fb, &table);
    if (fb->contents && !fb->contents->removals.empty())
      for (tag_entry &tag : fb->tags)
        translate_tag_offset(&tag, fb->contents.get());
    return;
  }

  search_binding ib{text, table_start, 0, search_fold_case};
  int64_t ind_match;
  if (search_backward(indirect_label, &ib, &ind_match) != search_found) return;
  // The backward search reports the offset just past the label: the list starts there.
  search_binding indirect{text, ind_match, table_start, 0};
  get_tags_of_indirect_tags_table(fb, &indirect, &table);
}

} // namespace

void build_tags_and_nodes(file_buffer *fb) {
  build_tags(fb);
  // Built, even when the table came out empty: it is not built again for every lookup.
  fb->tags_built = fb->text != nullptr;
}

namespace {

// A hash of the name, eight bytes at a time.
uint32_t tag_name_hash(std::string_view name) {
  constexpr uint64_t mix = 0xbf58476d1ce4e5b9u;
  uint64_t h = 0x9e3779b97f4a7c15u ^ name.size();
  const char *p = name.data();
  size_t n = name.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    memcpy(&word, p, 8);
    h = (h ^ word) * mix;
    h ^= h >> 29;
  }
  if (n > 0) {
    uint64_t word = 0;
    for (size_t i = 0; i < n; i++)
      word |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    h = (h ^ word) * mix;
    h ^= h >> 29;
  }
  h *= 0x94d049bb133111ebu;
  return static_cast<uint32_t>(h >> 32);
}

// A slot of the name index holds the tag's position + 1 in its low bits, as many as the
// positions need, and the high bits of the hash of its name above them, so that a probe
// compares names mostly only where they are the same.
uint32_t hash_bits_mask(size_t tags) {
  int bits = std::bit_width(tags + 1);
  return bits >= 32 ? 0 : ~((uint32_t{1} << bits) - 1);
}

void build_tag_index(file_buffer *fb) {
  size_t size = 16;
  while (size < fb->tags.size() * 2)
    size *= 2;
  fb->tag_index.assign(size, 0);
  fb->first_of_name.assign(fb->tags.size(), false);
  const size_t mask = size - 1;
  const uint32_t hash_bits = hash_bits_mask(fb->tags.size());
  // The slots a large table's names fall in are anywhere in a table larger than the caches:
  // each name's hash is worked out a few names ahead, and its slot asked for meanwhile.
  constexpr size_t ahead = 8;
  uint32_t hashes[ahead];
  auto look_ahead = [&](size_t i) {
    if (i >= fb->tags.size()) return;
    hashes[i % ahead] = tag_name_hash(fb->tags[i].name);
    __builtin_prefetch(&fb->tag_index[hashes[i % ahead] & mask], 1);
  };
  for (size_t i = 0; i < ahead; i++)
    look_ahead(i);
  for (size_t i = 0; i < fb->tags.size(); i++) {
    const std::string &name = fb->tags[i].name;
    const uint32_t hash = hashes[i % ahead];
    look_ahead(i + ahead);
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      uint32_t entry = fb->tag_index[slot];
      if (entry == 0) {
        fb->tag_index[slot] = (hash & hash_bits) | static_cast<uint32_t>(i + 1);
        fb->first_of_name[i] = true;
        break;
      }
      // A later tag of a name already there is never found by name.
      if (((entry ^ hash) & hash_bits) == 0 && fb->tags[(entry & ~hash_bits) - 1].name == name)
        break;
    }
  }
  fb->tag_index_built = true;
}

} // namespace

tag_entry *info_tag_of_name(file_buffer *fb, std::string_view nodename, size_t guess) {
  if (guess < fb->tags.size() && fb->tag_index_built && fb->first_of_name[guess] &&
      fb->tags[guess].name == nodename)
    return &fb->tags[guess];
  return info_tag_of_name(fb, nodename);
}

tag_entry *info_tag_of_name(file_buffer *fb, std::string_view nodename) {
  // Positions are kept in 32 bits; no table that fits in memory has more tags.
  if (fb->tags.empty() || fb->tags.size() >= UINT32_MAX) return nullptr;
  if (!fb->tag_index_built) build_tag_index(fb);
  const size_t mask = fb->tag_index.size() - 1;
  const uint32_t hash = tag_name_hash(nodename);
  const uint32_t hash_bits = hash_bits_mask(fb->tags.size());
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    uint32_t entry = fb->tag_index[slot];
    if (entry == 0) return nullptr;
    if (((entry ^ hash) & hash_bits) != 0) continue;
    tag_entry *tag = &fb->tags[(entry & ~hash_bits) - 1];
    if (tag->name == nodename) return tag;
  }
}

// ---------------------------------------------------------------------------
// Nodes.

void node_set_body_start(node *n) {
  const char *p = n->text;
  const char *end = n->text + n->length;
  p += skip_node_separator(n->text);
  if (p > end) p = end;
  auto nl = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
  if (!nl) {
    n->body_start = n->length;
    return;
  }
  p = nl + 1;
  if (p < end && *p == '\n') p++;
  n->body_start = p - n->text;
}

char *adjust_nodestart(node *n, long min, long max) {
  char *sep = locate_node_start(&n->text, n->name, min, max, &n->flags);
  if (sep) node_set_body_start(n);
  return sep;
}

std::unique_ptr<node> find_node_of_anchor(file_buffer *fb, tag_entry *tag) {
  // The node holding the anchor is the nearest real node before it in the same (sub)file.
  // Whether a tag is an anchor never changes, so that is worked out once for all tags.
  const size_t none = static_cast<size_t>(-1);
  std::vector<size_t> &owner = fb->anchor_owner;
  if (owner.size() != fb->tags.size()) {
    owner.assign(fb->tags.size(), none);
    for (size_t k = 1; k < fb->tags.size(); k++) {
      const tag_entry &prev = fb->tags[k - 1];
      if (prev.file_path != fb->tags[k].file_path) continue;
      owner[k] = prev.length != 0 ? k - 1 : owner[k - 1];
    }
  }
  size_t i = static_cast<size_t>(tag - fb->tags.data());
  if (i >= owner.size() || owner[i] == none) return nullptr;
  tag_entry *node_tag = &fb->tags[owner[i]];
  std::unique_ptr<node> n = node_of_tag(fb, node_tag);
  if (!n) return nullptr;
  long anchor_offset = tag->offset;
  file_buffer *file = tag->table_offset >= 0 ? file_of_tag(fb, node_tag) : nullptr;
  long without_crs = file ? offset_counted_without_crs(file, tag->table_offset) : anchor_offset;
  if (without_crs != anchor_offset) {
    // The two ways of counting disagree here: the first nodes after the anchor in its file
    // that are not located yet tell which one the table uses.
    for (size_t k = owner[i] + 1, probes = 0;
         file->offsets_without_crs < 0 && k < fb->tags.size() && probes < 4; k++) {
      tag_entry &next = fb->tags[k];
      if (next.file_path != node_tag->file_path) break;
      if (next.length != -1) continue;
      node_location ignored;
      info_locate_tag(fb, &next, &ignored);
      probes++;
      file = file_of_tag(fb, node_tag);
      if (!file) break;
    }
    if (file && file->offsets_without_crs == 1) anchor_offset = without_crs;
  }
  long point = offset_sub(offset_sub(anchor_offset, node_tag->offset), 2);
  if (static_cast<unsigned long>(point) >= static_cast<unsigned long>(n->length))
    point = n->length - 1;
  n->initial_point = std::max(point, 0L);
  n->flags |= flag_from_anchor;
  return n;
}

std::unique_ptr<node> info_node_of_file_buffer_tags(file_buffer *fb, const char *nodename) {
  tag_entry *tag = info_tag_of_name(fb, nodename);
  if (!tag) return nullptr;
  return node_of_tag(fb, tag);
}

std::unique_ptr<node> info_get_node_of_file_buffer(const char *nodename, file_buffer *fb) {
  if (!fb) return nullptr;
  if (!fb->text && !info_reload_file_buffer_contents(fb)) return nullptr;
  if (!fb->text) return nullptr;
  if (!nodename) nodename = "Top";
  if (strcmp(nodename, "*") == 0) {
    auto n = std::make_unique<node>();
    n->source_path = fb->full_path;
    n->name.assign(1, '*');
    n->text = fb->text;
    n->length = fb->text_length;
    n->contents = fb->contents;
    node_set_body_start(n.get());
    return n;
  }
  if (fb->flags & flag_man_page)
    return get_manpage_node_hook ? get_manpage_node_hook(fb, nodename) : nullptr;
  if (!fb->tags.empty()) return info_node_of_file_buffer_tags(fb, nodename);
  return nullptr;
}

std::unique_ptr<node> info_get_node(const char *filename, const char *nodename, int mode) {
  info_recent_file_error.reset();
  info_parse_node(nodename ? nodename : "", mode);
  std::string file = filename ? filename : "";
  if (info_parsed_filename && !info_parsed_filename->empty()) file = *info_parsed_filename;
  std::optional<std::string> name = info_parsed_nodename;
  if (name && name->empty()) name.reset();

  if (file.empty()) file = "dir";
  if (dir_name_p(file.c_str())) maybe_build_dir_node(file.c_str());

  file_buffer *fb = info_find_file(file.c_str());
  std::unique_ptr<node> n;
  if (fb) {
    n = info_get_node_of_file_buffer(name ? name->c_str() : nullptr, fb);
  } else {
    // A file that is there but refused (a FIFO, a device) is no man page name:
    // the formatter would only open the same thing.
    if (make_manpage_node_hook && filesys_error_number != filesys_error_not_regular)
      n = make_manpage_node_hook(file.c_str());
    if (!n) {
      if (filesys_error_number)
        info_recent_file_error = filesys_error_string(file.c_str(), filesys_error_number);
      return nullptr;
    }
  }

  if (!n && fb && !is_manpages_name(file.c_str()) &&
      (!name || strcasecmp(name->c_str(), "Top") == 0)) {
    for (const char *top : {"Top", "top", "TOP"}) {
      n = info_get_node_of_file_buffer(top, fb);
      if (n) break;
    }
  }
  return n;
}
