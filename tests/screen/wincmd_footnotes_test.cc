// Footnotes and the visited-nodes menu in a pseudo-terminal: the footnotes
// window on request and automatically, and the menu of visited nodes with the
// choice of one of them.

#include "tests/screen/wincmd_pty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace wincmd_test;

// Plays key sequences to the reader on nodes of a small document and compares whole screens with
// windows for footnotes and visited nodes. The key strings defined first are combined into the
// groups of each case, and with_auto puts the groups that switch a variable on in front of a
// case's own. run_wincmd_case starts a new reader for each case, so nothing set in one carries
// over to another, the variable included. Together the cases follow a footnotes window from its
// appearance through moves between nodes to its removal, and then the menu of visited nodes.
class wincmd_footnotes : public ::testing::TestWithParam<wincmd_case> {};

// Each screen is checked twice, the second time after C-l with the echo area expected empty. A
// case therefore has to describe a state that survives a redraw, except for its message.
TEST_P(wincmd_footnotes, shows) {
  // A failed ASSERT in the helper returns from the helper only, so anything added after this call
  // would still run.
  run_wincmd_case(GetParam());
}

// Keys.
const std::string split = "\x18"
                          "2";
// Needs no split literal, since o is not a hex digit and so ends the escape.
const std::string other = "\x18o";
const std::string one = "\x18"
                        "1";
// Takes its amount from a numeric argument: with 3 in front, the node menu's window goes from 6
// rows to 9 and the window above it from 7 to 4.
const std::string grow = "\x18^";
const std::string footnotes = "\x1b\x06";
const std::string node_menu = "\x18\x02";
// The literal is split because b is a hex digit: written together, the escape would be read as one
// number too large for a character.
const std::string select_node = "\x18"
                                "b";
// Produces a numeric argument to put in front of a key: arg("3") is ESC 3, and arg("-") is a bare
// minus, which counts as negative without digits. Joining at run time keeps the digits out of the
// escape.
std::string arg(const char *digits) {
  return std::string("\x1b") + digits;
}
// automatic-footnotes switched on with set-variable.
const std::vector<std::string> auto_on = {"\x1bxset-variable\r", "automatic-footnotes\r", "On\r"};

// The set-up stays in three groups, so the command, the variable's name and its value are each
// sent after the previous prompt has settled. with_auto({"n"}) thus plays four groups.
std::vector<std::string> with_auto(std::vector<std::string> keys) {
  std::vector<std::string> all = auto_on;
  all.insert(all.end(), keys.begin(), keys.end());
  return all;
}

// The array is filled at start-up from the strings above and must stay below them, as globals of a
// file are initialised in order. Each screen adds up to 14 rows: in footnotes_after_separator, Sep
// has 6 rows of text, the notes 5, two mode lines and the echo area. Intro's notes need 3 rows,
// leaving its node 8. A backslash ends a wrapped row and a dollar sign a cut one. The node menu
// has 7 lines plus one per visited node, newest first: 10 after three nodes, 9 after two.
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

// Each case runs as a test under its own name, so one can be picked with a filter; names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(keys, wincmd_footnotes, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<wincmd_case> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
