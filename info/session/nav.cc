// Menu paths, menu entries for a label, and the printed form of a node.
#include "info/session/nav.h"

#include <libintl.h>

#include <cstdarg>
#include <cstdio>
#include <optional>

#include "info/document/nodes.h"
#include "info/document/search.h"
#include "info/screen/echo.h"
#include "info/session/info.h"
#include "lib/mbscasecmp.h"
#include "lib/mbslen.h"
#include "lib/mbsncasecmp.h"

#define _(text) gettext(text)

namespace {

// Set once: the first menu argument followed in this run has been seen. Only
// that argument may also name a file or a man page.
bool first_argument_seen = false;

std::string format_string(const char *format, ...) __attribute__((format(printf, 1, 2)));

std::string format_string(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list copy;
  va_copy(copy, arguments);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (needed > 0) {
    text.resize(static_cast<size_t>(needed));
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  }
  va_end(arguments);
  return text;
}

// The file a reference without a file part means: the node's main file.
const std::string &file_of_node(const node *n) {
  return n->split_parent.empty() ? n->source_path : n->split_parent;
}

std::unique_ptr<node> manpage_node(const char *name) {
  return make_manpage_node_hook ? make_manpage_node_hook(name) : nullptr;
}

// The first menu argument that names no menu item: a file of that name (its
// Top node, its directory put in front of the search path), else a man page.
std::unique_ptr<node> file_or_manpage_node(const char *name) {
  std::unique_ptr<node> n = info_get_node(name, nullptr, parse_node_default);
  if (n)
    add_file_directory_to_path(name);
  else
    n = manpage_node(name);
  return n;
}

} // namespace

std::string node_printed_rep(const node *n) {
  const std::string &file = file_of_node(n);
  if (file.empty()) return n->name;
  return format_string("(%s)%s", filename_non_directory(file.c_str()), n->name.c_str());
}

reference *entry_in_menu(const char *label, const reference_list &menu, int exact) {
  if (reference *entry = info_get_labeled_reference(label, menu)) return entry;
  if (exact) return nullptr;
  size_t characters = mbslen(label);
  reference *prefix_match = nullptr;
  for (const auto &entry : menu) {
    if (mbscasecmp(entry->label.c_str(), label) == 0) return entry.get();
    if (mbsncasecmp(entry->label.c_str(), label, characters) == 0) prefix_match = entry.get();
  }
  return prefix_match;
}

std::unique_ptr<node> info_follow_menus(std::unique_ptr<node> initial,
                                        std::span<const char *const> names,
                                        std::unique_ptr<node> *error_node) {
  std::unique_ptr<node> current = std::move(initial);
  if (error_node) error_node->reset();
  auto fail = [&](std::string message) {
    if (error_node) *error_node = format_message_node("%s", message.c_str());
    return std::move(current);
  };

  for (const char *arg : names) {
    if (!current) break;
    const char *name = arg[0] == ' ' ? arg + 1 : arg;
    bool first_argument = !first_argument_seen;
    first_argument_seen = true;

    std::unique_ptr<node> next;
    reference_list menu = info_menu_of_node(current.get());
    if (menu.empty()) {
      // A dir node without menu items (no document installed through it) must
      // not hide the documents themselves, so the file is tried here too.
      if (first_argument) next = file_or_manpage_node(name);
      if (!next)
        return fail(
            format_string(_("No menu in node `%s'."), node_printed_rep(current.get()).c_str()));
    } else {
      // An exact label, else the first label equal in any case, else the first
      // that begins with the name in any case.
      reference *entry = info_get_labeled_reference(name, menu);
      if (!entry) {
        size_t characters = mbslen(name);
        reference *prefix_match = nullptr;
        for (const auto &candidate : menu) {
          if (mbscasecmp(candidate->label.c_str(), name) == 0) {
            entry = candidate.get();
            break;
          }
          if (!prefix_match && mbsncasecmp(candidate->label.c_str(), name, characters) == 0)
            prefix_match = candidate.get();
        }
        if (!entry) entry = prefix_match;
      }

      if (!entry) {
        if (first_argument) next = file_or_manpage_node(name);
        if (!next)
          return fail(format_string(_("No menu item `%s' in node `%s'."), name,
                                    node_printed_rep(current.get()).c_str()));
      } else {
        if (!entry->target_file) entry->target_file = file_of_node(current.get());
        next = info_get_node(entry->target_file->c_str(),
                             entry->target_node ? entry->target_node->c_str() : nullptr,
                             parse_node_verbatim);
        if (!next && first_argument) next = manpage_node(name);
        if (!next && entry->target_node && *entry->target_node == entry->label)
          next = info_get_node(entry->label.c_str(), "Top", parse_node_default);
        if (!next)
          return fail(format_string(_("Unable to find node referenced by `%s' in `%s'."),
                                    entry->label.c_str(), node_printed_rep(current.get()).c_str()));
      }
    }
    current = std::move(next);
  }
  return current;
}
