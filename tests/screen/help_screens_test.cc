// Help windows, commands by name, the screen height and the user key file
// in a pseudo-terminal: the help window on short and tall screens,
// execute-command with completion and a count, set-screen-height, and the
// user key file read at start.  What describe-key, where-is, set-variable
// and describe-variable show in the echo area is cases/help.cases.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using screen_test::format_screen;
using screen_test::last_row_is;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_matches;
using screen_test::screen_state;
using screen_test::start_reader;

// Drives the reader binary over a pseudo-terminal and judges it by what lands on the screen. A
// test makes a temporary home directory, puts a key file or manual there if it needs one, and only
// then starts the reader, since those files are to be found by the new process. It then sends raw
// key bytes, lets the output settle, and compares rows, cursor position or the number of mode
// lines. Rows count from 0: with 24 rows the lowest mode line is row 22 and the echo area row 23.
// Closing goes through quit(), which also checks the exit status.
const std::string fixture = std::string(FIXTURES_DIR) + "/session/session.info";

using screen_test::temp_folder;

pty_options reader_options(const temp_folder &home, int rows = 24, int cols = 80,
                           const std::vector<std::string> &extra_env = {}) {
  return screen_test::reader_pty_options(home, rows, cols, false, extra_env);
}

// The reader's command line, on the fixture.
const std::vector<std::string> reader = {NODEVIEW_BIN, "-f", fixture};

// ROW counts from 0. The size check keeps the predicate false, instead of reading past the end,
// while the screen has too few rows.
auto row_is(int row, const std::string &text) {
  return [row, text](const screen_state &s) {
    return static_cast<int>(s.lines.size()) > row && s.lines[static_cast<size_t>(row)] == text;
  };
}

// C-g first, because some cases end with a question still open, such as "M-x", where a bare q
// would be typed into the answer. One C-g is enough only when the answer line is empty: on typed
// text the first one just clears the line.
void quit(pty_session &pty) {
  pty.send("\x07q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// The rows of the screen that hold TEXT.
int rows_with(const screen_state &s, const std::string &text) {
  int n = 0;
  for (const auto &line : s.lines)
    if (line == text) n++;
  return n;
}

// Serves as a count of the windows on screen, as each window ends in one mode line: 1 means
// unsplit, 2 means help was split off.
int mode_lines(const screen_state &s) {
  int n = 0;
  for (const auto &line : s.lines)
    if (line.find("-----Info: ") == 0) n++;
  return n;
}

TEST(help_window, replaces_the_node_of_a_short_window) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader, reader_options(home, 24, 80)));
  pty.send("h");
  ASSERT_TRUE(pty.wait_for(row_is(2, "l           Close this help window.")))
      << format_screen(pty.screen());
  pty.wait_idle();
  screen_state s = pty.screen();
  EXPECT_EQ(s.lines[0], "Basic Info command keys");
  EXPECT_EQ(s.lines[6], "Up          Move up one line.");
  EXPECT_EQ(mode_lines(s), 1);
  EXPECT_EQ(s.lines[22].find("-----Info: *Info Help*, "), 0u) << s.lines[22];
  // quit-help here is going back.
  pty.send("l");
  EXPECT_TRUE(pty.wait_for(row_is(0, "File: session.info,  Node: Top,  Next: First,  Up: (dir)")))
      << format_screen(pty.screen());
  quit(pty);
}

TEST(help_window, is_split_off_a_tall_window) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader, reader_options(home, 26, 80)));
  pty.send("h");
  ASSERT_TRUE(pty.wait_for([](const screen_state &s) { return mode_lines(s) == 2; }))
      << format_screen(pty.screen());
  pty.wait_idle();
  screen_state s = pty.screen();
  EXPECT_EQ(s.lines[0], "File: session.info,  Node: Top,  Next: First,  Up: (dir)");
  EXPECT_EQ(rows_with(s, "Basic Info command keys"), 1) << format_screen(s);
  EXPECT_EQ(rows_with(s, "x           Close this help window."), 1) << format_screen(s);
  // Asked again, the same window shows the help.
  pty.send("h");
  pty.wait_idle();
  EXPECT_EQ(mode_lines(pty.screen()), 2);
  // quit-help here deletes the window.
  pty.send("x");
  EXPECT_TRUE(pty.wait_for([](const screen_state &s) { return mode_lines(s) == 1; }))
      << format_screen(pty.screen());
  pty.wait_idle();
  EXPECT_EQ(pty.screen().lines[24].find("-----Info: (session.info)Top"), 0u);
  quit(pty);
}

TEST(help_window, the_manual_help_node_fits_the_window) {
  temp_folder home;
  home.write("Info", "The reader's own manual, written for the help tests.\n\x1f\n"
                     "File: Info,  Node: Help,  Up: Top\n\nThe big help node.\n\x1f\n"
                     "File: Info,  Node: Help-Small-Screen,  Up: Top\n\nThe small help node.\n");
  {
    pty_session pty;
    ASSERT_TRUE(
        start_reader(pty, reader, reader_options(home, 24, 80, {"INFOPATH=" + home.path()})));
    pty.send("H");
    EXPECT_TRUE(pty.wait_for(row_is(2, "The small help node."))) << format_screen(pty.screen());
    EXPECT_EQ(mode_lines(pty.screen()), 1);
    quit(pty);
  }
  {
    pty_session pty;
    ASSERT_TRUE(
        start_reader(pty, reader, reader_options(home, 50, 80, {"INFOPATH=" + home.path()})));
    pty.send("H");
    ASSERT_TRUE(pty.wait_for([](const screen_state &s) { return mode_lines(s) == 2; }))
        << format_screen(pty.screen());
    pty.wait_idle();
    EXPECT_EQ(rows_with(pty.screen(), "The big help node."), 1) << format_screen(pty.screen());
    // The window that shows it is found again instead of another split.
    pty.send("\x18o");
    pty.wait_idle();
    pty.send("H");
    pty.wait_idle();
    EXPECT_EQ(mode_lines(pty.screen()), 2) << format_screen(pty.screen());
    quit(pty);
  }
}

TEST(execute_command, completes_the_name_and_passes_the_count) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader, reader_options(home, 24, 80)));
  pty.send("\x15"
           "3\x1bx");
  ASSERT_TRUE(pty.wait_for(last_row_is("3 M-x")));
  pty.send("next-li\t\r");
  pty.wait_idle();
  EXPECT_EQ(pty.screen().cursor_row, 3) << format_screen(pty.screen());
  pty.send("\x1bxnext-n\t");
  EXPECT_TRUE(pty.wait_for(last_row_is("M-x next-node"))) << format_screen(pty.screen());
  pty.send("\r");
  EXPECT_TRUE(pty.wait_for([](const screen_state &s) {
    return s.lines[22].find("-----Info: (session.info)First") == 0;
  })) << format_screen(pty.screen());
  quit(pty);
}

TEST(set_screen_height, lays_the_windows_out_for_the_new_height) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader, reader_options(home, 24, 80)));
  pty.send("\x1bxset-screen-height\r");
  ASSERT_TRUE(pty.wait_for(last_row_is("Set screen height to (24):")));
  pty.send("12\r");
  ASSERT_TRUE(pty.wait_for([](const screen_state &s) {
    return s.lines[10].find("-----Info: (session.info)Top") == 0;
  })) << format_screen(pty.screen());
  pty.wait_idle();
  screen_state s = pty.screen();
  EXPECT_EQ(s.lines[9], "Line 5 of the top node.");
  for (size_t row = 11; row < s.lines.size(); row++)
    EXPECT_EQ(s.lines[row], "") << row;

  // The same height again only redraws.
  pty.send("\x1bxset-screen-height\r\r");
  pty.wait_idle();
  EXPECT_TRUE(screen_matches(pty.screen(), format_screen(s)));

  // A typed argument is the height.
  pty.send("\x15"
           "20\x1bxset-screen-height\r");
  EXPECT_TRUE(pty.wait_for([](const screen_state &s) {
    return s.lines[18].find("-----Info: (session.info)Top") == 0;
  })) << format_screen(pty.screen());
  quit(pty);
}

// The parts of a key file, byte by byte.
std::string keyfile_header(const std::string &version = "5.1") {
  return "\x01Inf"s + version + '\0';
}
const std::string keyfile_trailer = "Alfn";
// A section is a code byte, two length bytes and the data. The length is split in base 64 with the
// low digit first: 4 bytes of data give 4 and 0, 100 bytes would give 36 and 1. Two such digits
// reach 4095 at most.
std::string keyfile_section(char code, const std::string &data) {
  size_t n = data.size();
  return std::string(1, code) + static_cast<char>(n % 64) + static_cast<char>(n / 64) + data;
}
// A char and not an int or a digit, so that adding it to a string appends the single byte 0.
constexpr char action_next_line = 0;

TEST(user_key_file, rebinds_keys_and_sets_variables) {
  temp_folder home;
  // j runs next-line; scroll-step becomes 4.
  home.write(".info", keyfile_header() + keyfile_section('i', "\0j\0"s + action_next_line) +
                          keyfile_section('v', "scroll-step\0"s + "4\0"s) + keyfile_trailer);
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader, reader_options(home, 24, 120)));
  EXPECT_EQ(pty.output().find("keyforge"), std::string::npos);
  pty.send("jj");
  pty.wait_idle();
  EXPECT_EQ(pty.screen().cursor_row, 2) << format_screen(pty.screen());
  pty.send("\x1bxdescribe-variable\rscroll-step\r");
  EXPECT_TRUE(pty.wait_for(last_row_is(
      "scroll-step (4): The number lines to scroll when the cursor moves out of the window.")))
      << format_screen(pty.screen());
  pty.send("\x1bxdescribe-key\rj");
  EXPECT_TRUE(pty.wait_for(last_row_is("j (next-line): Move down to the next line.")))
      << format_screen(pty.screen());
  quit(pty);
}

TEST(user_key_file, named_by_keyforge) {
  temp_folder home;
  home.write("keys", keyfile_header() + keyfile_section('i', "\0j\0"s + action_next_line) +
                         keyfile_trailer);
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader,
                           reader_options(home, 24, 80, {"KEYFORGE=" + home.path() + "/keys"})));
  pty.send("j");
  pty.wait_idle();
  EXPECT_EQ(pty.screen().cursor_row, 1) << format_screen(pty.screen());
  quit(pty);
}

struct keyfile_case {
  const char *name;
  // Empty means that no file is written at all, which is the "missing" case.
  std::string bytes;
  const char *message; // %s is the path; null: no message at all
  int j_moves;         // whether the j binding of the file took effect
};

class user_key_file_checks : public ::testing::TestWithParam<keyfile_case> {};

TEST_P(user_key_file_checks, report) {
  const keyfile_case &c = GetParam();
  temp_folder home;
  if (!c.bytes.empty()) home.write(".info", c.bytes);
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader, reader_options(home, 24, 80)));
  std::string path = home.path() + "/.info";
  if (c.message) {
    char expected[512];
    std::snprintf(expected, sizeof expected, c.message, path.c_str());
    EXPECT_NE(pty.output().find(expected), std::string::npos) << pty.output();
  } else {
    EXPECT_EQ(pty.output().find("keyforge"), std::string::npos);
  }
  pty.send("j");
  pty.wait_idle();
  if (c.j_moves)
    EXPECT_EQ(pty.screen().cursor_row, 1) << format_screen(pty.screen());
  else
    EXPECT_TRUE(pty.wait_for(last_row_is("Unknown command (j)."))) << format_screen(pty.screen());
  quit(pty);
}

// A wrong version, bad magic numbers or a file that is too small leave j unbound. Errors in the
// data come later: the j binding survives a stray "k" after it, a variable name without a value,
// and an unknown section code behind the key section. In bad_magic only the last four bytes are
// wrong.
const keyfile_case keyfile_cases[] = {
    {"missing", "", nullptr, 0},
    {"empty_but_valid", keyfile_header() + keyfile_trailer, nullptr, 0},
    {"other_version",
     keyfile_header("5.0") + keyfile_section('i', "\0j\0"s + action_next_line) + keyfile_trailer,
     "Your keyforge file `%s' is out of date -- run keyforge to update it", 0},
    {"bad_magic", "\x01Inf5.1\0"s + keyfile_section('i', "\0j\0"s + action_next_line) + "Alf!",
     "Invalid keyforge file `%s' (bad magic numbers) -- run keyforge to update it", 0},
    {"too_small", "\x01Inf", "Ignoring invalid keyforge file `%s' - too small", 0},
    {"bad_variable_data",
     keyfile_header() + keyfile_section('i', "\0j\0"s + action_next_line) +
         keyfile_section('v', "scroll-step\0"s) + keyfile_trailer,
     "Bad data in keyforge file -- some var settings ignored", 1},
    {"bad_key_data",
     keyfile_header() + keyfile_section('i', "\0j\0"s + action_next_line + "k"s) + keyfile_trailer,
     "Bad data in keyforge file -- some key bindings ignored", 1},
    {"bad_section_code_after_keys",
     keyfile_header() + keyfile_section('i', "\1j\0"s + action_next_line) +
         keyfile_section('z', "") + keyfile_trailer,
     "Invalid keyforge file `%s' (bad section code) -- run keyforge to update it", 1},
};

INSTANTIATE_TEST_SUITE_P(files, user_key_file_checks, ::testing::ValuesIn(keyfile_cases),
                         [](const ::testing::TestParamInfo<keyfile_case> &info) {
                           // The same naming rule as for the echo cases holds: unique, with
                           // letters, digits and underscores only.
                           return std::string(info.param.name);
                         });

} // namespace
