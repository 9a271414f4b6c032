// A whole document read from memory: its tag table built, every node it names
// looked up, and each node (and the whole file) laid out in windows of several
// widths, wrapped and truncated, in the C and a UTF-8 locale.  The first byte
// picks the settings, the rest is the file.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/layout.h"
#include "info/screen/window.h"

namespace {

struct lines_seen {
  const node *n;
  const window *win; // its line starts must be the starts of the printed layout
  size_t count = 0;
};

int on_line(void *closure, size_t, size_t, const char *start, const char *printed, size_t bytes,
            size_t) {
  auto *seen = static_cast<lines_seen *>(closure);
  if (start < seen->n->text || start > seen->n->text + seen->n->length) abort();
  if (!printed || printed[bytes] != '\0') abort();
  if (seen->count >= seen->win->line_starts.size() || seen->win->line_starts[seen->count] != start)
    abort();
  seen->count++;
  return 0;
}

void lay_out(node *n, long width, int flags) {
  window win;
  win.width = width;
  win.height = 10;
  win.flags = flags;
  win.node = n;
  recalculate_line_starts(&win);
  if (win.line_starts.empty() || win.line_starts.back() != nullptr) abort();
  for (size_t i = 0; i + 1 < win.line_starts.size(); i++) {
    const char *s = win.line_starts[i];
    if (s < n->text || s > n->text + n->length) abort();
    if (i && s < win.line_starts[i - 1]) abort();
  }
  lines_seen seen{n, &win};
  size_t count = process_node_text(&win, n->text, 1, on_line, &seen);
  if (count != seen.count) abort();
  // Point at a few places: the column map and cursor columns must hold.
  for (long p : {0L, n->length / 2, n->length > 0 ? n->length - 1 : 0L}) {
    win.point = p;
    window_compute_line_map(&win);
    (void)window_get_cursor_column(&win);
    (void)window_end_of_line(&win);
    (void)window_line_of_point(&win);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool init = [] {
    window_initialize_windows(80, 24);
    return true;
  }();
  (void)init;
  if (size == 0) return 0;
  unsigned char opts = data[0];
  setlocale(LC_ALL, (opts & 1) ? "C.UTF-8" : "C");
  ISO_Latin_p = (opts >> 1) & 1;
  raw_escapes_p = (opts >> 2) & 1;
  show_malformed_multibyte_p = (opts >> 3) & 1;
  long width = 1 + (opts >> 4) * 5; // 1 .. 76 columns

  auto fb = make_file_buffer();
  fb->full_path = "/nonexistent-fuzz-dir/doc";
  fb->requested_name = fb->full_path;
  auto t = std::make_shared<file_text>();
  t->contents.assign(reinterpret_cast<const char *>(data) + 1, size - 1);
  fb->contents = t;
  fb->text = t->contents.data();
  fb->text_length = static_cast<long>(t->contents.size());
  build_tags_and_nodes(fb.get());

  std::vector<std::unique_ptr<node>> nodes;
  nodes.push_back(info_get_node_of_file_buffer("*", fb.get()));
  for (size_t i = 0; i < fb->tags.size() && nodes.size() < 64; i++) {
    std::string name = fb->tags[i].name;
    nodes.push_back(info_get_node_of_file_buffer(name.c_str(), fb.get()));
  }
  for (auto &n : nodes) {
    if (!n) continue;
    lay_out(n.get(), width, 0);
    lay_out(n.get(), width, window_flag_no_wrap);
  }
  setlocale(LC_ALL, "C");
  return 0;
}
