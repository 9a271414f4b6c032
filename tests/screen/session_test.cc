// The reader's interactive session in a pseudo-terminal: quitting, the
// prefix echoed after a pause, keystroke recording and replay, suspend and
// resize, windows for several nodes, and the refusal of a dumb terminal.  The
// keys through the command loop are cases/session.cases.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <termios.h>
#include <unistd.h>

namespace {

using screen_test::format_screen;
using screen_test::has_row_starting;
using screen_test::last_row_is;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::read_file;
using screen_test::same_modes;
using screen_test::screen_matches;
using screen_test::screen_state;
using screen_test::start_reader;

// Runs the reader binary on one fixture document inside a pseudo-terminal and judges it from
// outside, by the emulated screen, the terminal modes, the raw output and the exit status.
// reader_options and reader_args build the launch; the usual test then waits for the mode line,
// lets the output go quiet, sends keys and compares. Cases that differ just in keys, echo area and
// cursor row live in a table run by one parameterised test, while modes, recording, signals and
// window layout have tests of their own. Waiting before sending matters, because the reader has to
// have taken over the terminal before keys mean commands.
const std::string fixture = std::string(FIXTURES_DIR) + "/session/session.info";

using screen_test::temp_folder;

// As a shell leaves the terminal, of the size and type.
pty_options reader_options(const temp_folder &home, int rows = 10, int cols = 60,
                           const char *term = "xterm") {
  return screen_test::reader_pty_options(home, rows, cols, true, {std::string("TERM=") + term});
}

// The extra words go after the document, so {"nosuch"} gives the command line "-f <fixture>
// nosuch", where the bare word is taken as a menu item to follow.
std::vector<std::string> reader_args(std::vector<std::string> extra) {
  std::vector<std::string> args = {NODEVIEW_BIN, "-f", fixture};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

const std::string mode_line = "-----Info: (session.info)";

// Both bits have to be off; either one left on makes the masked value nonzero.
bool prepared(const struct termios &modes) {
  return (modes.c_lflag & (ICANON | ECHO)) == 0;
}

// Holds nine of the ten rows: the echo area is left for each user to append. In the margin, >
// marks the cursor's row and # a row in inverse video.
const char *const first_screen = R"(
 >|File: session.info,  Node: Top,  Next: First,  Up: (dir)
  |
  |Session fixture
  |***************
  |
  |Line 1 of the top node.
  |Line 2 of the top node.
  |Line 3 of the top node.
# |-----Info: (session.info)Top, 41 lines --Top----------------
)";

TEST(session_in_pty, q_gives_the_terminal_back_as_it_was) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader_args({}), reader_options(home), mode_line));
  const struct termios &before = pty.modes_at_start();
  struct termios during;
  ASSERT_TRUE(pty.modes(&during));
  EXPECT_TRUE(prepared(during));
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
  struct termios after;
  ASSERT_TRUE(pty.modes(&after));
  EXPECT_TRUE(same_modes(before, after));
  // The alternate screen was left.
  EXPECT_NE(pty.output().rfind("\033[?1049l"), std::string::npos);
}

TEST(session_in_pty, the_prefix_is_echoed_when_the_user_hesitates) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader_args({}), reader_options(home), mode_line));
  pty.send("\x18");
  EXPECT_TRUE(pty.wait_for(last_row_is("C-x-"), 4000)) << format_screen(pty.screen());
  pty.send("z");
  EXPECT_TRUE(pty.wait_for(last_row_is("Unknown command (C-x z)."))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(session_in_pty, dribble_records_exactly_the_keys_and_restore_replays_them) {
  temp_folder home;
  std::string keys_file = home.path() + "/keys";
  const std::string typed = std::string("j\x18z\x1b") + "4j\x15\x07" + "q";
  {
    pty_session pty;
    ASSERT_TRUE(start_reader(pty, reader_args({"--dribble=" + keys_file}), reader_options(home),
                             mode_line));
    // Sent in pieces, so that some keys are read from the typeahead ring and
    // some one at a time.
    pty.send("j");
    pty.wait_idle();
    pty.send("\x18z\x1b");
    pty.wait_idle();
    pty.send("4j\x15");
    pty.wait_idle();
    // A C-g drops the keys typed before it that were not read yet; sent apart.
    pty.send("\x07");
    pty.wait_idle();
    pty.send("q");
    EXPECT_EQ(pty.wait_exit(), 0);
  }
  EXPECT_EQ(read_file(keys_file), typed);

  // The recording ends in q: replayed, the session runs and ends by itself.
  pty_session replay;
  ASSERT_TRUE(replay.start(reader_args({"--restore=" + keys_file}), reader_options(home)));
  EXPECT_EQ(replay.wait_exit(), 0);
  // Nothing was drawn of the node while the keys were replayed.
  EXPECT_EQ(replay.output().find("Node: Top"), std::string::npos);
}

TEST(session_in_pty, a_replay_ending_inside_a_key_sequence_goes_on_from_the_keyboard) {
  temp_folder home;
  std::string keys_file = home.path() + "/keys";
  {
    std::ofstream out(keys_file, std::ios::binary);
    out << "\x18";
  }
  pty_session pty;
  // The display comes on at the end of the file, and the prefix waits.
  ASSERT_TRUE(
      start_reader(pty, reader_args({"--restore=" + keys_file}), reader_options(home), mode_line));
  pty.send("z");
  EXPECT_TRUE(pty.wait_for(last_row_is("Unknown command (C-x z)."))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(session_in_pty, a_restore_file_that_cannot_be_read_is_ignored) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(
      pty.start(reader_args({"--restore=" + home.path() + "/missing"}), reader_options(home)));
  // Waiting for the full welcome text, not just the mode line, also shows that no error message
  // took its place.
  ASSERT_TRUE(
      pty.wait_for(last_row_is("Welcome to Info version 5.1. Type h for help, m for menu it")))
      << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(session_in_pty, suspend_gives_the_terminal_back_and_continue_prepares_it_again) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader_args({}), reader_options(home), mode_line));
  const struct termios &before = pty.modes_at_start();

  pty.send("\x1a"); // the suspend key
  ASSERT_TRUE(pty.wait_stopped());
  pty.wait_idle();
  struct termios stopped;
  ASSERT_TRUE(pty.modes(&stopped));
  EXPECT_TRUE(same_modes(before, stopped));

  pty.send_signal(SIGCONT);
  ASSERT_TRUE(pty.wait_for([](const screen_state &s) { return has_row_starting(s, mode_line); }))
      << format_screen(pty.screen());
  pty.wait_idle();
  EXPECT_TRUE(screen_matches(
      pty.screen(), std::string(first_screen) +
                        "  |Welcome to Info version 5.1. Type h for help, m for menu it\n"));
  struct termios continued;
  ASSERT_TRUE(pty.modes(&continued));
  EXPECT_TRUE(prepared(continued));
  // Keys work as before.
  pty.send("j");
  EXPECT_TRUE(pty.wait_for(last_row_is("Unknown command (j)."))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
  struct termios after;
  ASSERT_TRUE(pty.modes(&after));
  EXPECT_TRUE(same_modes(before, after));
}

TEST(session_in_pty, a_resize_redraws_at_the_new_size) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader_args({}), reader_options(home), mode_line));
  pty.resize(7, 40);
  ASSERT_TRUE(pty.wait_for([](const screen_state &s) {
    return s.lines.size() == 7 && s.lines[5].rfind("-----Info: (session.info)Top", 0) == 0;
  })) << format_screen(pty.screen());
  pty.wait_idle();
  EXPECT_TRUE(screen_matches(pty.screen(), R"(
 >|File: session.info,  Node: Top,  Next: \
  |First,  Up: (dir)
  |
  |Session fixture
  |***************
# |-----Info: (session.info)Top, 42 lines -
  |Welcome to Info version 5.1. Type h for
cursor 0,0
)"));
  pty.resize(12, 60);
  ASSERT_TRUE(pty.wait_for([](const screen_state &s) {
    return s.lines.size() == 12 && s.lines[10].rfind("-----Info: (session.info)Top", 0) == 0;
  })) << format_screen(pty.screen());
  pty.wait_idle();
  EXPECT_TRUE(screen_matches(pty.screen(), R"(
 >|File: session.info,  Node: Top,  Next: First,  Up: (dir)
  |
  |Session fixture
  |***************
  |
  |Line 1 of the top node.
  |Line 2 of the top node.
  |Line 3 of the top node.
  |Line 4 of the top node.
  |Line 5 of the top node.
# |-----Info: (session.info)Top, 41 lines --Top----------------
  |Welcome to Info version 5.1. Type h for help, m for menu it
cursor 0,0
)"));
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(session_in_pty, one_window_per_node) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, reader_args({"-n", "First", "-n", "Second"}),
                           reader_options(home, 14), mode_line));
  EXPECT_TRUE(screen_matches(pty.screen(), R"(
  |File: session.info,  Node: First,  Next: Second,  Prev: Top\
  |,  Up: Top
  |
  |First chapter
  |=============
# |-----Info: (session.info)First, 8 lines --Top---------------
  |File: session.info,  Node: Second,  Prev: First,  Up: Top
  |
  |Second chapter
  |==============
  |
  |The second chapter ends the document.
# |-----Info: (session.info)Second, 6 lines --All--------------
  |Welcome to Info version 5.1. Type h for help, m for menu it
)"));
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(session_in_pty, more_nodes_than_the_screen_holds_keep_the_windows_made) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(pty.start(reader_args({"-n", "Top", "-n", "First", "-n", "Second", "-n", "Top"}),
                        reader_options(home, 8)));
  ASSERT_TRUE(pty.wait_for(last_row_is("Resulting window would be too small.")))
      << format_screen(pty.screen());
  pty.wait_idle();
  EXPECT_TRUE(screen_matches(pty.screen(), R"(
  |File: session.info,  Node: Top,  Next: First,  Up: (dir)
  |
# |-----Info: (session.info)Top, 41 lines --Top----------------
  |File: session.info,  Node: First,  Next: Second,  Prev: Top\
  |,  Up: Top
  |
# |-----Info: (session.info)First, 8 lines --Top---------------
  |Resulting window would be too small.
)"));
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(session_in_pty, a_dumb_terminal_is_refused) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(pty.start(reader_args({}), reader_options(home, 10, 60, "dumb")));
  const struct termios &before = pty.modes_at_start();
  EXPECT_EQ(pty.wait_exit(), 1);
  EXPECT_NE(pty.output().find("info: Terminal type `dumb' is not smart enough to run Info."),
            std::string::npos)
      << pty.output();
  struct termios after;
  ASSERT_TRUE(pty.modes(&after));
  EXPECT_TRUE(same_modes(before, after));
}

} // namespace
