// The non-incremental search commands: asking for the string, searching
// forward or backward, again in the same or the other direction.
#include "info/commands/search-commands.h"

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
#include "info/session/echo-area.h"
#include "info/session/footnotes.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-search.h"
#include "info/session/session.h"
#include "info/session/window-view.h"
#include "lib/mbslen.h"

#define _(text) gettext(text)

namespace {

// Replaces the string of the last search, keeping room as the buffer grew.
void set_search_string(const std::string &answer) {
  const int n = static_cast<int>(answer.size());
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

  window *target = active_window;
  const int old_pagetop = target ? target->pagetop : 0;
  int result = -1;
  for (int i = 0; i < count && target; i++) {
    result = info_search_internal(search_string, target, direction, case_sensitive, nullptr);
    if (result != 0) break;
  }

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
  last_search_direction = count < 0 ? -1 : 1;
  last_search_case_sensitive = 1;
  info_search_1(win, count, key, 1, 1);
}

void info_search(window *win, int count, int key) {
  last_search_direction = count < 0 ? -1 : 1;
  last_search_case_sensitive = 0;
  info_search_1(win, count, key, 0, 1);
}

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
  info_search_1(win, last_search_direction < 0 ? negated(count) : count, key,
                last_search_case_sensitive, 0);
}

void info_search_previous(window *win, int count, int key) {
  if (!last_search_direction) {
    info_error("%s", _("No previous search string"));
    return;
  }
  info_search_1(win, last_search_direction > 0 ? negated(count) : count, key,
                last_search_case_sensitive, 0);
}
