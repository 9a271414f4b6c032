// Incremental search: the key loop, the stack of steps to take back, and the
// prompt.
#include "info/commands/isearch.h"

#include <libintl.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"
#include "info/screen/terminal.h"
#include "info/session/command-names.h"
#include "info/session/commands.h"
#include "info/session/echo-area.h"
#include "info/session/footnotes.h"
#include "info/session/infomap.h"
#include "info/session/node-search.h"
#include "info/session/session.h"
#include "info/session/window-view.h"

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

// The range of the current match, saved and restored with each step; its
// start is -1 while there is none.
search_binding current_match{nullptr, -1, 0, 0};

// Where the search of a step begins. A longer string is tried first at the
// current match's start (forward it may also begin later, backward earlier),
// so that a match extending the current one, or the nearest one, is found; a
// search for the next match (a repeat, or the reversed direction) begins one
// byte on from that start, so that no match beginning in between is passed
// over. Without a current match, point stands for its start. Either way one
// search from there.
search_binding step_start(const window *win, int direction, bool next_match) {
  search_binding from = current_match;
  if (from.start == -1 || !win->node || from.text != win->node->text) from.start = win->point;
  if (next_match) from.start += direction;
  // Before the node's first byte: any negative start other than -1 (which
  // means "from point") finds nothing in this node.
  if (from.start < 0) from.start = -2;
  return from;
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
  state->match = current_match;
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
  current_match = state->match;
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
  current_match = search_binding{nullptr, -1, 0, 0};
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
    bool next_match = false; // the search looks for the match after the current one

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
          // A failing string is searched for again from the current match,
          // without stepping on.
          next_match = !failing;
          searching = true;
        }
      } else if (func == isearch_forward || func == isearch_backward) {
        direction = -direction;
        next_match = !failing;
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
          info_give_back_input(key);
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
      // A failing literal search stays failing until DEL or abort-key takes
      // it back; a regular expression may match again as it grows. With
      // nothing typed there is nothing to search for.
      if (!isearch_string.empty() && (use_regex || !failing)) {
        search_binding from = step_start(win, direction, next_match);
        failing = info_search_internal(isearch_string, win, direction, case_sensitive, &from);
        if (!failing) current_match = from;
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
