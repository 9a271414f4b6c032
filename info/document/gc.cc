// Registry of the texts of built nodes, collected against the window histories.
#include "info/document/gc.h"

#include <algorithm>
#include <vector>

// Holds shared references to text blocks; each registration first has the hook report the texts in
// use, matches them to blocks by address, and lets unmatched blocks go.
void (*gc_walk_history_texts_hook)(gc_text_visitor visit, void *closure) = nullptr;

namespace {

std::vector<std::shared_ptr<file_text>> gcable_pointers;

const char *start_of(const std::shared_ptr<file_text> &block) {
  return block->data();
}

struct marking {
  // One flag per registry entry, at the same index, so the registry must not change while the
  // walker runs.
  std::vector<bool> in_use;
};

void mark_text(void *closure, const char *text) {
  if (!text) return;
  auto *m = static_cast<marking *>(closure);
  for (size_t i = 0; i < gcable_pointers.size(); i++)
    if (start_of(gcable_pointers[i]) == text) m->in_use[i] = true;
}

} // namespace

void gc_pointers() {
  // Without a walker no text could be marked, and going on would drop every block.
  if (!gc_walk_history_texts_hook || gcable_pointers.empty()) return;
  marking m;
  m.in_use.assign(gcable_pointers.size(), false);
  gc_walk_history_texts_hook(mark_text, &m);
  std::vector<std::shared_ptr<file_text>> kept;
  for (size_t i = 0; i < gcable_pointers.size(); i++)
    if (m.in_use[i]) kept.push_back(std::move(gcable_pointers[i]));
  // The old list (and with it every block not kept) goes here.
  gcable_pointers = std::move(kept);
}

void add_gcable_pointer(std::shared_ptr<file_text> block) {
  // Collect before adding: a new block that no history points at yet would be dropped at once if
  // this ran after the push.
  gc_pointers();
  if (!block) return;
  if (std::any_of(gcable_pointers.begin(), gcable_pointers.end(),
                  [&](const std::shared_ptr<file_text> &b) { return b == block; }))
    return;
  gcable_pointers.push_back(std::move(block));
}

size_t gcable_pointer_count() {
  return gcable_pointers.size();
}
