// Index nodes of documents, index search, the virtual index and apropos.
#include "info/commands/indices.h"

#include <libintl.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "info/document/gc.h"
#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/document/search.h"
#include "info/document/text-buffer.h"
#include "info/screen/echo.h"
#include "info/screen/layout.h"
#include "info/screen/window.h"
#include "info/session/command-names.h"
#include "info/session/commands.h"
#include "info/session/completion.h"
#include "info/session/echo-area.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-search.h"
#include "info/session/node-select.h"
#include "info/session/session.h"
#include "info/session/variables.h"
#include "lib/mbslen.h"

#define _(text) gettext(text)

reference_list index_index;
std::optional<std::string> initial_index_filename;
std::optional<std::string> initial_index_nodename;
std::vector<index_node_range> index_nodenames;
std::optional<std::string> index_search;
int index_offset = 0;
int index_partial = 0;
const char *const apropos_list_nodename = "*Apropos*";

namespace {

// Virtual-index buffers live for the run: their nodes may stay in histories.
std::vector<std::unique_ptr<file_buffer>> virtindex_buffers;

// Fewer characters than min-search-length.
bool search_string_too_short(const char *string) {
  return min_search_length > 0 && mbslen(string) < static_cast<size_t>(min_search_length);
}

bool label_contains(const reference &entry, const char *string) {
  return string_in_line(string, entry.label.c_str()) != -1;
}

// Makes the cached list describe the window's file; INFORM shows what is
// going on while the index nodes are read.
void index_of_window(window *win, bool inform) {
  file_buffer *fb = file_buffer_of_window(win);
  if (initial_index_filename && fb && fb->requested_name == *initial_index_filename) return;
  if (inform) window_message_in_echo_area("%s", _("Finding index entries..."));
  index_index = info_indices_of_file_buffer(fb);
  // A window without a file leaves no list; the key goes with it, so that
  // the file collected last is not taken for one without index.
  if (!fb) initial_index_filename.reset();
}

// The name of the index node that entry I came from.
std::string index_node_of_entry(int i) {
  for (const index_node_range &range : index_nodenames)
    if (range.first <= i && i <= range.last) return range.name;
  return _("CAN'T SEE THIS");
}

// The label with the letter case of the matched part flipped, as the found
// message shows a substring match.
std::string flip_matched_case(const std::string &label, const std::string &string) {
  std::string copy = label;
  long past = string_in_line(string, copy.c_str());
  if (past < 0 || static_cast<size_t>(past) < string.size()) return copy;
  size_t from = static_cast<size_t>(past) - string.size();
  size_t to = static_cast<size_t>(past);
  bool upper_first = std::isupper(static_cast<unsigned char>(copy[from]));
  for (size_t k = from; k < to; k++) {
    auto c = static_cast<unsigned char>(copy[k]);
    if (upper_first && std::isupper(c))
      copy[k] = static_cast<char>(std::tolower(c));
    else if (!upper_first && std::islower(c))
      copy[k] = static_cast<char>(std::toupper(c));
  }
  return copy;
}

// TEXT with its first two "%s" replaced by A and B. The text has
// passed through the key-name expansion, so it is not used as a format.
std::string fill_two(const std::string &text, const std::string &a, const std::string &b) {
  std::string out;
  size_t from = 0;
  const std::string *args[] = {&a, &b};
  for (const std::string *arg : args) {
    size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += *arg;
    from = at + 2;
  }
  out.append(text, from, std::string::npos);
  return out;
}

// The record to show in the window for N: the window's current history
// record when that shows the same text. The history adds no entry for the
// same text at the same place, so a fresh record would be freed while the
// window still pointed at it.
std::shared_ptr<node> kept_record(window *win, std::shared_ptr<node> n) {
  std::shared_ptr<node> current = window_shared_node(win);
  if (current && n && current->text == n->text) return current;
  return n;
}

// Shows a built node in the window chosen for generated nodes: one already
// showing a node of that name, else the one below WIN, else one split off
// WIN, else WIN; that window stops wrapping lines and becomes active.
void show_generated_node(window *win, std::shared_ptr<node> n) {
  window *target = nullptr;
  for (window *w = windows; w && !target; w = w->next)
    if (w->node && w->node->source_path.empty() && w->node->name == n->name) target = w;
  if (!target) target = win->next;
  if (!target) {
    window *old = active_window;
    active_window = win;
    target = window_make_window(nullptr);
    active_window = old;
  }
  if (!target) target = win;
  target->flags |= window_flag_no_wrap;
  window_set_node_of_window(target, n.get());
  remember_window_and_node(target, n);
  active_window = target;
}

// The index cache (entry list, its file and last index node, the node
// ranges) taken aside while other manuals' indices are collected, and put
// back when this goes.
class saved_index_cache {
public:
  saved_index_cache()
      : index_(std::move(index_index)), filename_(std::move(initial_index_filename)),
        nodename_(std::move(initial_index_nodename)), ranges_(std::move(index_nodenames)) {
    index_index.clear();
    initial_index_filename.reset();
    initial_index_nodename.reset();
    index_nodenames.clear();
  }
  ~saved_index_cache() {
    index_index = std::move(index_);
    initial_index_filename = std::move(filename_);
    initial_index_nodename = std::move(nodename_);
    index_nodenames = std::move(ranges_);
  }
  saved_index_cache(const saved_index_cache &) = delete;
  saved_index_cache &operator=(const saved_index_cache &) = delete;

private:
  reference_list index_;
  std::optional<std::string> filename_;
  std::optional<std::string> nodename_;
  std::vector<index_node_range> ranges_;
};

} // namespace

void add_index_to_index_nodenames(const reference_list &menu, const node *n) {
  index_node_range range;
  range.name = n->name;
  range.first = index_nodenames.empty() ? 0 : index_nodenames.back().last + 1;
  range.last = range.first + static_cast<int>(menu.size()) - 1;
  index_nodenames.push_back(std::move(range));
}

reference_list info_indices_of_file_buffer(file_buffer *fb) {
  if (!fb) return {};
  initial_index_filename.reset();
  initial_index_nodename.reset();
  index_nodenames.clear();
  // The cached list belongs to the key just dropped: forget it, so that the
  // list, the key and the node ranges never describe different files (apropos
  // collects the indices of other manuals through here).
  index_index.clear();

  // What the lookups below need of the buffer is copied first: looking a
  // node up may read the file again and rebuild its tag table.
  std::string requested = fb->requested_name;
  struct index_tag {
    std::string file;
    std::string name;
  };
  std::vector<index_tag> tags;
  for (const tag_entry &tag : fb->tags)
    if (string_in_line("Index", tag.name.c_str()) != -1)
      tags.push_back({tag.file_path ? tag.file_path : "", tag.name});

  reference_list result;
  for (const index_tag &tag : tags) {
    std::unique_ptr<node> n =
        info_get_node(tag.file.c_str(), tag.name.c_str(), parse_node_verbatim);
    if (!n) continue;
    initial_index_filename = requested;
    initial_index_nodename = tag.name;
    reference_list menu = info_menu_of_node(n.get());
    if (menu.empty()) continue;
    add_index_to_index_nodenames(menu, n.get());
    result = info_concatenate_references(std::move(result), std::move(menu));
  }
  for (auto &entry : result)
    if (!entry->target_file) entry->target_file = requested;
  return result;
}

reference_list info_indices_of_window(window *win) {
  return info_indices_of_file_buffer(file_buffer_of_window(win));
}

int index_entry_exists(window *win, const char *string) {
  if (!string) return 0;
  index_of_window(win, false);
  if (index_index.empty()) return 0;
  for (const auto &entry : index_index)
    if (entry->label == string) return 1;
  for (const auto &entry : index_index)
    if (label_contains(*entry, string)) return 1;
  return 0;
}

int index_entry_matches(const reference *ent, const char *string, size_t len) {
  const std::string &label = ent->label;
  if (label.size() < len || label.compare(0, len, string, len) != 0) return 0;
  if (label.size() == len) return 1;
  size_t i = len;
  if (label[i] != ' ' || i + 1 >= label.size() || label[i + 1] != '<') return 0;
  for (i += 2; i < label.size() && std::isdigit(static_cast<unsigned char>(label[i])); i++) {
  }
  return i + 1 == label.size() && label[i] == '>';
}

void do_info_index_search(window *win, int count, const char *string) {
  index_offset = 0;
  index_search.reset();

  index_of_window(win, true);
  if (index_index.empty()) {
    info_error("%s", _("No indices found."));
    return;
  }

  std::string answer;
  if (string && *string) {
    answer = string;
  } else {
    std::optional<std::string> line =
        info_read_maybe_completing(win, _("Index entry: "), &index_index);
    win = active_window;
    if (!line) {
      info_abort_key(active_window, 1, 0);
      return;
    }
    if (line->empty()) {
      // Nothing typed: the index node itself.
      std::shared_ptr<node> n = info_get_node(
          initial_index_filename ? initial_index_filename->c_str() : nullptr,
          initial_index_nodename ? initial_index_nodename->c_str() : nullptr, parse_node_default);
      if (n) {
        n = kept_record(win, std::move(n));
        set_remembered_pagetop_and_point(win);
        window_set_node_of_window(win, n.get());
        remember_window_and_node(win, n);
        window_clear_echo_area();
      }
      return;
    }
    answer = std::move(*line);
  }

  if (search_string_too_short(answer.c_str())) {
    info_error("%s", _("Search string too short"));
    return;
  }

  index_offset = count < 0 ? static_cast<int>(index_index.size()) : -1;
  index_partial = 0;
  index_search = std::move(answer);
  info_next_index_match(win, count, 0);
}

void info_index_search(window *win, int count, int) {
  do_info_index_search(win, count, nullptr);
}

void info_next_index_match(window *win, int count, int) {
  if (!index_search) {
    info_error("%s", _("No previous index search string."));
    return;
  }
  if (index_index.empty()) {
    info_error("%s", _("No index entries."));
    return;
  }

  const std::string &wanted = *index_search;
  const int size = static_cast<int>(index_index.size());
  const int dir = count < 0 ? -1 : 1;
  const size_t n = wanted.size();
  int substring_found = 0;
  auto inside = [size](int i) { return i >= 0 && i < size; };

  int i = 0;
  bool substring_entered = false;
  if (!index_partial) {
    for (i = index_offset + dir; inside(i); i += dir)
      if (index_entry_matches(index_index[i].get(), wanted.c_str(), n)) break;
    if (!inside(i)) {
      index_offset = 0;
      index_partial = 1;
      substring_entered = true;
      i = dir > 0 ? 0 : size - 1;
    }
  }
  if (index_partial) {
    if (!substring_entered) i = index_offset + dir;
    for (; inside(i); i += dir) {
      const reference &entry = *index_index[i];
      if (!index_entry_matches(&entry, wanted.c_str(), n) &&
          label_contains(entry, wanted.c_str())) {
        substring_found = 1;
        break;
      }
    }
  }
  index_partial = substring_found;

  if (!inside(i)) {
    info_error(index_offset > 0 ? _("No more index entries containing `%s'.")
                                : _("No index entries containing `%s'."),
               wanted.c_str());
    index_offset = 0;
    return;
  }

  index_offset = i;
  const reference &entry = *index_index[i];
  std::string label = entry.label;
  if (substring_found && show_index_match) label = flip_matched_case(label, wanted);
  std::string found = replace_in_documentation(
      _("Found `%s' in %s. (`\\[next-index-match]' tries to find next.)"), 0);
  window_message_in_echo_area("%s", fill_two(found, label, index_node_of_entry(i)).c_str());

  std::shared_ptr<node> target =
      info_get_node(entry.target_file ? entry.target_file->c_str() : nullptr,
                    entry.target_node ? entry.target_node->c_str() : nullptr, parse_node_default);
  if (!target) {
    info_error(msg_cant_file_node, entry.target_file ? entry.target_file->c_str() : "",
               entry.target_node ? entry.target_node->c_str() : "");
    return;
  }
  target = kept_record(win, std::move(target));
  info_set_node_of_window(1, win, target);

  // The entry's line (counted from 1) when the node has it, else the label
  // searched for below the header line.
  size_t line = window_log_to_phys_line(win, static_cast<size_t>(entry.target_line) - 1);
  int64_t offset;
  if (line < static_cast<size_t>(win->line_start_count > 0 ? win->line_start_count : 0)) {
    offset = win->line_starts[line] - target->text;
  } else {
    int64_t below_header =
        win->line_start_count > 1 && win->line_starts[1] ? win->line_starts[1] - target->text : 0;
    offset = info_target_search_node(target.get(), entry.label, below_header, 1);
  }
  if (offset != -1) {
    win->point = static_cast<long>(offset);
    window_adjust_pagetop(win);
  }
}

reference_list apropos_in_all_indices(const char *string, int verbose) {
  std::unique_ptr<node> dir = info_get_node("dir", "Top", parse_node_default);
  if (!dir) return {};
  reference_list menu = info_menu_of_node(dir.get());
  if (menu.empty()) return {};
  const std::string &dir_file = dir->split_parent.empty() ? dir->source_path : dir->split_parent;

  // The index commands' cache describes the current manual; collecting the
  // other manuals' indices goes through it, so it is put back afterwards and
  // next-index-match goes on with the search made before.
  saved_index_cache saved;

  reference_list all;
  // The manuals scanned so far: a manual is scanned once however many of its
  // nodes the dir lists, and an item that named it but could not be read does
  // not count.
  std::unordered_set<std::string> scanned;
  for (auto &entry : menu) {
    reference &item = *entry;
    if (!item.target_file) item.target_file = dir_file;

    std::unique_ptr<node> n =
        info_get_node(item.target_file->c_str(),
                      item.target_node ? item.target_node->c_str() : nullptr, parse_node_verbatim);
    if (!n && item.target_node && item.label == *item.target_node)
      n = info_get_node(item.label.c_str(), "Top", parse_node_default);
    if (!n) continue;

    std::string file = n->split_parent.empty() ? n->source_path : n->split_parent;
    file_buffer *fb = info_find_file(file.c_str());
    if (!fb) continue;
    std::string requested = fb->requested_name;
    if (!scanned.insert(requested).second) continue;

    if (verbose) message_in_echo_area(_("Scanning indices of `%s'..."), file.c_str());
    reference_list idx = info_indices_of_file_buffer(fb);
    n.reset();
    if (verbose) unmessage_in_echo_area();
    for (auto &entry : idx)
      if (!entry->target_file) entry->target_file = requested;
    all = info_concatenate_references(std::move(all), std::move(idx));
  }
  menu.clear();

  reference_list matches;
  for (auto &entry : all)
    if (label_contains(*entry, string)) {
      matches.push_back(std::move(entry));
    }
  return matches;
}

void info_apropos(const char *string) {
  reference_list list = apropos_in_all_indices(string, 0);
  if (list.empty()) {
    info_error(_("No available info files have `%s' in their indices."), string);
    return;
  }
  for (const auto &entry : list)
    std::printf("\"(%s)%s\" -- %s\n", entry->target_file ? entry->target_file->c_str() : "",
                entry->target_node ? entry->target_node->c_str() : "", entry->label.c_str());
}

void info_index_apropos(window *win, int, int) {
  std::optional<std::string> line = info_read_in_echo_area(win, _("Index apropos: "));
  win = active_window;
  if (!line) {
    info_abort_key(win, 1, 1);
    return;
  }
  if (!line->empty()) {
    reference_list list = apropos_in_all_indices(line->c_str(), 1);
    if (list.empty()) {
      info_error(_("No available info files have `%s' in their indices."), line->c_str());
    } else {
      initialize_message_buffer();
      printf_to_message_buffer(_("\n* Menu: Nodes whose indices contain `%s':\n"), line->c_str());
      for (const auto &entry : list) {
        const char *file = entry->target_file ? entry->target_file->c_str() : "";
        std::string text = "* " + entry->label + " [" + file + "]: ";
        pad_to(40, text);
        text += "(";
        text += file;
        text += ")";
        text += entry->target_node ? *entry->target_node : "";
        text += ".";
        printf_to_message_buffer("%s\n", text.c_str());
      }
      std::shared_ptr<node> n = message_buffer_to_node();
      add_gcable_pointer(n->contents);
      name_internal_node(n.get(), apropos_list_nodename);
      // An ordinary node from now on: deleting its window does not free it.
      n->flags &= ~flag_internal;
      set_remembered_pagetop_and_point(win);
      show_generated_node(win, std::move(n));
    }
  }
  if (!info_error_was_printed) window_clear_echo_area();
}

file_buffer *create_virtindex_file_buffer(const char *filename, std::string text) {
  std::unique_ptr<file_buffer> fb = make_file_buffer();
  fb->requested_name = filename ? filename : "";
  fb->full_path = fb->requested_name;
  fb->status.st_size = 0;
  fb->contents = std::make_shared<file_text>();
  fb->contents->contents = std::move(text);
  fb->text = fb->contents->contents.data();
  fb->text_length = static_cast<long>(fb->contents->contents.size());
  fb->flags = flag_internal | flag_keep_contents;
  build_tags_and_nodes(fb.get());
  virtindex_buffers.push_back(std::move(fb));
  return virtindex_buffers.back().get();
}

std::unique_ptr<node> create_virtindex_node(file_buffer *vfb) {
  if (!vfb || vfb->tags.empty() || !vfb->text) return nullptr;
  const tag_entry &tag = vfb->tags.front();
  if (tag.offset < 0 || tag.offset > vfb->text_length) return nullptr;
  auto n = std::make_unique<node>();
  n->source_path = vfb->requested_name;
  n->name = tag.name;
  n->text = vfb->text + tag.offset;
  n->text += skip_node_separator(n->text);
  n->length = static_cast<long>(vfb->text + vfb->text_length - n->text);
  n->initial_point = 0;
  const void *nl = std::memchr(n->text, '\n', static_cast<size_t>(n->length));
  n->body_start = nl ? static_cast<long>(static_cast<const char *>(nl) - n->text) : n->length;
  n->flags = 0;
  n->contents = vfb->contents;
  return n;
}

void format_reference(const reference *entry, const char *filename, text_buffer *buf) {
  uint64_t line_start = buf->used;
  auto line_length = [&] { return static_cast<size_t>(buf->used - line_start); };
  text_buffer_printf(buf, "* %s: ", entry->label.c_str());
  if (line_length() < 41) text_buffer_fill(buf, ' ', 41 - line_length());
  if (entry->target_file && (!filename || *entry->target_file != filename))
    text_buffer_printf(buf, "(%s)", entry->target_file->c_str());
  text_buffer_printf(buf, "%s. ", entry->target_node ? entry->target_node->c_str() : "");
  if (line_length() < 62) {
    text_buffer_fill(buf, ' ', 62 - line_length());
  } else {
    text_buffer_add_char(buf, '\n');
    text_buffer_fill(buf, ' ', 62);
  }
  text_buffer_printf(buf, "(line %4d)\n", entry->target_line);
}

void info_virtual_index(window *win, int, int) {
  index_of_window(win, true);
  if (index_index.empty()) {
    info_error("%s", _("No index"));
    return;
  }
  std::optional<std::string> line =
      info_read_maybe_completing(win, _("Index topic: "), &index_index);
  win = active_window;
  if (!line) {
    info_abort_key(win, 1, 1);
    return;
  }
  if (search_string_too_short(line->c_str())) {
    info_error("%s", _("Search string too short"));
    return;
  }

  file_buffer *fb = file_buffer_of_window(win);
  std::string filename = fb ? fb->requested_name : std::string();
  std::vector<char> nodename(1);
  {
    const char *format = _("Index for `%s'");
    int size = std::snprintf(nullptr, 0, format, line->c_str());
    nodename.resize(size > 0 ? static_cast<size_t>(size) + 1 : 1);
    std::snprintf(nodename.data(), nodename.size(), format, line->c_str());
  }

  text_buffer buf;
  text_buffer_init(&buf);
  text_buffer_printf(&buf,
                     "\n\n%c\n%s %s,  %s %s,  %s Top\n\nInfo Virtual Index\n******************\n\n"
                     "Index entries that match `%s':\n\n* Menu:\n\n",
                     '\037', _("File:"), filename.c_str(), _("Node:"), nodename.data(), _("Up:"),
                     line->c_str());
  bool any = false;
  for (const auto &entry : index_index)
    if (label_contains(*entry, line->c_str())) {
      format_reference(entry.get(), filename.c_str(), &buf);
      any = true;
    }
  if (!any) {
    text_buffer_free(&buf);
    info_error(_("No index entries containing `%s'."), line->c_str());
    return;
  }

  std::string text(buf.data.get(), static_cast<size_t>(buf.used));
  text_buffer_free(&buf);
  file_buffer *vfb = create_virtindex_file_buffer(filename.c_str(), std::move(text));
  std::shared_ptr<node> n = create_virtindex_node(vfb);
  if (!n) return;
  info_set_node_of_window(1, win, n);
  if (!info_error_was_printed) window_clear_echo_area();
}
