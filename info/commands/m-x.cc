// Commands by name (execute-command, describe-command) and set-screen-height.
#include "info/commands/m-x.h"

#include <libintl.h>

#include <cstdio>
#include <cstring>

#include "info/document/info-utils.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/command-names.h"
#include "info/session/commands.h"
#include "info/session/completion.h"
#include "info/session/echo-area.h"
#include "info/session/info.h"
#include "info/session/session.h"
#include "info/session/variables.h"

#define _(text) gettext(text)

namespace {

std::string format_prompt(const char *format, const char *text) {
  int n = std::snprintf(nullptr, 0, format, text);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, text);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::string format_prompt(const char *format, int number, const char *text) {
  int n = std::snprintf(nullptr, 0, format, number, text);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, number, text);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::string format_prompt(const char *format, int number) {
  int n = std::snprintf(nullptr, 0, format, number);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), format, number);
  s.resize(static_cast<size_t>(n));
  return s;
}

} // namespace

void info_execute_command(window *win, int count, int key) {
  // The read runs the command loop, which starts a fresh argument for every
  // key; the command run by name still learns whether one was typed.
  int explicit_arg = info_explicit_arg;
  std::string keys = where_is(info_keymap, named_function("execute-command"));
  std::string prompt = !info_explicit_arg && count == 1
                           ? format_prompt("%s ", keys.c_str())
                           : format_prompt("%d %s ", count, keys.c_str());
  std::optional<std::string> name = read_function_name(prompt.c_str(), win);
  if (!name) {
    info_abort_key(win, count, key);
    return;
  }
  if (name->empty()) return;
  if (active_window != the_echo_area && name->compare(0, 10, "echo-area-") == 0) {
    info_error("%s", _("Cannot execute an `echo-area' command here."));
    return;
  }
  command *cmd = named_function(name->c_str());
  if (!cmd || !cmd->function) return;
  info_explicit_arg = explicit_arg;
  cmd->function(active_window, count, 0);
}

void describe_command(window *win, int, int) {
  std::optional<std::string> name = read_function_name(_("Describe command: "), win);
  if (!name) {
    info_abort_key(active_window, 0, 0);
    return;
  }
  if (name->empty()) return;
  command *cmd = named_function(name->c_str());
  if (!cmd) return;
  window_message_in_echo_area("%s: %s.", cmd->name, function_documentation(cmd));
}

void set_screen_height(window *win, int count, int) {
  int old_height = screenheight;
  int new_height = old_height;
  if (info_explicit_arg || count != 1) {
    new_height = count;
  } else {
    std::string prompt = format_prompt(_("Set screen height to (%d): "), old_height);
    std::optional<std::string> line = info_read_in_echo_area(win, prompt.c_str());
    if (!line) {
      info_abort_key(active_window, count, 0);
      return;
    }
    if (!line->empty()) new_height = leading_decimal_number(line->c_str());
    if (!echo_area_is_active) window_clear_echo_area();
  }
  // A height that leaves a window without rows, or more rows than the screen
  // model can reasonably be made of, is refused: the layout stays.
  int least = window_least_screen_height();
  if (new_height < least || new_height > max_screen_height) {
    info_error(_("Cannot set the screen height to %d: it must be between %d and %d."), new_height,
               least, max_screen_height);
    return;
  }

  terminal_clear_screen();
  display_clear_display(the_display);
  screenheight = new_height;
  if (new_height == old_height) {
    window_mark_chain(windows, window_flag_update);
    display_update_display(windows);
  } else {
    display_initialize_display(screenwidth, new_height);
    window_new_screen_size(screenwidth, new_height);
  }
}
