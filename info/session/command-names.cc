// Names of keys and commands: printable key names, the keys bound to a
// command, a command by name (also read with completion), and its
// documentation with the \[command] escapes expanded.
#include "info/session/command-names.h"

#include <libintl.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "info/document/info-utils.h"
#include "info/screen/echo.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/completion.h"
#include "info/session/echo-area.h"
#include "info/session/info.h"
#include "info/session/session.h"

#define _(text) gettext(text)

namespace {

// Result storage of the functions that hand back text; each is overwritten
// by the next call of its function.
std::string keyname_result;
std::string keyseq_result;
std::string where_is_result;
std::string documentation_result;

std::string keyname(int key) {
  if (key > 0x80) return "M-" + keyname(key & 0x7f);
  switch (key) {
  case 0x09:
    return "TAB";
  case 0x0a:
    return "LFD";
  case 0x0d:
    return "RET";
  case 0x1b:
    return "ESC";
  case 0x20:
    return "SPC";
  case 0x7f:
    return "DEL";
  default:
    break;
  }
  if (key < 0x20) {
    int c = key + 0x40;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    return std::string("C-") + static_cast<char>(c);
  }
  return std::string(1, static_cast<char>(key));
}

// The name of the special key whose terminal string begins REST, with the
// string's length; null when none does.
const char *special_key_name(std::string_view rest, size_t *length) {
  struct special {
    const char *const *string;
    const char *name;
  };
  static const special specials[] = {
      {&term_kP, "PgUp"}, {&term_kN, "PgDn"},  {&term_kh, "Home"}, {&term_ke, "End"},
      {&term_ki, "INS"},  {&term_kx, "DEL"},   {&term_ku, "Up"},   {&term_kd, "Down"},
      {&term_kl, "Left"}, {&term_kr, "Right"},
  };
  for (const special &s : specials) {
    const char *string = *s.string;
    if (!string || !*string) continue;
    size_t n = std::strlen(string);
    if (rest.size() >= n && rest.compare(0, n, string) == 0) {
      *length = n;
      return s.name;
    }
  }
  return nullptr;
}

// Reads decimal digits at TEXT[*I], saturating; advances *I.
long read_digits(std::string_view text, size_t *i) {
  long value = 0;
  while (*i < text.size() && std::isdigit(static_cast<unsigned char>(text[*i]))) {
    int digit = text[*i] - '0';
    value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    (*i)++;
  }
  return value;
}

// The text an escape naming NAME (with the numeric argument ARGUMENT, 0 for
// none) stands for.
std::string escape_keys(std::string_view name, long argument, int help_is_only_window_p) {
  if (name == "quit-help") name = help_is_only_window_p ? "history-node" : "delete-window";
  command *cmd = named_function(name);
  if (!cmd) {
    // Only the program's own texts carry escapes; a bad name is a fault of
    // the program itself.
    std::fprintf(stderr, "%s: internal error: no command named `%.*s'\n", program_name,
                 static_cast<int>(name.size()), name.data());
    std::abort();
  }
  std::string keys = where_is(info_keymap, cmd);
  if (keys.empty()) keys = "N/A";
  if (argument == 0) return keys;

  std::string digits = where_is(info_keymap, named_function("add-digit-to-numeric-arg"));
  size_t last = digits.find_last_of("0123456789-");
  if (last == std::string::npos) return "N/A";
  return digits.substr(0, last) + std::to_string(argument) + " " + keys;
}

} // namespace

const char *pretty_keyname(int key) {
  keyname_result = keyname(key & 0xff);
  return keyname_result.c_str();
}

const char *pretty_keyseq(std::string_view rest) {
  std::string out;
  while (!rest.empty()) {
    if (!out.empty()) out += ' ';
    size_t length = 0;
    if (const char *name = special_key_name(rest, &length)) {
      out += name;
      rest.remove_prefix(length);
    } else {
      out += keyname(static_cast<unsigned char>(rest.front()));
      rest.remove_prefix(1);
    }
  }
  keyseq_result = std::move(out);
  return keyseq_result.c_str();
}

const char *pretty_keyseq(const char *keyseq) {
  return pretty_keyseq(std::string_view(keyseq ? keyseq : ""));
}

const char *where_is_internal(keymap map, const command *cmd) {
  if (!cmd || !map) return nullptr;
  for (const command_keyseq *k = cmd->keys.get(); k; k = k->next.get())
    if (k->root_map == map) return pretty_keyseq(k->keyseq.c_str());
  return nullptr;
}

const char *where_is(keymap map, const command *cmd) {
  where_is_result.clear();
  if (!cmd) return where_is_result.c_str();
  if (const char *name = where_is_internal(map, cmd)) {
    where_is_result = name;
  } else if (const char *execute = where_is_internal(map, named_function("execute-command"))) {
    where_is_result = format_string("%s %s", execute, cmd->name);
  }
  return where_is_result.c_str();
}

command *named_function(std::string_view name) {
  for (int i = 0; i < function_doc_count; i++)
    if (function_doc_array[i].name && name == function_doc_array[i].name)
      return &function_doc_array[i];
  return nullptr;
}

command *named_function(const char *name) {
  return named_function(std::string_view(name ? name : ""));
}

const char *function_name(const command *cmd) {
  return cmd ? cmd->name : nullptr;
}

const char *function_documentation(const command *cmd) {
  const char *doc = cmd && cmd->documentation ? cmd->documentation : "";
  if (*doc) doc = _(doc);
  return replace_in_documentation(doc, 0);
}

const char *replace_in_documentation(const char *string, int help_is_only_window_p) {
  std::string_view text(string ? string : "");
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    size_t j = i + 1;
    bool formatted = false, left = false;
    long width = 0, precision = -1;
    if (j < text.size() && text[j] == '%') {
      j++;
      if (j < text.size() && text[j] == '-') {
        left = true;
        j++;
      }
      if (j >= text.size() || !std::isdigit(static_cast<unsigned char>(text[j]))) {
        out += text[i++];
        continue;
      }
      width = read_digits(text, &j);
      if (j < text.size() && text[j] == '.') {
        j++;
        precision = read_digits(text, &j);
      }
      formatted = true;
    }
    if (j >= text.size() || text[j] != '[') {
      out += text[i++];
      continue;
    }
    j++;

    long argument = 0;
    size_t k = j;
    bool negative = false;
    if (k + 1 < text.size() && text[k] == '-' &&
        std::isdigit(static_cast<unsigned char>(text[k + 1]))) {
      negative = true;
      k++;
    }
    if (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) {
      argument = read_digits(text, &k);
      if (negative) argument = -argument;
      j = k;
    }
    size_t close = text.find(']', j);
    std::string_view name = text.substr(j, close == std::string_view::npos ? text.npos : close - j);
    i = close == std::string_view::npos ? text.size() : close + 1;

    std::string keys = escape_keys(name, argument, help_is_only_window_p);
    if (formatted) {
      if (precision >= 0 && keys.size() > static_cast<size_t>(precision))
        keys.resize(static_cast<size_t>(precision));
      if (keys.size() < static_cast<size_t>(width)) {
        std::string pad(static_cast<size_t>(width) - keys.size(), ' ');
        keys = left ? keys + pad : pad + keys;
      }
    }
    out += keys;
  }
  documentation_result = std::move(out);
  return documentation_result.c_str();
}

std::optional<std::string> read_function_name(const char *prompt, window *win) {
  reference_list items;
  items.reserve(200);
  for (int i = 0; i < function_doc_count; i++) {
    auto item = std::make_unique<reference>();
    item->label = function_doc_array[i].name;
    items.push_back(std::move(item));
  }
  std::optional<std::string> line = info_read_completing_in_echo_area(win, prompt, &items);
  items.clear();
  if (!echo_area_is_active) window_clear_echo_area();
  return line;
}
