// Paging and scrolling, node ends and the walk through the document
// structure, seen on the screen of the reader in a pseudo-terminal.

#include "tests/screen/motion_pty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace motion_pty;

// Drives the reader through key sequences on small documents and compares what the terminal then
// shows. An entry of the table gives a start node, groups of keys, and the rows, cursor and echo
// area expected; the parameterised test hands one entry at a time to check_case, which starts a
// reader of its own, so the cases do not depend on their order. Rows count from 0 in a window of
// 10 lines, and a page moves 8 of them. Two further tests keep one session over several steps: one
// compares complete screens, the other looks at the bytes written to the terminal.
const motion_case cases[] = {
    // Paging forward and backward, within a node and on through the document.
    {"spc_within_node",
     "walk.info",
     "Alpha",
     false,
     {SPC},
     {{0, "Alpha line 6"}, {9, "Alpha line 15"}},
     "-----Info: (walk.info)Alpha, 31 lines --25%",
     0,
     0,
     ""},
    {"spc_into_first_menu_item",
     "walk.info",
     "Alpha",
     false,
     repeat(SPC, 4),
     {{0, alpha1_header}, {2, "Alpha1 line 0"}},
     "-----Info: (walk.info)Alpha1, 8 lines --All",
     0,
     0,
     ""},
    // pagetop + height - 2 equals the line count: still a scroll, to the last two lines.
    {"spc_at_exact_end_still_scrolls",
     "walk.info",
     "Alpha1",
     false,
     {SPC},
     {{0, "Alpha1 line 4"}, {1, "Alpha1 line 5"}, {2, ""}},
     nullptr,
     0,
     0,
     ""},
    {"spc_follows_next",
     "walk.info",
     "Alpha1",
     false,
     {SPC, SPC},
     {{0, alpha2_header}},
     nullptr,
     0,
     0,
     ""},
    {"spc_climbs_up_to_the_next_chapter",
     "walk.info",
     "Alpha2",
     false,
     {SPC, SPC, SPC},
     {{0, beta_header}},
     nullptr,
     0,
     0,
     ""},
    {"spc_at_the_last_node",
     "walk.info",
     "Beta",
     false,
     {SPC},
     {{0, beta_header}, {6, "Beta line 4"}},
     nullptr,
     6,
     11,
     no_more_nodes},
    {"del_within_node",
     "walk.info",
     "Alpha",
     false,
     {SPC, SPC, DEL},
     {{0, "Alpha line 6"}},
     nullptr,
     0,
     0,
     ""},
    // Above the top: the previous node (here the parent) shown at its end,
    // point at the start of the window's first line.
    {"del_into_the_previous_node_end",
     "walk.info",
     "Alpha1",
     false,
     {DEL},
     {{0, ""}, {1, "* Menu:"}, {4, "* Alpha2::"}, {5, ""}},
     "-----Info: (walk.info)Alpha, 31 lines --Bot",
     0,
     0,
     ""},
    // The previous sibling's last menu item.
    {"del_descends_into_the_last_menu_item",
     "walk.info",
     "Beta",
     false,
     {DEL},
     {{4, "Alpha2 line 13"}},
     "-----Info: (walk.info)Alpha2, 16 lines --Bot",
     0,
     0,
     ""},
    {"del_at_the_top_of_the_document",
     "walk.info",
     "Top",
     false,
     {DEL},
     {},
     nullptr,
     0,
     0,
     "No `Prev' or `Up' for this node within this document."},
    {"page_only_forward_at_the_end",
     "walk.info",
     "Beta",
     false,
     {C_v},
     {{0, beta_header}},
     nullptr,
     6,
     11,
     "You are already at the last page of this node."},
    {"page_only_backward_at_the_top",
     "walk.info",
     "Alpha",
     false,
     {SPC, ESC + "v", ESC + "v"},
     {{0, alpha_header}},
     nullptr,
     0,
     0,
     "You are already at the first page of this node."},

    // Numeric arguments.
    {"count_escape_digit",
     "walk.info",
     "Alpha",
     false,
     {ESC + "4" + SPC},
     {{0, "Alpha line 2"}},
     nullptr,
     0,
     0,
     ""},
    {"count_universal",
     "walk.info",
     "Alpha",
     false,
     {C_u + SPC},
     {{0, "Alpha line 2"}},
     nullptr,
     0,
     0,
     ""},
    {"count_universal_twice",
     "walk.info",
     "Alpha",
     false,
     {C_u + C_u + SPC},
     {{0, "Alpha line 14"}},
     nullptr,
     0,
     0,
     ""},
    {"count_negative_pages_back",
     "walk.info",
     "Alpha",
     false,
     {SPC, SPC, ESC + "-3" + SPC},
     {{0, "Alpha line 11"}},
     nullptr,
     0,
     0,
     ""},
    {"count_on_del",
     "walk.info",
     "Alpha",
     false,
     {SPC, ESC + "3" + DEL},
     {{0, "Alpha line 3"}},
     nullptr,
     0,
     0,
     ""},
    {"count_huge",
     "walk.info",
     "Alpha",
     false,
     {ESC + "99999999999" + SPC},
     {{0, "* Alpha1::"}, {1, "* Alpha2::"}},
     nullptr,
     0,
     0,
     ""},

    // Whole-structure steps.
    {"global_next_node",
     "walk.info",
     "Alpha",
     false,
     {"]"},
     {{0, alpha1_header}},
     nullptr,
     0,
     0,
     ""},
    {"global_prev_node",
     "walk.info",
     "Alpha1",
     false,
     {"["},
     {{0, alpha_header}},
     nullptr,
     0,
     0,
     ""},
    {"global_next_node_count",
     "walk.info",
     "Top",
     false,
     {ESC + "3]"},
     {{0, alpha2_header}},
     nullptr,
     0,
     0,
     ""},

    // Structures that lead round in circles end with a message.
    {"cyclic_up_pointers",
     "cycle.info",
     "UpA",
     false,
     {SPC},
     {{0, "File: cycle.info,  Node: UpA,  Up: UpB"}},
     nullptr,
     2,
     4,
     no_more_nodes},
    {"cyclic_menus",
     "cycle.info",
     "Top",
     false,
     {ESC + "9]"},
     {{0, "File: cycle.info,  Node: Loop2,  Up: Loop1"}},
     nullptr,
     0,
     0,
     no_more_nodes},
    {"cyclic_menus_backward",
     "cycle.info",
     "Back",
     false,
     {DEL},
     {{0, "File: cycle.info,  Node: Loop1,  Up: Loop2"}},
     nullptr,
     0,
     0,
     no_more_nodes},
    {"next_pointer_to_itself",
     "cycle.info",
     "Self",
     false,
     {SPC},
     {{0, "File: cycle.info,  Node: Self,  Next: Self"}},
     nullptr,
     2,
     4,
     no_more_nodes},

    // Node ends.
    {"beginning_of_node",
     "walk.info",
     "Alpha",
     false,
     {SPC, "b"},
     {{0, alpha_header}},
     nullptr,
     0,
     0,
     ""},
    {"end_of_node", "walk.info", "Alpha", false, {"e"}, {{4, "* Alpha2::"}}, nullptr, 4, 10, ""},
    // With the scroll variables set.
    {"next_only_spc_follows_next_not_the_menu",
     "walk.info",
     "Alpha",
     false,
     set_variable("scroll-behaviour", "Next") + repeat(SPC, 4),
     {{0, beta_header}},
     nullptr,
     0,
     0,
     ""},
    {"next_only_spc_without_a_next_pointer",
     "walk.info",
     "Alpha2",
     false,
     set_variable("scroll-behaviour", "Next") + repeat(SPC, 3),
     {{0, "Alpha2 line 12"}},
     nullptr,
     1,
     14,
     "No `Next' pointer for this node."},
    {"next_only_del_follows_prev_without_descending",
     "walk.info",
     "Beta",
     false,
     set_variable("scroll-behavior", "Next") + std::vector{DEL},
     {{4, "* Alpha2::"}},
     "-----Info: (walk.info)Alpha, 31 lines --Bot",
     0,
     0,
     ""},
    {"next_only_del_without_a_prev_pointer",
     "walk.info",
     "Top",
     false,
     set_variable("scroll-behaviour", "Next") + std::vector{DEL},
     {},
     nullptr,
     0,
     0,
     "No `Prev' for this node."},
    {"page_only_spc_stays_in_the_node",
     "walk.info",
     "Alpha",
     false,
     set_variable("scroll-behaviour", "Page") + repeat(SPC, 4),
     {{0, "Alpha line 22"}, {6, "* Alpha2::"}},
     nullptr,
     6,
     10,
     "You are already at the last page of this node."},
    {"page_only_del_stays_in_the_node",
     "walk.info",
     "Alpha1",
     false,
     set_variable("scroll-behaviour", "Page") + std::vector{DEL},
     {{0, alpha1_header}},
     nullptr,
     0,
     0,
     "You are already at the first page of this node."},
    {"scroll_last_node_top",
     "walk.info",
     "Beta",
     false,
     set_variable("scroll-last-node", "Top") + std::vector{SPC},
     {{0, "File: walk.info,  Node: Top,  Next: Alpha,  Up: (dir)"}},
     nullptr,
     0,
     0,
     ""},
    {"scroll_last_node_top_ends_a_counted_walk",
     "walk.info",
     "Top",
     false,
     set_variable("scroll-last-node", "Top") + std::vector{ESC + "99]"},
     {{0, beta_header}},
     nullptr,
     0,
     0,
     no_more_nodes},
    {"cursor_movement_off_del_shows_the_top",
     "walk.info",
     "Alpha1",
     false,
     set_variable("cursor-movement-scrolls", "Off") + std::vector{DEL},
     {{0, alpha_header}},
     "-----Info: (walk.info)Alpha, 31 lines --Top",
     0,
     0,
     ""},
    {"cursor_movement_off_line_motion_stays",
     "walk.info",
     "Alpha1",
     false,
     set_variable("cursor-movement-scrolls", "Off") + std::vector{C_n, ESC + "9" + C_n},
     {{0, alpha1_header}},
     "-----Info: (walk.info)Alpha1",
     1,
     0,
     ""},
    {"cursor_movement_on_line_motion_walks",
     "walk.info",
     "Alpha1",
     false,
     {C_n, ESC + "9" + C_n},
     {{0, alpha2_header}},
     "-----Info: (walk.info)Alpha2",
     2,
     0,
     ""},

    // The vi-like keys.
    {"vi_count", "walk.info", "Alpha", true, {"4" + SPC}, {{0, "Alpha line 2"}}, nullptr, 0, 0, ""},
    {"vi_spc_into_first_menu_item",
     "walk.info",
     "Alpha",
     true,
     repeat(SPC, 4),
     {{0, alpha1_header}},
     nullptr,
     0,
     0,
     ""},
    {"vi_b_scrolls_backward",
     "walk.info",
     "Alpha",
     true,
     {SPC, SPC, "b"},
     {{0, "Alpha line 6"}},
     nullptr,
     0,
     0,
     ""},
    {"vi_f_page_only_at_the_end",
     "walk.info",
     "Beta",
     true,
     {"f"},
     {{0, beta_header}},
     nullptr,
     6,
     11,
     "You are already at the last page of this node."},
    {"vi_end_of_node",
     "walk.info",
     "Alpha",
     true,
     {ESC + ">"},
     {{4, "* Alpha2::"}},
     nullptr,
     4,
     10,
     ""},
    {"vi_beginning_of_node",
     "walk.info",
     "Alpha",
     true,
     {SPC, ESC + "<"},
     {{0, alpha_header}},
     nullptr,
     0,
     0,
     ""},
    {"vi_down_line",
     "walk.info",
     "Alpha",
     true,
     {"e", "e", "e"},
     {{0, "Alpha line 1"}},
     nullptr,
     0,
     0,
     ""},
    {"vi_up_line",
     "walk.info",
     "Alpha",
     true,
     {SPC, "y"},
     {{0, "Alpha line 5"}},
     nullptr,
     1,
     0,
     ""},
    {"vi_half_screen_down",
     "walk.info",
     "Alpha",
     true,
     {"d"},
     {{0, "Alpha line 4"}},
     nullptr,
     0,
     0,
     ""},
    {"vi_global_next_node",
     "walk.info",
     "Alpha2",
     true,
     {"]"},
     {{0, beta_header}},
     nullptr,
     0,
     0,
     ""},
};

// Empty on purpose: check_case creates the home folder and the session as locals, so nothing is
// carried from one case to the next through the fixture.
class motion_screens : public ::testing::TestWithParam<motion_case> {};

// The test's name becomes part of the full name of a case, such as
// keys/motion_screens.shows/spc_within_node, which is what a filter on the command line has to
// match.
TEST_P(motion_screens, shows) {
  check_case(GetParam());
}

// A new entry in the table is picked up here without further change. The entries hold strings and
// vectors built at start-up from the key constants of the header, which are defined earlier and
// therefore ready by then.
INSTANTIATE_TEST_SUITE_P(keys, motion_screens, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<motion_case> &info) {
                           // GoogleTest requires these names to be unique within the suite and
                           // made of letters, digits and underscores; a duplicate, a space or a
                           // hyphen in a case's name stops the whole test program at registration.
                           return std::string(info.param.name);
                         });

// Whole screens where the layout of every row matters.
TEST(motion_in_pty, paging_into_the_next_node_shows_it_from_its_top) {
  // Declared before the session so that it is destroyed after it: the reader has this folder as
  // its HOME and its working directory.
  temp_folder home;
  pty_session pty;
  // Returns once the mode line stands on row 10 and the output has gone quiet, so the first key
  // meets a finished screen. Without a reader the remaining steps mean nothing, hence ASSERT.
  ASSERT_TRUE(start_reader(pty, home, "walk.info", "Alpha2", false));
  // 16 lines: a page to line 8, then to the last two lines.
  send_keys(pty, {SPC, SPC});
  EXPECT_TRUE(screen_becomes(pty, R"(
 >|Alpha2 line 12
  |Alpha2 line 13
  |
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (walk.info)Alpha2, 16 lines --Bot------------------------------------
  |
cursor 0,0
)"));
  send_keys(pty, {SPC});
  // Beta has to start at its header with the cursor at the top left, and rows 7 to 9 must be
  // blank, since its 7 lines do not fill the window.
  EXPECT_TRUE(screen_becomes(pty, R"(
 >|File: walk.info,  Node: Beta,  Prev: Alpha,  Up: Top
  |
  |Beta line 0
  |Beta line 1
  |Beta line 2
  |Beta line 3
  |Beta line 4
  |
  |
  |
# |-----Info: (walk.info)Beta, 7 lines --All---------------------------------------
  |
cursor 0,0
)"));
  pty.send("q");
  // The comparisons above are EXPECTs, so even after a mismatch the reader is told to quit and its
  // exit status is checked.
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(motion_in_pty, scrolling_moves_rows_on_the_terminal_when_enough_stay) {
  // In a window of 10 lines, moves of 2 to 9 lines delete and insert lines
  // on the terminal; a move of 1 line, or of the whole window, redraws.
  struct step {
    std::string keys;
    const char *first_row;
    bool line_operations;
  };
  const std::vector<step> steps = {
      {SPC, "Alpha line 6", true},               // a page: 8 lines
      {ESC + "1" + SPC, "Alpha line 7", false},  // 1 line
      {ESC + "9" + SPC, "Alpha line 16", true},  // 9 lines, one row stays
      {ESC + "10" + DEL, "Alpha line 6", false}, // 10 lines: nothing stays
      {ESC + "2" + DEL, "Alpha line 4", true},
  };
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, home, "walk.info", "Alpha", false));
  for (const auto &st : steps) {
    size_t before = pty.output().size();
    send_keys(pty, {st.keys});
    const std::string first_row = st.first_row;
    pty.wait_for([&first_row](const screen_state &s) { return s.lines[0] == first_row; },
                 screen_wait_ms);
    pty.wait_idle();
    std::string written = pty.output().substr(before);
    bool deleted = written.find("M\x1b[") != std::string::npos;
    bool inserted = written.find("L\x1b[") != std::string::npos;
    EXPECT_EQ(deleted && inserted, st.line_operations) << st.first_row;
    EXPECT_EQ(pty.screen().lines[0], st.first_row) << format_screen(pty.screen());
  }
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

} // namespace
