// The footnotes node and the footnotes window.
#include "info/session/footnotes.h"

#include <libintl.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "info/document/gc.h"
#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/window.h"
#include "info/session/echo-area.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/node-search.h"
#include "info/session/window-view.h"

#define _(text) gettext(text)

const char *footnote_nodename = "*Footnotes*";
int auto_footnotes_p = 0;

namespace {

const char footnote_separator[] = "---------- Footnotes ----------";

// A reference target that names the footnotes node F: F itself, or a name
// of the form NODE-Footnote-DIGIT... (F without its last byte, "-", a digit).
bool names_footnotes(const std::string &target, const std::string &f) {
  if (target == f) return true;
  size_t l = f.size();
  return target.size() > l && target.compare(0, l - 1, f, 0, l - 1) == 0 && target[l - 1] == '-' &&
         std::isdigit(static_cast<unsigned char>(target[l]));
}

} // namespace

window *find_footnotes_window() {
  for (window *w = windows; w; w = w->next)
    if (internal_info_node_p(w->node) && w->node->name == footnote_nodename) return w;
  return nullptr;
}

std::unique_ptr<node> make_footnotes_node(const node *n) {
  if (!n || !n->text) return nullptr;
  // The footnotes either follow a separator line in the node itself, or
  // stand in a node of their own that the node's references point at.
  std::unique_ptr<node> found;
  const node *source = nullptr;
  long start = 0;
  int64_t at = info_search_in_node(footnote_separator, const_cast<node *>(n), n->body_start,
                                   nullptr, 1, 0, 0);
  if (at != -1) {
    source = n;
    start = static_cast<long>(at);
  } else {
    reference_list refs = info_xrefs_of_node(n);
    if (!refs.empty()) {
      std::string f = n->name + "-Footnotes";
      for (const auto &r : refs) {
        if (!r->target_node || !names_footnotes(*r->target_node, f)) continue;
        const std::string &file = n->split_parent.empty() ? n->source_path : n->split_parent;
        found = info_get_node(file.c_str(), f.c_str(), 0);
        if (found && found->text) {
          source = found.get();
          start = 0;
        }
        break;
      }
    }
  }
  if (!source) return nullptr;

  // From the line after the separator (or the footnotes node's header line)
  // to the end of the source.
  const char *text = source->text;
  long length = source->length;
  if (start > length) start = length;
  const void *nl = std::memchr(text + start, '\n', static_cast<size_t>(length - start));
  long from = nl ? static_cast<long>(static_cast<const char *>(nl) - text) + 1 : length;

  auto result = std::make_unique<node>();
  result->contents = std::make_shared<file_text>();
  std::string &body = result->contents->contents;
  body = "*** Footnotes appearing in the node `";
  body += n->name;
  body += "' ***\n";
  body.append(text + from, static_cast<size_t>(length - from));
  result->text = body.data();
  result->length = static_cast<long>(body.size());
  result->flags = flag_internal;
  result->initial_point = 0;
  result->body_start = 0;
  name_internal_node(result.get(), footnote_nodename);
  return result;
}

int info_get_or_remove_footnotes(window *win) {
  window *fw = find_footnotes_window();
  if (fw == win) return 0;
  std::unique_ptr<node> made = win ? make_footnotes_node(win->node) : nullptr;

  if (fw && !made && windows->next) info_delete_window_internal(fw);

  if (made && !fw) {
    // The footnotes window is split off the last window, so it starts at
    // the bottom of the screen.
    window *saved = active_window;
    window *last = windows;
    while (last->next)
      last = last->next;
    active_window = last;
    fw = window_make_window(made.get());
    active_window = saved;
    if (!fw) {
      made.reset();
      if (auto_footnotes_p) inform_in_echo_area(_("Footnotes could not be displayed"));
      return 2;
    }
  }

  if (!made) return 1;
  std::shared_ptr<node> fn(std::move(made));
  window_set_node_of_window(fw, fn.get());
  long change = fw->line_start_count - fw->height;
  if (change > INT_MAX) change = INT_MAX;
  if (change < INT_MIN) change = INT_MIN;
  window_change_window_height(fw, static_cast<int>(change));
  remember_window_and_node(fw, fn);
  add_gcable_pointer(fn->contents);
  return 0;
}
