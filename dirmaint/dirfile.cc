// The dir-file model: lines, nodes and sections, entry blocks of Info files,
// menu-line comparison, deletion, merge, new sections and the new text.
#include "dirmaint/dirfile.h"

#include <algorithm>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <libintl.h>
#include <map>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "dirmaint/diag.h"
#include "dirmaint/fileio.h"
#include "lib/mbscasecmp.h"
#include "lib/mbslen.h"
#include "lib/mbsncasecmp.h"

// Splits a dir file into line records that point into the caller's buffer, and groups them by
// index into nodes and menu sections. Changes are only marked on the records: a line is flagged as
// deleted, and new entries and sections are hung before a line. build_dir_text then produces the
// result in one pass. The buffer must outlive the records, and no line may be inserted or removed
// after parsing, since sections hold indices. merge_new_entries has to run before
// place_new_sections, because it clears the missing mark that decides which sections are created.
#define _(s) gettext(s)

namespace dirmaint {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool is_menu_item(const dir_line &line) {
  return line.size > 0 && line.start[0] == '*';
}

// Bytes taken by the first n characters of a NUL-terminated string.
size_t bytes_of_characters(const char *s, size_t n) {
  size_t len = std::strlen(s);
  if (MB_CUR_MAX == 1) return std::min(n, len);
  std::mbstate_t state{};
  size_t off = 0;
  while (n > 0 && off < len) {
    size_t k = std::mbrlen(s + off, len - off, &state);
    // An invalid byte counts as one character, and the state is reset because it is undefined
    // after such an error. An incomplete sequence at the end counts as one character that takes
    // all remaining bytes.
    if (k == static_cast<size_t>(-1)) {
      k = 1;
      state = std::mbstate_t{};
    } else if (k == static_cast<size_t>(-2)) {
      k = len - off;
    } else if (k == 0) {
      break;
    }
    off += k;
    n--;
  }
  return off;
}

// Answers "does this entry's range hold a target of that name" for many
// entries and sections without walking long target lists again and again.
class range_names {
public:
  // The set of names is built once for each pair of range ends, so entries that share a range
  // share the set. It holds views of the target names: no target may be renamed, and no range
  // extended, while the cache lives.
  bool wants(const new_entry &entry, std::string_view name) {
    auto key = std::make_pair(entry.sections_first, entry.sections_end);
    auto found = cache_.find(key);
    if (found == cache_.end()) {
      std::unordered_set<std::string_view> names;
      for (const target_section *t = entry.sections_first; t && t != entry.sections_end;
           t = t->next)
        names.insert(t->name);
      found = cache_.emplace(key, std::move(names)).first;
    }
    return found->second.count(name) != 0;
  }

private:
  std::map<std::pair<const target_section *, const target_section *>,
           std::unordered_set<std::string_view>>
      cache_;
};

} // namespace

target_section *target_list::push(std::string name, int missing) {
  // A deque keeps its elements in place when it grows at the end, so the next links and the range
  // pointers held by entries stay valid after later pushes.
  store.emplace_back();
  target_section *t = &store.back();
  t->name = std::move(name);
  t->missing = missing;
  t->next = head;
  head = t;
  return t;
}

new_entry *entry_list::push(std::string text) {
  store.emplace_back();
  new_entry *e = &store.back();
  e->text = std::move(text);
  e->next = head;
  head = e;
  count++;
  return e;
}

bool entry_wants_section(const new_entry &entry, std::string_view name) {
  for (const target_section *t = entry.sections_first; t && t != entry.sections_end; t = t->next)
    if (t->name == name) return true;
  return false;
}

dir_lines findlines(const char *text, size_t size) {
  // One allocation of the exact size: a dir file of many thousand lines is
  // otherwise copied again and again while the array grows.
  size_t newlines = static_cast<size_t>(std::count(text, text + size, '\n'));
  dir_lines lines;
  lines.resize(newlines + (size > 0 && text[size - 1] != '\n') + 1);
  size_t pos = 0, n = 0;
  while (pos < size) {
    const void *nl = std::memchr(text + pos, '\n', size - pos);
    size_t end = nl ? static_cast<size_t>(static_cast<const char *>(nl) - text) : size;
    dir_line &line = lines[n++];
    line.start = text + pos;
    line.end = nl ? line_end::lf : line_end::none;
    // A carriage return before the newline (or ending the text) belongs to
    // the line end.
    if (end > pos && text[end - 1] == '\r') {
      end--;
      line.end = line_end::crlf;
    }
    line.size = static_cast<uint32_t>(end - pos);
    pos = nl ? static_cast<size_t>(static_cast<const char *>(nl) - text) + 1 : size;
  }
  return lines;
}

std::vector<dir_node> parse_dir_file(const std::vector<dir_line> &lines) {
  std::vector<dir_node> nodes;
  size_t count = line_count(lines);
  bool header_next = false;
  for (size_t i = 0; i < count; i++) {
    std::string_view line = lines[i].view();
    if (header_next) {
      dir_node &node = nodes.back();
      // Each further "Node:" on the header line overwrites the name, so the last one counts. From
      // "File: dir,\tNode: Top" the name is "Top"; a comma, tab or NUL ends it.
      for (size_t p = line.find("Node:"); p != std::string_view::npos;
           p = line.find("Node:", p + 1)) {
        size_t q = p + 5;
        while (q < line.size() && (line[q] == ' ' || line[q] == '\t'))
          q++;
        size_t e = q;
        while (e < line.size() && line[e] != '\0' && line[e] != ',' && line[e] != '\n' &&
               line[e] != '\t')
          e++;
        node.name.assign(line.substr(q, e - q));
        node.has_name = true;
      }
      header_next = false;
    }
    // A separator closes the open node and its last section at this index, and makes the next line
    // the header of a new node. Lines before the first separator belong to no node.
    if (!line.empty() && line[0] == '\x1f') {
      if (!nodes.empty()) {
        nodes.back().end_line = i;
        if (!nodes.back().sections.empty()) nodes.back().sections.back().end_line = i;
      }
      nodes.emplace_back();
      nodes.back().start_line = i;
      header_next = true;
    }
    if (nodes.empty()) continue;
    dir_node &node = nodes.back();
    if (starts_with(line, "* Menu:")) node.menu_start = i + 1;
    // Once the menu has begun, a non-empty line that starts with neither '*' nor a blank is a
    // heading. With headings at indices 10 and 15, the first section has start_line 11 and
    // end_line 15.
    if (node.menu_start != no_menu && !line.empty() && line[0] != '*' && line[0] != ' ' &&
        line[0] != '\t') {
      if (!node.sections.empty()) node.sections.back().end_line = i;
      dir_section section;
      section.name.assign(line);
      section.start_line = i + 1;
      node.sections.push_back(std::move(section));
    }
  }
  if (!nodes.empty()) {
    nodes.back().end_line = count;
    if (!nodes.back().sections.empty()) nodes.back().sections.back().end_line = count;
  }
  return nodes;
}

size_t parse_input(const std::vector<dir_line> &lines, target_list &targets, entry_list &entries,
                   int /*delete_flag*/) {
  const std::string_view section_tag = "INFO-DIR-SECTION ";
  // Sections named on the command line (or found by --regex) win over the
  // Info file's own.
  bool read_sections = targets.head == nullptr;
  target_section *range_first = targets.head;
  target_section *range_end = nullptr;
  bool block_since_section = false;
  bool open = false;
  size_t entry_start = 0;
  size_t found = 0;
  size_t count = line_count(lines);
  for (size_t i = 0; i < count; i++) {
    std::string_view line = lines[i].view();
    if (read_sections && starts_with(line, section_tag)) {
      target_section *before = targets.head;
      target_section *t = targets.push(std::string(line.substr(section_tag.size())), 1);
      if (block_since_section) range_end = before;
      block_since_section = false;
      range_first = t;
    } else if (line == "START-INFO-DIR-ENTRY") {
      if (targets.head == nullptr) range_first = targets.push("Miscellaneous", 1);
      if (open) fatal("%s", _("START-INFO-DIR-ENTRY without matching END-INFO-DIR-ENTRY"));
      open = true;
      block_since_section = true;
      entry_start = i + 1;
    } else if (open &&
               ((starts_with(line, "* ") && i > entry_start) || line == "END-INFO-DIR-ENTRY")) {
      // The entry's lines, each ended by a newline alone.
      std::string text;
      for (size_t k = entry_start; k < i; k++) {
        text.append(lines[k].start, lines[k].size);
        text += '\n';
      }
      new_entry *e = entries.push(std::move(text));
      e->sections_first = range_first;
      e->sections_end = range_end;
      found++;
      if (line == "END-INFO-DIR-ENTRY")
        open = false;
      else
        entry_start = i;
    }
  }
  if (open) fatal("%s", _("START-INFO-DIR-ENTRY without matching END-INFO-DIR-ENTRY"));
  return found;
}

// A colon sorts before every other byte, so "* Make:" precedes "* Make-doc:". Other bytes compare
// as signed values, which puts those from 0x80 up before ASCII. When the shorter line is a prefix
// of the longer, neither is less.
int menu_line_lessp(const char *a, size_t la, const char *b, size_t lb) {
  size_t n = std::min(la, lb);
  for (size_t i = 0; i < n; i++) {
    bool ca = a[i] == ':', cb = b[i] == ':';
    if (ca && !cb) return 1;
    if (cb && !ca) return 0;
    signed char sa = static_cast<signed char>(a[i]), sb = static_cast<signed char>(b[i]);
    if (sa < sb) return 1;
    if (sa > sb) return 0;
  }
  return 0;
}

int menu_line_equal(const char *a, size_t la, const char *b, size_t lb) {
  // An empty entry names no item: it must never take an old item's place.
  if (la == 0 || lb == 0) return 0;
  // Lines are equal once they agree up to a shared colon, whatever follows it: "* Make: (make)."
  // equals "* Make: (gmake).". A difference before that decides against it.
  size_t n = std::min(la, lb);
  for (size_t i = 0; i < n; i++) {
    if (a[i] == ':' && b[i] == ':') return 1;
    if (a[i] != b[i]) return 0;
  }
  return 1;
}

int menu_item_equal(std::string_view item, char terminator, const char *name) {
  if (!remove_exactly) {
    // Ignore any directory part in front of the document's name.
    size_t term = item.find(terminator);
    // Only the part before the terminator is searched, so a slash in the description has no
    // effect.
    std::string_view head = item.substr(0, term);
    size_t slash = head.rfind('/');
    if (slash != std::string_view::npos) item.remove_prefix(slash + 1);
  }
  // A NUL-terminated copy keeps every comparison within the line.
  std::string text(item);
  // The length is in characters, as mbsncasecmp needs. It is turned into bytes on the item's own
  // text, because letters that differ only in case may differ in byte length.
  size_t n = mbslen(name);
  if (mbsncasecmp(text.c_str(), name, n) != 0) return 0;
  std::string_view rest = std::string_view(text).substr(bytes_of_characters(text.c_str(), n));
  // The terminator must directly follow the name or one known suffix. For the name "make",
  // "Make.info.gz)" matches through ".info.gz", while "makefile)" fails because "file" is no
  // suffix. The size test keeps rest[k] inside the text.
  static const char *const suffixes[] = {"", ".info.gz", ".info", ".inf", ".gz"};
  for (const char *suffix : suffixes) {
    size_t k = std::strlen(suffix);
    if (rest.size() > k && strncasecmp(rest.data(), suffix, k) == 0 && rest[k] == terminator)
      return 1;
  }
  return 0;
}

int mark_entry_for_deletion(std::vector<dir_line> &lines, const char *name) {
  int any = 0;
  size_t count = line_count(lines);
  for (size_t i = 0; i < count; i++) {
    dir_line &line = lines[i];
    std::string_view text = line.view();
    if (is_menu_item(line)) {
      size_t p = 1;
      while (p < text.size() && text[p] == ' ')
        p++;
      size_t colon = text.find(':', p);
      if (colon == std::string_view::npos) continue;
      bool match = false;
      // In the "* name::" form the item name is also the document name. Otherwise the name is
      // looked for in the parentheses after the colon, as in "* Make: (make.info).", and an item
      // without them is left alone.
      if (colon + 1 < text.size() && text[colon + 1] == ':') {
        match = menu_item_equal(text.substr(p), ':', name);
      } else {
        size_t q = colon + 1;
        while (q < text.size() && text[q] == ' ')
          q++;
        if (q < text.size() && text[q] == '(')
          match = menu_item_equal(text.substr(q + 1), ')', name);
      }
      if (match) {
        line.deleted = true;
        any = 1;
      }
    } else if (i > 0 && !text.empty() && (text[0] == ' ' || text[0] == '\t')) {
      // An indented line takes over the flag of the line above it, so a deletion runs down through
      // the whole description and stops at an empty line or the next item.
      line.deleted = lines[i - 1].deleted;
    }
  }
  return any;
}

std::string strip_info_suffix(std::string_view name) {
  std::string s(name);
  static const char *const compression[] = {".gz", ".xz", ".bz2", ".lz", ".lzma"};
  for (const char *suffix : compression) {
    size_t k = std::strlen(suffix);
    // At most one compression suffix goes, then one Info suffix: "make.info.gz" becomes
    // "make.info" and then "make". The strict size tests keep a name that is nothing but a suffix,
    // such as ".gz", from becoming empty.
    if (s.size() > k && s.compare(s.size() - k, k, suffix) == 0) {
      s.resize(s.size() - k);
      break;
    }
  }
  if (s.size() > 5 && s.compare(s.size() - 5, 5, ".info") == 0)
    s.resize(s.size() - 5);
  else if (s.size() > 4 && s.compare(s.size() - 4, 4, ".inf") == 0)
    s.resize(s.size() - 4);
  return s;
}

std::string extract_menu_item_name(std::string_view text) {
  size_t p = 0;
  if (p < text.size() && text[p] == '*') p++;
  while (p < text.size() && text[p] == ' ')
    p++;
  size_t colon = text.find(':', p);
  // Without a colon, the rest of the text is the name.
  return std::string(text.substr(p, colon == std::string_view::npos ? text.npos : colon - p));
}

std::string extract_menu_file_name(std::string_view line) {
  // Only the first line is searched, so parentheses in a continuation line are not taken for the
  // file name.
  size_t nl = line.find('\n');
  line = line.substr(0, nl);
  size_t open = line.find('(');
  if (open == std::string_view::npos) return "(none)";
  size_t close = line.find(')', open + 1);
  if (close == std::string_view::npos) return "(none)";
  return std::string(line.substr(open + 1, close - open - 1));
}

void insert_entry_here(new_entry *entry, size_t index, dir_lines &lines) {
  line_additions &line = lines.additions(index);
  std::vector<new_entry *> &slots = line.entries_before;
  const std::string &text = entry->text;
  auto sorts_before = [&text](const new_entry *slot) {
    return menu_line_lessp(text.data(), text.size(), slot->text.data(), slot->text.size()) != 0;
  };
  auto pos = slots.begin();
  if (line.entries_unordered) {
    pos = std::find_if(slots.begin(), slots.end(), sorts_before);
  } else {
    // While the slots are in text order, the entries this one sorts before
    // are exactly a tail of them.
    pos = std::partition_point(slots.begin(), slots.end(),
                               [&](const new_entry *slot) { return !sorts_before(slot); });
    if (pos != slots.begin()) {
      const std::string &prev = (*(pos - 1))->text;
      if (prev.size() > text.size() && prev.compare(0, text.size(), text) == 0)
        line.entries_unordered = true;
    }
  }
  slots.insert(pos, entry);
}

int compare_section_names(const target_section *a, const target_section *b) {
  return std::strcmp(a->name.c_str(), b->name.c_str());
}

namespace {
std::string name_part(const std::string &text) {
  return text.substr(0, text.find(':'));
}
} // namespace

int compare_entries_text(const new_entry *a, const new_entry *b) {
  std::string na = name_part(a->text), nb = name_part(b->text);
  // Only as many characters as the shorter name has are compared, ignoring case, so "make" and
  // "Makefile" tie.
  size_t n = std::min(mbslen(na.c_str()), mbslen(nb.c_str()));
  return mbsncasecmp(na.c_str(), nb.c_str(), n);
}

void remove_empty_sections(const std::vector<dir_node> &nodes, std::vector<dir_line> &lines) {
  for (const dir_node &node : nodes)
    for (const dir_section &section : node.sections) {
      // A section without any line after its heading counts as empty too. Deletions must already
      // be marked when this runs.
      bool empty = true;
      for (size_t i = section.start_line; i < section.end_line && empty; i++)
        empty = lines[i].deleted || lines[i].size == 0;
      if (!empty) continue;
      lines[section.start_line - 1].deleted = true;
      for (size_t i = section.start_line; i < section.end_line; i++)
        lines[i].deleted = true;
    }
}

void merge_new_entries(std::vector<dir_node> &nodes, dir_lines &lines, entry_list &entries,
                       target_list &targets) {
  // Every target of a heading's name is found, so that two targets of one
  // name never make a second section of it.
  std::unordered_map<std::string_view, std::vector<target_section *>> by_name;
  for (target_section *t = targets.head; t; t = t->next)
    by_name[t->name].push_back(t);
  range_names ranges;
  // The node list runs from the last node of the file to the first.
  for (auto node = nodes.rbegin(); node != nodes.rend(); ++node)
    for (dir_section &section : node->sections) {
      while (section.end_line > section.start_line && lines[section.end_line - 1].size == 0)
        section.end_line--;
      auto wanted = by_name.find(section.name);
      if (wanted == by_name.end()) continue;
      for (target_section *t : wanted->second)
        t->missing = 0;
      for (new_entry *entry = entries.head; entry; entry = entry->next) {
        if (entry->text.empty() || !ranges.wants(*entry, section.name)) continue;
        size_t index = section.end_line;
        bool kept_out = false;
        for (size_t j = section.end_line; j-- > section.start_line - 1;) {
          dir_line &line = lines[j];
          if (!is_menu_item(line)) continue;
          if (!line.deleted &&
              menu_line_equal(entry->text.data(), entry->text.size(), line.start, line.size)) {
            if (keep_old_flag) {
              kept_out = true;
              break;
            }
            line.deleted = true;
            for (size_t k = j + 1; k < section.end_line && !is_menu_item(lines[k]); k++)
              lines[k].deleted = true;
          }
          if (menu_line_lessp(entry->text.data(), entry->text.size(), line.start, line.size))
            index = j;
        }
        if (!kept_out) insert_entry_here(entry, index, lines);
      }
    }
}

void place_new_sections(const std::vector<dir_node> &nodes, dir_lines &lines,
                        target_list &targets) {
  const dir_node *top = nullptr;
  for (const dir_node &node : nodes)
    if (node.has_name && node.name == "Top") {
      top = &node;
      break;
    }
  if (!top) return;
  // One section for each name, however many targets carry it.
  std::unordered_set<std::string_view> placed;
  for (target_section *t = targets.head; t; t = t->next) {
    if (!t->missing) continue;
    if (!placed.insert(t->name).second) continue;
    size_t place = top->end_line;
    if (order_new_sections_alphabetically_flag) {
      for (size_t s = 0; s < top->sections.size(); s++) {
        const dir_section &section = top->sections[s];
        if (mbscasecmp(section.name.c_str(), t->name.c_str()) <= 0) continue;
        if (s > 0) {
          place = top->sections[s - 1].end_line;
        } else {
          // The line before the first heading, but never above the menu.
          place = section.start_line >= 2 ? section.start_line - 2 : 0;
          if (top->menu_start != no_menu && place < top->menu_start) place = top->menu_start;
        }
        break;
      }
    }
    lines.additions(place).sections_before.push_back(t);
  }
}

namespace {

// The line end of the new lines: CR LF when more lines of the dir file end
// so than with LF alone.
bool dir_uses_crlf(const std::vector<dir_line> &lines) {
  size_t crlf = 0, lf = 0;
  for (const dir_line &line : lines) {
    crlf += line.end == line_end::crlf;
    lf += line.end == line_end::lf;
  }
  return crlf > lf;
}

// An entry's text, each line given the dir file's line end.
void put_entry_text(text_sink &out, const std::string &text, bool crlf) {
  if (!crlf) {
    out.put(text);
    return;
  }
  size_t from = 0;
  for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1)) {
    if (nl > 0 && text[nl - 1] == '\r') continue;
    out.put(text.data() + from, nl - from);
    out.put("\r\n");
    from = nl + 1;
  }
  out.put(text.data() + from, text.size() - from);
}

} // namespace

void write_dir_text(dir_lines &lines, entry_list &entries, text_sink &out) {
  const bool once = !add_entries_into_all_matching_sections;
  const bool crlf = dir_uses_crlf(lines);
  const std::string_view newline = crlf ? "\r\n" : "\n";

  // All new entries in name order, made once for every new-section block.
  std::vector<new_entry *> sorted;
  bool sorted_ready = false;
  range_names ranges;

  // Lines kept as they were go out as runs of the old text, as they lay in
  // it: a dir file that gains one entry is written in three pieces.
  const char *run = nullptr;
  size_t run_size = 0;
  auto end_run = [&]() {
    if (run_size) out.put(run, run_size);
    run_size = 0;
  };

  size_t count = line_count(lines);
  auto next_added = lines.added.begin();
  for (size_t i = 0; i <= count; i++) {
    dir_line &line = lines[i];
    if (next_added != lines.added.end() && next_added->first == i) {
      end_run();
      line_additions &added = next_added->second;
      ++next_added;
      for (new_entry *e : added.entries_before) {
        if (once && e->written) continue;
        put_entry_text(out, e->text, crlf);
        e->written = true;
      }
      if (!added.sections_before.empty()) {
        if (!sorted_ready) {
          for (new_entry *e = entries.head; e; e = e->next)
            sorted.push_back(e);
          std::stable_sort(sorted.begin(), sorted.end(),
                           [](const new_entry *a, const new_entry *b) {
                             return compare_entries_text(a, b) < 0;
                           });
          sorted_ready = true;
        }
        std::vector<target_section *> sections = added.sections_before;
        std::stable_sort(sections.begin(), sections.end(),
                         [](const target_section *a, const target_section *b) {
                           return compare_section_names(a, b) < 0;
                         });
        for (target_section *t : sections) {
          if (!t->missing) continue;
          t->missing = 0;
          std::vector<new_entry *> chosen;
          bool any_wants = false;
          for (new_entry *e : sorted) {
            if (!ranges.wants(*e, t->name)) continue;
            any_wants = true;
            if (once && e->written) continue;
            chosen.push_back(e);
          }
          // With --add-once a section whose entries all went elsewhere would
          // be an empty heading.
          if (once && any_wants && chosen.empty()) continue;
          out.put(newline);
          out.put(t->name);
          out.put(newline);
          for (new_entry *e : chosen) {
            put_entry_text(out, e->text, crlf);
            e->written = true;
          }
        }
      }
    }
    if (i == count) break;
    if (line.deleted) {
      end_run();
    } else if (i + 1 < count) {
      // The line with its own line end reaches to the next line's start.
      if (!run_size) run = line.start;
      run_size = static_cast<size_t>(lines[i + 1].start - run);
    } else {
      end_run();
      out.put(line.start, line.size);
      // The last line keeps its own line end, or gets the dir file's.
      if (line.end == line_end::none)
        out.put(newline);
      else
        out.put(line.end == line_end::crlf ? std::string_view("\r\n") : std::string_view("\n"));
    }
  }
  end_run();
}

std::string build_dir_text(dir_lines &lines, entry_list &entries) {
  std::string text;
  size_t total = 0;
  for (const dir_line &line : lines)
    total += line.size + 2;
  for (const new_entry *e = entries.head; e; e = e->next)
    total += e->text.size();
  text.reserve(total);
  string_sink sink(text);
  write_dir_text(lines, entries, sink);
  return text;
}

void output_dirfile(const std::string &name, dir_lines &lines, entry_list &entries,
                    const char *compression_program, bool new_file) {
  write_dir_file(
      name, [&](text_sink &out) { write_dir_text(lines, entries, out); }, compression_program,
      new_file);
}

} // namespace dirmaint
