// Completing reads in the echo area and the "*Completions*" list.
#include "info/session/completion.h"

#include <libintl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "info/document/gc.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"
#include "info/screen/layout.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/echo-area.h"
#include "info/session/history.h"
#include "info/session/session.h"
#include "info/session/window-view.h"
#include "lib/mbiter.h"
#include "lib/mbscasecmp.h"
#include "lib/mbslen.h"
#include "lib/mbsncasecmp.h"

// Runs a read in the echo area over a list of references and offers the labels that match the
// typed text. A read sets echo_area_completion_items and dispatches keys; the completion commands
// then call build_completions, which fills completions_found and LCD_completion from the input
// line. The result is cached under the typed text and the address of the list, so it must be
// dropped with completions_must_be_rebuilt whenever a read starts or ends. ea_complete replaces
// the typed text with the common prefix, while ea_possible_completions lays the matches out in
// columns and shows them in a window. Matches are borrowed pointers into the caller's list, which
// has to outlive the read.
#define _(text) gettext(text)

// Serves both to name the list node and to find the window showing it again, so the two uses must
// keep sharing this one string.
const char *compwin_name = "*Completions*";

std::vector<reference *> completions_found;
// Kept equal to completions_found.size() by build_completions and remove_completion_duplicates;
// code that changes the vector must update it as well.
int completions_found_index = 0;
// Points either at a match in the caller's list or at LCD_reference, so it is never to be freed,
// and the next collection may change what it shows.
reference *LCD_completion = nullptr;
reference LCD_reference;
// No value means nothing is cached. An empty string is a real request, the one made before
// anything was typed, so the two must not be confused.
std::optional<std::string> last_completion_request;
// Compared by address only. A list changed in place looks the same as before, so a change needs
// completions_must_be_rebuilt.
const reference_list *last_completion_items = nullptr;
// Shares ownership of the latest list node, because the node pointer inside a window owns nothing.
std::shared_ptr<node> possible_completions_output_node;

namespace {

// Matches found beyond this many are announced while they are collected.
constexpr int completions_announce_after = 100;

// Takes an unsigned char because isupper and tolower are undefined for negative values other than
// EOF, which a plain char above 127 could give.
unsigned char fold(unsigned char c) {
  return std::isupper(c) ? static_cast<unsigned char>(std::tolower(c)) : c;
}

// Leading bytes of A and B equal after folding upper case to lower case.
size_t common_folded_bytes(const std::string &a, const std::string &b) {
  // Bounded by the shorter string, so "Foobar" and "fooBaz" give 5, and an empty string gives 0.
  size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && fold(static_cast<unsigned char>(a[i])) == fold(static_cast<unsigned char>(b[i])))
    i++;
  return i;
}

// The longest prefix of TEXT of at most LIMIT bytes that ends between two
// characters, so that a common prefix never ends inside a character.
size_t whole_characters(const std::string &text, size_t limit) {
  // With one byte per character no cut can split a character, so the limit stands.
  if (MB_CUR_MAX == 1) return limit;
  // Holds the end of the last character that still fits. In UTF-8 "café" and "cafè" share four
  // bytes, the fourth being half of the accented letter; that letter ends at 5, beyond the limit
  // of 4, so the result is 3.
  size_t good = 0;
  mbiter_multi it;
  for (mbiter_multi_begin(it, text.data(), text.size()); mbiter_multi_more(it);
       mbiter_multi_step(it)) {
    size_t next = static_cast<size_t>(it.cur.ptr - text.data()) + it.cur.length;
    if (next > limit) break;
    good = next;
  }
  return good;
}

// Copies the bytes from input_line_beg up to input_line_end, whatever the cursor position. The
// newline stored at input_line_end is left out.
std::string typed_text() {
  return std::string(input_line + input_line_beg,
                     static_cast<size_t>(input_line_end - input_line_beg));
}

// Feeds the text byte by byte through the normal insert command, at the cursor. The cast keeps
// each key within 0-255 where char is signed.
void insert_text(window *win, const std::string &text) {
  for (char c : text)
    ea_insert(win, 1, static_cast<unsigned char>(c));
}

// Width to lay the list out for: the calling window's if there is one, else the screen's, else 80
// columns.
int list_width() {
  if (calling_window) return static_cast<int>(calling_window->width);
  return the_screen ? static_cast<int>(the_screen->width) : 80;
}

} // namespace

// ---------------------------------------------------------------------------
// Reads.

std::optional<std::string> info_read_completing_in_echo_area(window *win, const char *prompt,
                                                             const reference_list *items) {
  return info_read_completing_internal(win, prompt, items, 1);
}

std::optional<std::string> info_read_maybe_completing(window *win, const char *prompt,
                                                      const reference_list *items) {
  return info_read_completing_internal(win, prompt, items, 0);
}

// Common body of both reads. With force set it repeats until the text is empty, is aborted, has a
// single match or equals a label ignoring case; otherwise the first answer is returned as typed.
// Reads can nest: the outer one is pushed at the start and popped at the end.
std::optional<std::string> info_read_completing_internal(window *win, const char *prompt,
                                                         const reference_list *items, int force) {
  echo_area_begin_read();
  // Must come before the lines below, which overwrite the force flag, the input line and the
  // completion list that an outer read is still using.
  if (echo_area_is_active) push_echo_area();
  echo_area_must_complete_p = force;
  initialize_input_line(prompt);
  echo_area_initialize_node();
  remember_calling_window(win);
  echo_area_completion_items = items;
  // A new list may lie at the address of an earlier one, and the cache compares only addresses and
  // text, so old matches could otherwise be taken for current ones.
  completions_must_be_rebuilt();
  // Commands go to the active window, so from here on keys edit the echo area.
  active_window = the_echo_area;
  echo_area_is_active++;
  if (the_echo_area) window_line_map_init(the_echo_area);

  std::optional<std::string> answer;
  for (;;) {
    info_read_and_dispatch();
    answer = echo_area_after_read();
    // When the program is to quit the loop does not read again: the text
    // stands as typed.
    if (!force || !answer || answer->empty() || !items || quit_info_immediately) break;
    // Collects from the input line and not from answer, so the typed text must still be there at
    // this point.
    build_completions();
    // A unique prefix is enough: with "Top" and "Topics" in the list, "topi" returns "Topics". The
    // label is copied, so the answer does not depend on the list afterwards.
    if (completions_found_index == 1) {
      answer = completions_found[0]->label;
      break;
    }
    bool found = false;
    // Several matches remain, but one may be the whole text: "top" matches both "Top" and "Topics"
    // and is accepted as "Top", while "to" equals neither and is asked for again.
    for (int i = 0; i < completions_found_index; i++)
      if (mbscasecmp(completions_found[static_cast<size_t>(i)]->label.c_str(), answer->c_str()) ==
          0) {
        answer = completions_found[static_cast<size_t>(i)]->label;
        found = true;
        break;
      }
    if (found) break;
    answer.reset();
    inform_in_echo_area(completions_found_index == 0 ? _("No completions") : _("Not complete"));
  }

  echo_area_finish_read();
  echo_area_completion_items = nullptr;
  // The list belongs to the caller and may be gone after the return, so nothing cached for it may
  // count as current.
  completions_must_be_rebuilt();
  // A count still above zero after the finish means an outer read was suspended, and its state is
  // brought back.
  if (echo_area_is_active) pop_echo_area();
  return answer;
}

// ---------------------------------------------------------------------------
// Matches.

bool completions_window_p(const window *win) {
  // A null window, or one without a node, gives false; these tests must stay ahead of the ones
  // that use the node.
  return win && win->node && internal_info_node_p(win->node) && win->node->name == compwin_name;
}

void completions_must_be_rebuilt() {
  // Drops only what the cache is compared by. The old matches stay in completions_found until
  // build_completions runs next.
  last_completion_request.reset();
  last_completion_items = nullptr;
}

// Takes pointers to pointers, hence the addresses passed by the sort below. "Foo" and "foo" tie
// when case is ignored, then 'F' (70) sorts before 'f' (102). Without the second step "foo",
// "Foo", "foo" could stay in that order, and the duplicate would be missed.
int compare_references(const reference *const *a, const reference *const *b) {
  int c = mbscasecmp((*a)->label.c_str(), (*b)->label.c_str());
  if (c != 0) return c;
  return (*a)->label.compare((*b)->label);
}

void remove_completion_duplicates() {
  // A stable sort keeps equal labels in the order of the caller's list, so the one kept below is
  // the last in that list.
  std::stable_sort(
      completions_found.begin(), completions_found.end(),
      [](const reference *a, const reference *b) { return compare_references(&a, &b) < 0; });
  std::vector<reference *> kept;
  kept.reserve(completions_found.size());
  // Looks only at the next neighbour, which is why the sort must come first. For "a", "a", "b"
  // index 0 is skipped, 1 and 2 are kept, and the count becomes 2.
  for (size_t i = 0; i < completions_found.size(); i++) {
    // Of a run of equal labels the last one stays.
    if (i + 1 < completions_found.size() &&
        completions_found[i]->label == completions_found[i + 1]->label)
      continue;
    kept.push_back(completions_found[i]);
  }
  completions_found = std::move(kept);
  completions_found_index = static_cast<int>(completions_found.size());
}

void build_completions() {
  const reference_list *items = echo_area_completion_items;
  if (!items) {
    completions_found.clear();
    completions_found_index = 0;
    LCD_completion = nullptr;
    return;
  }
  std::string request = typed_text();
  // Same list and same text: the matches and LCD_completion still hold, so repeated commands do
  // not scan the list again.
  if (last_completion_items == items && last_completion_request &&
      *last_completion_request == request)
    return;
  last_completion_request = request;
  last_completion_items = items;
  completions_found.clear();
  completions_found_index = 0;
  LCD_completion = nullptr;

  // The request's length in characters: a byte count would compare past its
  // end in a multibyte locale and match nothing but the whole label.
  size_t characters = mbslen(request.c_str());
  bool announced = false;
  for (const auto &item : *items) {
    if (!item) continue;
    // An empty request has zero characters and so matches each label, which is how the full list
    // can be shown before anything is typed.
    if (mbsncasecmp(item->label.c_str(), request.c_str(), characters) != 0) continue;
    completions_found.push_back(item.get());
    completions_found_index++;
    // Counts matches before duplicates are removed; the message appears once, at match 101.
    if (!announced && completions_found_index > completions_announce_after) {
      window_message_in_echo_area("%s", _("Building completions..."));
      announced = true;
    }
  }
  if (completions_found.empty()) return;

  remove_completion_duplicates();
  // The whole label of a single match is its own common prefix. LCD_completion then points into
  // the caller's list and not at LCD_reference.
  if (completions_found_index == 1) {
    LCD_completion = completions_found[0];
    return;
  }

  // Start value for the minimum, and also a ceiling: a common prefix longer than this many bytes
  // is cut there.
  size_t shortest = 100000;
  // Comparing neighbours is enough: if each adjacent pair agrees on the first k folded bytes, so
  // do all the labels. At least two labels are left here, so the loop runs at least once.
  for (size_t i = 0; i + 1 < completions_found.size(); i++)
    shortest = std::min(shortest, common_folded_bytes(completions_found[i]->label,
                                                      completions_found[i + 1]->label));
  // The user's letter case wins when some label spells the request so.
  const reference *source = completions_found[0];
  // For the request "Fo" and the labels "foo" and "Format" the common length is 2. The first label
  // would give "fo", but "Format" begins exactly as typed, so the prefix becomes "Fo".
  for (const reference *r : completions_found)
    if (r->label.compare(0, request.size(), request) == 0) {
      source = r;
      break;
    }
  size_t length = std::min(shortest, source->label.size());
  // The common length was counted in bytes and may end inside a multibyte character, so it is
  // moved back to a character boundary.
  length = whole_characters(source->label, length);
  LCD_reference.label = source->label.substr(0, length);
  LCD_completion = &LCD_reference;

  if (announced) echo_area_initialize_node();
}

// ---------------------------------------------------------------------------
// Commands.

void ea_complete(window *win, int count, int key) {
  // With nothing to complete from, the key is inserted as ordinary text.
  if (!echo_area_completion_items) {
    ea_insert(win, count, key);
    return;
  }
  // When any answer is accepted a space must be typable, so it does not complete here; other keys
  // bound to this command still do.
  if (!echo_area_must_complete_p && key == ' ') {
    ea_insert(win, count, key);
    return;
  }
  // The same command twice in a row: the first already inserted the common prefix, so the matches
  // are listed, unless a space would lead further.
  if (ea_last_executed_command == ea_complete) {
    if (key != ' ' || completions_found_index <= 1) {
      ea_possible_completions(win, count, key);
      return;
    }
    size_t offset = static_cast<size_t>(input_line_end - input_line_beg);
    // Looks for a label with a space right after the typed text. After "Getting" (offset 7) from
    // "Getting Started" and "Gettings", the first has one there, so a space is inserted and only
    // "Getting Started" is left to complete. The size test keeps the index inside shorter labels.
    bool space_follows = std::any_of(completions_found.begin(), completions_found.end(),
                                     [offset](const reference *r) {
                                       return r->label.size() > offset && r->label[offset] == ' ';
                                     });
    if (!space_follows) {
      ea_possible_completions(win, count, key);
      return;
    }
    // Insertion happens at the cursor, so it has to move to the end first, or the space would land
    // inside the text.
    input_line_point = input_line_end;
    ea_insert(win, 1, ' ');
  }

  input_line_point = input_line_end;
  build_completions();
  if (completions_found_index == 0) {
    terminal_ring_bell();
    return;
  }
  // Labels such as "Alpha" and "beta" share no first letter, so there is nothing to insert and the
  // list is shown.
  if (!LCD_completion || LCD_completion->label.empty()) {
    ea_possible_completions(win, count, key);
    return;
  }
  // A copy, since LCD_completion points at shared state that a later collection can overwrite.
  std::string prefix = LCD_completion->label;
  // Empties the input and types the prefix anew instead of appending the rest, so the letter case
  // is corrected too: "top" with the single match "Top" becomes "Top". The newline must again mark
  // the end before anything is inserted.
  input_line_end = input_line_point = input_line_beg;
  input_line[input_line_end] = '\n';
  insert_text(win, prefix);
  if (the_echo_area) window_line_map_init(the_echo_area);
}

void ea_possible_completions(window *win, int count, int key) {
  // A printable key pressed again right after a listing stands for itself, so a second '?' puts a
  // question mark in the text.
  if (!echo_area_completion_items || (std::isprint(static_cast<unsigned char>(key)) &&
                                      ea_last_executed_command == ea_possible_completions)) {
    ea_insert(win, count, key);
    return;
  }
  build_completions();
  int n = completions_found_index;
  if (n == 0) {
    terminal_ring_bell();
    inform_in_echo_area(_("No completions"));
    return;
  }
  // A single match is only announced, except for '?', which asks for the list itself and gets one
  // of a single entry.
  if (n == 1 && key != '?') {
    inform_in_echo_area(_("Sole completion"));
    return;
  }

  initialize_message_buffer();
  printf_to_message_buffer(
      ngettext("%d completion:\n", "%d completions:\n", static_cast<unsigned long>(n)), n);
  size_t longest = 0;
  for (const reference *r : completions_found)
    longest = std::max(longest, r->label.size());
  // Four blanks separate the columns. The longest label is clamped first so that the sum fits even
  // a 32-bit long, and the result is at least 4, so the division below has no zero divisor.
  long column_width = static_cast<long>(std::min<size_t>(longest, INT_MAX / 2)) + 4;
  long width = list_width();
  long columns = width / column_width;
  // Example: 10 matches, the longest 16 bytes, width 80. A column takes 20, so 4 columns would
  // fill the width exactly and are cut to 3; the rows are then (10 + 2) / 3 = 4.
  if (columns != 1 && columns * column_width == width) columns--;
  // A label wider than the window gives 0 columns, which would break the row count below.
  if (columns <= 0) columns = 1;
  long rows = (n + columns - 1) / columns;
  if (n < columns) rows = 1;
  for (long i = 0; i < rows; i++) {
    for (long j = 0; j < columns; j++) {
      // Sorted order runs down the columns. With 10 matches in 4 rows, row 0 holds 0, 4 and 8, and
      // row 2 holds 2 and 6, as 10 is past the end. The index grows with j, so the row can stop
      // there.
      long which = i + j * rows;
      if (which >= n) break;
      const std::string &label = completions_found[static_cast<size_t>(which)]->label;
      text_buffer_add_string(&message_buffer, label.data(), label.size());
      // The last column gets no padding, so full rows end without trailing blanks.
      if (j != columns - 1)
        text_buffer_fill(&message_buffer, ' ',
                         static_cast<size_t>(column_width - static_cast<long>(label.size())));
    }
    text_buffer_add_char(&message_buffer, '\n');
  }

  std::shared_ptr<node> list(message_buffer_to_node());
  add_gcable_pointer(list->contents);
  name_internal_node(list.get(), compwin_name);
  // Keeps the node alive after this function returns, as a window only points at its node.
  possible_completions_output_node = list;

  // A window already showing the list is reused, so repeated listings do not split the screen
  // again.
  window *shown = get_internal_info_window(compwin_name);
  if (!shown && calling_window) {
    window *caller = calling_window;
    // Splits only if the caller has more than twice the rows of the list and half of it leaves at
    // least 3 lines. For 4 rows that means a height of 9 or more, for 2 rows 6 or more. Otherwise
    // the list takes over the calling window.
    if (caller->height > 2 * rows && caller->height / 2 >= 3) {
      // The caller is made active just for the window creation. The echo area is put back at once,
      // even when no window was made, so that the read goes on receiving keys.
      active_window = caller;
      int old_pagetop = caller->pagetop;
      window *made = window_make_window(list.get());
      active_window = the_echo_area;
      if (made) {
        // The amount is a change and not a height: for 4 rows in a window of 11 lines it is 6 - 11
        // = -5.
        window_change_window_height(made, static_cast<int>((rows + 2) - made->height));
        window_adjust_pagetop(caller);
        remember_calling_window(caller);
        if (caller->pagetop != old_pagetop) {
          // The adjustment has already moved the page top. The old value is put back first so that
          // set_window_pagetop sees the real step from old to new.
          int new_pagetop = caller->pagetop;
          caller->pagetop = old_pagetop;
          set_window_pagetop(caller, new_pagetop);
        }
        echo_area_completions_window = made;
        remember_window_and_node(made, list);
        shown = made;
      }
    }
    // No room, or no window made: the list is shown in the calling window itself.
    if (!shown) shown = caller;
  }
  if (!shown) return;
  // A window just made already has this node; a reused one or the caller still needs it set and
  // recorded in its history.
  if (shown->node != list.get()) {
    window_set_node_of_window(shown, list.get());
    remember_window_and_node(shown, list);
  }
  display_update_display(windows);
}

void ea_scroll_completions_window(window *, int count, int key) {
  window *target = get_internal_info_window(compwin_name);
  // When the list has no window of its own, the scrolling goes to the window the read was started
  // from.
  if (!target) target = calling_window;
  if (target) info_scroll_forward(target, count, key);
}
