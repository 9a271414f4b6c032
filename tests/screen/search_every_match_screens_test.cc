// Searches that must find every match, in a pseudo-terminal: repeated
// incremental searches over strings that follow each other closely, a string
// that grows, DEL and then a new character, a backward repeat at a node's
// first byte, the document search that wraps round into its starting node
// (also across the subfiles of a split document), and the next index match
// after an index apropos. Each case: the document, the keys, the node and
// point afterwards and the echo area.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

using screen_test::format_screen;
using screen_test::pty_session;
using screen_test::reader_pty_options;
using screen_test::screen_state;
using screen_test::temp_folder;

// The reader as a shell starts it in a pseudo-terminal of 12 rows and 80
// columns: a window of 10 lines, its mode line, the echo area.
constexpr int rows = 12, cols = 80;
const std::string fixtures = std::string(FIXTURES_DIR) + "/searchloop";

bool mode_line_shown(const screen_state &s) {
  return s.lines.size() == rows && s.lines[rows - 2].rfind("-----Info: (", 0) == 0;
}

const std::string RET = "\r", DEL = "\x7f", C_s = "\x13", C_r = "\x12", M_x = "\x1bx",
                  C_x_o = "\x18o";

struct match_case {
  const char *name;
  const char *folder; // under tests/fixtures/searchloop; also the search path
  const char *file;
  const char *node;
  std::vector<std::string> keys; // groups sent one after the other
  const char *mode_line;         // the first mode line starts with this
  int cursor_row;
  int cursor_col;
  const char *echo_area; // the last row, exactly
};

void PrintTo(const match_case &c, std::ostream *os) {
  *os << c.name;
}

std::string case_name(const ::testing::TestParamInfo<match_case> &info) {
  std::string name = info.param.name;
  for (char &ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

std::string first_mode_line(const screen_state &s) {
  for (const auto &line : s.lines)
    if (line.rfind("-----Info: (", 0) == 0) return line;
  return "";
}

const match_case cases[] = {
    // A repeat goes to the next match that begins after the current one's
    // start, however closely the matches follow each other; after the last
    // one it wraps round to the first.
    {"repeat forward",
     "",
     "loop.info",
     "Repeats",
     {C_s, "foo", C_s},
     "-----Info: (loop.info)Repeats,",
     2,
     7,
     "Regexp I-search: foo"},
    {"repeat forward to the last",
     "",
     "loop.info",
     "Repeats",
     {C_s, "foo", C_s, C_s, C_s},
     "-----Info: (loop.info)Repeats,",
     2,
     15,
     "Regexp I-search: foo"},
    {"repeat forward wraps to the first",
     "",
     "loop.info",
     "Repeats",
     {C_s, "foo", C_s, C_s, C_s, C_s},
     "-----Info: (loop.info)Repeats,",
     2,
     3,
     "Regexp I-search: foo"},
    {"repeat forward adjacent",
     "",
     "loop.info",
     "Repeats",
     {C_s, "abc", C_s},
     "-----Info: (loop.info)Repeats,",
     3,
     6,
     "Regexp I-search: abc"},
    {"repeat backward",
     "",
     "loop.info",
     "Grow",
     {C_r, "foo", C_r},
     "-----Info: (loop.info)Repeats,",
     2,
     8,
     "Regexp I-search backward: foo"},
    {"repeat backward to the first",
     "",
     "loop.info",
     "Grow",
     {C_r, "foo", C_r, C_r, C_r},
     "-----Info: (loop.info)Repeats,",
     2,
     0,
     "Regexp I-search backward: foo"},
    {"literal repeat forward",
     "",
     "loop.info",
     "Repeats",
     {"R", C_s, "foo", C_s},
     "-----Info: (loop.info)Repeats,",
     2,
     7,
     "I-search: foo"},
    {"literal repeat forward wraps to the first",
     "",
     "loop.info",
     "Repeats",
     {"R", C_s, "foo", C_s, C_s, C_s, C_s},
     "-----Info: (loop.info)Repeats,",
     2,
     3,
     "I-search: foo"},
    {"literal repeat forward adjacent",
     "",
     "loop.info",
     "Repeats",
     {"R", C_s, "abc", C_s},
     "-----Info: (loop.info)Repeats,",
     3,
     6,
     "I-search: abc"},
    {"literal repeat backward",
     "",
     "loop.info",
     "Grow",
     {"R", C_r, "foo", C_r},
     "-----Info: (loop.info)Repeats,",
     2,
     8,
     "I-search backward: foo"},
    {"literal repeat backward to the first",
     "",
     "loop.info",
     "Grow",
     {"R", C_r, "foo", C_r, C_r, C_r},
     "-----Info: (loop.info)Repeats,",
     2,
     0,
     "I-search backward: foo"},

    // A longer string is tried at the current match's start first: forward
    // it may begin later, backward earlier.
    {"literal grown",
     "",
     "loop.info",
     "Grow",
     {"R", C_s, "a", "b"},
     "-----Info: (loop.info)Grow,",
     2,
     4,
     "I-search: ab"},
    {"grown",
     "",
     "loop.info",
     "Grow",
     {C_s, "a", "b"},
     "-----Info: (loop.info)Grow,",
     2,
     4,
     "Regexp I-search: ab"},
    {"literal grown backward",
     "",
     "loop.info",
     "Steps",
     {"R", C_r, "a", "a"},
     "-----Info: (loop.info)Grow,",
     2,
     1,
     "I-search backward: aa"},
    {"grown backward",
     "",
     "loop.info",
     "Steps",
     {C_r, "a", "a"},
     "-----Info: (loop.info)Grow,",
     2,
     1,
     "Regexp I-search backward: aa"},

    // DEL brings back the match of the step with the window.
    {"del then a new character",
     "",
     "loop.info",
     "Steps",
     {C_s, "ab", "z", DEL, "y"},
     "-----Info: (loop.info)Steps,",
     3,
     10,
     "Regexp I-search: aby"},
    {"del back to the first line",
     "",
     "loop.info",
     "Steps",
     {C_s, "ab", "z", DEL},
     "-----Info: (loop.info)Steps,",
     2,
     8,
     "Regexp I-search: ab"},
    {"literal del then a new character",
     "",
     "loop.info",
     "Steps",
     {"R", C_s, "ab", "z", DEL, "y"},
     "-----Info: (loop.info)Steps,",
     3,
     10,
     "I-search: aby"},

    // At offset 0, where only the header line matches, a backward search
    // goes on to the earlier nodes, and so does each repeat.
    {"literal backward at offset 0",
     "",
     "loop.info",
     "Header",
     {"R", C_r, "File"},
     "-----Info: (loop.info)Steps,",
     5,
     10,
     "I-search backward: File"},
    {"literal backward repeat from offset 0",
     "",
     "loop.info",
     "Header",
     {"R", C_r, "File", C_r},
     "-----Info: (loop.info)Steps,",
     5,
     0,
     "I-search backward: File"},
    {"backward repeat from offset 0",
     "",
     "loop.info",
     "Header",
     {C_r, "File", C_r},
     "-----Info: (loop.info)Steps,",
     5,
     0,
     "Regexp I-search backward: File"},

    // The document search comes back to its starting node and finds what
    // lies before point (forward) or after it (backward).
    {"search wraps into the starting node",
     "",
     "loop.info",
     "Wrap",
     {"e", "s", "onlyhere", RET},
     "-----Info: (loop.info)Wrap,",
     4,
     0,
     "Search continued from the beginning of the document."},
    {"search backward wraps into the starting node",
     "",
     "loop.info",
     "Wrap",
     {"s", "onlyhere", RET, "b", "{"},
     "-----Info: (loop.info)Wrap,",
     4,
     0,
     "Search continued from the end of the document."},

    // Backward, the match that ends where the current one begins is found.
    {"search backward finds the adjoining match",
     "",
     "loop.info",
     "Repeats",
     {"s", "abc", RET, "}", "{"},
     "-----Info: (loop.info)Repeats,",
     3,
     0,
     ""},

    // The same across the subfiles of a split document.
    {"split repeat into the second subfile",
     "",
     "loops.info",
     "Top",
     {C_s, "foo", C_s},
     "-----Info: (loops.info)Third,",
     2,
     25,
     "Regexp I-search: foo"},
    {"split repeat wraps into the first subfile",
     "",
     "loops.info",
     "Top",
     {C_s, "foo", C_s, C_s},
     "-----Info: (loops.info)First,",
     2,
     17,
     "Regexp I-search: foo"},
    {"split backward wraps into the second subfile",
     "",
     "loops.info",
     "Top",
     {C_r, "foo"},
     "-----Info: (loops.info)Third,",
     2,
     22,
     "Regexp I-search backward: foo"},
    {"split search wraps into the starting node",
     "",
     "loops.info",
     "Third",
     {"e", "s", "lastword", RET},
     "-----Info: (loops.info)Third,",
     2,
     0,
     "Search continued from the beginning of the document."},
    {"split search backward wraps into the starting node",
     "",
     "loops.info",
     "First",
     {"s", "firstword", RET, "b", "{"},
     "-----Info: (loops.info)First,",
     3,
     0,
     "Search continued from the end of the document."},

    // An index apropos leaves the index search of the current manual as it
    // was: the next match follows the one shown before (both match a part
    // of their label, shown in flipped case).
    {"next index match after apropos",
     "apropos",
     "tools",
     "Top",
     {"i", "checksum", RET, M_x, "index-apropos", RET, "checksum", RET, C_x_o, ","},
     "-----Info: (tools.info)Sums,",
     0,
     0,
     "Found `CHECKSUM sizes' in Index. (`,' tries to find next.)"},
};

class every_match_screens : public ::testing::TestWithParam<match_case> {};

TEST_P(every_match_screens, shows) {
  const match_case &c = GetParam();
  const std::string folder = fixtures + (*c.folder ? std::string("/") + c.folder : "");
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(pty.start({NODEVIEW_BIN, "-d", folder, "-f", c.file, "-n", c.node},
                        reader_pty_options(home, rows, cols, true)));
  ASSERT_TRUE(pty.wait_for(mode_line_shown)) << format_screen(pty.screen());
  pty.wait_quiet();
  for (const std::string &k : c.keys) {
    pty.send(k);
    pty.wait_quiet();
  }
  // Until the echo area and the cursor show the result, or the time is up.
  pty.wait_for([&c](const screen_state &s) {
    return s.lines.size() == rows && s.lines.back() == c.echo_area &&
           s.cursor_row == c.cursor_row && s.cursor_col == c.cursor_col;
  });
  const screen_state s = pty.screen();
  ASSERT_EQ(s.lines.size(), static_cast<size_t>(rows));
  EXPECT_EQ(first_mode_line(s).rfind(c.mode_line, 0), 0u) << format_screen(s);
  EXPECT_EQ(s.lines.back(), c.echo_area) << format_screen(s);
  EXPECT_EQ(s.cursor_row, c.cursor_row) << format_screen(s);
  EXPECT_EQ(s.cursor_col, c.cursor_col) << format_screen(s);
}

INSTANTIATE_TEST_SUITE_P(keys, every_match_screens, ::testing::ValuesIn(cases), case_name);

} // namespace
