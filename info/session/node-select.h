// Taking a window to another node: by reference, by "(file)node" text, by the
// Next, Prev and Up pointers of the header; the path of menu items that the
// command line (and menu-sequence) names, the menu entry for a label, the node
// that documents a program's invocation, and the "(file)node" form of a node
// that messages show.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "info/document/info-utils.h"

struct file_buffer;
struct node;
struct window;

// The file a reference without a file part means: the node's main file (its
// split_parent, else its source_path).
const std::string &node_main_file(const node *n);

// The file buffer of the node a window shows; none without node or file.
file_buffer *file_buffer_of_window(const window *win);

// Shows N in the window and records it in the history. A history whose
// current entry already shows the same text at the same place keeps its own
// record and adds none; the window then shows that record, which outlives N.
void info_show_node(window *win, std::shared_ptr<node> n);

// Shows the node a reference names in the window and records it in the
// window's history; a reference without file part means the window node's
// file, one without node part the Top node. A dir-style entry whose node part
// is its label also tries the label as a file name. Failures are reported.
void info_select_reference(window *win, const reference *entry);

// Parses a "(file)node" text and selects the node it names.
void info_parse_and_select(const char *line, window *win);

// Follows the header pointer that the last info_parse_label left in the
// parsed globals; LABEL ("Next", "Prev", "Up") names it in messages only.
void info_handle_pointer(const char *label, window *win);

// "(file)node" with the last path component of the node's main file (its
// split_parent, else its source_path); the bare name for a node without a file.
std::string node_printed_rep(const node *n);
// The same for a node named NAME whose main file is FILE ("" for none).
std::string node_printed_rep(const std::string &file, const std::string &name);
// The same appended to OUT.
void append_node_printed_rep(std::string &out, const std::string &file, const std::string &name);

// Follows each of NAMES as a menu item, one after the other, from INITIAL.
// Returns the last node reached: on failure the node in which the failing name
// was looked up, with *ERROR_NODE (when given) set to a message node saying
// why; *ERROR_NODE is reset first. The first name ever followed in the run may
// also name a file (its Top node) or, once man pages exist, a man page.
std::unique_ptr<node> info_follow_menus(std::unique_ptr<node> initial,
                                        std::span<const char *const> names,
                                        std::unique_ptr<node> *error_node);

// The menu entry for LABEL: an exact label; else, unless EXACT, the first label
// equal to it in any case, else the LAST label that begins with it in any case.
reference *entry_in_menu(const char *label, const reference_list &menu, int exact);

// Splits a comma-separated list in place into pointers into the string. A
// comma at the very start, or right after a separating comma, stays in the
// name; a trailing comma gives an empty last name.
std::vector<char *> split_list_of_nodenames(char *string);

// Label patterns of the menu entries that lead to a program's invocation
// node, tried in this order; %s stands for the program name.
extern const char *const invocation_nodes[14];

// Descends from N, menu after menu, along the first pattern of
// invocation_nodes that names an entry, and shows the deepest node reached in
// the window (N itself when its menu has no such entry; nothing for no N).
void info_intuit_options_node(window *win, std::shared_ptr<node> n, const char *program);

// The program a document documents, guessed from its file name: the last path
// component cut at a ".info", ".inf" or "." followed by a digit.
std::string program_name_from_file_name(const char *file);
