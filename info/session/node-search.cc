// Text search of the reader: one node, a whole document, and the freeing of
// file texts after a search.
#include "info/session/node-search.h"

#include <libintl.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/echo.h"
#include "info/screen/window.h"
#include "info/session/echo-area.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-select.h"
#include "info/session/session.h"
#include "lib/mbslen.h"

#define _(text) gettext(text)

int use_regex = 1;
int last_search_direction = 0;
int last_search_case_sensitive = 0;
std::string search_string;
int search_string_size = 0;
int min_search_length = 1;
int isearch_is_active = 0;
int gc_compressed_files = 0;

namespace {

// How a backward search of one node reads its start. The label finders want
// a match that ends at or before it; the document search wants the last match
// that begins at or before it, which may reach past it: a match that begins
// just before point is still before point.
enum class backward_rule { ends_by_start, begins_by_start };

// The search of one node behind info_search_in_node_internal, with the rule
// for a backward start. The match is found as [begin, end); the offset
// reported is its first byte, or its end after a forward match during an
// incremental search.
int search_one_node(std::string_view string, node *n, int64_t start, window *win, int direction,
                    int case_sensitive, int match_nodename, int match_regexp, backward_rule rule,
                    int64_t *poff, search_binding *match) {
  if (!n || !n->text) return search_not_found;
  const int flags = case_sensitive ? 0 : search_fold_case;
  const auto length = static_cast<int64_t>(string.size());
  int result = search_not_found;
  int64_t begin = -1, end = -1;
  search_binding found;
  int64_t offset = -1;

  if (match_nodename) {
    long h = string_in_line("Node:", n->text);
    if (h != -1) {
      h += skip_whitespace(n->text + h);
      search_binding name{n->name.c_str(), 0, static_cast<int64_t>(n->name.size()), flags};
      if (match_regexp) {
        result = regexp_search(string, &name, &offset, &found);
        // The name goes with its node record; a later name at the same
        // address must not be answered from these matches.
        search_texts_changed();
        begin = found.start;
        end = found.end;
      } else {
        result = search(string, &name, &offset);
        begin = offset;
        end = offset + length;
      }
      if (result == search_bad_pattern) return result;
      // As a range of the node's text: on the name in the header line.
      begin += h;
      end += h;
    }
  }

  if (result != search_found) {
    if (start < 0) return -1;
    // Never look past the node, whatever start the caller brings.
    if (start > n->length) start = n->length;
    search_binding body{n->text, std::max<int64_t>(start, n->body_start), n->length, flags};
    int64_t from = body.start;
    if (direction < 0) {
      body.end = n->body_start;
      if (rule == backward_rule::begins_by_start) {
        // The header is never searched here, and nothing of the body begins
        // before it.
        if (start < n->body_start) return search_not_found;
        from = start;
        // A literal match that begins at or before the start ends at most
        // its length past it; regular-expression matches are collected over
        // the whole body and chosen by where they begin.
        body.start = match_regexp ? n->length : std::min(start + length, n->length);
      }
    }
    if (match_regexp) {
      result = regexp_search_from(string, &body, from, &offset, &found);
      begin = found.start;
      end = found.end;
    } else {
      // Forward the offset is the match's first byte, backward its end.
      result = search(string, &body, &offset);
      begin = direction < 0 ? offset - length : offset;
      end = begin + length;
    }
  }

  if (result == search_found) {
    *poff = isearch_is_active && direction >= 0 ? end : begin;
    if (match) {
      match->text = n->text;
      match->flags = flags;
      match->start = begin;
      match->end = end;
    }
    if (win) {
      set_remembered_pagetop_and_point(win);
      if (win->node != n) window_set_node_of_window(win, n);
      win->point = static_cast<long>(*poff);
      window_adjust_pagetop(win);
    }
  }
  return result;
}

} // namespace

int info_search_in_node_internal(std::string_view string, node *n, int64_t start, window *win,
                                 int direction, int case_sensitive, int match_nodename,
                                 int match_regexp, int64_t *poff, search_binding *match) {
  return search_one_node(string, n, start, win, direction, case_sensitive, match_nodename,
                         match_regexp, backward_rule::ends_by_start, poff, match);
}

int64_t info_search_in_node(std::string_view string, node *n, int64_t start, window *win,
                            int direction, int case_sensitive, int match_regexp) {
  int64_t offset;
  if (info_search_in_node_internal(string, n, start, win, direction, case_sensitive, 0,
                                   match_regexp, &offset, nullptr) == search_found)
    return offset;
  return -1;
}

int64_t info_target_search_node(node *n, std::string_view string, int64_t start, int regexp_flag) {
  std::string copy(string);
  size_t i = copy.size();
  const int regexp = regexp_flag && use_regex;
  while (i > 0) {
    int64_t offset =
        info_search_in_node(std::string_view(copy.data(), i), n, start, nullptr, 1, 0, regexp);
    if (offset != -1) return offset;
    // Back to the last space, tab or comma before the cut.
    do
      i--;
    while (i > 0 && copy[i] != ' ' && copy[i] != '\t' && copy[i] != ',');
  }
  return -1;
}

namespace {

// The history keeps no second entry for the same text at the same position,
// and then drops the record just made. The window must not go on pointing at
// it: it gets the history's record of that text instead.
void keep_window_node_owned(window *win, const node *made) {
  if (win->node != made) return;
  window_history *record = get_info_window_of_window(win);
  if (!record || record->nodes_index == 0) return;
  const std::shared_ptr<node> &current = record->nodes[static_cast<size_t>(record->current)];
  if (current && current.get() != made && current->text == made->text) win->node = current.get();
}

} // namespace

namespace {

// Passing over the nodes of a document that cannot hold a match, without
// making their node records: the walk asks, for each node it comes to, whether
// it must be searched. A node is passed over when the lookup by its name would
// find it in the document's own tag table, the search's prefilter finds nothing
// in its text, and its name cannot match either. Forward, the text is scanned
// once, a stretch at a time; backward, node by node.
class node_skipper {
public:
  node_skipper(std::string_view string, int direction, int case_sensitive, file_buffer *fb)
      : filter_(string, use_regex, case_sensitive ? 0 : search_fold_case), direction_(direction),
        fb_(fb) {}

  // Whether the node of the tag named `name` may hold a match (search_found),
  // does not (search_not_found), or the pattern does not compile.
  search_result may_match(const std::string &name) {
    first_lookup_flags_ = 0;
    if (!usable()) return search_found;
    tag_entry *tag = info_tag_of_name(fb_, name);
    node_location where;
    if (!tag || info_locate_tag(fb_, tag, &where) != locate_result::found) return search_found;
    first_lookup_flags_ = where.flags & flag_position_corrected;
    int64_t off;
    search_result r = filter_.next(name.c_str(), 0, static_cast<int64_t>(name.size()), &off);
    if (r != search_found || off != -1) return r;

    const char *text = where.file->text;
    const int64_t length = where.file->text_length;
    const int64_t a = where.text - text, b = a + where.length;
    // A node ends before a form feed or a unit separator; a length that does
    // not (learnt from another text) is not trusted.
    if (b < length && text[b] != '\f' && text[b] != '\037') return search_found;
    if (text != scanned_ || a < scanned_from_ || a > clear_to_) {
      // Forward, a stretch of about a megabyte ending before a unit
      // separator (which no node holds); backward, the node itself.
      int64_t end = b;
      if (direction_ > 0) {
        end = std::min(length, std::max(b, a + stretch));
        auto q = static_cast<const char *>(
            std::memchr(text + end, '\037', static_cast<size_t>(length - end)));
        end = q ? q - text : length;
      }
      r = filter_.next(text, a, end, &off);
      if (r != search_found) return r;
      scanned_ = text;
      scanned_from_ = a;
      clear_to_ = off == -1 ? end : off;
    }
    return b <= clear_to_ ? search_not_found : search_found;
  }

  // The flags that the node record of the last node asked about gets from
  // the first lookup of its tag, which may_match made: a node found away from
  // its tag's offset is marked so only then.
  int first_lookup_flags() const { return first_lookup_flags_; }

private:
  static constexpr int64_t stretch = 1 << 20;

  // Lookups of the walk go to the tag table of the window's document when its
  // buffer is the one the file's name finds (checked once, under the hold of
  // the file checks), and when names are looked up as they are.
  bool usable() {
    if (!checked_) {
      checked_ = true;
      usable_ = !(fb_->flags & flag_man_page) && !is_dir_name(fb_->requested_name.c_str()) &&
                info_find_file(fb_->requested_name.c_str()) == fb_;
    }
    return usable_;
  }

  search_prefilter filter_;
  const int direction_;
  file_buffer *const fb_;
  bool checked_ = false, usable_ = false;
  int first_lookup_flags_ = 0;
  // No match begins in [scanned_from_, clear_to_) of the text scanned_.
  const char *scanned_ = nullptr;
  int64_t scanned_from_ = 0, clear_to_ = 0;
};

// Whether a lookup by this tag name looks up the name as it is: no file part,
// and no blanks that the parse of a node name would change.
bool name_taken_as_it_is(const std::string &name) {
  if (name.empty() || name == "*" || name[0] == '(' || name.front() == ' ' || name.back() == ' ')
    return false;
  for (size_t i = 0; i < name.size(); i++)
    if (name[i] == '\t' || name[i] == '\n' || name[i] == '\r' ||
        (name[i] == ' ' && i + 1 < name.size() && name[i + 1] == ' '))
      return false;
  return true;
}

// The file checks held for a walk, unless they are held already.
class walk_file_checks {
public:
  walk_file_checks() : mine_(!info_file_checks_held()) {
    if (mine_) info_hold_file_checks(true);
  }
  ~walk_file_checks() {
    if (mine_) info_hold_file_checks(false);
  }
  walk_file_checks(const walk_file_checks &) = delete;
  walk_file_checks &operator=(const walk_file_checks &) = delete;

private:
  const bool mine_;
};

// Typeahead is looked at on the first node and then every few milliseconds:
// the clock is read after every node searched and every 64 passed over.
class typeahead_clock {
public:
  bool due() {
    if (!first_ && !searched_ && ++passed_ % 64 != 0) return false;
    searched_ = false;
    auto now = std::chrono::steady_clock::now();
    if (!first_ && now - last_ < std::chrono::milliseconds(3)) return false;
    first_ = false;
    last_ = now;
    return true;
  }
  void searched() { searched_ = true; }

private:
  bool first_ = true, searched_ = false;
  unsigned long passed_ = 0;
  std::chrono::steady_clock::time_point last_;
};

} // namespace

int info_search_internal(std::string_view string, window *win, int direction, int case_sensitive,
                         search_binding *match) {
  if (!win || !win->node) return -1;
  file_buffer *fb = file_buffer_of_window(win);
  node *const initial_node = win->node;
  const std::string initial_nodename = initial_node->name;

  // Forward the first match that begins at or after the start, backward the
  // last that begins at or before it.
  int64_t start = match && match->start != -1 ? match->start : win->point + direction;
  int64_t offset;
  int result = search_one_node(string, initial_node, start, win, direction, case_sensitive, 0,
                               use_regex, backward_rule::begins_by_start, &offset, match);
  if (result == search_found) {
    if (!echo_area_is_active && !isearch_is_active) window_clear_echo_area();
    return 0;
  }
  if (result == search_bad_pattern) return -1;

  if (!fb || initial_nodename == "*" || fb->tags.empty()) return -1;

  // The window's node in the tag table: the last tag of its name.
  long initial = -1;
  for (size_t i = 0; i < fb->tags.size(); i++)
    if (fb->tags[i].name == initial_nodename) initial = static_cast<long>(i);
  if (initial < 0) return -1;
  std::string last_subfile = fb->tags[static_cast<size_t>(initial)].file_path
                                 ? fb->tags[static_cast<size_t>(initial)].file_path
                                 : "";
  const char *wrap_message = nullptr;

  // One version of each file for the whole walk; the next command looks at
  // the disk again.
  walk_file_checks checks;
  node_skipper skipper(string, direction, case_sensitive, fb);
  typeahead_clock typeahead;
  long current = initial;
  for (;;) {
    // A C-g typed meanwhile stops the search and stays pending, so that
    // abort-key runs next.
    if (typeahead.due()) {
      info_gather_typeahead();
      if (info_input_pending_p() == 0x07) return -1;
    }

    // The tag table may have been built again by a lookup.
    const long n = static_cast<long>(fb->tags.size());
    if (initial >= n) return -1;
    // The next node: anchors are passed over, and past either end the walk
    // wraps round, so that it comes back to the starting node last.
    do {
      current += direction;
      if (current < 0) {
        current = n - 1;
        wrap_message = _("Search continued from the end of the document.");
      } else if (current >= n) {
        current = 0;
        wrap_message = _("Search continued from the beginning of the document.");
      }
    } while (current != initial && fb->tags[static_cast<size_t>(current)].length == 0);
    // Back at the starting node, the whole of it is searched in the window's
    // own record: what lies before point (forward) or after it (backward) was
    // not searched yet. The walk ends there.
    const bool back_at_start = current == initial;

    const tag_entry &tag = fb->tags[static_cast<size_t>(current)];
    const std::string tag_name = tag.name;
    const std::string tag_file = tag.file_path ? tag.file_path : "";
    if (!echo_area_is_active && tag_file != last_subfile) {
      window_message_in_echo_area(_("Searching subfile %s ..."),
                                  filename_non_directory(tag_file.c_str()));
      last_subfile = tag_file;
    }

    std::shared_ptr<node> n_found;
    int first_lookup_flags = 0;
    if (!back_at_start && name_taken_as_it_is(tag_name)) {
      search_result may = skipper.may_match(tag_name);
      if (may == search_bad_pattern) return -1;
      if (may == search_not_found) continue;
      first_lookup_flags = skipper.first_lookup_flags();
    }
    if (!back_at_start) {
      const std::string requested = fb->requested_name;
      n_found = info_get_node(requested.c_str(), tag_name.c_str(), parse_node_verbatim);
      if (!n_found) {
        if (!echo_area_is_active) {
          if (info_recent_file_error)
            info_error("%s", info_recent_file_error->c_str());
          else
            info_error(msg_cant_file_node, filename_non_directory(requested.c_str()),
                       tag_name.c_str());
        }
        return -1;
      }
      n_found->flags |= first_lookup_flags;
    }
    node *searched = back_at_start ? initial_node : n_found.get();

    int64_t node_start = direction < 0 ? searched->length : 0;
    result = search_one_node(string, searched, node_start, win, direction, case_sensitive, 1,
                             use_regex, backward_rule::begins_by_start, &offset, match);
    typeahead.searched();
    if (result == search_found) {
      if (n_found) {
        remember_window_and_node(win, n_found);
        keep_window_node_owned(win, n_found.get());
      }
      if (!echo_area_is_active) {
        if (wrap_message)
          window_message_in_echo_area("%s", wrap_message);
        else
          window_clear_echo_area();
      }
      return 0;
    }
    n_found.reset();
    if (result == search_bad_pattern || back_at_start) return -1;
  }
}

void info_gc_file_buffers() {
  for (const auto &fb : info_loaded_files) {
    if (!fb->text) continue;
    if ((fb->flags & flag_compressed) && !gc_compressed_files) continue;
    if (fb->flags & flag_keep_contents) continue;

    bool in_use = false;
    for (const auto &record : info_windows) {
      const size_t entries =
          std::min(record->nodes.size(), static_cast<size_t>(record->nodes_index));
      for (size_t i = 0; i < entries && !in_use; i++) {
        const node *n = record->nodes[i].get();
        if (n && (n->source_path == fb->full_path || n->source_path == fb->requested_name))
          in_use = true;
      }
      if (in_use) break;
    }
    if (in_use) continue;

    fb->contents.reset();
    fb->text = nullptr;
    search_texts_changed();
  }
}
