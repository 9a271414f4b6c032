// The user variables: their table and their setting from text.
#include "info/session/variables.h"

#include <libintl.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/footnotes.h"
#include "info/session/info.h"
#include "info/session/node-search.h"
#include "info/session/node-walk.h"

// Only marks the string for translation; the table keeps the original text, and describe_variable
// passes it through _ when it is shown.
#define N_(text) text

int auto_tiling_p = 0;
int show_index_match = 1;

namespace {

// Position is the stored value: Off is 0 and On is 1, so these ints also work as plain flags.
// Reordering a list changes what the stored numbers mean.
const char *const on_off_choices[] = {"Off", "On", nullptr};
const char *const info_scroll_choices[] = {"Continuous", "Next Only", "Page Only", nullptr};
const char *const scroll_last_node_choices[] = {"Stop", "Scroll", "Top", nullptr};

} // namespace

// Both spellings of scroll-behaviour point at the same int, so setting either changes both. The
// all-null last entry stops the loops over the table and must stay last.
variable info_variables[] = {
    {"automatic-footnotes", N_("When \"On\", footnotes appear and disappear automatically"),
     &auto_footnotes_p, on_off_choices},
    {"automatic-tiling", N_("When \"On\", creating or deleting a window resizes other windows"),
     &auto_tiling_p, on_off_choices},
    {"visible-bell", N_("When \"On\", flash the screen instead of ringing the bell"),
     &terminal_use_visible_bell_p, on_off_choices},
    {"errors-ring-bell", N_("When \"On\", errors cause the bell to ring"), &info_error_rings_bell_p,
     on_off_choices},
    {"gc-compressed-files",
     N_("When \"On\", Info garbage collects files which had to be uncompressed"),
     &gc_compressed_files, on_off_choices},
    {"show-index-match", N_("When \"On\", the portion of the matched search string is highlighted"),
     &show_index_match, on_off_choices},
    {"scroll-behaviour",
     N_("Controls what happens when scrolling is requested at the end of a node"),
     &info_scroll_behaviour, info_scroll_choices},
    {"scroll-behavior", N_("Same as scroll-behaviour"), &info_scroll_behaviour,
     info_scroll_choices},
    {"scroll-step", N_("The number lines to scroll when the cursor moves out of the window"),
     &window_scroll_step, nullptr},
    {"cursor-movement-scrolls",
     N_("Controls whether scroll-behavior affects cursor movement commands"),
     &cursor_movement_scrolls_p, on_off_choices},
    {"ISO-Latin", N_("When \"On\", Info accepts and displays ISO Latin characters"), &ISO_Latin_p,
     on_off_choices},
    {"scroll-last-node",
     N_("What to do when a scrolling command is issued at the end of the last node"),
     &scroll_last_node, scroll_last_node_choices},
    {"min-search-length", N_("Minimal length of a search string"), &min_search_length, nullptr},
    {nullptr, nullptr, nullptr, nullptr},
};

int leading_decimal_number(const char *text) {
  if (!text) return 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p && std::isspace(*p))
    p++;
  bool negative = false;
  // The pointer moves past one sign at most, so "+-5" finds no digit next and yields 0.
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long value = 0;
  for (; std::isdigit(*p); p++) {
    int digit = *p - '0';
    // Tests before multiplying, so value never exceeds INT_MAX + 1, which needs a long wider than
    // int. With a 32-bit int, "2147483649" reaches 214748364 with digit 9 left; the limit is
    // (2147483648 - 9) / 10 = 214748363, so value is capped at 2147483648. Once capped, it stays
    // there for further digits.
    if (value > (static_cast<long>(INT_MAX) + 1 - digit) / 10)
      value = static_cast<long>(INT_MAX) + 1;
    else
      value = value * 10 + digit;
  }
  // The cap is one above INT_MAX because that is the magnitude of INT_MIN: "-2147483648" is exact,
  // and anything lower ends at INT_MIN too.
  if (negative) return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The result points into the table itself, so callers change the real variable through it. The
// comparison is case-sensitive.
variable *variable_named(const char *name) {
  if (!name) return nullptr;
  for (size_t i = 0; info_variables[i].name; i++)
    if (std::strcmp(info_variables[i].name, name) == 0) return &info_variables[i];
  return nullptr;
}

void set_variable_to_value(const char *name, const char *value) {
  variable *var = variable_named(name);
  if (!var || !value) return;
  if (!var->choices) {
    *var->value = leading_decimal_number(value);
    return;
  }
  // Case matters: "On" stores 1 for an on/off variable, while "on" matches nothing and leaves the
  // value alone.
  for (size_t i = 0; var->choices[i]; i++)
    if (std::strcmp(var->choices[i], value) == 0) {
      *var->value = static_cast<int>(i);
      return;
    }
}
