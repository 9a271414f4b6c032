// Index nodes of documents: the joined entry list of a document's index nodes
// (cached for the document shown last), index search and its next match, the
// virtual index node, and apropos over the indices of every manual in the dir.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "info/document/info-utils.h"

struct file_buffer;
struct node;
struct text_buffer;
struct window;

// One index node and the entries it contributed to the joined list.
struct index_node_range {
  std::string name; // the index node's name
  int first = 0;    // position of its first entry in the joined list
  int last = -1;    // position of its last entry (inclusive)
};

// The cached entry list of the file named by initial_index_filename; empty
// when that file has no index entries.
extern reference_list index_index;
// requested_name of the file whose index nodes were collected last.
extern std::optional<std::string> initial_index_filename;
// The last index node of that collection, in tag-table order.
extern std::optional<std::string> initial_index_nodename;
// One record per index node that contributed entries to the last collection.
extern std::vector<index_node_range> index_nodenames;

// The current index search: its string, the entry shown last (or where the
// next scan continues from), and whether it is in its substring phase.
extern std::optional<std::string> index_search;
extern int index_offset;
extern int index_partial;

// "*Apropos*", the node that index-apropos builds.
extern const char *const apropos_list_nodename;

// The entries of every node of FB whose name contains "index" (any case), in
// tag order; entries without a file name get FB's requested name. Rebuilds
// index_nodenames and both initial_index_ names. Empty for no FB or no index.
reference_list info_indices_of_file_buffer(file_buffer *fb);
reference_list info_indices_of_window(window *win);
void add_index_to_index_nodenames(const reference_list &menu, const node *n);

// 1 when the entry's label is the first LEN bytes of STRING, alone or
// followed by " <N>" (N zero or more digits).
int index_entry_matches(const reference *ent, const char *string, size_t len);

// The index entries of every manual of the dir menu whose label contains
// STRING in any case; with VERBOSE the echo area names each manual scanned.
reference_list apropos_in_all_indices(const char *string, int verbose);

// The file buffer of a virtual index (never entered in info_loaded_files and
// kept for the run) and the node of its one tag.
file_buffer *create_virtindex_file_buffer(const char *filename, std::string text);
std::unique_ptr<node> create_virtindex_node(file_buffer *vfb);

// Appends the virtual-index menu line of ENTRY; FILENAME is the current file,
// whose name the line leaves out.
void format_reference(const reference *entry, const char *filename, text_buffer *buf);
