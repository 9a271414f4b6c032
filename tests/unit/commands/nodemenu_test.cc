// The visited-nodes menu: the line of one node in fixed columns, the heading,
// the collection from every window history (sorted ignoring case, duplicates
// dropped, the menu itself left out) and the window that list-visited-nodes
// chooses for it.

#include "info/commands/nodemenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "tests/unit/commands/command_test_support.h"

namespace {

const std::string wc_file = FIXTURES_DIR "/wincmd/wc.info";

// A built node holding its own text.
std::shared_ptr<node> built(const std::string &name, const std::string &text,
                            const std::string &source = "", const std::string &parent = "") {
  auto n = std::make_shared<node>();
  n->name = name;
  n->source_path = source;
  n->split_parent = parent;
  n->contents = std::make_shared<file_text>();
  n->contents->contents = text;
  n->text = n->contents->contents.data();
  n->length = static_cast<long>(text.size());
  return n;
}

std::string pad(std::string s, size_t column) {
  if (s.size() >= column)
    s += ' ';
  else
    s.resize(column, ' ');
  return s;
}

TEST(format_node_info, columns_file_part_and_path) {
  struct case_ {
    const char *what;
    std::shared_ptr<node> n;
    std::string line;
  };
  const std::string long_name(40, 'x');
  const std::vector<case_> cases = {
      {"file node", built("Top", "a\nb\n", "/docs/wc.info"),
       pad(pad(pad("* (wc.info)Top::", 36) + "3", 44) + "4", 51) + "/docs/wc.info"},
      {"subfile of a split document", built("Ch", "one line", "/d/big.info-2", "/d/big.info"),
       pad(pad(pad("* (big.info)Ch::", 36) + "1", 44) + "8", 51) + "/d/big.info-2"},
      {"built node: no file part, no path", built("*Footnotes*", "x\n"),
       pad(pad("* *Footnotes*::", 36) + "2", 44) + "2"},
      {"empty base name", built("Top", "", "/usr/info/"),
       pad(pad(pad("* (dir)Top::", 36) + "1", 44) + "0", 51) + "/usr/info/"},
      {"first part of 36 bytes or more", built(long_name, "z", "f"),
       "* (f)" + long_name + ":: 1 1 f"},
  };
  for (const case_ &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(format_node_info(c.n.get()), c.line);
  }
}

TEST(format_node_info, heading_columns) {
  std::string heading = nodemenu_format_info();
  EXPECT_EQ(heading.substr(0, 9), "\n* Menu:\n");
  std::string columns = heading.substr(9, heading.find('\n', 9) - 9);
  EXPECT_EQ(columns.find("(File)Node"), 2u);
  EXPECT_EQ(columns.find("Lines"), 36u);
  EXPECT_EQ(columns.find("Size"), 44u);
  EXPECT_EQ(columns.find("Containing File"), 51u);
  EXPECT_EQ(heading.substr(heading.rfind('\n') + 1),
            "  ----------                        -----   ----   ---------------");
}

TEST(compare_strings, case_ignored_then_bytes) {
  std::vector<const char *> lines = {"* b", "* a", "* B", "* A", "* a"};
  std::qsort(lines.data(), lines.size(), sizeof lines[0], compare_strings);
  std::vector<std::string> got(lines.begin(), lines.end());
  EXPECT_EQ(got, (std::vector<std::string>{"* A", "* a", "* a", "* B", "* b"}));
}

class nodemenu : public command_test {
protected:
  void SetUp() override {
    command_test::SetUp();
    win = make_screen(60, 24);
  }
  void TearDown() override { command_test::TearDown(); }
  static std::shared_ptr<node> file_node(const char *name) { return ::file_node(wc_file, name); }
  // The menu lines of the visited-nodes text (after the heading).
  static std::vector<std::string> menu_lines(const node &n) {
    std::string text = text_of(n);
    std::string heading = std::string(nodemenu_format_info()) + "\n";
    size_t at = text.find(heading);
    EXPECT_NE(at, std::string::npos);
    std::vector<std::string> lines;
    size_t p = at + heading.size();
    while (p < text.size()) {
      size_t nl = text.find('\n', p);
      lines.push_back(text.substr(p, nl - p));
      p = nl + 1;
    }
    return lines;
  }

  window *win = nullptr;
};

TEST_F(nodemenu, no_histories_no_menu) {
  EXPECT_FALSE(get_visited_nodes(nullptr));
}

TEST_F(nodemenu, every_history_once_sorted_without_the_menu_itself) {
  window *second = window_make_window(nullptr);
  ASSERT_NE(second, nullptr);
  // Two records of Top of the same file (one in each window), names that
  // differ only in case, an internal node, and an old node menu.
  info_set_node_of_window(0, win, file_node("Top"));
  info_set_node_of_window(1, win, built("top", "t\n", "/x/wc.info"));
  auto notes = built("*Footnotes*", "f\n");
  name_internal_node(notes.get(), "*Footnotes*");
  info_set_node_of_window(1, win, notes);
  info_set_node_of_window(0, second, file_node("Top"));
  info_set_node_of_window(1, second, file_node("Sep"));
  auto old_menu = built("*Node Menu*", "m\n");
  name_internal_node(old_menu.get(), "*Node Menu*");
  info_set_node_of_window(1, second, old_menu);
  info_set_node_of_window(1, second, built("Top", "t\n", "/x/wc.info"));

  std::unique_ptr<node> menu = get_visited_nodes(nullptr);
  ASSERT_TRUE(menu);
  std::string text = text_of(*menu);
  EXPECT_EQ(text.substr(0, 53), "Here is the menu of nodes you have recently visited.\n");
  EXPECT_EQ(menu->name, "");
  std::vector<std::string> lines = menu_lines(*menu);
  ASSERT_EQ(lines.size(), 6u) << text;
  // "(" sorts before "*".
  EXPECT_EQ(lines[0].substr(0, 16), "* (wc.info)Sep::");
  EXPECT_EQ(lines[1].substr(0, 16), "* (wc.info)Top::");
  EXPECT_EQ(lines[1].substr(51), wc_file);
  // The two file records of Top gave one line; the built Top differs.
  EXPECT_EQ(lines[2], pad(pad(pad("* (wc.info)Top::", 36) + "2", 44) + "2", 51) + "/x/wc.info");
  EXPECT_EQ(lines[3].substr(0, 16), "* (wc.info)top::");
  EXPECT_EQ(lines[4], pad(pad("* *Footnotes*::", 36) + "2", 44) + "2");
  EXPECT_EQ(lines[5], "");

  // A predicate leaves nodes out.
  std::unique_ptr<node> only_internal =
      get_visited_nodes([](const node *n) { return internal_info_node_p(n) != 0; });
  ASSERT_TRUE(only_internal);
  EXPECT_EQ(menu_lines(*only_internal).size(), 2u);
}

TEST_F(nodemenu, list_visited_nodes_splits_then_reuses_its_window) {
  info_set_node_of_window(0, win, file_node("Top"));
  list_visited_nodes(win, 1, 0);
  window *menu_window = win->next;
  ASSERT_NE(menu_window, nullptr);
  EXPECT_EQ(active_window, menu_window);
  EXPECT_TRUE(menu_window->flags & window_flag_no_wrap);
  EXPECT_FALSE(win->flags & window_flag_no_wrap);
  ASSERT_TRUE(internal_info_node_p(menu_window->node));
  EXPECT_EQ(menu_window->node->name, "*Node Menu*");
  EXPECT_EQ(window_shared_node(menu_window).get(), menu_window->node);

  // From the first window again: the menu window is found by its name.
  active_window = win;
  info_set_node_of_window(1, win, file_node("Sep"));
  list_visited_nodes(win, 1, 0);
  EXPECT_EQ(win->next, menu_window);
  EXPECT_EQ(menu_window->next, nullptr);
  EXPECT_EQ(active_window, menu_window);
  std::vector<std::string> lines = menu_lines(*menu_window->node);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 16), "* (wc.info)Sep::");
  EXPECT_TRUE(messages.empty());
}

TEST_F(nodemenu, list_visited_nodes_target_order) {
  // Three windows; invoked in the last one with no menu shown: the first.
  info_set_node_of_window(0, win, file_node("Top"));
  window *middle = window_make_window(nullptr);
  remember_window_and_node(middle, file_node("Sep"));
  active_window = middle;
  window *last = window_make_window(nullptr);
  remember_window_and_node(last, file_node("Plain"));
  active_window = last;
  list_visited_nodes(last, 1, 0);
  EXPECT_EQ(active_window, win);
  EXPECT_EQ(win->node->name, "*Node Menu*");
  // Invoked in the middle one after the menu went: the window below.
  info_set_node_of_window(1, win, file_node("Top"));
  active_window = middle;
  list_visited_nodes(middle, 1, 0);
  EXPECT_EQ(active_window, last);
  EXPECT_EQ(last->node->name, "*Node Menu*");
}

} // namespace
