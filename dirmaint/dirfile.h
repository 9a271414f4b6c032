// The dir file as lines, nodes and menu sections; the entry declarations of
// an Info file; comparison of menu lines; deletion, merge and placement of
// new sections; and the rewritten dir text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dirmaint/fileio.h"

namespace dirmaint {

// A section that new entries go into.
struct target_section {
  target_section *next = nullptr;
  std::string name;
  // 1 while no dir section of this name has been found.
  int missing = 0;
};

// Owns every target of a run; head is the most recent.
struct target_list {
  std::deque<target_section> store;
  target_section *head = nullptr;
  target_section *push(std::string name, int missing);
};

// A menu entry to add; its text is its own.
struct new_entry {
  new_entry *next = nullptr;
  // The menu line and its continuation lines, each ended by a newline.
  std::string text;
  // Targets from sections_first up to, not including, sections_end (null: to
  // the end of the list).
  target_section *sections_first = nullptr;
  target_section *sections_end = nullptr;
  int missing_name = 0;
  int missing_description = 0;
  int missing_basename = 0;
  // Set once the entry has been written out (for --add-once).
  bool written = false;
};

// Owns the entries of one list; head is the most recent.
struct entry_list {
  std::deque<new_entry> store;
  new_entry *head = nullptr;
  size_t count = 0;
  new_entry *push(std::string text);
};

// True when the range of the entry holds a target named exactly name.
bool entry_wants_section(const new_entry &entry, std::string_view name);

// What a run writes before one line of the dir file.
struct line_additions {
  // New entries, in sort order.
  std::vector<new_entry *> entries_before;
  // New sections.
  std::vector<target_section *> sections_before;
  // entries_before is no longer in plain text order (an entry went in after
  // one that extends it), so insertion must scan it.
  bool entries_unordered = false;
};

// How a line of the text ended.
enum class line_end : unsigned char { none, lf, crlf };

// One line of the dir file. A line is matched and structured without its
// line end, carriage return included, so that a dir file with CR LF line
// ends is read as one with LF alone. Kept small: a dir file may have many
// thousand lines.
struct dir_line {
  const char *start = nullptr;
  // Bytes of the line without its line end (texts stay below 4 GiB).
  uint32_t size = 0;
  line_end end = line_end::none;
  // The line is not written out.
  bool deleted = false;

  std::string_view view() const { return std::string_view(start ? start : "", size); }
};

// The lines of a text, with one all-zero record after the last, and what a
// run writes before some of them: few lines receive anything, so that is
// kept apart, by line index.
struct dir_lines : std::vector<dir_line> {
  std::map<size_t, line_additions> added;
  line_additions &additions(size_t index) { return added[index]; }
};

struct dir_section {
  // The whole heading line.
  std::string name;
  // Index of the line after the heading.
  size_t start_line = 0;
  // Index of the next heading, separator line or the line count.
  size_t end_line = 0;
};

inline constexpr size_t no_menu = static_cast<size_t>(-1);

struct dir_node {
  std::string name;
  bool has_name = false;
  size_t start_line = 0;
  size_t end_line = 0;
  // Index of the line after the node's "* Menu:" line, or no_menu.
  size_t menu_start = no_menu;
  std::vector<dir_section> sections;
};

// Lines of a text below 4 GiB; the result holds one closing record after the
// last line, so its size is the line count plus one. An empty text has no
// line.
dir_lines findlines(const char *text, size_t size);
inline size_t line_count(const std::vector<dir_line> &lines) {
  return lines.size() - 1;
}

// Nodes of the dir file, in file order (the last one is the list head).
std::vector<dir_node> parse_dir_file(const std::vector<dir_line> &lines);

// Sections and entry blocks of an Info file; returns the entries found.
size_t parse_input(const std::vector<dir_line> &lines, target_list &targets, entry_list &entries,
                   int delete_flag);

int menu_line_lessp(const char *a, size_t la, const char *b, size_t lb);
int menu_line_equal(const char *a, size_t la, const char *b, size_t lb);
// item: the rest of the menu line from where the document name may start.
int menu_item_equal(std::string_view item, char terminator, const char *name);
int mark_entry_for_deletion(std::vector<dir_line> &lines, const char *name);

std::string strip_info_suffix(std::string_view name);
std::string extract_menu_item_name(std::string_view text);
std::string extract_menu_file_name(std::string_view line);

void insert_entry_here(new_entry *entry, size_t index, dir_lines &lines);

int compare_section_names(const target_section *a, const target_section *b);
int compare_entries_text(const new_entry *a, const new_entry *b);

// Delete mode: removes every section left with nothing but deleted or empty
// lines, heading included.
void remove_empty_sections(const std::vector<dir_node> &nodes, std::vector<dir_line> &lines);

// Add mode: the merge of new entries into existing sections, then the
// placement of the still missing targets in the "Top" node.
void merge_new_entries(std::vector<dir_node> &nodes, dir_lines &lines, entry_list &entries,
                       target_list &targets);
void place_new_sections(const std::vector<dir_node> &nodes, dir_lines &lines, target_list &targets);

// Writes the whole new dir text into out. New lines end as most lines of
// the dir file do (CR LF or LF alone); old lines keep their own line end.
void write_dir_text(dir_lines &lines, entry_list &entries, text_sink &out);
// The same text as a string.
std::string build_dir_text(dir_lines &lines, entry_list &entries);

// Writes the new dir text over the dir file (or as a new file, when
// new_file); on failure the old file is left as it was and the run ends with
// status 1.
void output_dirfile(const std::string &name, dir_lines &lines, entry_list &entries,
                    const char *compression_program, bool new_file);

} // namespace dirmaint
