// Node navigation, menu and cross-reference commands in a pseudo-terminal:
// the header pointers, first and last node, Top and dir, going back, menu
// digits, moving between references and following them, into other files,
// and the messages for what is missing.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_matches;
using screen_test::screen_state;

const std::string fixtures = std::string(FIXTURES_DIR) + "/nav";

// A fresh folder for HOME and the working directory of one run.
class temp_folder {
public:
  temp_folder() {
    char name[] = "/tmp/nav-test-XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~temp_folder() {
    if (!path_.empty()) {
      std::string command = "rm -rf '" + path_ + "'";
      int ignored = std::system(command.c_str());
      (void)ignored;
    }
  }
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

pty_options reader_options(const temp_folder &home) {
  pty_options options;
  options.rows = 12;
  options.cols = 60;
  options.environment = {"TERM=xterm", "LC_ALL=C", "HOME=" + home.path(),
                         "INFO_MAN_COMMAND=/nonexistent/man"};
  options.working_directory = home.path();
  return options;
}

auto mode_line_shown = [](const screen_state &s) {
  for (const auto &line : s.lines)
    if (line.find("-----Info: ") == 0) return true;
  return false;
};

// One case: the reader started with `-d` the fixture folder and the
// arguments, each group of keys sent and waited for, then the whole screen.
struct nav_case {
  const char *name;
  std::vector<std::string> args;
  std::vector<std::string> keys;
  const char *screen;
  // The screen ends inside a question: the prompt stays after a redraw.
  bool asking = false;
};

// The expected screen with an empty echo area (the row before "cursor").
std::string without_message(const std::string &screen) {
  size_t cursor = screen.rfind("cursor ");
  size_t row = screen.rfind('\n', cursor - 2);
  return screen.substr(0, row + 1) + "  |\n" + screen.substr(cursor);
}

class nav_screens : public ::testing::TestWithParam<nav_case> {};

TEST_P(nav_screens, shows) {
  const nav_case &c = GetParam();
  temp_folder home;
  std::vector<std::string> argv = {NODEVIEW_BIN, "-d", fixtures};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  pty_session pty;
  ASSERT_TRUE(pty.start(argv, reader_options(home)));
  ASSERT_TRUE(pty.wait_for(mode_line_shown)) << format_screen(pty.screen());
  pty.wait_quiet();
  for (const std::string &k : c.keys) {
    pty.send(k);
    pty.wait_quiet(300);
  }
  if (std::getenv("NAV_SHOW"))
    std::printf("=== %s\n%s=== end\n", c.name, format_screen(pty.screen()).c_str());
  EXPECT_TRUE(screen_matches(pty.screen(), c.screen));
  // A full redraw shows the same, but for the message that the key cleared.
  pty.send("\x0c");
  pty.wait_quiet(300);
  EXPECT_TRUE(screen_matches(pty.screen(), c.asking ? c.screen : without_message(c.screen)))
      << "after C-l";
  pty.send("\x07q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

const std::vector<std::string> nav_file = {"-f", "nav.info"};

std::vector<std::string> nav_node(const char *name) {
  return {"-f", "nav.info", "-n", name};
}

const nav_case cases[] = {
    {"next", nav_file, {"n"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"prev", nav_node("One"), {"p"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"prev_follows_previous", nav_node("Two"), {"p"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"up", nav_node("Three"), {"u"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"no_next", nav_node("Three"), {"n"}, R"(
 >|File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
  |Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |No `Next' pointer for this node.
cursor 0,0
)"},
    {"no_prev", nav_node("Lonely"), {"p"}, R"(
 >|File: nav.info,  Node: Lonely
  |
  |A node without pointers.
  |The end is near.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Lonely, 4 lines --All------------------
  |No `Prev' pointer for this node.
cursor 0,0
)"},
    {"no_up", nav_node("Lonely"), {"u"}, R"(
 >|File: nav.info,  Node: Lonely
  |
  |A node without pointers.
  |The end is near.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Lonely, 4 lines --All------------------
  |No `Up' pointer for this node.
cursor 0,0
)"},
    {"next_names_a_file", nav_node("Lines"), {"n"}, R"(
 >|File: other.info,  Node: Top,  Next: Away,  Up: (dir)
  |
  |Other top.
  |
  |* Menu:
  |
  |* Away::        Far away.
  |
  |
  |
# |-----Info: (other.info)Top, 7 lines --All-------------------
  |
cursor 0,0
)"},
    {"top", nav_node("Three"), {"t"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"dir", nav_file, {"d"}, R"(
 >|File: dir,      Node: Top       This is the top of the INFO\
  | tree
  |
  |* Menu:
  |
  |Tests
  |* Nav: (nav).           The navigation fixture.
  |* Other: (other).       The other fixture.
  |
  |
# |-----Info: (dir)Top, 8 lines --All--------------------------
  |
cursor 0,0
)"},
    {"first_node", nav_node("Three"), {"<"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"last_node", nav_file, {">"}, R"(
  |File: nav.info,  Node: Lonely
  |
  |A node without pointers.
 >|The end is near.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Lonely, 4 lines --All------------------
  |
cursor 3,0
)"},
    {"first_node_2",
     nav_file,
     {"\x1b"
      "2<"},
     R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"last_node_2",
     nav_file,
     {"\x1b"
      "2>"},
     R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"last_node_99",
     nav_file,
     {"\x1b"
      "99>"},
     R"(
 >|File: nav.info,  Node: Lonely
  |
  |A node without pointers.
  |The end is near.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Lonely, 4 lines --All------------------
  |
cursor 0,0
)"},
    {"history_back", nav_file, {"n", "n", "l"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"history_back_twice", nav_file, {"n", "n", "l", "l"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"history_last_node", nav_file, {"l"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |Cannot kill the last node
cursor 0,0
)"},
    {"menu_1", nav_file, {"1"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"menu_3", nav_file, {"3"}, R"(
 >|File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
  |Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |
cursor 0,0
)"},
    {"menu_0", nav_file, {"0"}, R"(
 >|File: other.info,  Node: Top,  Next: Away,  Up: (dir)
  |
  |Other top.
  |
  |* Menu:
  |
  |* Away::        Far away.
  |
  |
  |
# |-----Info: (other.info)Top, 7 lines --All-------------------
  |
cursor 0,0
)"},
    {"menu_9", nav_file, {"9"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |There aren't 9 items in this menu.
cursor 0,0
)"},
    {"menu_in_node_without_menu", nav_node("One"), {"1"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
  |No menu in this node.
cursor 0,0
)"},
    {"menu_line_number", nav_file, {"5"}, R"(
  |File: nav.info,  Node: Lines,  Next: (other),  Up: Top
  |
  |Line 1.
  |Line 2.
  |Line 3.
  |Line 4.
 >|Line 5.
  |Line 6.
  |Line 7.
  |Line 8.
# |-----Info: (nav.info)Lines, 14 lines --Top------------------
  |
cursor 6,0
)"},
    {"menu_other_file", nav_file, {"4"}, R"(
 >|File: other.info,  Node: Away,  Prev: Top,  Up: Top
  |
  |Far away node.
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (other.info)Away, 3 lines --All------------------
  |
cursor 0,0
)"},
    {"menu_missing_node", nav_file, {"6"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |Gone: No such file or directory
cursor 0,0
)"},
    {"tab", nav_file, {"\t"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
 >|Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 2,18
)"},
    {"tab_twice", nav_file, {"\t", "\t"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
 >|*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 3,0
)"},
    {"tab_to_menu", nav_file, {"\t", "\t", "\t", "\t"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
 >|* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 7,0
)"},
    {"meta_tab", nav_file, {"\t", "\t", "\x1b\t"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
 >|Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 2,18
)"},
    {"ret_on_xref", nav_file, {"\t", "\r"}, R"(
  |File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
 >|Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 3,8
)"},
    {"ret_on_second_xref", nav_file, {"\t", "\t", "\r"}, R"(
  |File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
 >|Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |
cursor 3,5
)"},
    {"ret_on_menu_item", nav_file, {"\t", "\t", "\t", "\t", "\t", "\r"}, R"(
 >|File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
  |Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"ret_on_plain_line", nav_node("One"), {"\r"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
  |No cross references in this node.
cursor 0,0
)"},
    {"menu_node_not_found", nav_file, {"7"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |Cannot find node `Nowhere'.
cursor 0,0
)"},
    {"history_back_from_other_file", nav_file, {"4", "l"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"tab_walks_on_to_the_next_node", nav_node("One"), {"\t"}, R"(
  |File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
 >|Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 3,21
)"},
    {"tab_at_the_end_of_the_document", nav_node("Three"), {"\t"}, R"(
 >|File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
  |Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |No more nodes within this document.
cursor 0,0
)"},
    {"ret_on_the_menu_line_does_nothing", nav_file, {"\x0e\x0e\x0e\x0e\x0e", "\r"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
 >|* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 5,0
)"},
    {"ret_takes_the_nearest_xref", nav_file, {"\x0e\x0e", "\r"}, R"(
  |File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
 >|Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 3,8
)"},
    {"ret_on_menu_item_in_other_file",
     nav_file,
     {"\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e", "\r"},
     R"(
 >|File: other.info,  Node: Away,  Prev: Top,  Up: Top
  |
  |Far away node.
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (other.info)Away, 3 lines --All------------------
  |
cursor 0,0
)"},
    {"dir_entry", nav_file, {"d", "\x0e\x0e\x0e\x0e\x0e\x0e", "\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"goto_node", nav_file, {"g", "Three\r"}, R"(
 >|File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
  |Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |
cursor 0,0
)"},
    {"goto_node_in_other_file", nav_file, {"g", "(other)Away\r"}, R"(
 >|File: other.info,  Node: Away,  Prev: Top,  Up: Top
  |
  |Far away node.
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (other.info)Away, 3 lines --All------------------
  |
cursor 0,0
)"},
    {"goto_node_completes", nav_file, {"g", "thr\t", "\r"}, R"(
 >|File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
  |Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |
cursor 0,0
)"},
    {"goto_node_not_found", nav_file, {"g", "Nope\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |Cannot find node `Nope'.
cursor 0,0
)"},
    {"goto_node_empty_answer", nav_file, {"g", "\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"goto_node_aborted", nav_file, {"g", "\x07"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |Quit
cursor 0,0
)"},
    {"menu_item_by_name_in_other_case", nav_file, {"m", "two\r"}, R"(
 >|File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
  |Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"menu_item_offers_the_item_on_point_line",
     nav_file,
     {"\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e", "m"},
     R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
 >|Menu item (Two):
cursor 11,17
)",
     true},
    {"menu_item_default_taken", nav_file, {"\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e", "m", "\r"}, R"(
 >|File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
  |Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"menu_item_no_default_on_menu_line",
     nav_file,
     {"\x0e\x0e\x0e\x0e\x0e", "m"},
     R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
 >|Menu item:
cursor 11,11
)",
     true},
    {"xref_item_offers_the_nearest",
     nav_file,
     {"f"},
     R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
 >|Follow xref (Two):
cursor 11,19
)",
     true},
    {"xref_item_default_taken", nav_file, {"f", "\r"}, R"(
  |File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
 >|Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 3,8
)"},
    {"xref_item_into_other_file", nav_file, {"f", "far\r"}, R"(
  |File: other.info,  Node: Away,  Prev: Top,  Up: Top
  |
 >|Far away node.
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (other.info)Away, 3 lines --All------------------
  |
cursor 2,0
)"},
    {"menu_sequence", nav_file, {"G", "nav, thi\r"}, R"(
 >|File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
  |Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |
cursor 0,0
)"},
    {"menu_sequence_breaks_off", nav_file, {"G", "nav, nothing\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |No menu item `nothing' in node `(nav.info)Top'.
cursor 0,0
)"},
    {"menu_sequence_first_argument_names_a_file", nav_file, {"G", "invoke\r"}, R"(
 >|File: invoke.info,  Node: Top,  Up: (dir)
  |
  |Frob.
  |
  |* Menu:
  |
  |* Overview::        What frob is.
  |* Invoking frob::   How to run it.
  |
  |
# |-----Info: (invoke.info)Top, 8 lines --All------------------
  |
cursor 0,0
)"},
    {"menu_sequence_after_command_line_item", {"nav"}, {"G", "invoke\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |No menu item `invoke' in node `(dir)Top'.
cursor 0,0
)"},
    {"invocation_node", {"-f", "invoke.info"}, {"O", "frob\r"}, R"(
 >|File: invoke.info,  Node: Options for output,  Up: Invoking\
  | frob
  |
  |Output options.
  |
  |* Menu:
  |
  |* frob: Invoking frob.  Back up again.
  |
  |
# |-----Info: (invoke.info)Options for output, 8 lines --All---
  |
cursor 0,0
)"},
    {"invocation_node_prompt",
     {"-f", "invoke.info"},
     {"O"},
     R"(
  |File: invoke.info,  Node: Top,  Up: (dir)
  |
  |Frob.
  |
  |* Menu:
  |
  |* Overview::        What frob is.
  |* Invoking frob::   How to run it.
  |
  |
# |-----Info: (invoke.info)Top, 8 lines --All------------------
 >|Find Invocation node of [invoke]:
cursor 11,34
)",
     true},
    {"invocation_node_guessed_program", {"-f", "invoke.info"}, {"O", "\r"}, R"(
 >|File: invoke.info,  Node: Options for output,  Up: Invoking\
  | frob
  |
  |Output options.
  |
  |* Menu:
  |
  |* frob: Invoking frob.  Back up again.
  |
  |
# |-----Info: (invoke.info)Options for output, 8 lines --All---
  |
cursor 0,0
)"},
    {"kill_node", nav_file, {"n", "\x18k", "\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"kill_node_prompt",
     nav_file,
     {"n", "\x18k"},
     R"(
  |File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
 >|Kill node (One):
cursor 11,17
)",
     true},
    {"view_file", nav_file, {"\x18\x06", "other.info\r"}, R"(
 >|This is other.info.
  |
  |^_
  |File: other.info,  Node: Top,  Next: Away,  Up: (dir)
  |
  |Other top.
  |
  |* Menu:
  |
  |* Away::        Far away.
# |-----Info: (other.info)*, 14 lines --Top--------------------
  |
cursor 0,0
)"},
    {"view_file_not_found", nav_file, {"\x18\x06", "nothere\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |nothere: No such file or directory
cursor 0,0
)"},
};

INSTANTIATE_TEST_SUITE_P(keys, nav_screens, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<nav_case> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
