// The user variables: their table, reading their names, setting them from
// text, describe-variable and set-variable.
#include "info/session/variables.h"

#include <libintl.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include "info/document/info-utils.h"
#include "info/screen/echo.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/completion.h"
#include "info/session/echo-area.h"
#include "info/commands/footnotes.h"
#include "info/commands/indices.h"
#include "info/session/info.h"
#include "info/commands/scroll.h"
#include "info/commands/search-commands.h"
#include "info/session/session.h"
#include "info/commands/window-commands.h"

#define _(text) gettext(text)
#define N_(text) text

namespace {

const char *const on_off_choices[] = {"Off", "On", nullptr};
const char *const info_scroll_choices[] = {"Continuous", "Next Only", "Page Only", nullptr};
const char *const scroll_last_node_choices[] = {"Stop", "Scroll", "Top", nullptr};

size_t choice_count(const char *const *choices) {
  size_t n = 0;
  while (choices[n])
    n++;
  return n;
}

// The name of the variable's current choice; null when the int holds no
// index of its list.
const char *current_choice(const variable *var) {
  int value = *var->value;
  if (value < 0 || static_cast<size_t>(value) >= choice_count(var->choices)) return nullptr;
  return var->choices[value];
}

std::string format_text(const char *format, const char *a, const char *b, const char *c) {
  int n = std::snprintf(nullptr, 0, format, a, b, c);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, a, b, c);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::string format_text(const char *format, const char *a, int b, const char *c) {
  int n = std::snprintf(nullptr, 0, format, a, b, c);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, a, b, c);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::string format_text(const char *format, const char *a, const char *b) {
  int n = std::snprintf(nullptr, 0, format, a, b);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, a, b);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::string format_text(const char *format, const char *a, int b) {
  int n = std::snprintf(nullptr, 0, format, a, b);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, a, b);
  s.resize(static_cast<size_t>(n));
  return s;
}

} // namespace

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
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long value = 0;
  for (; std::isdigit(*p); p++) {
    int digit = *p - '0';
    if (value > (static_cast<long>(INT_MAX) + 1 - digit) / 10)
      value = static_cast<long>(INT_MAX) + 1;
    else
      value = value * 10 + digit;
  }
  if (negative) return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

reference_list make_variable_completions_array() {
  reference_list items;
  items.reserve(200);
  for (size_t i = 0; info_variables[i].name; i++) {
    auto item = std::make_unique<reference>();
    item->label = info_variables[i].name;
    items.push_back(std::move(item));
  }
  return items;
}

variable *variable_named(const char *name) {
  if (!name) return nullptr;
  for (size_t i = 0; info_variables[i].name; i++)
    if (std::strcmp(info_variables[i].name, name) == 0) return &info_variables[i];
  return nullptr;
}

variable *read_variable_name(const char *prompt, window *win) {
  reference_list items = make_variable_completions_array();
  std::optional<std::string> line = info_read_completing_in_echo_area(win, prompt, &items);
  items.clear();
  if (!echo_area_is_active) window_clear_echo_area();
  if (!line) {
    info_abort_key(active_window, 0, 0);
    return nullptr;
  }
  if (line->empty()) return nullptr;
  return variable_named(line->c_str());
}

void set_variable_to_value(const char *name, const char *value) {
  variable *var = variable_named(name);
  if (!var || !value) return;
  if (!var->choices) {
    *var->value = leading_decimal_number(value);
    return;
  }
  for (size_t i = 0; var->choices[i]; i++)
    if (std::strcmp(var->choices[i], value) == 0) {
      *var->value = static_cast<int>(i);
      return;
    }
}

void describe_variable(window *win, int, int) {
  variable *var = read_variable_name(_("Describe variable: "), win);
  if (!var) return;
  std::string text;
  const char *doc = _(var->documentation);
  if (const char *choice = var->choices ? current_choice(var) : nullptr)
    text = format_text("%s (%s): %s.", var->name, choice, doc);
  else
    text = format_text("%s (%d): %s.", var->name, *var->value, doc);
  window_message_in_echo_area("%s", text.c_str());
}

void set_variable(window *win, int count, int) {
  // Taken before the name is read: the read starts a fresh argument.
  int explicit_arg = info_explicit_arg;
  variable *var = read_variable_name(_("Set variable: "), win);
  if (!var) return;

  if (!var->choices) {
    int default_value = !explicit_arg && count == 1 ? *var->value : count;
    std::string prompt = format_text(_("Set %s to value (%d): "), var->name, default_value);
    std::optional<std::string> line = info_read_in_echo_area(active_window, prompt.c_str());
    if (!info_error_was_printed) window_clear_echo_area();
    if (!line) return;
    canonicalize_whitespace(*line);
    *var->value = line->empty() ? default_value : leading_decimal_number(line->c_str());
    return;
  }

  reference_list items;
  items.reserve(10);
  for (size_t i = 0; var->choices[i]; i++) {
    auto item = std::make_unique<reference>();
    item->label = var->choices[i];
    items.push_back(std::move(item));
  }
  const char *choice = current_choice(var);
  std::string now = choice ? choice : std::to_string(*var->value);
  std::string prompt = format_text(_("Set %s to value (%s): "), var->name, now.c_str());
  std::optional<std::string> line = info_read_completing_in_echo_area(win, prompt.c_str(), &items);
  if (!echo_area_is_active) window_clear_echo_area();
  if (!line) {
    info_abort_key(active_window, 0, 0);
    return;
  }
  if (line->empty()) return;
  for (size_t i = 0; var->choices[i]; i++)
    if (*line == var->choices[i]) {
      *var->value = static_cast<int>(i);
      return;
    }
}
