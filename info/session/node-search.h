// Text search of the reader: the search state of the session, the search of
// one node and of a whole document node by node, the label finder of the menu
// and reference commands, and the freeing of file texts that no window
// history needs any more.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "info/document/search.h"

struct node;
struct window;

// Search state, one set for the whole session.
extern int use_regex;                  // 1: search strings are extended regular expressions
extern int last_search_direction;      // 1 forward, -1 backward, 0 no search yet
extern int last_search_case_sensitive; // the last search was search-case-sensitively
extern std::string search_string;      // string of the last non-incremental search
extern int search_string_size;         // room reserved for it
extern int min_search_length;          // user variable min-search-length
extern int isearch_is_active;          // an incremental search runs
extern int gc_compressed_files;        // user variable gc-compressed-files

// Searches one node from START in DIRECTION: forward a match that begins at
// or after START, backward one that ends at or before it. With
// MATCH_NODENAME the node's name is tried first (point then lands on the name
// in the header line). Returns a search_result, or -1 for a negative start;
// when found the offset is stored in *POFF and a given window shows the node
// with point there. MATCH, when given, receives the range of the match.
int info_search_in_node_internal(std::string_view string, node *n, int64_t start, window *win,
                                 int direction, int case_sensitive, int match_nodename,
                                 int match_regexp, int64_t *poff, search_binding *match);

// The offset of a match in the node (body only), or -1.
int64_t info_search_in_node(std::string_view string, node *n, int64_t start, window *win,
                            int direction, int case_sensitive, int match_regexp);

// The offset of STRING in the node from START, or failing that of its longest
// leading part that ends before a space, tab or comma; -1 when none is found.
// Case is ignored; a regular expression is used only when REGEXP_FLAG and
// use_regex are both set. No window is touched.
int64_t info_target_search_node(node *n, std::string_view string, int64_t start, int regexp_flag);

// Searches the window's node from point, then the other nodes of its document
// in tag-table order, wrapping around at either end, and last the whole of
// the starting node again. In the window's node a forward search finds the
// first match that begins at or after the start (point + DIRECTION), a
// backward one the last match that begins at or before it. 0 when found (the
// window moved there), -1 when not found, stopped by C-g or failed. MATCH,
// when given and its start is not -1, gives the start instead of point; it
// receives the range of the match found, literal or regular expression.
int info_search_internal(std::string_view string, window *win, int direction, int case_sensitive,
                         search_binding *match);

// Frees the texts of loaded files from which no node of any window history
// comes.
void info_gc_file_buffers();
