// A dir file and an Info file through the whole in-memory road of a run: the
// dir file's nodes and sections, the Info file's entry blocks, completion and
// layout of the entries, the merge into sections or the deletion, and the new
// dir text.  Input: a settings byte, then the dir text, then after the first
// "\n--info--\n" the Info file's text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dirmaint/diag.h"
#include "dirmaint/dirfile.h"
#include "dirmaint/layout.h"

using namespace dirmaint;

namespace {

// parse_input ends the run when an entry block is never closed; such inputs
// stop here.
bool blocks_closed(const std::vector<dir_line> &lines) {
  bool open = false;
  for (size_t i = 0; i < line_count(lines); i++) {
    std::string_view l = lines[i].view();
    if (l == "START-INFO-DIR-ENTRY") {
      if (open) return false;
      open = true;
    } else if (l == "END-INFO-DIR-ENTRY") {
      open = false;
    }
  }
  return !open;
}

// Bytes of the lines not deleted, each with its line end (a last line that
// had none gets one of newline_size bytes).
size_t kept_bytes(const std::vector<dir_line> &lines, size_t newline_size) {
  size_t n = 0;
  for (size_t i = 0; i < line_count(lines); i++)
    if (!lines[i].deleted)
      n += lines[i].size + (lines[i].end == line_end::crlf ? 2
                            : lines[i].end == line_end::lf ? 1
                                                           : newline_size);
  return n;
}

// The dir text's own line end: CR LF when more lines end so than with LF.
size_t newline_size_of(const std::vector<dir_line> &lines) {
  size_t crlf = 0, lf = 0;
  for (const dir_line &l : lines) {
    crlf += l.end == line_end::crlf;
    lf += l.end == line_end::lf;
  }
  return crlf > lf ? 2 : 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  unsigned char opts = data[0];
  std::string_view in(reinterpret_cast<const char *>(data) + 1, size - 1);
  const std::string_view mark = "\n--info--\n";
  size_t at = in.find(mark);
  std::string dir(in.substr(0, at));
  std::string info(at == std::string_view::npos ? std::string_view() : in.substr(at + mark.size()));

  const bool delete_flag = opts & 1;
  remove_exactly = delete_flag && (opts & 2);
  keep_old_flag = (opts >> 2) & 1;
  add_entries_into_all_matching_sections = !((opts >> 3) & 1);
  order_new_sections_alphabetically_flag = !((opts >> 4) & 1);
  const bool indent = !((opts >> 5) & 1);
  const bool section_option = (opts >> 6) & 1;

  dir_lines lines = findlines(dir.data(), dir.size());
  std::vector<dir_node> nodes = parse_dir_file(lines);
  for (const dir_node &n : nodes) {
    if (n.start_line > n.end_line || n.end_line > line_count(lines)) abort();
    for (const dir_section &s : n.sections)
      if (s.start_line > s.end_line + 1 || s.end_line > line_count(lines)) abort();
  }

  const size_t newline_size = newline_size_of(lines);
  // Nothing changed: the text comes back as it was (with a final line end:
  // a carriage return that ends the text stands for CR LF).
  {
    entry_list none;
    std::string same = build_dir_text(lines, none);
    std::string expect = dir;
    if (!expect.empty() && expect.back() == '\r') expect += '\n';
    if (!expect.empty() && expect.back() != '\n') expect += newline_size == 2 ? "\r\n" : "\n";
    if (same != expect) abort();
  }

  dir_lines info_lines = findlines(info.data(), info.size());
  if (!blocks_closed(info_lines)) return 0;
  target_list targets;
  if (section_option) targets.push("Fuzz Section", 1);
  entry_list entries;
  size_t found = parse_input(info_lines, targets, entries, delete_flag);
  if (found != entries.count) abort();

  if (!delete_flag) {
    add_missing_basenames(entries, "fuzzdoc");
    if (indent) reformat_new_entries(entries, -1, -1, -1);
    for (new_entry *e = entries.head; e; e = e->next)
      if (!e->text.empty() && e->text.back() != '\n') e->text += '\n';
    if (!targets.head) targets.push("Miscellaneous", 1);
    if (entries.count == 0) return 0;
    if (entries.head->sections_first == nullptr)
      for (new_entry *e = entries.head; e; e = e->next) {
        e->sections_first = targets.head;
        e->sections_end = nullptr;
      }
    merge_new_entries(nodes, lines, entries, targets);
    place_new_sections(nodes, lines, targets);
    std::string out = build_dir_text(lines, entries);
    // Every line kept is written, and new text comes only in addition.
    if (out.size() < kept_bytes(lines, newline_size)) abort();
  } else {
    // The document named: the Info text's first line stands for the command-line name.
    std::string name = info.substr(0, std::min(info.find('\n'), size_t{64}));
    int marked = mark_entry_for_deletion(lines, name.c_str());
    for (new_entry *e = entries.head; e && !remove_exactly; e = e->next)
      if (mark_entry_for_deletion(lines, e->text.c_str())) marked = 1;
    if (marked && !keep_old_flag) remove_empty_sections(nodes, lines);
    std::string out = build_dir_text(lines, entries);
    // Deletion writes exactly the lines kept.
    if (out.size() != kept_bytes(lines, newline_size)) abort();
  }
  return 0;
}
