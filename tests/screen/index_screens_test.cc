// Index commands in a pseudo-terminal: index search with its exact and
// substring phases and the found message, next-index-match, the empty answer,
// the errors, the virtual index, index apropos in the window below, and the
// start-up option --index-search.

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

// FIXTURES_DIR, like NODEVIEW_BIN below, has to come from the build as a string. The expected
// screens quote the manuals in this folder down to their line numbers, so a line added to a
// fixture moves cursors and percentages in the table.
const std::string fixtures = std::string(FIXTURES_DIR) + "/index";

using screen_test::temp_folder;

// Puts the terminal size and the child's surroundings in one place, so that the tests differ only
// in arguments, keys and height. With the default 14 rows and a single window, the node text has
// rows 0 to 11, the mode line row 12 and the echo area row 13.
pty_options reader_options(const temp_folder &home, int rows = 14) {
  pty_options options;
  options.rows = rows;
  // The expected screens depend on this width. A line that does not fit shows 79 characters and a
  // backslash in the last column: the header of node Indexing breaks inside `Top', leaving `T\' at
  // the end of one row and `op' on the next.
  options.cols = 80;
  // A fixed terminal type and the C locale keep the drawing independent of the machine that runs
  // the tests, and HOME in the temporary folder keeps the user's own settings out. The man command
  // is a path that is not expected to exist, so a lookup cannot be answered by an installed manual
  // page.
  options.environment = {"TERM=xterm", "LC_ALL=C", "HOME=" + home.path(),
                         "INFO_MAN_COMMAND=/nonexistent/man"};
  // The child starts in the temporary folder, so a file that happens to lie where the tests are
  // run from is not picked up by a relative name.
  options.working_directory = home.path();
  return options;
}

// Tells that the reader has drawn its first window. It looks for the mode line at the very start
// of a row, because the same words inside the text of a node must not count. The mode line of the
// apropos list begins with `-$---Info: ' and does not match, which is no matter here since the
// wait comes before the first key.
auto mode_line_shown = [](const screen_state &s) {
  for (const auto &line : s.lines)
    if (line.find("-----Info: ") == 0) return true;
  // No row matches while the screen is still blank, so the caller goes on waiting.
  return false;
};

// One case: the reader started with `-d` the fixture folder and the
// arguments, each group of keys sent and waited for, then the whole screen.
struct index_case {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must differ from the other names in the table. The first case runs as
  // keys/index_screens.shows/exact_match_at_its_line.
  const char *name;
  // Follows `-d' and the fixture folder on the command line. Mostly this is just a manual, but
  // options go here too: {"--index-search", "foobar", "alpha"} has the search done at the start,
  // and its case then needs no keys.
  std::vector<std::string> args;
  // Each string is sent in one piece. "\r" ends an answer, "\x07" is C-g, and "\x1bx" is M-x,
  // whose command name follows as the next group. To get `Search string too short', a case sets
  // min-search-length to 3 and then answers `fo', which has two characters. "\x1b-i" gives the
  // search a negative count, so `foo' finds `foo <1>' first instead of `foo'.
  std::vector<std::string> keys;
  // One row of text per terminal row, after a margin in which `>' marks the row of the cursor and
  // `#' a mode line; the last line gives the cursor as row and column, both from 0. The literals
  // are raw, so the backslash of a wrapped line stands for itself. The `>' and the `cursor' line
  // have to agree when a case is edited.
  const char *screen;
  // Stands last so that a case can leave it out. The one case that sets it uses 7: five rows of
  // text, a mode line and the echo area, where 14 rows leave room for two windows with a mode line
  // each.
  int rows = 14; // of the terminal
};

// The fixture has no state of its own; it only carries the parameter, and each case builds its own
// folder and session in the test body.
class index_screens : public ::testing::TestWithParam<index_case> {};

TEST_P(index_screens, shows) {
  const index_case &c = GetParam();
  temp_folder home;
  std::vector<std::string> argv = {NODEVIEW_BIN, "-d", fixtures};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  pty_session pty;
  ASSERT_TRUE(pty.start(argv, reader_options(home, c.rows)));
  ASSERT_TRUE(pty.wait_for(mode_line_shown)) << format_screen(pty.screen());
  pty.wait_idle();
  for (const std::string &k : c.keys) {
    pty.send(k);
    pty.wait_idle();
  }
  if (std::getenv("INDEX_SHOW"))
    std::printf("=== %s\n%s=== end\n", c.name, format_screen(pty.screen()).c_str());
  EXPECT_TRUE(screen_matches(pty.screen(), c.screen));
  pty.send("\x07q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// No entry matches the string of --index-search: the message goes to
// standard error without the program name, the status is 1, and the
// terminal was never prepared (no alternate screen, nothing cleared).
TEST(index_search_option, no_match_ends_before_the_terminal_is_prepared) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(pty.start({NODEVIEW_BIN, "-d", fixtures, "--index-search", "zzz", "alpha"},
                        reader_options(home)));
  EXPECT_EQ(pty.wait_exit(), 1);
  pty.wait_idle();
  EXPECT_EQ(pty.output(), "no index entries found for `zzz'\r\n");
}

// The same with a compressed document: the decompression notice has no echo
// area to go to yet, so nothing at all reaches the terminal before the message.
TEST(index_search_option, no_match_in_a_compressed_document_draws_nothing) {
  temp_folder home;
  std::string folder = home.path() + "/docs";
  std::string copy =
      "cp -R '" + fixtures + "' '" + folder + "' && gzip '" + folder + "/alpha.info'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  pty_session pty;
  ASSERT_TRUE(pty.start({NODEVIEW_BIN, "-d", folder, "--index-search", "zzz", "alpha"},
                        reader_options(home)));
  EXPECT_EQ(pty.wait_exit(), 1);
  pty.wait_idle();
  EXPECT_EQ(pty.output(), "no index entries found for `zzz'\r\n");
}

// The arguments shared by the cases that open only this manual. It has to stand before the table,
// which copies it while it is being initialized, in the order of definition.
const std::vector<std::string> alpha = {"alpha"};

const index_case cases[] = {
    {"exact_match_at_its_line", alpha, {"i", "foo\r"}, R"(
  |File: alpha.info,  Node: Chapter,  Next: Indexing,  Prev: Top,  Up: Top
  |
  |Chapter
  |=======
  |
  |This is logical line 5.
  |This is logical line 6.
  |This is logical line 7.
  |This is logical line 8.
  |This is logical line 9.
  |This is logical line 10.
 >|This is logical line 11.
# |-----Info: (alpha.info)Chapter, 41 lines --Top----------------------------------
  |Found `foo' in Concept Index. (`,' tries to find next.)
cursor 11,0
)"},
    {"next_exact_match_without_line", alpha, {"i", "foo\r", ","}, R"(
 >|File: alpha.info,  Node: Indexing,  Next: Concept Index,  Prev: Chapter,  Up: T\
  |op
  |
  |Indexing
  |========
  |
  |How indexing works; this node has no menu.
  |
  |
  |
  |
  |
# |-----Info: (alpha.info)Indexing, 8 lines --All----------------------------------
  |Found `foo <1>' in Concept Index. (`,' tries to find next.)
cursor 0,0
)"},
    {"substring_match_case_flipped", alpha, {"i", "bar\r"}, R"(
  |This is logical line 14.
  |This is logical line 15.
  |This is logical line 16.
  |This is logical line 17.
  |This is logical line 18.
 >|This is logical line 19.
  |This is logical line 20.
  |This is logical line 21.
  |This is logical line 22.
  |This is logical line 23.
  |This is logical line 24.
  |Line 25 talks about the widget.
# |-----Info: (alpha.info)Chapter, 41 lines --34%----------------------------------
  |Found `fooBAR' in Concept Index. (`,' tries to find next.)
cursor 5,0
)"},
    {"substring_match_upper_first", alpha, {"i", "bar\r", ","}, R"(
  |File: alpha.info,  Node: Indexing,  Next: Concept Index,  Prev: Chapter,  Up: T\
  |op
  |
 >|Indexing
  |========
  |
  |How indexing works; this node has no menu.
  |
  |
  |
  |
  |
# |-----Info: (alpha.info)Indexing, 8 lines --All----------------------------------
  |Found `Foobar' in Concept Index. (`,' tries to find next.)
cursor 3,0
)"},
    {"substring_from_the_second_index", alpha, {"i", "foo\r", ",", ",", ",", ",", ","}, R"(
  |This is logical line 24.
  |Line 25 talks about the widget.
  |This is logical line 26.
  |This is logical line 27.
  |This is logical line 28.
 >|This is logical line 29.
  |This is logical line 30.
  |This is logical line 31.
  |This is logical line 32.
  |This is logical line 33.
  |This is logical line 34.
  |This is logical line 35.
# |-----Info: (alpha.info)Chapter, 41 lines --58%----------------------------------
  |Found `xfoox' in Function index. (`,' tries to find next.)
cursor 5,0
)"},
    {"entries_run_out", alpha, {"i", "foo\r", ",", ",", ",", ",", ",", ","}, R"(
  |This is logical line 24.
  |Line 25 talks about the widget.
  |This is logical line 26.
  |This is logical line 27.
  |This is logical line 28.
 >|This is logical line 29.
  |This is logical line 30.
  |This is logical line 31.
  |This is logical line 32.
  |This is logical line 33.
  |This is logical line 34.
  |This is logical line 35.
# |-----Info: (alpha.info)Chapter, 41 lines --58%----------------------------------
  |No more index entries containing `foo'.
cursor 5,0
)"},
    {"backwards_with_a_negative_count", alpha, {"\x1b-i", "foo\r"}, R"(
 >|File: alpha.info,  Node: Indexing,  Next: Concept Index,  Prev: Chapter,  Up: T\
  |op
  |
  |Indexing
  |========
  |
  |How indexing works; this node has no menu.
  |
  |
  |
  |
  |
# |-----Info: (alpha.info)Indexing, 8 lines --All----------------------------------
  |Found `foo <1>' in Concept Index. (`,' tries to find next.)
cursor 0,0
)"},
    {"no_entry_contains_it", alpha, {"i", "zzz\r"}, R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |No index entries containing `zzz'.
cursor 0,0
)"},
    {"next_without_search", alpha, {","}, R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |No previous index search string.
cursor 0,0
)"},
    {"empty_answer_goes_to_the_last_index_node", alpha, {"i", "\r"}, R"(
 >|File: alpha.info,  Node: Function index,  Prev: Concept Index,  Up: Top
  |
  |Function index
  |**************
  |
  |* Menu:
  |
  |* xFOOx:                                 Chapter.             (line 30)
  |* do-thing:                              (beta)Beta Node.
  |* lost-entry:                            Nowhere.             (line 2)
  |* a very long index entry label indeed:  A rather long node name for the layout\
  |. (line 7)
# |-----Info: (alpha.info)Function index, 13 lines --Top---------------------------
  |
cursor 0,0
)"},
    {"aborted_question", alpha, {"i", "fo", "\x07", "\x07"}, R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |Quit
cursor 0,0
)"},
    {"no_indices", {"plain"}, {"i"}, R"(
 >|File: plain.info,  Node: Top,  Up: (dir)
  |
  |Plain
  |*****
  |
  |* Menu:
  |
  |* foo: Top.   Only a menu.
  |
  |
  |
  |
# |-----Info: (plain.info)Top, 9 lines --All---------------------------------------
  |No indices found.
cursor 0,0
)"},
    {"entry_node_missing", alpha, {"i", "lost-entry\r"}, R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |Cannot find node `(alpha)Nowhere'.
cursor 0,0
)"},
    {"entry_in_another_manual", alpha, {"i", "do-thing\r"}, R"(
 >|File: beta.info,  Node: Beta Node,  Up: Top
  |
  |Beta text.
  |
  |
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (beta.info)Beta Node, 4 lines --All----------------------------------
  |Found `do-thing' in Function index. (`,' tries to find next.)
cursor 0,0
)"},
    {"index_of_a_split_manual", {"delta"}, {"i", "delta\r"}, R"(
  |File: delta.info,  Node: Top,  Next: Index,  Up: (dir)
  |
  |Delta
 >|*****
  |
  |* Menu:
  |
  |* Index::   Its index.
  |
  |
  |
  |
# |-----Info: (delta.info)Top, 9 lines --All-- Subfile: delta.info-1---------------
  |Found `DELTA-foo' in Index. (`,' tries to find next.)
cursor 3,0
)"},
    {"virtual_index", alpha, {"I", "foo\r"}, R"(
 >|File: alpha,  Node: Index for `foo',  Up: Top
  |
  |Info Virtual Index
  |******************
  |
  |Index entries that match `foo':
  |
  |* Menu:
  |
  |* foo:                                   Chapter.             (line   12)
  |* foo <1>:                               Indexing.            (line    0)
  |* foobar:                                Chapter.             (line   20)
# |-----Info: (alpha)Index for `foo', 15 lines --Top-------------------------------
  |
cursor 0,0
)"},
    {"virtual_index_long_lines", alpha, {"I", "a\r", " "}, R"(
 >|* FooBar:                                Indexing.            (line    3)
  |* a very long index entry label indeed:  A rather long node name for the layout\
  |.
  |                                                              (line    7)
  |
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (alpha)Index for `a', 14 lines --Bot---------------------------------
  |
cursor 0,0
)"},
    {"virtual_index_no_match", alpha, {"I", "zzz\r"}, R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |No index entries containing `zzz'.
cursor 0,0
)"},
    {"virtual_index_no_index", {"plain"}, {"I"}, R"(
 >|File: plain.info,  Node: Top,  Up: (dir)
  |
  |Plain
  |*****
  |
  |* Menu:
  |
  |* foo: Top.   Only a menu.
  |
  |
  |
  |
# |-----Info: (plain.info)Top, 9 lines --All---------------------------------------
  |No index
cursor 0,0
)"},
    {"index_apropos", alpha, {"\x1bx", "index-apropos\r", "foo\r"}, R"(
  |File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
# |-----Info: (alpha.info)Top, 12 lines --Top--------------------------------------
 >|
  |* Menu: Nodes whose indices contain `foo':
  |* foo [alpha]:                          (alpha)Chapter.
  |* foo <1> [alpha]:                      (alpha)Indexing.
  |* foobar [alpha]:                       (alpha)Chapter.
# |-$---Info: *Apropos*, 12 lines --Top--------------------------------------------
  |
cursor 7,0
)"},
    {"index_apropos_no_match", alpha, {"\x1bx", "index-apropos\r", "zzz\r"}, R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |No available info files have `zzz' in their indices.
cursor 0,0
)"},
    {"index_apropos_in_the_window_below",
     {"-f", "alpha", "-n", "Top", "-n", "Chapter"},
     {"\x1bx", "index-apropos\r", "shared\r"},
     R"(
  |File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
# |-----Info: (alpha.info)Top, 12 lines --Top--------------------------------------
 >|
  |* Menu: Nodes whose indices contain `shared':
  |* shared thing [alpha]:                 (alpha)Chapter.
  |
  |
  |
# |-$---Info: *Apropos*, 4 lines --All---------------------------------------------
  |
cursor 6,0
)"},
    {"index_apropos_again_in_its_own_window",
     alpha,
     {"\x1bx", "index-apropos\r", "foo\r", "\x1bx", "index-apropos\r", "beta\r"},
     R"(
  |File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
# |-----Info: (alpha.info)Top, 12 lines --Top--------------------------------------
 >|
  |* Menu: Nodes whose indices contain `beta':
  |* beta-foo [beta]:                      (beta)Beta Node.
  |
  |
# |-$---Info: *Apropos*, 4 lines --All---------------------------------------------
  |
cursor 7,0
)"},
    {"index_search_at_start_to_its_line", {"--index-search", "foobar", "alpha"}, {}, R"(
  |This is logical line 14.
  |This is logical line 15.
  |This is logical line 16.
  |This is logical line 17.
  |This is logical line 18.
 >|This is logical line 19.
  |This is logical line 20.
  |This is logical line 21.
  |This is logical line 22.
  |This is logical line 23.
  |This is logical line 24.
  |Line 25 talks about the widget.
# |-----Info: (alpha.info)Chapter, 41 lines --34%----------------------------------
  |Found `foobar' in Concept Index. (`,' tries to find next.)
cursor 5,0
)"},
    {"completion_over_the_labels", alpha, {"i", "foob", "\t", "\r"}, R"(
  |This is logical line 14.
  |This is logical line 15.
  |This is logical line 16.
  |This is logical line 17.
  |This is logical line 18.
 >|This is logical line 19.
  |This is logical line 20.
  |This is logical line 21.
  |This is logical line 22.
  |This is logical line 23.
  |This is logical line 24.
  |Line 25 talks about the widget.
# |-----Info: (alpha.info)Chapter, 41 lines --34%----------------------------------
  |Found `foobar' in Concept Index. (`,' tries to find next.)
cursor 5,0
)"},
    {"search_string_too_short",
     alpha,
     {"\x1bx", "set-variable\r", "min-search-length\r", "3\r", "i", "fo\r"},
     R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |Search string too short
cursor 0,0
)"},
    {"virtual_index_too_short",
     alpha,
     {"\x1bx", "set-variable\r", "min-search-length\r", "3\r", "I", "fo\r"},
     R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |Search string too short
cursor 0,0
)"},
    {"show_index_match_off",
     alpha,
     {"\x1bx", "set-variable\r", "show-index-match\r", "Off\r", "i", "bar\r"},
     R"(
  |This is logical line 14.
  |This is logical line 15.
  |This is logical line 16.
  |This is logical line 17.
  |This is logical line 18.
 >|This is logical line 19.
  |This is logical line 20.
  |This is logical line 21.
  |This is logical line 22.
  |This is logical line 23.
  |This is logical line 24.
  |Line 25 talks about the widget.
# |-----Info: (alpha.info)Chapter, 41 lines --34%----------------------------------
  |Found `foobar' in Concept Index. (`,' tries to find next.)
cursor 5,0
)"},
    {"virtual_index_entry_followed", alpha, {"I", "do-thing\r", "1"}, R"(
 >|File: beta.info,  Node: Beta Node,  Up: Top
  |
  |Beta text.
  |
  |
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (beta.info)Beta Node, 4 lines --All----------------------------------
  |
cursor 0,0
)"},
    {"index_apropos_aborted", alpha, {"\x1bx", "index-apropos\r", "\x07"}, R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |Quit
cursor 0,0
)"},
    // Too small to split: the list takes the window itself.
    {"index_apropos_in_a_window_too_small_to_split",
     alpha,
     {"\x1bx", "index-apropos\r", "gamma\r"},
     R"(
 >|
  |* Menu: Nodes whose indices contain `gamma':
  |* gamma-foo [gamma]:                    (gamma)Top.
  |
  |
# |-$---Info: *Apropos*, 4 lines --All---------------------------------------------
  |
cursor 0,0
)",
     7},
    {"index_search_at_start", {"--index-search", "xfoo", "alpha"}, {}, R"(
 >|File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)
  |
  |Alpha
  |*****
  |
  |* Menu:
  |
  |* Chapter::          Text with numbered lines.
  |* Indexing::         Not an index.
  |* Concept Index::    Concepts.
  |* Function index::   Functions.
  |
# |-----Info: (alpha.info)Top, 12 lines --All--------------------------------------
  |Found `xfoo' in Concept Index. (`,' tries to find next.)
cursor 0,0
)"},
};

// Makes one test of each row, so a failure names its case and a single one can be run by a filter.
INSTANTIATE_TEST_SUITE_P(keys, index_screens, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<index_case> &info) {
                           // Without this function the cases would be numbered, and their names
                           // would shift whenever a row is inserted.
                           return std::string(info.param.name);
                         });

} // namespace
