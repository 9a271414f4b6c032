// Node text turned into structure: "(file)node" texts, header
// pointers, menu items and cross references, whitespace collapsing, the screen
// form of control and high bytes, and small helpers for internal nodes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "info/document/search.h"

struct node;
struct window;

// One menu item or cross reference (completion lists use `label` only).
struct reference {
  std::string label;                      // text before the colon, whitespace collapsed
  std::optional<std::string> target_file; // "(file)" part of the target; none when absent
  std::optional<std::string> target_node; // node part, whitespace collapsed; none when empty
  long start = 0;                         // offset in the node text of the label's first byte
  long end = 0;                           // offset just past the colon that ends the label
  int target_line = 0;                    // number of a "(line N)" part, 0 when absent
};

// References in text order. A function that finds nothing gives an empty list.
using reference_list = std::vector<std::unique_ptr<reference>>;

// The last "(file)node" text parsed by info_parse_node or info_parse_label;
// replaced by the next parse, so callers copy what they keep.
extern std::optional<std::string> info_parsed_filename; // an empty "()" counts as none
extern std::optional<std::string> info_parsed_nodename; // none when empty
extern int info_parsed_line_number;                     // 0 when there is no "(line N)"

// Parses "(file)node", optionally followed by "(line N)", into the parsed
// globals. The text ends at the end of the view or at its first NUL.
void info_parse_node(std::string_view node_text, int mode);
void info_parse_node(const char *node_text, int mode); // null counts as empty

// Parses the node name and file after `label` (such as "Next:", any case) in the first line
// of the node's text; both names none when the label is absent.
void info_parse_label(const char *label, const node *n);

// A string found in either case (each byte and its case-swapped form in the locale), swapped
// once for many searches.
class folded_string {
public:
  explicit folded_string(std::string_view string);
  // The offset of the first match wholly inside [from, to) of `text`, or -1.
  int64_t find(const char *text, int64_t from, int64_t to) const;
  // As string_in_line: the offset just past the first match in the line that begins at
  // `text` (up to a newline or a NUL), or -1.
  long in_line(const char *text) const;

private:
  bool matches_at(const char *at) const; // after the first byte
  std::string plain_, swapped_;
  bool one_line_; // neither a newline nor a NUL in it
  // The bytes where in_line stops to look: the first byte in either case, a newline, a NUL.
  std::array<bool, 256> line_stops_{};
};

// Menu items of a node (after its "* Menu:" line).
reference_list info_menu_of_node(const node *n);
// The node names of the menu items of the node text that name no other file, in menu
// order, as info_menu_of_node's target_node holds them ("" for none): each appended to
// `names`, and the offset where it ends in `names` to `ends`. Nothing is allocated per item.
void info_menu_targets(const char *text, long length, std::string &names,
                       std::vector<size_t> &ends);
// Cross references of a node (for a man page, those the man-page code finds).
reference_list info_xrefs_of_node(const node *n);
// Menu items ("\n* " entries) and cross references ("*Note") whose marker lies
// in the binding's range; offsets count from binding.text. The label and the
// target may be read past the range, but never past the end of the node (the
// next 0x1F, form feed or NUL).
reference_list info_menu_items(const search_binding *binding);
reference_list info_xrefs(const search_binding *binding);

// The first reference whose label equals `label` byte for byte, or none.
reference *info_get_labeled_reference(std::string_view label, const reference_list &list);
// a's references followed by b's (moved, not copied).
reference_list info_concatenate_references(reference_list a, reference_list b);
std::unique_ptr<reference> info_copy_reference(const reference &r);
// Lists free themselves; kept for callers that empty a list explicitly.
void info_free_references(reference_list &list);

// Runs of spaces, tabs and newlines between other bytes become one space;
// runs at the start and the end are dropped.
void canonicalize_whitespace(char *string); // in place; null is allowed
void canonicalize_whitespace(std::string &string);

// Shows ISO Latin bytes above 0x9F as they are (user variable "ISO-Latin").
extern int ISO_Latin_p;

// Screen form of one character (its bytes and count) starting at screen
// column `column`: a tab expands to spaces, control bytes and ESC become "^X",
// DEL "^?", bytes 0x80-0x9F (and every high byte of a character of several
// bytes, or any high byte while ISO_Latin_p is clear) a backslash and three
// octal digits. The result lives in a module buffer until the next call;
// *length receives its length.
const char *printed_representation(const char *bytes, size_t count, size_t column, size_t *length);

// A text as a message or mode line shows it: each character that is not
// printable in its printed form, a tab, newline and carriage return as "^I",
// "^J" and "^M", so that no byte of a file or node name becomes a control
// sequence of the terminal it is written to. Printable text is unchanged, so
// the form of a printed form is itself.
std::string printed_form(std::string_view text);
// The same appended to `out`.
void append_printed_form(std::string &out, std::string_view text);
// Whether every byte of the text is printable ASCII: such a text is its own printed form.
bool printable_ascii_p(std::string_view text);

// Just past the last "/" of the path, or the whole path.
const char *filename_non_directory(const char *path);

// 1 when the node exists and has flag_internal.
int internal_info_node_p(const node *n);
// Makes a built node internal under `name` (the pointer is kept, not copied).
node *name_internal_node(node *n, const char *name);

// Installed by the window layer: the first window in window-list order whose
// node passes `test`, or none.
using info_window_test = bool (*)(const node *n, const void *closure);
extern window *(*info_find_window_hook)(info_window_test test, const void *closure);
// The first window showing an internal node named exactly `name`, or none.
window *get_internal_info_window(const char *name);
// The first window whose node is that very record, or none.
window *get_window_of_node(const node *n);

// Installed by the man-page code: the references of a man-page node.
extern reference_list (*info_manpage_xrefs_hook)(const node *n);
