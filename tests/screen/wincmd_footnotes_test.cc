// Footnotes and the visited-nodes menu in a pseudo-terminal: the footnotes
// window on request and automatically, and the menu of visited nodes with the
// choice of one of them.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_matches;
using screen_test::screen_state;

const std::string fixtures = std::string(FIXTURES_DIR) + "/wincmd";

// A fresh folder for HOME and the working directory of one run.
class temp_folder {
public:
  temp_folder() {
    char name[] = "/tmp/wincmd-test-XXXXXX";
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
  options.rows = 14;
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

// One case: the reader started on a node of wc.info, each group of keys
// sent and waited for, then the whole screen.
struct wincmd_case {
  const char *name;
  const char *node;
  std::vector<std::string> keys;
  const char *screen;
};

// The expected screen with an empty echo area (the row before "cursor").
std::string without_message(const std::string &screen) {
  size_t cursor = screen.rfind("cursor ");
  size_t row = screen.rfind('\n', cursor - 2);
  return screen.substr(0, row + 1) + "  |\n" + screen.substr(cursor);
}

class wincmd_footnotes : public ::testing::TestWithParam<wincmd_case> {};

TEST_P(wincmd_footnotes, shows) {
  const wincmd_case &c = GetParam();
  temp_folder home;
  // The document is read from the working directory, so that the visited-nodes
  // menu shows the same path wherever the tests run.
  {
    std::ifstream in(fixtures + "/wc.info", std::ios::binary);
    std::ofstream out(home.path() + "/wc.info", std::ios::binary);
    out << in.rdbuf();
  }
  std::vector<std::string> argv = {NODEVIEW_BIN, "-d", ".", "-f", "wc.info", "-n", c.node};
  pty_session pty;
  ASSERT_TRUE(pty.start(argv, reader_options(home)));
  ASSERT_TRUE(pty.wait_for(mode_line_shown)) << format_screen(pty.screen());
  pty.wait_quiet();
  for (const std::string &k : c.keys) {
    pty.send(k);
    pty.wait_quiet(300);
  }
  if (std::getenv("WINCMD_SHOW"))
    std::printf("=== %s\n%s=== end\n", c.name, format_screen(pty.screen()).c_str());
  EXPECT_TRUE(screen_matches(pty.screen(), c.screen));
  // A full redraw shows the same, but for the message that the key cleared.
  pty.send("\x0c");
  pty.wait_quiet(300);
  EXPECT_TRUE(screen_matches(pty.screen(), without_message(c.screen))) << "after C-l";
  pty.send("\x07q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// Keys.
const std::string split = "\x18"
                          "2";
const std::string other = "\x18o";
const std::string one = "\x18"
                        "1";
const std::string grow = "\x18^";
const std::string footnotes = "\x1b\x06";
const std::string node_menu = "\x18\x02";
const std::string select_node = "\x18"
                                "b";
std::string arg(const char *digits) {
  return std::string("\x1b") + digits;
}
// automatic-footnotes switched on with set-variable.
const std::vector<std::string> auto_on = {"\x1bxset-variable\r", "automatic-footnotes\r", "On\r"};

std::vector<std::string> with_auto(std::vector<std::string> keys) {
  std::vector<std::string> all = auto_on;
  all.insert(all.end(), keys.begin(), keys.end());
  return all;
}

const wincmd_case cases[] = {
    {"footnotes_after_separator", "Sep", {footnotes}, R"(
 >|File: wc.info,  Node: Sep,  Next: Intro,  Prev: Top,  Up: T\
  |op
  |
  |Sep body(1) line.
  |Second body line(2).
  |
# |-----Info: (wc.info)Sep, 11 lines --Top---------------------
  |*** Footnotes appearing in the node `Sep' ***
  |
  |(1) First note.
  |(2) Second note.
  |(3) Third note.
# |-----Info: *Footnotes*, 5 lines --All-----------------------
  |
cursor 0,0
)"},
    {"footnotes_in_own_node", "Intro", {footnotes}, R"(
 >|File: wc.info,  Node: Intro,  Next: Plain,  Prev: Sep,  Up:\
  | Top
  |
  |Intro text with a note(1) (*note Intro-Footnote-1::).
  |
  |
  |
  |
# |-----Info: (wc.info)Intro, 4 lines --All--------------------
  |*** Footnotes appearing in the node `Intro' ***
  |
  |(1) Intro's only note.
# |-----Info: *Footnotes*, 3 lines --All-----------------------
  |
cursor 0,0
)"},
    {"footnotes_none", "Plain", {footnotes}, R"(
 >|File: wc.info,  Node: Plain,  Next: Long,  Prev: Intro,  Up\
  |: Top
  |
  |Nothing special here.
  |
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (wc.info)Plain, 4 lines --All--------------------
  |No footnotes in this node.
cursor 0,0
)"},
    {"footnotes_window_kept_without_auto", "Sep", {footnotes, "n"}, R"(
 >|File: wc.info,  Node: Intro,  Next: Plain,  Prev: Sep,  Up:\
  | Top
  |
  |Intro text with a note(1) (*note Intro-Footnote-1::).
  |
  |
# |-----Info: (wc.info)Intro, 4 lines --All--------------------
  |*** Footnotes appearing in the node `Sep' ***
  |
  |(1) First note.
  |(2) Second note.
  |(3) Third note.
# |-----Info: *Footnotes*, 5 lines --All-----------------------
  |
cursor 0,0
)"},
    {"footnotes_removed_in_node_without", "Sep", {footnotes, "nn", footnotes}, R"(
 >|File: wc.info,  Node: Plain,  Next: Long,  Prev: Intro,  Up\
  |: Top
  |
  |Nothing special here.
  |
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (wc.info)Plain, 4 lines --All--------------------
  |No footnotes in this node.
cursor 0,0
)"},
    {"footnotes_negative_removes", "Sep", {footnotes, arg("-") + footnotes}, R"(
 >|File: wc.info,  Node: Sep,  Next: Intro,  Prev: Top,  Up: T\
  |op
  |
  |Sep body(1) line.
  |Second body line(2).
  |
  |---------- Footnotes ----------
  |
  |(1) First note.
  |(2) Second note.
  |(3) Third note.
  |
# |-----Info: (wc.info)Sep, 11 lines --All---------------------
  |
cursor 0,0
)"},
    {"footnotes_in_footnotes_window", "Sep", {footnotes, other, footnotes}, R"(
  |File: wc.info,  Node: Sep,  Next: Intro,  Prev: Top,  Up: T\
  |op
  |
  |Sep body(1) line.
  |Second body line(2).
  |
# |-----Info: (wc.info)Sep, 11 lines --Top---------------------
 >|*** Footnotes appearing in the node `Sep' ***
  |
  |(1) First note.
  |(2) Second note.
  |(3) Third note.
# |-----Info: *Footnotes*, 5 lines --All-----------------------
  |
cursor 7,0
)"},
    {"auto_footnotes_appear", "Top", with_auto({"n"}), R"(
 >|File: wc.info,  Node: Sep,  Next: Intro,  Prev: Top,  Up: T\
  |op
  |
  |Sep body(1) line.
  |Second body line(2).
  |
# |-----Info: (wc.info)Sep, 11 lines --Top---------------------
  |*** Footnotes appearing in the node `Sep' ***
  |
  |(1) First note.
  |(2) Second note.
  |(3) Third note.
# |-----Info: *Footnotes*, 5 lines --All-----------------------
  |
cursor 0,0
)"},
    {"auto_footnotes_follow", "Top", with_auto({"n", "n"}), R"(
 >|File: wc.info,  Node: Intro,  Next: Plain,  Prev: Sep,  Up:\
  | Top
  |
  |Intro text with a note(1) (*note Intro-Footnote-1::).
  |
  |
  |
  |
# |-----Info: (wc.info)Intro, 4 lines --All--------------------
  |*** Footnotes appearing in the node `Intro' ***
  |
  |(1) Intro's only note.
# |-----Info: *Footnotes*, 3 lines --All-----------------------
  |
cursor 0,0
)"},
    {"auto_footnotes_go", "Top", with_auto({"n", "n", "n"}), R"(
 >|File: wc.info,  Node: Plain,  Next: Long,  Prev: Intro,  Up\
  |: Top
  |
  |Nothing special here.
  |
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (wc.info)Plain, 4 lines --All--------------------
  |
cursor 0,0
)"},
    {"node_menu", "Top", {"n", "n", node_menu}, R"(
  |File: wc.info,  Node: Intro,  Next: Plain,  Prev: Sep,  Up:\
  | Top
  |
  |Intro text with a note(1) (*note Intro-Footnote-1::).
  |
  |
# |-----Info: (wc.info)Intro, 4 lines --All--------------------
 >|Here is the menu of nodes you have recently visited.
  |Select one from this menu, or use `l' in another window.
  |
  |* Menu:
  |  (File)Node                        Lines   Size   Containi$
# |-$---Info: *Node Menu*, 10 lines --Top----------------------
  |
cursor 7,0
)"},
    {"node_menu_alone", "Top", {"n", "n", node_menu, one}, R"(
 >|Here is the menu of nodes you have recently visited.
  |Select one from this menu, or use `l' in another window.
  |
  |* Menu:
  |  (File)Node                        Lines   Size   Containi$
  |  ----------                        -----   ----   --------$
  |* (wc.info)Intro::                  4       119    ./wc.inf$
  |* (wc.info)Sep::                    11      185    ./wc.inf$
  |* (wc.info)Top::                    16      460    ./wc.inf$
  |
  |
  |
# |-$---Info: *Node Menu*, 10 lines --All----------------------
  |
cursor 0,0
)"},
    {"select_visited_node", "Top", {"n", "n", select_node, "(wc.info)Sep\r"}, R"(
 >|File: wc.info,  Node: Sep,  Next: Intro,  Prev: Top,  Up: T\
  |op
  |
  |Sep body(1) line.
  |Second body line(2).
  |
  |---------- Footnotes ----------
  |
  |(1) First note.
  |(2) Second note.
  |(3) Third note.
  |
# |-----Info: (wc.info)Sep, 11 lines --All---------------------
  |
cursor 0,0
)"},
    {"split_node_menu_window", "Top", {"n", node_menu, arg("3") + grow, split}, R"(
  |File: wc.info,  Node: Sep,  Next: Intro,  Prev: Top,  Up: T\
  |op
  |
# |-----Info: (wc.info)Sep, 11 lines --Top---------------------
 >|Here is the menu of nodes you have recently visited.
  |Select one from this menu, or use `l' in another window.
  |
  |* Menu:
# |-$---Info: *Node Menu*, 9 lines --Top-----------------------
  |File: wc.info,  Node: Top,  Next: Sep,  Up: (dir)
  |
  |Window fixture.
# |-----Info: (wc.info)Top, 15 lines --Top---------------------
  |
cursor 4,0
)"},
};

INSTANTIATE_TEST_SUITE_P(keys, wincmd_footnotes, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<wincmd_case> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
