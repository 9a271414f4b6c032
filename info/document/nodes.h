// Documents as loaded: file buffers with their tag tables, node records, and the lookup of a
// named node in a named document (tag table, split documents, anchors, position correction).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "info/document/filesys.h"
#include "info/document/search.h"

// Node and file flags: one bit set shared by node::flags and file_buffer::flags.
constexpr int flag_tag_table = 0x01;          // found through / file has a tag table
constexpr int flag_tags_indirect = 0x02;      // from a split document / tag table lists subfiles
constexpr int flag_position_corrected = 0x04; // node not found at its tag-table offset
constexpr int flag_compressed = 0x08;         // file was decompressed when read
constexpr int flag_internal = 0x10;           // made by the program
constexpr int flag_keep_contents = 0x20;      // buffer text never collected or re-read
constexpr int flag_man_page = 0x40;           // man page / the "*manpages*" buffer
constexpr int flag_from_anchor = 0x80;        // node reached through an anchor

// One node as the reader shows it. The record belongs to its holder. `text` of a file node
// points into `contents`, the file's text as read, which the node shares with its buffer: the
// node stays valid after the buffer's text is collected or the file is read again.
struct node {
  std::string source_path;  // (sub)file holding the node; "" for built nodes
  std::string split_parent; // main file of a split document; empty when none
  std::string name;
  char *text = nullptr; // first byte of the node (the byte after its separator)
  long length = 0;      // up to the next form feed or unit separator, or the end of the file
  long initial_point = 0;
  long body_start = 0; // first byte after the header line (and one empty line after it)
  int flags = 0;
  std::shared_ptr<file_text> contents; // keeps `text` alive; null for built nodes
};

// One entry of a tag table, owned by its file buffer.
struct tag_entry {
  const char *file_path = nullptr; // not owned: the buffer's full_path or one of subfile_paths
  std::string name;
  long offset = 0; // offset of the node's separator in file_path's text
  // -1 still to be found, 0 anchor, else the node's length (no more than a text's size). It
  // shares its word with the flag after it: the entries of a large table are many pages of
  // memory to bring in.
  long length : 63 = -1;
  // Whether `offset` already counts bytes of the text as read (after CR LF conversion and
  // image-tag expansion) rather than bytes as stored in the file.
  bool offset_translated : 1 = false;
  // The offset as the tag table gave it, kept by the translation: a CR LF document's table may
  // count the bytes of the file without its CRs instead. -1 when the offset needed no
  // translation.
  long table_offset = -1;
};

// One document file (or one subfile of a split document) as read. Tag entries point at the
// record's own path strings, so a buffer is kept where it was made (make_file_buffer).
// Collecting its text: reset `contents`, set `text` to null, call search_texts_changed(); the
// tag table stays, and the next lookup reads the text again.
struct file_buffer {
  std::string requested_name;
  std::string full_path;
  struct stat status {};
  std::shared_ptr<file_text> contents; // the text as read; null while collected
  char *text = nullptr;                // contents->data(), or null while collected
  long text_length = 0;
  std::vector<std::string> subfile_paths; // split documents, in indirect-table order
  std::vector<tag_entry> tags;            // the tag table in file order; empty when none
  bool tags_built = false;                // whether `tags` was built from the text
  int flags = 0;

  // Lookup of tags by name: an open-addressing table of the first tag of each name, each
  // slot the tag's position + 1 with bits of the hash of its name (0 for an empty slot).
  // Built on first use, dropped whenever the tag table is rebuilt.
  std::vector<uint32_t> tag_index;
  std::vector<bool> first_of_name; // for each tag, whether no tag before it has its name
  bool tag_index_built = false;
  // For each tag, the position of the nearest real node before it in the same (sub)file, or
  // SIZE_MAX; built on the first anchor lookup, dropped with the name index.
  std::vector<size_t> anchor_owner;
  // The separator offset of every node header in the text (the first of each name), found by
  // one scan the first time a node is not near its tag offset in either offset convention;
  // kept for later such lookups in this file.
  std::unordered_map<std::string, long> scanned_nodes;
  bool nodes_scanned = false;
  // The bytes dropped in reading other than the CRs of CR LF line ends (image tags): how an
  // offset counted in the file without its CRs moves into the text as read. Made on first use.
  removal_record shifts_without_crs;
  bool shifts_without_crs_built = false;
  // Whether the tag offsets of this file count its bytes without those CRs: 1 yes, 0 no
  // (they count them), -1 not known yet. Learnt from a node found exactly at one of its two
  // offsets where they differ; tells how to read the offsets of anchors.
  int offsets_without_crs = -1;
};

// Every file buffer loaded, in load order.
extern std::vector<std::unique_ptr<file_buffer>> info_loaded_files;

// The message for the file that the last info_get_node failed to read; none otherwise.
extern std::optional<std::string> info_recent_file_error;

// Set by --strict-node-location: a node must stand exactly at its tag-table offset.
extern int strict_node_location_p;

// A node of a document: `nodename` may be a whole "(file)node" text; `mode` is the
// node-name parse mode. Null when there is none (info_recent_file_error tells file errors).
std::unique_ptr<node> info_get_node(const char *filename, const char *nodename, int mode = 0);
// A node of a loaded buffer; "*" is the whole file; null name means "Top".
std::unique_ptr<node> info_get_node_of_file_buffer(const char *nodename, file_buffer *fb);

// The loaded or newly loaded buffer of a file with its tag table; null with
// filesys_error_number set.
file_buffer *info_find_file(const char *filename);
file_buffer *info_find_file_internal(const char *filename, int get_tags);
// While held, a loaded file already found unchanged on disk is not examined
// again: one batch of lookups (writing a whole document) reads one version of
// each file. Releasing the hold makes the next lookup look at the disk again.
void info_hold_file_checks(bool hold);
// Whether the checks are held now: a buffer found then stays loaded, with the same text and
// tag table, until the hold ends.
bool info_file_checks_held();
// Read a file into a new buffer, not yet remembered.
std::unique_ptr<file_buffer> info_load_file_internal(const char *filename, int get_tags);
std::unique_ptr<file_buffer> info_load_file(const char *filename);

// (Re)build the tag table of a buffer from its text.
void build_tags_and_nodes(file_buffer *fb);
std::unique_ptr<file_buffer> make_file_buffer();
// Append a buffer to info_loaded_files; returns it.
file_buffer *remember_info_file(std::unique_ptr<file_buffer> fb);
// Forget the first buffer whose requested name or full path is `filename`.
void forget_info_file(const char *filename);
// Forget this very buffer (by identity). Nodes that point into its text stay valid.
void forget_info_file(file_buffer *fb);
void free_file_buffer_tags(file_buffer *fb);
void free_info_tag(tag_entry *tag);
// Read again the text of a collected buffer; false when it cannot be read.
bool info_reload_file_buffer_contents(file_buffer *fb);

std::unique_ptr<node> info_node_of_file_buffer_tags(file_buffer *fb, const char *nodename);
std::unique_ptr<node> find_node_of_anchor(file_buffer *fb, tag_entry *tag);
// Locate the separator of `n` (whose text is at its tag offset) within [text - min, text + max);
// returns the separator's address or null.
char *adjust_nodestart(node *n, long min, long max);
void node_set_body_start(node *n);
// Bytes from the binding's start to the next form feed or unit separator, or to its end.
// FORM_FEEDS false: the text is known to hold none.
long get_node_length(const search_binding *binding, bool form_feeds = true);
// Build the tags by scanning every node separator of the text.
void get_nodes_of_info_file(file_buffer *fb);
// Read the entries of the tag table that `table` covers (separator to separator).
void get_nodes_of_tags_table(file_buffer *fb, const search_binding *table);
// The tags of a split document: `indirect` covers the subfile list, `table` the tag table.
void get_tags_of_indirect_tags_table(file_buffer *fb, const search_binding *indirect,
                                     const search_binding *table);

// The first tag named `nodename` exactly (the same as the first match in list order), or null.
tag_entry *info_tag_of_name(file_buffer *fb, std::string_view nodename);
// The same, looking first at the tag at position `guess`: a menu's items mostly name the
// nodes that follow each other in the file, whose tags are then near in memory too.
tag_entry *info_tag_of_name(file_buffer *fb, std::string_view nodename, size_t guess);

// Where the node of a tag lies, as a lookup finds it (the buffer read again when its text was
// collected, the subfile of a split document loaded, the tag's offset translated and its
// length found and remembered), without a node record being made.
struct node_location {
  file_buffer *file = nullptr; // the (sub)file whose text holds the node
  char *text = nullptr;        // the node's first byte after its separator
  long length = 0;
  int flags = 0; // the flags a node record of it gets
};
enum class locate_result { found, not_found, anchor };
// `anchor`: the tag is an anchor, whose node find_node_of_anchor gives; `where` is then
// partly filled.
locate_result info_locate_tag(file_buffer *fb, tag_entry *tag, node_location *where);

// Man pages come as nodes through these hooks, installed by the module that makes them; while
// they are null a file that is not found is simply not found.
extern std::unique_ptr<node> (*make_manpage_node_hook)(const char *filename);
extern std::unique_ptr<file_buffer> (*create_manpage_file_buffer_hook)();
extern std::unique_ptr<node> (*get_manpage_node_hook)(file_buffer *fb, const char *nodename);
