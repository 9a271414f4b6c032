// The merged dir node: the dir file found first on the search path gets, appended to its
// menu, the menu items of every other dir and localdir file in the directories of the path.
#include "info/document/dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "info/document/filesys.h"
#include "info/document/tilde.h"

const char *const dirs_to_add[] = {"dir", "localdir", nullptr};

namespace {

// Every dir file seen during the run, so that none is merged twice (nor into itself).
std::vector<std::pair<dev_t, ino_t>> dir_file_list;

constexpr const char menu_label[] = "\n* Menu:";

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

// Offset just past "\n* Menu:" (any case) in [0, length), or -1.
int64_t find_menu(const char *text, long length) {
  search_binding b{text, 0, length, search_fold_case | search_skip_match};
  int64_t off;
  if (search_forward(menu_label, &b, &off) != search_found) return -1;
  return off;
}

} // namespace

int new_dir_file_p(const struct stat *info) {
  for (const auto &seen : dir_file_list)
    if (info->st_ino != 0 && seen.first == info->st_dev && seen.second == info->st_ino) return 0;
  dir_file_list.emplace_back(info->st_dev, info->st_ino);
  return 1;
}

void insert_text_into_fb_at_binding(file_buffer *fb, const search_binding *binding,
                                    const char *text, size_t count) {
  std::string_view old(fb->text ? fb->text : "", static_cast<size_t>(fb->text_length));
  size_t at = std::min(static_cast<size_t>(std::max<int64_t>(binding->start, 0)), old.size());
  auto t = std::make_shared<file_text>();
  t->contents.reserve(old.size() + count);
  t->contents.append(old.substr(0, at));
  t->contents.append(text, count);
  t->contents.append(old.substr(at));
  if (fb->contents) t->removals = fb->contents->removals;
  // Nodes made from the old text keep it; the buffer moves on to the new one.
  fb->contents = std::move(t);
  fb->text = fb->contents->contents.data();
  fb->text_length = static_cast<long>(fb->contents->contents.size());
  fb->status.st_size += static_cast<off_t>(count);
  search_texts_changed();
}

void add_menu_to_file_buffer(const char *contents, size_t size, file_buffer *fb) {
  const long added_length = static_cast<long>(size);
  int64_t from = find_menu(contents, added_length);
  if (from == -1) return;
  while (from < added_length && is_blank(contents[from]))
    from++;

  int64_t menu = find_menu(fb->text, fb->text_length);
  if (menu == -1) {
    // No menu yet: open one at the end of the first node.
    search_binding b{fb->text, 0, fb->text_length, 0};
    int64_t first = find_node_separator(&b);
    if (first == -1) return;
    b.start = first + skip_node_separator(fb->text + first);
    int64_t next = find_node_separator(&b);
    search_binding at{fb->text, next == -1 ? fb->text_length : next, 0, 0};
    insert_text_into_fb_at_binding(fb, &at, menu_label, sizeof menu_label - 1);
    menu = find_menu(fb->text, fb->text_length);
    if (menu == -1) return;
  }

  // The end of the node that holds the menu.
  search_binding b{fb->text, menu, fb->text_length, 0};
  int64_t point = find_node_separator(&b);
  if (point == -1) point = fb->text_length;

  // Exactly one empty line between the menu's last item and the added ones.
  int64_t blanks = 0;
  while (point > 0 && is_blank(fb->text[point - 1])) {
    point--;
    blanks++;
  }
  if (blanks >= 2) {
    if (!fb->contents || fb->contents.use_count() > 1) {
      // Nodes still point into this text (or it is not the buffer's own): change a copy.
      search_binding at{fb->text, 0, 0, 0};
      insert_text_into_fb_at_binding(fb, &at, "", 0);
    }
    fb->text[point] = '\n';
    fb->text[point + 1] = '\n';
  } else {
    search_binding at{fb->text, point, 0, 0};
    insert_text_into_fb_at_binding(fb, &at, "\n\n", 2);
  }
  point += 2;

  search_binding at{fb->text, point, 0, 0};
  insert_text_into_fb_at_binding(fb, &at, contents + from,
                                 static_cast<size_t>(added_length - from));
}

void maybe_build_dir_node(const char *dirname) {
  file_buffer *fb = info_find_file(dirname);
  if (!fb || (fb->flags & flag_keep_contents)) return;

  // The dir file itself is never merged into itself.
  new_dir_file_p(&fb->status);

  maybe_initialize_infopath();
  int merged = 0;
  size_t index = 0;
  const std::string path = infopath;
  while (std::optional<std::string> element = extract_colon_unit(path.c_str(), index)) {
    std::string dir = *element;
    if (!dir.empty() && dir[0] == '~') dir = tilde_expand_word(dir);
    for (const char *const *name = dirs_to_add; *name; name++) {
      std::string file = dir;
      if (file.empty() || file.back() != '/') file += '/';
      file += *name;
      struct stat st;
      if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !new_dir_file_p(&st)) continue;
      std::optional<file_text> t = filesys_read_info_file(file.c_str(), st, nullptr);
      if (!t) continue;
      add_menu_to_file_buffer(t->data(), t->size(), fb);
      merged++;
    }
  }
  if (merged) build_tags_and_nodes(fb);
  fb->flags |= flag_keep_contents;
}
