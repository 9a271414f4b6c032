// The reader in a pseudo-terminal where a command or a signal could leave the
// user stuck: TAB and M-TAB walking into nodes that cannot be found, SIGTERM
// and SIGHUP ending the reader, SIGUSR1, which only lays the screen out
// again, and a file size limit passed by print-node.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using screen_test::format_screen;
using screen_test::last_row_is;
using screen_test::mode_line_shown;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::read_file;
using screen_test::screen_matches;
using screen_test::screen_state;
using screen_test::start_reader;
using screen_test::temp_folder;

const std::string fixtures = std::string(FIXTURES_DIR) + "/stops";

// As a shell leaves the terminal, of 8 rows and 72 columns.
pty_options reader_options(const temp_folder &home) {
  return screen_test::reader_pty_options(home, 8, 72, true);
}

// --- TAB and M-TAB ---------------------------------------------------------

// A walk to a node that cannot be found stops there with the error, and the
// reader reads keys again at once: the next key is served.
struct walk_case {
  const char *name;
  const char *document;    // copied from the fixtures into the home folder
  const char *replacement; // written over it once the reader shows it; null: none
  const char *keys;        // the walk
  const char *screen;      // after the walk
};

const char *const replaced_pair =
    "This is pair.info, replaced: its second node is gone.\n"
    "\x1f\nFile: pair.info,  Node: Top,  Next: Other,  Up: (dir)\n\nThe first node again.\n"
    "\x1f\nFile: pair.info,  Node: Other,  Prev: Top,  Up: Top\n\nAnother node.\n";

const walk_case walk_cases[] = {
    {"tab_to_a_missing_next", "lone.info", nullptr, "\t", R"(
 >|File: lone.info,  Node: Top,  Next: Gone,  Prev: Gone,  Up: (dir)
  |
  |A node with no menu and no cross reference.
  |Its Next and Prev nodes do not exist.
  |
  |
# |-----Info: (lone.info)Top, 4 lines --All--------------------------------
  |Cannot find node `(./lone.info)Gone'.
cursor 0,0
)"},
    {"meta_tab_to_a_missing_prev", "lone.info", nullptr, "\x1b\t", R"(
 >|File: lone.info,  Node: Top,  Next: Gone,  Prev: Gone,  Up: (dir)
  |
  |A node with no menu and no cross reference.
  |Its Next and Prev nodes do not exist.
  |
  |
# |-----Info: (lone.info)Top, 4 lines --All--------------------------------
  |Cannot find node `(./lone.info)Gone'.
cursor 0,0
)"},
    // The name in the message is in its printed form: the colour sequence
    // in it is not passed to the terminal.
    {"tab_to_a_missing_next_named_with_a_colour", "colour.info", nullptr, "\t", R"(
 >|File: colour.info,  Node: Top,  Next: Gone,  Up: (dir)
  |
  |No references here either.
  |
  |
  |
# |-----Info: (colour.info)Top, 3 lines --All------------------------------
  |Cannot find node `(./colour.info)Gone^[[5m'.
cursor 0,0
)"},
    // The document changed on disk while it was shown: the Next node of the
    // node on screen is no longer in it.
    {"tab_after_the_document_was_replaced", "pair.info", replaced_pair, "\t", R"(
 >|File: pair.info,  Node: Top,  Next: Second,  Up: (dir)
  |
  |The first of two nodes.
  |
  |
  |
# |-----Info: (pair.info)Top, 3 lines --All--------------------------------
  |Cannot find node `(./pair.info)Second'.
cursor 0,0
)"},
};

class walk_stops : public ::testing::TestWithParam<walk_case> {};

TEST_P(walk_stops, at_the_first_failed_move) {
  const walk_case &c = GetParam();
  temp_folder home;
  home.write(c.document, read_file(fixtures + "/" + c.document));
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, {NODEVIEW_BIN, "-d", ".", "-f", c.document}, reader_options(home)));
  if (c.replacement) home.write(c.document, c.replacement);

  pty.send(c.keys);
  ASSERT_TRUE(pty.wait_idle(10000)) << "the reader did not go back to reading keys:\n"
                                    << format_screen(pty.screen());
  EXPECT_TRUE(screen_matches(pty.screen(), c.screen));
  // The error was shown once (twice at most: written, then drawn), not
  // repeated by a walk that tried again.
  std::string out = pty.output();
  size_t shown = 0;
  for (size_t at = out.find("Cannot find node"); at != std::string::npos;
       at = out.find("Cannot find node", at + 1))
    shown++;
  EXPECT_LE(shown, 2u);

  // Keys are read again.
  pty.send("j");
  EXPECT_TRUE(pty.wait_for(last_row_is("Unknown command (j)."))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(walks, walk_stops, ::testing::ValuesIn(walk_cases),
                         [](const ::testing::TestParamInfo<walk_case> &info) {
                           return std::string(info.param.name);
                         });

// --- Signals that end the reader --------------------------------------------

// The terminal modes as `stty -g` prints them for the terminal at PATH,
// read by a process of its own.
std::string stty_of(const std::string &path) {
  std::string command = "stty -g < '" + path + "'";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return "";
  std::string modes;
  char buffer[512];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
    modes.append(buffer, n);
  pclose(p);
  return modes;
}

// The terminal the program has as standard input.
std::string terminal_of(pid_t pid) {
  char path[PATH_MAX];
  std::string link = "/proc/" + std::to_string(pid) + "/fd/0";
  ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

struct ending_case {
  const char *name;
  int sig;
  const char *shell_setup; // run by the shell before it becomes the reader
  int status;              // 128 + the signal when it ends the reader; -1: goes on
};

const ending_case ending_cases[] = {
    {"sigterm", SIGTERM, "", 128 + SIGTERM},
    {"sighup", SIGHUP, "", 128 + SIGHUP},
    // Ignored before the reader started: still ignored, the reader goes on.
    {"ignored_sigterm", SIGTERM, "trap '' TERM;", -1},
};

class ending_signal : public ::testing::TestWithParam<ending_case> {};

// The modes are read with stty before the reader starts (by the shell that
// then becomes the reader) and after the signal (by a process of its own).
TEST_P(ending_signal, gives_the_terminal_back) {
  const ending_case &c = GetParam();
  temp_folder home;
  home.write("lone.info", read_file(fixtures + "/lone.info"));
  std::string script = std::string(c.shell_setup) + " stty -g > before; exec \"$0\" \"$@\"";
  pty_session pty;
  ASSERT_TRUE(start_reader(pty,
                           {"/bin/sh", "-c", script, NODEVIEW_BIN, "-d", ".", "-f", "lone.info"},
                           reader_options(home)));
  std::string tty = terminal_of(pty.program_pid());
  ASSERT_FALSE(tty.empty());
  std::string before = read_file(home.path() + "/before");
  ASSERT_FALSE(before.empty());
  EXPECT_NE(stty_of(tty), before) << "the reader did not prepare the terminal";
  size_t sent_at = pty.output().size();

  pty.send_signal(c.sig);
  if (c.status >= 0) {
    EXPECT_EQ(pty.wait_exit(), c.status);
    EXPECT_EQ(stty_of(tty), before);
    // Keypad and alternate screen were left, after the last row was cleared.
    std::string after = pty.output().substr(sent_at);
    size_t clear_last = after.find("\033[8;1H\033[K");
    size_t keypad_off = after.find("\033[?1l");
    size_t leave_screen = after.find("\033[?1049l");
    EXPECT_NE(clear_last, std::string::npos);
    EXPECT_NE(keypad_off, std::string::npos);
    EXPECT_NE(leave_screen, std::string::npos);
    EXPECT_LT(clear_last, leave_screen);
    return;
  }
  // The screen is drawn again and keys work as before.
  ASSERT_TRUE(pty.wait_for(
      [&](const screen_state &s) { return pty.output().size() > sent_at && mode_line_shown(s); }));
  ASSERT_TRUE(pty.wait_idle());
  EXPECT_NE(stty_of(tty), before);
  pty.send("j");
  EXPECT_TRUE(pty.wait_for(last_row_is("Unknown command (j)."))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
  EXPECT_EQ(stty_of(tty), before);
}

INSTANTIATE_TEST_SUITE_P(signals, ending_signal, ::testing::ValuesIn(ending_cases),
                         [](const ::testing::TestParamInfo<ending_case> &info) {
                           return std::string(info.param.name);
                         });

// --- SIGUSR1 ---------------------------------------------------------------

// With its default action SIGUSR1 would end the process; the reader only
// draws the screen again, and the next key is served.
TEST(size_signal, sigusr1_redraws_and_the_reader_goes_on) {
  temp_folder home;
  home.write("lone.info", read_file(fixtures + "/lone.info"));
  pty_session pty;
  ASSERT_TRUE(
      start_reader(pty, {NODEVIEW_BIN, "-d", ".", "-f", "lone.info"}, reader_options(home)));
  screen_state first = pty.screen();
  size_t sent_at = pty.output().size();

  pty.send_signal(SIGUSR1);
  // The redraw starts by clearing the screen.
  ASSERT_TRUE(pty.wait_for([&](const screen_state &) {
    return pty.output().find("\033[H\033[2J", sent_at) != std::string::npos;
  })) << "no redraw after SIGUSR1";
  ASSERT_TRUE(pty.wait_idle());
  EXPECT_TRUE(screen_matches(pty.screen(), format_screen(first)));
  pty.send("j");
  EXPECT_TRUE(pty.wait_for(last_row_is("Unknown command (j)."))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// --- A file size limit -------------------------------------------------------

// print-node into a file larger than the limit: the reader is not ended by
// SIGXFSZ with the terminal left in its reading mode.
TEST(file_size_limit, print_node_past_it_keeps_the_reader) {
  temp_folder home;
  std::string document = "A large document.\n\x1f\nFile: big.info,  Node: Top,  Up: (dir)\n\n";
  for (int i = 1; i <= 100; i++)
    document += "Line " + std::to_string(i) + " of a node larger than the limit.\n";
  home.write("big.info", document);
  pty_options options = reader_options(home);
  options.environment.push_back("INFO_PRINT_COMMAND=>printed");
  pty_session pty;
  // One block of 512 bytes for the shell that sets the limit.
  ASSERT_TRUE(start_reader(pty,
                           {"/bin/sh", "-c", "ulimit -f 1; exec \"$0\" \"$@\"", NODEVIEW_BIN, "-d",
                            ".", "-f", "big.info"},
                           options));
  pty.send("\x1bxprint-node\r");
  EXPECT_TRUE(pty.wait_for(last_row_is("Done."))) << format_screen(pty.screen());
  EXPECT_LT(read_file(home.path() + "/printed").size(), document.size());
  pty.send("j");
  EXPECT_TRUE(pty.wait_for(last_row_is("Unknown command (j)."))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

} // namespace
