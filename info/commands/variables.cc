// The commands describe-variable and set-variable over the core's table of
// user variables.
#include "info/commands/variables.h"

#include <libintl.h>

#include <cstdio>
#include <optional>
#include <string>

#include "info/document/info-utils.h"
#include "info/screen/echo.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/completion.h"
#include "info/session/echo-area.h"
#include "info/session/info.h"
#include "info/session/session.h"
#include "info/session/variables.h"

#define _(text) gettext(text)

namespace {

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

} // namespace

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

void describe_variable(window *win, int, int) {
  variable *var = read_variable_name(_("Describe variable: "), win);
  if (!var) return;
  std::string text;
  const char *doc = _(var->documentation);
  if (const char *choice = var->choices ? current_choice(var) : nullptr)
    text = format_string("%s (%s): %s.", var->name, choice, doc);
  else
    text = format_string("%s (%d): %s.", var->name, *var->value, doc);
  window_message_in_echo_area("%s", text.c_str());
}

void set_variable(window *win, int count, int) {
  // Taken before the name is read: the read starts a fresh argument.
  int explicit_arg = info_explicit_arg;
  variable *var = read_variable_name(_("Set variable: "), win);
  if (!var) return;

  if (!var->choices) {
    int default_value = !explicit_arg && count == 1 ? *var->value : count;
    std::string prompt = format_string(_("Set %s to value (%d): "), var->name, default_value);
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
  std::string prompt = format_string(_("Set %s to value (%s): "), var->name, now.c_str());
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
