// A whole document through reading, tag-table building, the lookup of every
// tag and the parsing of each node found: header pointers, menu and cross
// references.  The input is the main file; each "\n--subfile--\n" in it starts
// the text of the next subfile, written as doc-1, doc-2, ... beside it, so
// that split documents and their indirect tables are read from disk as well.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"

namespace {

const std::string &work_dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/fuzz-info-file-XXXXXX";
    const char *d = mkdtemp(tmpl);
    if (!d) abort();
    return std::string(d);
  }();
  return dir;
}

void write_file(const std::string &path, std::string_view data) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (!data.empty() && fwrite(data.data(), 1, data.size(), f) != data.size()) abort();
  fclose(f);
}

void check_node(const node &n) {
  if (!n.contents) abort();
  const char *begin = n.contents->data();
  const char *end = begin + n.contents->size();
  if (n.text < begin || n.length < 0 || n.text + n.length > end) abort();
  if (n.body_start < 0 || n.body_start > n.length) abort();
  if (n.initial_point < 0 || (n.length > 0 && n.initial_point >= n.length)) abort();
}

void check_references(const node &n, const reference_list &refs) {
  for (const auto &r : refs) {
    if (!r) abort();
    if (r->start < 0 || r->start > r->end || r->end > n.length) abort();
  }
}

// Node texts met in the nodes, looked up afterwards. Only those of
// the document itself or of its files in the work folder: any other name would
// be searched along the reader's path.
struct pending_lookups {
  std::vector<std::string> node_texts;
  void add(const std::optional<std::string> &file, const std::optional<std::string> &name) {
    if (node_texts.size() >= 256) return;
    if (file && !(*file == "doc" || (file->starts_with("doc-") && file->size() == 5))) return;
    node_texts.push_back((file ? "(" + *file + ")" : std::string()) + (name ? *name : "Top"));
  }
};

void walk_node(const node &n, pending_lookups &later) {
  check_node(n);
  for (const char *label : {"Next:", "Prev:", "Up:", "File:", "Node:"}) {
    info_parse_label(label, &n);
    later.add(info_parsed_filename, info_parsed_nodename);
  }
  reference_list menu = info_menu_of_node(&n), xrefs = info_xrefs_of_node(&n);
  check_references(n, menu);
  check_references(n, xrefs);
  for (const reference_list *refs : {&menu, &xrefs})
    for (const auto &r : *refs)
      later.add(r->target_file, r->target_node);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &dir = work_dir();
  std::string_view in(reinterpret_cast<const char *>(data), size);
  const std::string_view mark = "\n--subfile--\n";
  std::vector<std::string_view> parts;
  for (;;) {
    size_t at = in.find(mark);
    if (at == std::string_view::npos || parts.size() == 8) break;
    parts.push_back(in.substr(0, at));
    in.remove_prefix(at + mark.size());
  }
  parts.push_back(in);

  std::string main_path = dir + "/doc";
  write_file(main_path, parts[0]);
  for (size_t i = 1; i < 9; i++) {
    std::string sub = dir + "/doc-" + std::to_string(i);
    if (i < parts.size())
      write_file(sub, parts[i]);
    else
      unlink(sub.c_str());
  }

  info_loaded_files.clear();
  file_buffer *fb = info_find_file(main_path.c_str());
  if (!fb) return 0;
  // Copy the names first: a lookup may load subfiles, which grows the list of buffers.
  std::vector<std::string> names;
  for (const tag_entry &t : fb->tags)
    names.push_back(t.name);
  pending_lookups later;
  for (const std::string &name : names) {
    std::unique_ptr<node> n = info_get_node_of_file_buffer(name.c_str(), fb);
    if (n) walk_node(*n, later);
    if (info_tag_of_name(fb, name) == nullptr) abort();
  }
  std::unique_ptr<node> whole = info_get_node_of_file_buffer("*", fb);
  if (whole) walk_node(*whole, later);
  // The references as the reader follows them: by node text from the document.
  pending_lookups ignored;
  std::unique_ptr<node> top = info_get_node(main_path.c_str(), "Top");
  if (top) walk_node(*top, ignored);
  for (std::string node_text : later.node_texts) {
    // A file part names a file of the work folder.
    if (node_text.starts_with("(doc")) node_text.insert(1, dir + "/");
    std::unique_ptr<node> n = info_get_node(main_path.c_str(), node_text.c_str());
    if (n) walk_node(*n, ignored);
  }
  info_loaded_files.clear();
  return 0;
}
