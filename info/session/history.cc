// Window histories and the showing of a node in a window.
#include "info/session/history.h"

#include <algorithm>
#include <cstdlib>

#include "info/document/gc.h"
#include "info/document/nodes.h"
#include "info/screen/window.h"
#include "info/session/footnotes.h"

std::vector<std::unique_ptr<window_history>> info_windows;

namespace {

// The collector of built-node texts asks here which texts the histories show.
void walk_history_texts(gc_text_visitor visit, void *closure) {
  for (const auto &record : info_windows)
    for (int i = 0; i < record->nodes_index; i++)
      if (record->nodes[static_cast<size_t>(i)])
        visit(closure, record->nodes[static_cast<size_t>(i)]->text);
}

} // namespace

window_history *get_info_window_of_window(const window *win) {
  for (const auto &record : info_windows)
    if (record->win == win) return record.get();
  return nullptr;
}

void remember_window_and_node(window *win, std::shared_ptr<node> n) {
  if (!win) return;
  window_history *record = get_info_window_of_window(win);
  if (!record) {
    auto fresh = std::make_unique<window_history>();
    fresh->win = win;
    record = fresh.get();
    info_windows.push_back(std::move(fresh));
    gc_walk_history_texts_hook = walk_history_texts;
  }
  if (record->nodes_index > 0) {
    size_t c = static_cast<size_t>(record->current);
    const node *shown = record->nodes[c].get();
    const char *shown_text = shown ? shown->text : nullptr;
    const char *new_text = n ? n->text : nullptr;
    if (shown_text == new_text && record->pagetops[c] == win->pagetop &&
        record->points[c] == win->point) {
      // The same place again: no new entry, but the window now shows the new
      // record, so the history must hold that one (the old one may go).
      record->nodes[c] = std::move(n);
      return;
    }
  }
  record->nodes.push_back(std::move(n));
  record->pagetops.push_back(win->pagetop);
  record->points.push_back(win->point);
  record->current = record->nodes_index;
  record->nodes_index++;
}

void set_remembered_pagetop_and_point(window *win) {
  window_history *record = get_info_window_of_window(win);
  if (!record || record->nodes_index == 0) return;
  size_t c = static_cast<size_t>(record->current);
  if (c >= record->nodes.size() || record->nodes[c].get() != win->node) return;
  record->pagetops[c] = win->pagetop;
  record->points[c] = win->point;
}

void info_set_node_of_window(int remember, window *win, std::shared_ptr<node> n) {
  if (!win) return;
  if (remember) set_remembered_pagetop_and_point(win);
  window_set_node_of_window(win, n.get());
  remember_window_and_node(win, std::move(n));
  if (auto_footnotes_p) info_get_or_remove_footnotes(win);
}

void forget_window_and_nodes(window *win) {
  auto it = std::find_if(info_windows.begin(), info_windows.end(),
                         [win](const std::unique_ptr<window_history> &r) { return r->win == win; });
  if (it != info_windows.end()) {
    // Taken out of the list first, so that the list is consistent while the
    // records of its nodes go.
    std::unique_ptr<window_history> record = std::move(*it);
    info_windows.erase(it);
    record.reset();
  }
  consistency_check_info_windows();
}

void consistency_check_info_windows() {
  for (const auto &record : info_windows) {
    bool found = false;
    for (window *w = windows; w; w = w->next)
      if (w == record->win) {
        found = true;
        break;
      }
    if (!found) std::abort();
  }
}

std::shared_ptr<node> window_shared_node(const window *win) {
  window_history *record = get_info_window_of_window(win);
  if (!record || record->nodes_index == 0) return nullptr;
  size_t c = static_cast<size_t>(record->current);
  if (c >= record->nodes.size() || record->nodes[c].get() != win->node) return nullptr;
  return record->nodes[c];
}
