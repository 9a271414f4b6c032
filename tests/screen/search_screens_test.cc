// The search commands and the incremental search in a pseudo-terminal of 12
// rows and 80 columns (a window of 10 lines, its mode line, the echo area):
// prompts, where the cursor lands, the messages, the subfile notice of a split
// document, and C-g during a search through many nodes.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <termios.h>
#include <unistd.h>

namespace {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_state;

// The path ends in a slash because a case's file name is appended as it stands: "doc.info" becomes
// FIXTURES_DIR/searchcmd/doc.info. FIXTURES_DIR must be defined by the build as a string.
const std::string fixtures = std::string(FIXTURES_DIR) + "/searchcmd/";

// A fresh folder for HOME and the working directory of one run.
class temp_folder {
public:
  temp_folder() {
    // A writable array, because mkdtemp replaces the X's in place. When it fails, path_ stays
    // empty, and the destructor then has nothing to remove.
    char name[] = "/tmp/search-test-XXXXXX";
    if (mkdtemp(name)) path_ = name;
  }
  ~temp_folder() {
    if (!path_.empty()) {
      std::string command = "rm -rf '" + path_ + "'";
      // The result is stored only to keep compilers quiet about an ignored return value; a failed
      // removal does not fail the test.
      int ignored = std::system(command.c_str());
      (void)ignored;
    }
  }
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

// With 12 rows the window takes rows 0 to 9, the mode line row 10 and the echo area row 11. The
// checks below use these indexes directly, so a change of the size here must be carried through
// all of them.
pty_options reader_options(const temp_folder &home) {
  pty_options options;
  options.rows = 12;
  options.cols = 80;
  // The pty runner passes on only this list and PATH, so HOME has to be given here. It points into
  // the fresh folder, which keeps the caller's own home out of the run.
  options.environment = {"TERM=xterm", "LC_ALL=C", "HOME=" + home.path(),
                         "INFO_MAN_COMMAND=/nonexistent/man"};
  options.working_directory = home.path();
  // Runs in the child before the program starts, so the reader finds the same line modes on every
  // run. Byte 3 is Ctrl-C, which leaves C-g an ordinary key at the start.
  options.setup_modes = [](struct termios &modes) {
    modes.c_lflag |= ICANON | ECHO | ISIG;
    modes.c_cc[VINTR] = 3;
  };
  return options;
}

// Tells that the reader has drawn its first screen. rfind with position 0 can match only at index
// 0, so it is a prefix test; the size check comes first because it guards the index. Any node is
// accepted here, and the tests compare the node's name later.
bool mode_line_shown(const screen_state &s) {
  return s.lines.size() == 12 && s.lines[10].rfind("-----Info: (", 0) == 0;
}

// False when the program could not be started or drew no mode line within the default 5 seconds of
// wait_for. Callers assert on it, since keys sent to a reader that is not ready would prove
// nothing.
bool start_reader(pty_session &pty, const temp_folder &home, const std::string &file,
                  const char *node, bool vi_keys = false) {
  std::vector<std::string> args = {NODEVIEW_BIN, "-f", file, "-n", node};
  if (vi_keys) args.push_back("--vi-keys");
  if (!pty.start(args, reader_options(home))) return false;
  if (!pty.wait_for(mode_line_shown)) return false;
  // The mode line can appear before the rest of the first drawing is done, so the keys wait until
  // the output has paused.
  pty.wait_quiet();
  return true;
}

// Each group is written in one piece and the next one waits for 300 ms of silence. So "needle"
// arrives as one burst, "n", "e", "e" as three separate steps, and ESC + "3" as an escape directly
// followed by its digit.
void send_keys(pty_session &pty, const std::vector<std::string> &keys) {
  for (const std::string &k : keys) {
    pty.send(k);
    pty.wait_quiet(300);
  }
}

// A control key is the letter's low five bits: 's' is 0x73, so C-s is 0x13. These strings must
// stay above search_cases, which copies them while it is being initialised; objects of one source
// file are initialised in the order of their definitions.
const std::string RET = "\r", DEL = "\x7f", C_g = "\x07", C_s = "\x13", C_r = "\x12", C_l = "\x0c",
                  ESC = "\x1b";

// The table fills this struct by position, so a new or moved field means changing every row.
struct search_case {
  // Also becomes part of the test's name, with anything but letters and digits turned into '_'.
  // Two names must still differ after that.
  const char *name;
  const char *file; // in tests/fixtures/searchcmd
  const char *node;
  // Adds --vi-keys to the command line; the cases that search backward with "?" set it.
  bool vi_keys;
  std::vector<std::string> keys; // groups sent one after the other
  // The expected texts end with the comma after the node's name, so that "Top," cannot match a
  // longer name beginning with Top.
  const char *mode_line;         // the mode line starts with this
  // Null skips both this comparison and the redraw check at the end of the test.
  const char *echo_area;         // the last row, exactly
  int cursor_row;                // -1: not compared
  int cursor_col;
  const char *output_has; // the program wrote this at some time; null: nothing
};

// The cursor columns follow from the texts. "Regexp search []:" has 17 characters and a blank
// after it, which the row's text drops, so typing starts in column 18. A plain search puts the
// cursor on the match's first character, column 4 for "needle". A forward incremental search puts
// it behind the match: 4 + 6 = 10, or 7 when only "nee" is typed. A backward one stays at column
// 4.
const search_case search_cases[] = {
    {"prompt",
     "doc.info",
     "Top",
     false,
     {"s"},
     "-----Info: (doc.info)Top,",
     "Regexp search []:",
     11,
     18,
     nullptr},
    {"found in the next node",
     "doc.info",
     "Top",
     false,
     {"s", "needle", RET},
     "-----Info: (doc.info)Alpha,",
     "",
     3,
     4,
     nullptr},
    {"empty answer repeats",
     "doc.info",
     "Top",
     false,
     {"s", "needle", RET, "s"},
     "-----Info: (doc.info)Alpha,",
     "Regexp search [needle]:",
     11,
     24,
     nullptr},
    {"empty answer searches again",
     "doc.info",
     "Top",
     false,
     {"s", "needle", RET, "s", RET},
     "-----Info: (doc.info)Beta,",
     "",
     3,
     4,
     nullptr},
    {"slash",
     "doc.info",
     "Top",
     false,
     {"/", "capital", RET},
     "-----Info: (doc.info)Alpha,",
     "",
     6,
     11,
     nullptr},
    {"case-sensitively prompt",
     "doc.info",
     "Top",
     false,
     {"S"},
     "-----Info: (doc.info)Top,",
     "Regexp search case-sensitively []:",
     11,
     35,
     nullptr},
    {"backward prompt",
     "doc.info",
     "Beta",
     true,
     {"?"},
     "-----Info: (doc.info)Beta,",
     "Regexp search backward []:",
     11,
     27,
     nullptr},
    {"backward",
     "doc.info",
     "Beta",
     true,
     {"?", "needle", RET},
     "-----Info: (doc.info)Alpha,",
     "",
     3,
     4,
     nullptr},
    {"nothing typed yet",
     "doc.info",
     "Top",
     false,
     {"s", RET},
     "-----Info: (doc.info)Top,",
     "Search string too short",
     0,
     0,
     nullptr},
    {"not found",
     "doc.info",
     "Beta",
     false,
     {"s", "absent-word", RET},
     "-----Info: (doc.info)Beta,",
     "Search failed.",
     0,
     0,
     nullptr},
    {"bad pattern",
     "doc.info",
     "Beta",
     false,
     {"s", "needle(", RET},
     "-----Info: (doc.info)Beta,",
     nullptr,
     0,
     0,
     "regexp error: "},
    {"no previous search",
     "doc.info",
     "Top",
     false,
     {"}"},
     "-----Info: (doc.info)Top,",
     "No previous search string",
     0,
     0,
     nullptr},
    {"next and previous",
     "doc.info",
     "Top",
     false,
     {"s", "needle", RET, "}", "}", "{"},
     "-----Info: (doc.info)Beta,",
     "",
     3,
     4,
     nullptr},
    {"aborted prompt",
     "doc.info",
     "Top",
     false,
     {"s", "need", C_g, C_g},
     "-----Info: (doc.info)Top,",
     "Quit",
     0,
     0,
     nullptr},
    // The direction is recorded before the prompt: after an aborted first
    // search, search-next has a direction but no string yet.
    {"next after aborted prompt",
     "doc.info",
     "Top",
     false,
     {"s", C_g, "}"},
     "-----Info: (doc.info)Top,",
     "Search string too short",
     0,
     0,
     nullptr},
    {"wrap forward",
     "doc.info",
     "Gamma",
     false,
     {"s", "wrapword", RET},
     "-----Info: (doc.info)Top,",
     "Search continued from the beginning of the document.",
     9,
     0,
     nullptr},
    {"wrap backward",
     "doc.info",
     "Top",
     true,
     {"?", "needle", RET},
     "-----Info: (doc.info)Gamma,",
     "Search continued from the end of the document.",
     3,
     4,
     nullptr},
    {"node name",
     "doc.info",
     "Gamma",
     false,
     {"s", "quokka", RET},
     "-----Info: (doc.info)Quokka Notes,",
     "",
     0,
     23,
     nullptr},
    {"split document",
     "split.info",
     "Top",
     false,
     {"s", "subneedle", RET},
     "-----Info: (split.info)Three,",
     "",
     2,
     16,
     "Searching subfile split.info-2 ..."},
    {"count",
     "doc.info",
     "Top",
     false,
     {ESC + "3", "s", "needle", RET},
     "-----Info: (doc.info)Gamma,",
     "",
     3,
     4,
     nullptr},
    {"negative count prompt",
     "doc.info",
     "Beta",
     false,
     {ESC + "-", "s"},
     "-----Info: (doc.info)Beta,",
     "Regexp search backward []:",
     11,
     27,
     nullptr},
    {"negative count",
     "doc.info",
     "Beta",
     false,
     {ESC + "-", "s", "needle", RET, "}"},
     "-----Info: (doc.info)Gamma,",
     "Search continued from the end of the document.",
     3,
     4,
     nullptr},
    // A count of 0 searches forward once and search-next goes on forward.
    {"count zero",
     "doc.info",
     "Top",
     false,
     {ESC + "0", "s", "needle", RET, "}"},
     "-----Info: (doc.info)Beta,",
     "",
     3,
     4,
     nullptr},
    {"isearch negative count",
     "doc.info",
     "Gamma",
     false,
     {ESC + "-", C_s, "needle"},
     "-----Info: (doc.info)Beta,",
     "Regexp I-search backward: needle",
     3,
     4,
     nullptr},
    // Incremental search.
    {"isearch prompt",
     "doc.info",
     "Top",
     false,
     {C_s},
     "-----Info: (doc.info)Top,",
     "Regexp I-search:",
     0,
     0,
     nullptr},
    {"isearch typed",
     "doc.info",
     "Top",
     false,
     {C_s, "n", "e", "e"},
     "-----Info: (doc.info)Alpha,",
     "Regexp I-search: nee",
     3,
     7,
     nullptr},
    {"isearch taken back",
     "doc.info",
     "Top",
     false,
     {C_s, "n", "e", "e", DEL},
     "-----Info: (doc.info)Alpha,",
     "Regexp I-search: ne",
     3,
     6,
     nullptr},
    {"isearch failing",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", "x", "y"},
     "-----Info: (doc.info)Alpha,",
     "Failing Regexp I-search: needlexy",
     3,
     10,
     nullptr},
    {"isearch failing taken back",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", "x", "y", DEL},
     "-----Info: (doc.info)Alpha,",
     "Failing Regexp I-search: needlex",
     3,
     10,
     nullptr},
    {"isearch abort while failing",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", "x", "y", C_g},
     "-----Info: (doc.info)Alpha,",
     "Regexp I-search: needle",
     3,
     10,
     nullptr},
    {"isearch abort",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", C_g},
     "-----Info: (doc.info)Top,",
     "Quit",
     0,
     0,
     nullptr},
    {"isearch abort twice",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", "x", C_g, C_g},
     "-----Info: (doc.info)Top,",
     "Quit",
     0,
     0,
     nullptr},
    {"isearch ended",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", RET},
     "-----Info: (doc.info)Alpha,",
     "",
     3,
     10,
     nullptr},
    {"isearch repeat",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", C_s},
     "-----Info: (doc.info)Beta,",
     "Regexp I-search: needle",
     3,
     10,
     nullptr},
    {"isearch backward",
     "doc.info",
     "Gamma",
     false,
     {C_r, "needle"},
     "-----Info: (doc.info)Beta,",
     "Regexp I-search backward: needle",
     3,
     4,
     nullptr},
    {"isearch reuses last string",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", RET, "t", C_s, C_s},
     "-----Info: (doc.info)Alpha,",
     "Regexp I-search: needle",
     3,
     10,
     nullptr},
    // C-a ends the search and moves to the beginning of the line.
    {"isearch ended by a command",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", "\x01"},
     "-----Info: (doc.info)Alpha,",
     "",
     3,
     0,
     nullptr},
    {"isearch ended by ESC",
     "doc.info",
     "Top",
     false,
     {C_s, "needle", ESC},
     "-----Info: (doc.info)Alpha,",
     "",
     3,
     10,
     nullptr},
};

// GoogleTest finds this function through the namespace of its argument and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const search_case &c, std::ostream *os) {
  *os << c.name;
}

// Holds no state: each case makes its own folder and session in the test body, so no search string
// carries over from one case to the next.
class search_screens : public ::testing::TestWithParam<search_case> {};

TEST_P(search_screens, shows) {
  const search_case &c = GetParam();
  // Declared before the session, so it is destroyed after it: the folder is the session's working
  // directory and goes last.
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, home, fixtures + c.file, c.node, c.vi_keys));
  send_keys(pty, c.keys);
  pty.wait_quiet(400);
  screen_state s = pty.screen();
  // Stops the test here on a wrong size, because rows 10 and 11 are indexed below.
  ASSERT_EQ(s.lines.size(), 12u);
  EXPECT_EQ(s.lines[10].rfind(c.mode_line, 0), 0u) << format_screen(s);
  if (c.echo_area) {
    EXPECT_EQ(s.lines[11], c.echo_area) << format_screen(s);
  }
  if (c.cursor_row >= 0) {
    EXPECT_EQ(s.cursor_row, c.cursor_row) << format_screen(s);
    EXPECT_EQ(s.cursor_col, c.cursor_col) << format_screen(s);
  }
  // Looks through all bytes written since the start, not the final screen. This catches messages
  // that were overwritten: in "split document" the subfile notice must have appeared although the
  // echo area ends empty.
  if (c.output_has) {
    EXPECT_NE(pty.output().find(c.output_has), std::string::npos) << format_screen(s);
  }
  // A full redraw shows the same screen.
  if (c.echo_area && std::string(c.echo_area).find("search") == std::string::npos &&
      std::string(c.echo_area).find("I-search") == std::string::npos) {
    // Reached only when the expected echo text has no lowercase "search", which keeps C-l from
    // being typed into an open prompt. "Search failed." has a capital S and is redrawn; "No
    // previous search string" is skipped too.
    pty.send(C_l);
    pty.wait_quiet(300);
    screen_state again = pty.screen();
    // Compares rows 0 to 10, the window and its mode line. The echo area is left out, so a message
    // may disappear with the redraw.
    for (int row = 0; row < 11; row++)
      EXPECT_EQ(again.lines[static_cast<size_t>(row)], s.lines[static_cast<size_t>(row)])
          << format_screen(again);
  }
}

// Makes one test of each table row, named like keys/search_screens.shows/node_name.
INSTANTIATE_TEST_SUITE_P(keys, search_screens, ::testing::ValuesIn(search_cases),
                         [](const ::testing::TestParamInfo<search_case> &info) {
                           std::string name = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores here:
                           // "case-sensitively prompt" becomes case_sensitively_prompt. The cast
                           // matters because isalnum is undefined for negative char values.
                           for (char &ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

} // namespace

namespace {

// A split document of many nodes written into `folder`: Top in big.info-1,
// a long run of nodes without the word in big.info-2, and the only
// "farneedle" in the one node of big.info-3.
void write_big_split_document(const std::string &folder, int middle_nodes) {
  // Each file begins with these 42 bytes, but the offsets in the tables count them only once. The
  // text contains an "a", which does no harm because it stands before the first node.
  const std::string pre = "This is big.info, a long split document.\n\n";
  struct part {
    std::string name;
    std::string text;
  };
  std::vector<std::vector<part>> subfiles(3);
  subfiles[0].push_back({"Top", "Top of the long document.\n"});
  // The header and text of these nodes, like those of Top, must contain neither "farneedle" nor an
  // "a": the incremental test types "a" and relies on finding it first in Last.
  for (int i = 1; i <= middle_nodes; i++)
    subfiles[1].push_back({"N" + std::to_string(i), "x\n"});
  subfiles[2].push_back({"Last", "The farneedle is here.\n"});

  std::string indirect = "\x1f\nIndirect:\n";
  // The "(Indirect)" line says that the tag offsets refer to the whole document and must be mapped
  // to a subfile through the Indirect table.
  std::string tags = "\x1f\nTag Table:\n(Indirect)\n";
  // Offset of the current subfile's first node in the undivided document. It starts at 42, just
  // after the preamble.
  long start = static_cast<long>(pre.size());
  for (size_t s = 0; s < subfiles.size(); s++) {
    const std::string sub = "big.info-" + std::to_string(s + 1);
    indirect += sub + ": " + std::to_string(start) + "\n";
    std::string data = pre;
    for (const part &p : subfiles[s]) {
      // Must run before the node is appended, while the size of data still gives the position of
      // the node's separator. Top gets 42; its 66 bytes put N1 at 108, and the 41 bytes of N1 put
      // N2 at 149.
      tags += "Node: " + p.name + "\x7f" +
              std::to_string(start + static_cast<long>(data.size() - pre.size())) + "\n";
      data += "\x1f\nFile: big.info,  Node: " + p.name + ",  Up: Top\n\n" + p.text;
    }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before any reader is started.
    std::ofstream(folder + "/" + sub, std::ios::binary) << data;
    // Leaves out the repeated preamble: after big.info-1 the start moves from 42 to 108, which is
    // also the entry of big.info-2 in the Indirect table.
    start += static_cast<long>(data.size() - pre.size());
  }
  tags += "\x1f\nEnd Tag Table\n";
  // The main file holds only the preamble and the two tables; the nodes are all in the subfiles.
  std::ofstream(folder + "/big.info", std::ios::binary) << pre << indirect << tags;
}

// True while the echo area says that the search has gone into the subfile of the many nodes. The
// tests wait for it so that C-g arrives during the walk.
bool shows_subfile_notice(const screen_state &s) {
  return s.lines.size() == 12 && s.lines[11].find("Searching subfile big.info-2 ...") == 0;
}

// C-g typed while the search walks through the nodes stops it: the window
// stays, and abort-key runs after the failure.
TEST(search_screens_stop, cg_stops_a_search_through_many_nodes) {
  temp_folder home;
  // 200000 nodes, about 9 MB, keep the search busy long enough for C-g to reach it before it gets
  // to the last subfile.
  write_big_split_document(home.path(), 200000);
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, home, home.path() + "/big.info", "Top"));
  send_keys(pty, {"s", "farneedle"});
  // Sent directly, not through send_keys, which would wait for a pause in the output and could
  // return only after the notice had gone.
  pty.send(RET);
  ASSERT_TRUE(pty.wait_for(shows_subfile_notice, 20000)) << format_screen(pty.screen());
  // Comes after the notice, because an earlier C-g could still meet the prompt and abort that
  // instead of the search.
  pty.send(C_g);
  // The result is not checked here: on a timeout the comparisons below fail and print the screen.
  pty.wait_for([](const screen_state &s) { return s.lines.size() == 12 && s.lines[11] == "Quit"; },
               20000);
  pty.wait_quiet(400);
  screen_state s = pty.screen();
  EXPECT_EQ(s.lines[10].rfind("-----Info: (big.info)Top,", 0), 0u) << format_screen(s);
  EXPECT_EQ(s.lines[11], "Quit") << format_screen(s);
  // "Quit" has replaced this message in the echo area by now, so it is looked for in the whole
  // output.
  EXPECT_NE(pty.output().find("Search failed."), std::string::npos);
  // Without C-g the same search finds the word in the last subfile.
  pty.send("}");
  // The wait is longer than the others because this search has to pass through all the middle
  // nodes before it reaches Last.
  ASSERT_TRUE(pty.wait_for(
      [](const screen_state &st) {
        return st.lines.size() == 12 && st.lines[10].rfind("-----Info: (big.info)Last,", 0) == 0;
      },
      60000))
      << format_screen(pty.screen());
}

// The same during an incremental search: the step fails, and the pending C-g
// takes the search back to its last matching state without ending it.
TEST(search_screens_stop, cg_stops_an_incremental_search_step) {
  temp_folder home;
  write_big_split_document(home.path(), 200000);
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, home, home.path() + "/big.info", "Top"));
  send_keys(pty, {C_s});
  // An incremental search starts with the character itself, without RET. It is sent directly so
  // that the notice can be seen while the step is still running.
  pty.send("a"); // first found in the last node
  ASSERT_TRUE(pty.wait_for(shows_subfile_notice, 20000)) << format_screen(pty.screen());
  pty.send(C_g);
  pty.wait_for(
      [](const screen_state &s) {
        // The whole row must be equal: "Failing Regexp I-search: a" does not end the wait, only
        // the prompt with the typed "a" taken back.
        return s.lines.size() == 12 && s.lines[11] == "Regexp I-search:";
      },
      20000);
  pty.wait_quiet(400);
  screen_state s = pty.screen();
  EXPECT_EQ(s.lines[10].rfind("-----Info: (big.info)Top,", 0), 0u) << format_screen(s);
  EXPECT_EQ(s.lines[11], "Regexp I-search:") << format_screen(s);
  // The failing prompt shows only until the pending C-g is handled, so the whole output is
  // searched for it.
  EXPECT_NE(pty.output().find("Failing Regexp I-search: a"), std::string::npos);
  // Ends the search, which C-g left open. The echo area must then be empty and the window still on
  // Top.
  pty.send(RET);
  pty.wait_quiet(400);
  // screen() returns a snapshot, so it has to be taken again after the key.
  s = pty.screen();
  EXPECT_EQ(s.lines[11], "") << format_screen(s);
  EXPECT_EQ(s.lines[10].rfind("-----Info: (big.info)Top,", 0), 0u) << format_screen(s);
}

} // namespace
