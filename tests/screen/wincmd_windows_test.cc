// Window commands in a pseudo-terminal: splitting, moving between windows,
// deleting, keeping one, growing, shrinking, tiling, scrolling the other
// window, line wrap and the search mode.

#include "tests/screen/wincmd_pty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace wincmd_test;

// Sends window commands to a terminal and compares the screen they leave with one written out as
// text. Each table entry holds a test name, a starting node, the keys and the expected screen, and
// GetParam hands one entry at a time to run_wincmd_case. The key constants and arg are the
// building blocks of the table and have to stay above it, because namespace-scope objects are
// initialised in the order of their definitions.
class wincmd_windows : public ::testing::TestWithParam<wincmd_case> {};

TEST_P(wincmd_windows, shows) {
  run_wincmd_case(GetParam());
}

// Keys.
const std::string split = "\x18"
                          "2";
// Moves to the next window and wraps after the last. With two windows, a count of 3 goes second,
// first, second, which leaves the cursor on row 7. A lone minus steps backwards, so from the first
// of three windows it lands on the last.
const std::string other = "\x18o";
// The literal is in two pieces because a hex escape takes in every hex digit after it; in one
// piece, the 0 would become part of the control byte's escape. The same holds for the other digit
// keys.
const std::string del = "\x18"
                        "0";
// Keeps the window with the cursor, which gets back the full 12 text rows.
const std::string one = "\x18"
                        "1";
// The count is a number of rows. After a split the windows have 6 and 5 text rows; 2 makes them 8
// and 3, and -2 makes them 4 and 7. The sum stays 11 because each window also spends a row on its
// mode line.
const std::string grow = "\x18^";
// Evens out the heights. The case first grows one window to 9 rows against 2, so that there is
// something to undo; the result is 5 and 6, with the odd row in the last window.
const std::string tile = "\x18t";
// Switches between folding long lines, marked by a backslash, and cutting them off, marked by a
// dollar sign. The line count follows the display: node Wide has 7 lines folded and 4 cut.
const std::string wrap = "\x18w";
// Pages the window without the cursor. It has 5 text rows and keeps two of them in view, so a page
// is 3 lines, and 3 of 43 gives the 6% in its mode line. Two pages forward and one back therefore
// end on the same screen as one page.
const std::string scroll_other = "\x1b\x16";
// Builds a numeric argument: an escape byte, then the digits, or a minus sign with or without
// digits. The command key is appended to the result, so both form one element of the key list.
std::string arg(const char *digits) {
  return std::string("\x1b") + digits;
}
// Raw strings keep the backslash at the end of a folded row as a plain character. The screen has
// 14 rows: 13 for windows with their mode lines, and the last for messages. The sign > stands on
// the cursor's row and # on mode lines, and the cursor is given as row and column from 0. Searches
// start out as regular expressions, so the first R reports literal strings.
const wincmd_case cases[] = {
    {"split", "Long", {split}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |
cursor 0,0
)"},
    {"split_next_window", "Long", {split, other}, R"(
  |File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |
cursor 7,0
)"},
    {"split_next_window_then_next_node", "Long", {split, other, "n"}, R"(
  |File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
 >|File: wc.info,  Node: Wide,  Next: Digitless,  Prev: Long, \
  | Up: Top
  |
  |Start w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 w13 w\
  |14 w15 w16 w17 w18 w19 w20 w21 w22 w23 w24 w25 w26 w27 w28 \
# |-----Info: (wc.info)Wide, 7 lines --Top---------------------
  |
cursor 7,0
)"},
    {"next_window_count_wraps", "Long", {split, arg("3") + other}, R"(
  |File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |
cursor 7,0
)"},
    {"next_window_negative_is_prev", "Long", {split, split, arg("-") + other}, R"(
  |File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |
cursor 7,0
)"},
    {"next_window_alone", "Long", {other}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
  |Long line 4.
  |Long line 5.
  |Long line 6.
  |Long line 7.
  |Long line 8.
  |Long line 9.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |Only one window.
cursor 0,0
)"},
    {"delete_last_window", "Long", {del}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
  |Long line 4.
  |Long line 5.
  |Long line 6.
  |Long line 7.
  |Long line 8.
  |Long line 9.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |Cannot delete the last window.
cursor 0,0
)"},
    {"delete_second_window", "Long", {split, other, del}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
  |Long line 4.
  |Long line 5.
  |Long line 6.
  |Long line 7.
  |Long line 8.
  |Long line 9.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |
cursor 0,0
)"},
    {"keep_one_window", "Long", {split, split, other, one}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
  |Long line 4.
  |Long line 5.
  |Long line 6.
  |Long line 7.
  |Long line 8.
  |Long line 9.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |
cursor 0,0
)"},
    {"grow_window", "Long", {split, arg("2") + grow}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
  |Long line 4.
  |Long line 5.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |
cursor 0,0
)"},
    {"shrink_window", "Long", {split, arg("-2") + grow}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
  |Long line 4.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |
cursor 0,0
)"},
    {"tile_windows", "Long", {split, arg("3") + grow, tile}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |
cursor 0,0
)"},
    {"scroll_other_window", "Long", {split, scroll_other}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |Long line 1.
  |Long line 2.
  |Long line 3.
  |Long line 4.
  |Long line 5.
# |-----Info: (wc.info)Long, 43 lines -- 6%--------------------
  |
cursor 0,0
)"},
    {"scroll_other_window_back",
     "Long",
     {split, scroll_other, scroll_other, arg("-") + scroll_other},
     R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |Long line 1.
  |Long line 2.
  |Long line 3.
  |Long line 4.
  |Long line 5.
# |-----Info: (wc.info)Long, 43 lines -- 6%--------------------
  |
cursor 0,0
)"},
    {"scroll_other_window_alone", "Long", {scroll_other}, R"(
 >|File: wc.info,  Node: Long,  Next: Wide,  Prev: Plain,  Up:\
  | Top
  |
  |Long line 1.
  |Long line 2.
  |Long line 3.
  |Long line 4.
  |Long line 5.
  |Long line 6.
  |Long line 7.
  |Long line 8.
  |Long line 9.
# |-----Info: (wc.info)Long, 43 lines --Top--------------------
  |Only one window.
cursor 0,0
)"},
    {"toggle_wrap", "Wide", {wrap}, R"(
 >|File: wc.info,  Node: Wide,  Next: Digitless,  Prev: Long, $
  |
  |Start w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 w13 w$
  |After.
  |
  |
  |
  |
  |
  |
  |
  |
# |-$---Info: (wc.info)Wide, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"toggle_wrap_twice", "Wide", {wrap, wrap}, R"(
 >|File: wc.info,  Node: Wide,  Next: Digitless,  Prev: Long, \
  | Up: Top
  |
  |Start w01 w02 w03 w04 w05 w06 w07 w08 w09 w10 w11 w12 w13 w\
  |14 w15 w16 w17 w18 w19 w20 w21 w22 w23 w24 w25 w26 w27 w28 \
  |w29 w30 end.
  |After.
  |
  |
  |
  |
  |
# |-----Info: (wc.info)Wide, 7 lines --All---------------------
  |
cursor 0,0
)"},
    {"toggle_regexp", "Top", {"R"}, R"(
 >|File: wc.info,  Node: Top,  Next: Sep,  Up: (dir)
  |
  |Window fixture.
  |
  |* Menu:
  |
  |* Sep::         Footnotes after a separator line.
  |* Intro::       Footnotes in a node of their own.
  |* Plain::       No footnotes.
  |* Long::        Many lines.
  |* Wide::        A long line.
  |* Digitless::   A reference that names no footnote.
# |-----Info: (wc.info)Top, 15 lines --Top---------------------
  |Using literal strings for searches.
cursor 0,0
)"},
    {"toggle_regexp_twice", "Top", {"R", "R"}, R"(
 >|File: wc.info,  Node: Top,  Next: Sep,  Up: (dir)
  |
  |Window fixture.
  |
  |* Menu:
  |
  |* Sep::         Footnotes after a separator line.
  |* Intro::       Footnotes in a node of their own.
  |* Plain::       No footnotes.
  |* Long::        Many lines.
  |* Wide::        A long line.
  |* Digitless::   A reference that names no footnote.
# |-----Info: (wc.info)Top, 15 lines --Top---------------------
  |Using regular expressions for searches.
cursor 0,0
)"},
};

INSTANTIATE_TEST_SUITE_P(keys, wincmd_windows, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<wincmd_case> &info) {
                           // The case name ends the test name, as in
                           // keys/wincmd_windows.shows/split. GoogleTest accepts letters, digits
                           // and underscores there and wants each name once.
                           return std::string(info.param.name);
                         });

} // namespace
