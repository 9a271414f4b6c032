// Incremental search: the key loop, the stack of steps to take back, and the
// prompt.
#include "info/session/isearch.h"

#include <libintl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"
#include "info/screen/terminal.h"
#include "info/session/commands.h"
#include "info/session/echo-area.h"
#include "info/session/footnotes.h"
#include "info/session/infomap.h"
#include "info/session/scroll.h"
#include "info/session/search-commands.h"
#include "info/session/session.h"
#include "lib/mbsncasecmp.h"

#define _(text) gettext(text)

std::string isearch_string;
int isearch_string_index = 0;
std::vector<std::unique_ptr<isearch_state>> isearch_states;
int isearch_states_index = 0;
int isearch_states_slots = 0;
std::optional<std::string> last_isearch_accepted;
unsigned char isearch_terminate_search_key = 0x1B;

namespace {

constexpr unsigned char key_del = 0x7F;
constexpr unsigned char key_backspace = 0x08; // C-h
constexpr unsigned char key_quote = 0x11;     // C-q
constexpr unsigned char key_return = 0x0D;

bool has_upper_case(std::string_view string) {
  for (char c : string)
    if (std::isupper(static_cast<unsigned char>(c))) return true;
  return false;
}

// Whether the text of the node at [at, ...) begins with the string, compared
// as the incremental search does: bytes when case matters, characters
// otherwise. Nothing past the node's end is read.
bool matches_at(const node *n, long at, std::string_view string, int case_sensitive) {
  if (!n || !n->text || at < 0 || at > n->length) return false;
  const size_t available = static_cast<size_t>(n->length - at);
  const char *text = n->text + at;
  if (case_sensitive) {
    if (available < string.size()) return false;
    return std::memcmp(text, string.data(), string.size()) == 0;
  }
  // Case-insensitive comparison of as many characters as the string has
  // bytes; a bounded, NUL-terminated copy of the text keeps it in the node.
  const size_t most = string.size() * (MB_CUR_MAX > 0 ? MB_CUR_MAX : 1);
  std::string piece(text, std::min(available, most));
  std::string wanted(string);
  if (piece.find('\0') != std::string::npos || wanted.find('\0') != std::string::npos) {
    // A NUL would end the character comparison early; compare bytes instead.
    if (available < string.size()) return false;
    for (size_t i = 0; i < string.size(); i++)
      if (std::tolower(static_cast<unsigned char>(text[i])) !=
          std::tolower(static_cast<unsigned char>(string[i])))
        return false;
    return true;
  }
  return mbsncasecmp(piece.c_str(), wanted.c_str(), string.size()) == 0;
}

// The command bound to the key in the window's keymap, or null; *unbound is
// set when the slot is a command slot holding no command.
command_function key_command(window *win, unsigned char key, bool *unbound) {
  *unbound = false;
  if (!win->keymap) {
    *unbound = true;
    return nullptr;
  }
  const keymap_entry &entry = win->keymap[key];
  if (entry.kind != keymap_entry_command) return nullptr;
  if (!entry.function || !entry.function->function) {
    *unbound = true;
    return nullptr;
  }
  return entry.function->function;
}

// A backward search from the start of the last match looks only at matches
// that end before it, so a longer pattern that still matches there would be
// passed over. Whether the pattern matches at that very start, as the literal
// search checks at point; when it does, point and the record go there.
// 1 when it does, 0 when not, -1 when the pattern does not compile (reported).
int regexp_extends_at(window *win, std::string_view string, int case_sensitive,
                      search_binding *match) {
  const node *n = win->node;
  if (!n || !n->text || match->start < 0 || match->text != n->text ||
      match->start < n->body_start || match->start >= n->length)
    return 0;
  search_binding binding;
  binding.text = n->text;
  binding.start = match->start;
  binding.end = n->length;
  binding.flags = case_sensitive ? 0 : search_fold_case;
  int64_t offset;
  search_binding found;
  search_result r = regexp_search(string, &binding, &offset, &found);
  if (r == search_bad_pattern) return -1;
  if (r != search_found || found.start != match->start) return 0;
  *match = found;
  win->point = static_cast<long>(found.start);
  return 1;
}

} // namespace

void push_isearch(window *win, int string_index, int direction, int failing) {
  if (isearch_states_index + 2 >= isearch_states_slots) {
    isearch_states_slots += 20;
    isearch_states.reserve(static_cast<size_t>(isearch_states_slots));
  }
  auto state = std::make_unique<isearch_state>();
  window_get_state(win, &state->state);
  state->string_index = string_index;
  state->direction = direction;
  state->failing = failing;
  isearch_states.push_back(std::move(state));
  isearch_states_index++;
}

void pop_isearch(window *win, int *string_index, int *direction, int *failing) {
  if (isearch_states_index == 0 || isearch_states.empty()) return;
  std::unique_ptr<isearch_state> state = std::move(isearch_states.back());
  isearch_states.pop_back();
  isearch_states_index--;
  window_set_state(win, &state->state);
  win->flags |= window_flag_update;
  *string_index = state->string_index;
  *direction = state->direction;
  *failing = state->failing;
}

void free_isearch_states() {
  isearch_states.clear();
  isearch_states_index = 0;
}

void show_isearch_prompt(int direction, std::string_view string, int failing) {
  const char *prefix;
  if (direction < 0)
    prefix = use_regex ? _("Regexp I-search backward: ") : _("I-search backward: ");
  else
    prefix = use_regex ? _("Regexp I-search: ") : _("I-search: ");

  std::string printed;
  for (char c : string) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ')
      printed += ' ';
    else if (byte == '\t')
      printed += "\\t";
    else if (byte == '\n')
      printed += "\\n";
    else
      printed += pretty_keyname(byte);
  }

  std::string message;
  if (failing) message += _("Failing ");
  message += prefix;
  message += printed;
  window_message_in_echo_area("%s", message.c_str());
  if (active_window) display_cursor_at_point(active_window);
}

void incremental_search(window *win, int count, int) {
  if (!win) return;
  int direction = count < 0 ? -1 : 1;
  int failing = 0;
  int was_failing = 0;
  int case_sensitive = 0;
  search_binding match;
  match.start = -1;
  window_state start_state;
  window_get_state(win, &start_state);

  if (isearch_string.capacity() < 50) isearch_string.reserve(50);
  isearch_string.clear();
  isearch_string_index = 0;
  show_isearch_prompt(direction, isearch_string, 0);
  isearch_is_active = 1;

  for (;;) {
    if (!info_any_buffered_input_p() && display_was_interrupted_p) {
      display_update_one_window(win);
      if (active_window) display_cursor_at_point(active_window);
    }
    unsigned char key = info_get_input_char();
    if (!window_is_in_list(win)) {
      // The screen shrank and the window went with it: nothing left to
      // search in.
      isearch_is_active = 0;
      break;
    }
    window_state before;
    window_get_state(win, &before);
    bool searching = false;

    if (key == key_del || key == key_backspace) {
      if (isearch_states_index == 0) {
        terminal_ring_bell();
        continue;
      }
      pop_isearch(win, &isearch_string_index, &direction, &failing);
      isearch_string.resize(static_cast<size_t>(isearch_string_index));
      show_isearch_prompt(direction, isearch_string, failing);
    } else {
      bool quoted = false;
      if (key == key_quote) {
        key = info_get_input_char();
        quoted = true;
      }
      push_isearch(win, isearch_string_index, direction, failing);

      bool unbound = false;
      command_function func = key_command(win, key, &unbound);

      if (quoted || std::isprint(key) || unbound) {
        isearch_string += static_cast<char>(key);
        isearch_string_index++;
        searching = true;
      } else if ((func == isearch_forward && direction == 1) ||
                 (func == isearch_backward && direction == -1)) {
        if (isearch_string_index == 0) {
          if (!last_isearch_accepted) continue;
          isearch_string = *last_isearch_accepted;
          isearch_string_index = static_cast<int>(isearch_string.size());
          searching = true;
        } else {
          if (!failing) {
            // One byte on, but never off either end of the node.
            const long limit = win->node ? win->node->length : 0;
            win->point = std::clamp(win->point + direction, 0L, limit);
            match.start = -1;
          }
          searching = true;
        }
      } else if (func == isearch_forward || func == isearch_backward) {
        direction = -direction;
        searching = true;
      } else if (func == info_abort_key && failing) {
        terminal_ring_bell();
        while (isearch_states_index > 0 && failing)
          pop_isearch(win, &isearch_string_index, &direction, &failing);
        isearch_string.resize(static_cast<size_t>(isearch_string_index));
        show_isearch_prompt(direction, isearch_string, failing);
        was_failing = failing;
        continue;
      } else {
        // Any other key ends the search.
        if (isearch_string_index > 0 && func != info_abort_key)
          last_isearch_accepted = isearch_string;
        if (key != key_return &&
            !(key == isearch_terminate_search_key && !info_any_buffered_input_p()))
          info_set_pending_input(key);
        if (func == info_abort_key) window_set_state(win, &start_state);
        if (!echo_area_is_active) window_clear_echo_area();
        if (auto_footnotes_p) info_get_or_remove_footnotes(active_window);
        isearch_is_active = 0;
        break;
      }
    }

    if (searching) {
      show_isearch_prompt(direction, isearch_string, failing);
      if (!case_sensitive && has_upper_case(isearch_string)) case_sensitive = 1;
      if (use_regex) {
        const int here =
            direction < 0 ? regexp_extends_at(win, isearch_string, case_sensitive, &match) : 0;
        if (here != 0)
          failing = here < 0 ? -1 : 0;
        else
          failing = info_search_internal(isearch_string, win, direction, case_sensitive, &match);
      } else if (!failing) {
        const long n = static_cast<long>(isearch_string.size());
        if (direction < 0 && matches_at(win->node, win->point, isearch_string, case_sensitive)) {
          // The match at point stands.
        } else if (direction > 0 && win->point >= n &&
                   matches_at(win->node, win->point - (n - 1), isearch_string, case_sensitive)) {
          win->point++;
          window_adjust_pagetop(win);
        } else {
          failing = info_search_internal(isearch_string, win, direction, case_sensitive, nullptr);
        }
      }
      if (failing && !was_failing) terminal_ring_bell();
    }

    show_isearch_prompt(direction, isearch_string, failing);
    if (!failing) {
      if (win->node == before.node && win->pagetop != before.pagetop) {
        const int new_pagetop = win->pagetop;
        win->pagetop = before.pagetop;
        set_window_pagetop(win, new_pagetop);
      }
      display_update_one_window(win);
      display_cursor_at_point(win);
    }
    was_failing = failing;
  }

  free_isearch_states();
  info_gc_file_buffers();
  if (!echo_area_is_active) window_clear_echo_area();
}

void isearch_forward(window *win, int count, int key) {
  incremental_search(win, count, key);
}

void isearch_backward(window *win, int count, int key) {
  incremental_search(win, count == INT_MIN ? INT_MAX : -count, key);
}
