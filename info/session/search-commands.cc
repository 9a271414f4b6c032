// Text search of the reader: one node, a whole document, the search commands
// and the freeing of file texts after a search.
#include "info/session/search-commands.h"

#include <libintl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/echo.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/dump.h"
#include "info/session/echo-area.h"
#include "info/session/footnotes.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/scroll.h"
#include "info/session/session.h"
#include "lib/mbslen.h"

// Finds text in nodes and moves a window to it. A command settles direction, count and case in
// info_search_1, which calls info_search_internal once per repetition; that tries the window's own
// node and then walks the tag table, loading one node at a time, with info_search_in_node_internal
// doing the matching for both. The search state is global, so the repeat commands work from the
// string, direction and case setting left by earlier ones. Once the repetitions are done,
// info_gc_file_buffers drops file texts that no window history refers to.
#define _(text) gettext(text)

int use_regex = 1;
int last_search_direction = 0;
int last_search_case_sensitive = 0;
std::string search_string;
int search_string_size = 0;
int min_search_length = 1;
int isearch_is_active = 0;
int gc_compressed_files = 0;

// The body is tried only if the name was not asked for or did not match. The window and *poff are
// touched only after a match, so a failed search leaves both as they were.
int info_search_in_node_internal(std::string_view string, node *n, int64_t start, window *win,
                                 int direction, int case_sensitive, int match_nodename,
                                 int match_regexp, int64_t *poff, search_binding *match) {
  if (!n || !n->text) return search_not_found;
  int result = search_not_found;
  int64_t offset = -1;
  search_binding binding;
  binding.flags = case_sensitive ? 0 : search_fold_case;
  if (isearch_is_active) binding.flags |= search_skip_match;

  if (match_nodename) {
    long h = string_in_line("Node:", n->text);
    if (h != -1) {
      h += skip_whitespace(n->text + h);
      search_binding name = binding;
      name.text = n->name.c_str();
      name.start = 0;
      name.end = static_cast<int64_t>(n->name.size());
      result = match_regexp ? regexp_search(string, &name, &offset, match)
                            : search(string, &name, &offset);
      if (match_regexp) {
        // The name goes with its node record; a later name at the same
        // address must not be answered from these matches.
        search_texts_changed();
      }
      if (result == search_bad_pattern) return result;
      if (result == search_found) {
        // Name matches count from the start of the name and are shifted to offsets in the node's
        // text: with the name at 20, a match at 3 becomes 23.
        offset += h;
        if (match) {
          // The match as a range of the node's text: the header line.
          match->text = n->text;
          match->start += h;
          match->end += h;
        }
      }
    }
  }

  if (result != search_found) {
    // A backward search from point 0 arrives with start -1 and has nothing left in this node. The
    // name attempt does not depend on start and has already been made.
    if (start < 0) return -1;
    binding.text = n->text;
    // Never look past the node, whatever start the caller brings.
    if (start > n->length) start = n->length;
    // Text before the body is not searched: with body_start 40, a start of 12 becomes 40.
    if (start < n->body_start) start = n->body_start;
    binding.start = start;
    binding.end = n->length;
    if (direction < 0) {
      binding.end = n->body_start;
      binding.flags |= search_skip_match;
    }
    result = match_regexp ? regexp_search(string, &binding, &offset, match)
                          : search(string, &binding, &offset);
  }

  if (result == search_found) {
    *poff = offset;
    if (win) {
      // The order matters: the place being left is remembered before anything changes, and point
      // is set after the node because it is an offset into that node's text. The page top is
      // adjusted last, to fit the new point.
      set_remembered_pagetop_and_point(win);
      if (win->node != n) window_set_node_of_window(win, n);
      win->point = static_cast<long>(offset);
      window_adjust_pagetop(win);
    }
  }
  return result;
}

// Not found, a bad pattern and a negative start all give -1, so a caller cannot tell them apart.
int64_t info_search_in_node(std::string_view string, node *n, int64_t start, window *win,
                            int direction, int case_sensitive, int match_regexp) {
  int64_t offset;
  if (info_search_in_node_internal(string, n, start, win, direction, case_sensitive, 0,
                                   match_regexp, &offset, nullptr) == search_found)
    return offset;
  return -1;
}

// Tries the whole string and then ever shorter beginnings: "foo bar, baz" is followed by "foo
// bar,", "foo bar" and "foo". The separator at the cut is left out of the next try. An empty
// string gives -1 without a search.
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
  // The text addresses are compared, not the characters, so the window switches only to a record
  // that shows the very same text in memory.
  if (current && current.get() != made && current->text == made->text) win->node = current.get();
}

} // namespace

int info_search_internal(std::string_view string, window *win, int direction, int case_sensitive,
                         search_binding *match) {
  if (!win || !win->node) return -1;
  file_buffer *fb = file_buffer_of_window(win);
  const std::string initial_nodename = win->node->name;

  // Starting one place beyond point keeps a repeated search from finding the match it stands on:
  // point 120 gives 121 forward and 119 backward.
  int64_t start = match && match->start != -1 ? match->start : win->point + direction;
  int64_t offset;
  int result = info_search_in_node_internal(string, win->node, start, win, direction,
                                            case_sensitive, 0, use_regex, &offset, match);
  if (result == search_found) {
    if (!echo_area_is_active && !isearch_is_active) window_clear_echo_area();
    return 0;
  }
  if (result == search_bad_pattern) return -1;

  // The walk needs a tag table; without one, or in a node named "*", the search ends with the
  // window's node.
  if (!fb || initial_nodename == "*" || fb->tags.empty()) return -1;

  // The window's node in the tag table: the last tag of its name.
  long current = -1;
  for (size_t i = 0; i < fb->tags.size(); i++)
    if (fb->tags[i].name == initial_nodename) current = static_cast<long>(i);
  if (current < 0) return -1;
  std::string last_subfile = fb->tags[static_cast<size_t>(current)].file_path
                                 ? fb->tags[static_cast<size_t>(current)].file_path
                                 : "";
  const char *wrap_message = nullptr;

  for (;;) {
    // A C-g typed meanwhile stops the search and stays pending, so that
    // abort-key runs next.
    info_gather_typeahead();
    if (info_input_pending_p() == 0x07) return -1;

    // The tag table may have been built again by a lookup.
    const long n = static_cast<long>(fb->tags.size());
    if (current >= n) return -1;
    long i = current + direction;
    // Tags of length 0 are passed over, and the walk wraps at either end: with 5 tags, current 4
    // and direction 1, i becomes 5, is set to 0 and the wrap message is noted.
    while (i != current) {
      if (i < 0) {
        i = n - 1;
        wrap_message = _("Search continued from the end of the document.");
      } else if (i >= n) {
        i = 0;
        wrap_message = _("Search continued from the beginning of the document.");
      }
      if (fb->tags[static_cast<size_t>(i)].length != 0) break;
      i += direction;
    }
    if (i == current) return -1;
    current = i;

    const tag_entry &tag = fb->tags[static_cast<size_t>(current)];
    // Name and file are copied because loading the node may rebuild the tag table, and the
    // reference into it would then be stale.
    const std::string tag_name = tag.name;
    // Back at the starting node: it was searched from the start position
    // onwards, and a repeated search must not find the same match again.
    if (tag_name == initial_nodename) return -1;
    const std::string tag_file = tag.file_path ? tag.file_path : "";
    if (!echo_area_is_active && tag_file != last_subfile) {
      window_message_in_echo_area(_("Searching subfile %s ..."),
                                  filename_non_directory(tag_file.c_str()));
      last_subfile = tag_file;
    }

    const std::string requested = fb->requested_name;
    std::shared_ptr<node> n_found(
        info_get_node(requested.c_str(), tag_name.c_str(), parse_node_verbatim));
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

    // A backward search enters a node at its end; a forward one enters at 0, which the node search
    // raises to body_start.
    int64_t node_start = direction < 0 ? n_found->length : 0;
    result = info_search_in_node_internal(string, n_found.get(), node_start, win, direction,
                                          case_sensitive, 1, use_regex, &offset, match);
    if (result == search_found) {
      // The window already points at the new node, so the history has to take a share in it before
      // n_found goes out of scope. The next call covers the case where the history kept its
      // earlier record instead.
      remember_window_and_node(win, n_found);
      keep_window_node_owned(win, n_found.get());
      if (!echo_area_is_active) {
        if (wrap_message)
          window_message_in_echo_area("%s", wrap_message);
        else
          window_clear_echo_area();
      }
      return 0;
    }
    n_found.reset();
    if (result == search_bad_pattern) return -1;
  }
}

namespace {

// Replaces the string of the last search, keeping room as the buffer grew.
void set_search_string(const std::string &answer) {
  const int n = static_cast<int>(answer.size());
  // The reserved size only grows: at 100, an answer of 120 characters adds 170 and makes it 270,
  // while one of 80 leaves it alone.
  if (n + 1 > search_string_size) search_string_size += n + 50;
  search_string.reserve(static_cast<size_t>(search_string_size));
  search_string = answer;
}

// -count, with the most negative count taken as the most positive.
int negated(int count) {
  return count == INT_MIN ? INT_MAX : -count;
}

bool has_upper_case(std::string_view string) {
  for (char c : string)
    if (std::isupper(static_cast<unsigned char>(c))) return true;
  return false;
}

} // namespace

void info_search_1(window *win, int count, int, int case_sensitive, int ask_for_string) {
  int direction = 1;
  // The sign of count gives the direction and its size the number of searches: -3 goes backward
  // three times, each time from where the last match put point.
  if (count < 0) {
    direction = -1;
    count = negated(count);
  } else if (count == 0) {
    count = 1;
  }

  if (search_string_size == 0) {
    search_string_size = 100;
    search_string.reserve(100);
  }

  if (ask_for_string) {
    std::string prompt;
    {
      const char *format = _("%s%s%s [%s]: ");
      const char *kind = use_regex ? _("Regexp search") : _("Search");
      const char *how = case_sensitive ? _(" case-sensitively") : "";
      const char *which = direction < 0 ? _(" backward") : "";
      int size = std::snprintf(nullptr, 0, format, kind, how, which, search_string.c_str());
      if (size > 0) {
        prompt.resize(static_cast<size_t>(size) + 1);
        std::snprintf(prompt.data(), prompt.size(), format, kind, how, which,
                      search_string.c_str());
        prompt.resize(static_cast<size_t>(size));
      }
    }
    std::optional<std::string> answer = info_read_in_echo_area(win, prompt.c_str());
    // Without an answer the prompt was aborted and the old string stays. An empty answer keeps it
    // too, so a bare Return searches for the string shown in the brackets.
    if (!answer) {
      info_abort_key(win, 0, 0);
      return;
    }
    if (!answer->empty()) set_search_string(*answer);
  }

  // A negative min-search-length switches the check off rather than refusing
  // every string.
  if (min_search_length > 0 &&
      mbslen(search_string.c_str()) < static_cast<size_t>(min_search_length)) {
    info_error("%s", _("Search string too short"));
    return;
  }

  // An upper-case letter in the string makes the search case-sensitive.
  if (!case_sensitive && has_upper_case(search_string)) case_sensitive = 1;

  // The prompt belongs to win, but the search moves the active window.
  window *target = active_window;
  const int old_pagetop = target ? target->pagetop : 0;
  int result = -1;
  for (int i = 0; i < count && target; i++) {
    result = info_search_internal(search_string, target, direction, case_sensitive, nullptr);
    if (result != 0) break;
  }

  // The general message is for failures that nothing has reported yet; one about a node that could
  // not be loaded, for example, is left standing.
  if (result != 0 && !info_error_was_printed) {
    info_error("%s", _("Search failed."));
  } else if (target) {
    // Replayed from the old top line, so that the terminal can scroll.
    if (target->pagetop != old_pagetop) {
      const int new_pagetop = target->pagetop;
      target->pagetop = old_pagetop;
      set_window_pagetop(target, new_pagetop);
    }
    if (auto_footnotes_p) info_get_or_remove_footnotes(target);
  }

  info_gc_file_buffers();
}

void info_search_case_sensitively(window *win, int count, int key) {
  // Direction and case are stored before the search runs, so even an aborted or failed search
  // decides what info_search_next does.
  last_search_direction = count < 0 ? -1 : 1;
  last_search_case_sensitive = 1;
  info_search_1(win, count, key, 1, 1);
}

void info_search(window *win, int count, int key) {
  last_search_direction = count < 0 ? -1 : 1;
  last_search_case_sensitive = 0;
  info_search_1(win, count, key, 0, 1);
}

// A positive count means backward here, so count 2 stores direction -1 and passes on -2.
void info_search_backward(window *win, int count, int key) {
  last_search_direction = count > 0 ? -1 : 1;
  last_search_case_sensitive = 0;
  info_search_1(win, negated(count), key, 0, 1);
}

void info_search_next(window *win, int count, int key) {
  if (!last_search_direction) {
    info_error("%s", _("No previous search string"));
    return;
  }
  // After a backward search count 1 becomes -1 and goes on backward. The stored direction does not
  // change, so further repeats keep the same sense.
  info_search_1(win, last_search_direction < 0 ? negated(count) : count, key,
                last_search_case_sensitive, 0);
}

void info_search_previous(window *win, int count, int key) {
  if (!last_search_direction) {
    info_error("%s", _("No previous search string"));
    return;
  }
  // The sign test is the reverse of the one in info_search_next. As the stored direction stays, a
  // second call goes on the same way instead of turning back.
  info_search_1(win, last_search_direction > 0 ? negated(count) : count, key,
                last_search_case_sensitive, 0);
}

void info_gc_file_buffers() {
  for (const auto &fb : info_loaded_files) {
    if (!fb->text) continue;
    if ((fb->flags & flag_compressed) && !gc_compressed_files) continue;
    if (fb->flags & flag_keep_contents) continue;

    bool in_use = false;
    for (const auto &record : info_windows) {
      // Taking the smaller number keeps the loop off slots past the vector's end as well as those
      // beyond nodes_index.
      const size_t entries =
          std::min(record->nodes.size(), static_cast<size_t>(record->nodes_index));
      for (size_t i = 0; i < entries && !in_use; i++) {
        const node *n = record->nodes[i].get();
        // An entry anywhere in a window's history counts as a use, not just the node on show. The
        // node may carry either name of the file, so both are compared.
        if (n && (n->source_path == fb->full_path || n->source_path == fb->requested_name))
          in_use = true;
      }
      if (in_use) break;
    }
    if (in_use) continue;

    fb->contents.reset();
    fb->text = nullptr;
    // Another text may later be placed at the freed address, and matches kept for the old one must
    // not answer for it.
    search_texts_changed();
  }
}
