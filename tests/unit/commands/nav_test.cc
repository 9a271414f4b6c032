// Node selection on windows that are not drawn: menu-path splitting, program
// names from file names, the invocation-node descent, first and last node by
// number, header pointers and references that cannot be followed, and going
// back in window histories.

#include "info/commands/nav.h"
#include "info/session/node-select.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "info/document/filesys.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/session.h"
#include "tests/unit/commands/command_test_support.h"

namespace {

const std::string fixtures = FIXTURES_DIR "/nav";
const std::string nav_file = fixtures + "/nav.info";
const std::string invoke_file = fixtures + "/invoke.info";

TEST(split_list_of_nodenames, separates_at_commas_that_follow_a_byte_of_a_name) {
  struct case_ {
    const char *text;
    std::vector<std::string> names;
  };
  const std::vector<case_> cases = {
      {"a", {"a"}},          {"", {""}},
      {"a,b", {"a", "b"}},   {"e, foo", {"e", " foo"}},
      {",a", {",a"}},        // a leading comma stays in the first name
      {"a,,b", {"a", ",b"}}, // the second comma starts the next name
      {"a,", {"a", ""}},     // a trailing comma gives an empty last name
      {",,,", {",", ","}},   {"x,y,z", {"x", "y", "z"}},
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    std::vector<char *> got = split_list_of_nodenames(text.data());
    std::vector<std::string> names(got.begin(), got.end());
    EXPECT_EQ(names, c.names) << "\"" << c.text << "\"";
  }
}

TEST(program_name_from_file_name, cuts_at_the_info_suffix_or_a_dot_before_a_digit) {
  struct case_ {
    const char *file;
    const char *program;
  };
  const std::vector<case_> cases = {
      {"/usr/share/info/coreutils.info.gz", "coreutils"},
      {"gawk.info", "gawk"},
      {"tar.inf", "tar"},
      {"emacs-29.1", "emacs-29"},
      {"make.info-2.gz", "make"},
      {"dir/sub/plain", "plain"},
      {".info", ".info"}, // the first byte is never a cut
      {"a.b", "a.b"},
      {"x.3.info", "x.3"}, // the last dot that qualifies wins
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(program_name_from_file_name(c.file), c.program) << c.file;
}

TEST(entry_in_menu, takes_the_last_label_that_begins_with_the_pattern) {
  std::unique_ptr<node> n = info_get_node(invoke_file.c_str(), "Invoking frob");
  ASSERT_TRUE(n);
  reference_list menu = info_menu_of_node(n.get());
  ASSERT_EQ(menu.size(), 2u);
  reference *entry = entry_in_menu("Options", menu, 0);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->label, "Options for output");
  EXPECT_EQ(entry_in_menu("options for INPUT", menu, 0), menu[0].get());
  EXPECT_EQ(entry_in_menu("Options", menu, 1), nullptr);
  EXPECT_EQ(entry_in_menu("Options for input", menu, 1), menu[0].get());
}

class nav_test : public command_test {
protected:
  void SetUp() override {
    command_test::SetUp();
    info_error_was_printed = 0;
    info_explicit_arg = 0;
    win = make_screen(60, 24);
    zap_infopath();
    info_add_path(fixtures.c_str(), 0);
  }
  void TearDown() override {
    info_windows.clear();
    command_test::TearDown();
  }
  void show(window *w, const std::string &file, const char *name) {
    std::shared_ptr<node> n = file_node(file, name);
    ASSERT_TRUE(n) << name;
    info_set_node_of_window(1, w, std::move(n));
  }
  void run(command_function f, int count = 1, bool explicit_arg = false) {
    info_error_was_printed = 0;
    messages.clear();
    info_explicit_arg = explicit_arg ? 1 : 0;
    f(win, count, 0);
  }
  std::string last_message() const { return messages.empty() ? "" : messages.back(); }
  std::string shown() const { return win->node ? win->node->name : "(none)"; }
  long offset_of(const char *text) const {
    std::string body(win->node->text, static_cast<size_t>(win->node->length));
    return static_cast<long>(body.find(text));
  }

  window *win = nullptr;
};

TEST_F(nav_test, first_and_last_node_count_nodes_and_not_anchors) {
  struct case_ {
    command_function command;
    int count;
    bool explicit_arg;
    const char *node;
    const char *at; // text that point stands on
  };
  const std::vector<case_> cases = {
      {info_first_node, 1, false, "Top", "File:"},
      {info_first_node, 0, true, "Top", "File:"},
      {info_first_node, 2, true, "One", "File:"},
      {info_first_node, 5, true, "Lines", "File:"}, // the anchor Mark is not counted
      {info_first_node, 99, true, "Lonely", "File:"},
      {info_first_node, -3, true, "Lonely", "The end"}, // the last tag, an anchor
      {info_last_node, 1, false, "Lonely", "The end"},
      {info_last_node, 0, true, "Lonely", "The end"},
      {info_last_node, 2, true, "One", "File:"},
      {info_last_node, 99, true, "Lonely", "File:"},
  };
  for (const auto &c : cases) {
    show(win, nav_file, "Three");
    run(c.command, c.count, c.explicit_arg);
    SCOPED_TRACE(std::string(c.command == info_first_node ? "first " : "last ") +
                 std::to_string(c.count));
    EXPECT_EQ(shown(), c.node);
    EXPECT_EQ(win->point, offset_of(c.at));
    EXPECT_EQ(last_message(), "");
  }
}

TEST_F(nav_test, first_node_of_a_window_without_a_file) {
  auto built = std::make_shared<node>();
  static char text[] = "Built node.\n";
  built->text = text;
  built->length = sizeof text - 1;
  built->name = "Built";
  info_set_node_of_window(1, win, built);
  run(info_first_node);
  EXPECT_EQ(last_message(), "This window has no additional nodes");
  run(info_last_node);
  EXPECT_EQ(last_message(), "This window has no additional nodes");
  EXPECT_EQ(shown(), "Built");
}

TEST_F(nav_test, pointers_and_references_that_lead_nowhere) {
  show(win, nav_file, "Top");
  std::string node_text = "(" + nav_file + ")Nowhere";
  info_parse_node(node_text.c_str(), parse_node_default);
  run([](window *w, int, int) { info_handle_pointer("Next", w); });
  EXPECT_EQ(last_message(), "Cannot find node `(" + nav_file + ")Nowhere'.");

  info_parse_node("(no-such-file)Foo", parse_node_default);
  run([](window *w, int, int) { info_handle_pointer("Up", w); });
  EXPECT_EQ(last_message(), "no-such-file: No such file or directory");

  reference lost;
  lost.label = "Lost";
  lost.target_node = "Nowhere";
  info_error_was_printed = 0;
  info_select_reference(win, &lost);
  EXPECT_EQ(last_message(), "Cannot find node `Nowhere'.");
  EXPECT_EQ(shown(), "Top");
  EXPECT_EQ(get_info_window_of_window(win)->nodes_index, 1);

  // A dir-style entry whose node is not in this file names a document.
  reference other;
  other.label = "other";
  other.target_node = "other";
  messages.clear();
  info_select_reference(win, &other);
  EXPECT_EQ(last_message(), "");
  EXPECT_EQ(win->node->source_path, fixtures + "/other.info");
  EXPECT_EQ(shown(), "Top");
}

TEST_F(nav_test, prev_follows_previous_and_names_the_pointer_prev) {
  show(win, nav_file, "Two");
  run(info_prev_node);
  EXPECT_EQ(shown(), "One");
  show(win, nav_file, "Lonely");
  run(info_prev_node);
  EXPECT_EQ(last_message(), "No `Prev' pointer for this node.");
}

TEST_F(nav_test, pointer_keeps_the_old_position_in_the_history) {
  show(win, nav_file, "Top");
  win->point = offset_of("* Menu:");
  run(info_next_node);
  EXPECT_EQ(shown(), "One");
  run(info_history_node);
  EXPECT_EQ(shown(), "Top");
  EXPECT_EQ(win->point, offset_of("* Menu:"));
  EXPECT_EQ(get_info_window_of_window(win)->nodes_index, 1);
}

TEST_F(nav_test, selecting_the_node_shown_at_the_same_place_adds_no_entry) {
  show(win, nav_file, "Top");
  run(info_top_node);
  run(info_first_node);
  window_history *record = get_info_window_of_window(win);
  EXPECT_EQ(record->nodes_index, 1);
  // The window shows the history's record, which lives on.
  EXPECT_EQ(win->node, record->nodes[0].get());
  EXPECT_EQ(shown(), "Top");
}

TEST_F(nav_test, kill_node_in_one_window) {
  show(win, nav_file, "Top");
  show(win, nav_file, "One");
  show(win, nav_file, "Two");
  window_history *record = get_info_window_of_window(win);

  run([](window *w, int, int) { kill_node(w, "One"); });
  EXPECT_EQ(last_message(), "Cannot kill node `One'");
  EXPECT_EQ(record->nodes_index, 3);

  run([](window *w, int, int) { kill_node(w, ""); });
  EXPECT_EQ(messages.size(), 0u);
  EXPECT_EQ(record->nodes_index, 3);

  run([](window *w, int, int) { kill_node(w, nullptr); });
  EXPECT_EQ(last_message(), "Quit");
  EXPECT_EQ(record->nodes_index, 3);

  run([](window *w, int, int) { kill_node(w, "Two"); });
  EXPECT_EQ(shown(), "One");
  EXPECT_EQ(record->nodes_index, 2);
  EXPECT_EQ(record->current, 1);
  run(info_history_node);
  EXPECT_EQ(shown(), "Top");
  run(info_history_node);
  EXPECT_EQ(last_message(), "Cannot kill the last node");
  EXPECT_EQ(shown(), "Top");
  EXPECT_EQ(record->nodes_index, 1);
}

TEST_F(nav_test, a_window_left_without_history_takes_a_node_of_the_next_one) {
  show(win, nav_file, "Two");
  window *second = window_make_window(win->node);
  ASSERT_TRUE(second);
  show(second, nav_file, "Top");
  second->point = 10;
  show(second, nav_file, "One");
  // The window of the first record has one entry; the next record's entry
  // before its current one is Top, at the point it had.
  active_window = win;
  run(info_history_node);
  EXPECT_EQ(shown(), "Top");
  EXPECT_EQ(win->point, 10);
  window_history *record = get_info_window_of_window(win);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->nodes_index, 1);
  // A copy, not the other window's record.
  EXPECT_NE(win->node, get_info_window_of_window(second)->nodes[0].get());
  EXPECT_EQ(get_info_window_of_window(second)->nodes_index, 2);

  // Killing the node of another window is refused.
  run([](window *w, int, int) { kill_node(w, "One"); });
  EXPECT_EQ(last_message(), "Cannot kill node `One'");
}

TEST_F(nav_test, invocation_node_descends_along_the_first_pattern_that_names_an_entry) {
  struct case_ {
    const char *start;
    const char *program;
    const char *reached;
  };
  const std::vector<case_> cases = {
      // "Invoking frob", then the later of the two "Options..." entries; its
      // menu leads back up, where the descent stops.
      {"Top", "frob", "Options for output"},
      {"Top", "", "Options for output"},
      {"Overview", "frob", "Overview"}, // no menu: the node itself
      {"Options for input", "x", "Options for input"},
  };
  for (const auto &c : cases) {
    info_error_was_printed = 0;
    info_intuit_options_node(win, file_node(invoke_file, c.start), c.program);
    EXPECT_EQ(shown(), c.reached) << c.start << " " << c.program;
  }
  show(win, nav_file, "Top");
  info_intuit_options_node(win, nullptr, "frob");
  EXPECT_EQ(shown(), "Top");
}

} // namespace
