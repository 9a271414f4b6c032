// Terminal description, primitives, modes and signal recording.  The bytes
// the primitives write are captured and played on a virtual terminal of the
// same size.

#include "info/screen/signals.h"
#include "info/screen/terminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "tests/screen/screen_harness.h"

// The termcap library keeps (and on a failed look-up drops) the entries it
// reads; the tests read many, which the leak checker would otherwise report.
extern "C" const char *__lsan_default_suppressions() {
  // The pattern is matched against the library's file name, so leaks allocated elsewhere in the
  // test program are still reported.
  return "leak:libtinfo.so\n";
}

namespace {

// Terminal descriptions the system database lacks: one that deletes lines but
// cannot insert them, one that inserts and deletes only one line at a time
// (with padding proportional to the lines affected, an empty "ti" and keypad
// strings), and one without cursor motion.
const char test_terminals[] = R"(nvtest-dl|line deletion only,
	cols#100, lines#30,
	bel=^G, clear=\E[H\E[2J, cup=\E[%i%p1%d;%p2%dH, el=\E[K,
	dl=\E[%p1%dM, dl1=\E[M, rev=\E[7m, sgr0=\E[m,
nvtest-one|one line at a time with padding,
	cols#80, lines#24, pb#1,
	clear=\E[H\E[2J, cup=\E[%i%p1%d;%p2%dH, el=\E[K,
	dl1=\E[M$<1*>, il1=\E[L$<1*>, rev=\E[7m, rmkx=\E[?1l\E>,
	sgr0=\E[m, smcup=, smkx=\E[?1h\E=,
nvtest-nocup|no cursor motion,
	cols#90, lines#20,
	bel=^G, el=\E[K,
)";

// Filled by terminal_environment::SetUp once the folder exists and read again by its TearDown,
// which deletes the folder.
std::string terminfo_dir;

// Runs a program found through PATH and waits for it. The result is its exit status, 127 if it
// could not be started, or -1 if a signal ended it.
int run_program(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const auto &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  // execvp finds the end of the argument list by this null pointer. The other pointers refer to
  // the strings in argv, which outlive the call.
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Messages of the program go to /dev/null so that they do not mix with the test report.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    // _exit leaves without flushing the stdio buffers copied from the parent, whose pending text
    // would otherwise appear twice.
    _exit(127);
  }
  int status = 0;
  // A signal may interrupt the wait before the child has ended, and then the wait is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Compiles the descriptions above into a private folder before the first test and points the
// terminal library at it, so that the tests can name them like installed terminal types.
class terminal_environment : public ::testing::Environment {
public:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/terminal-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    terminfo_dir = pattern;
    std::string source = terminfo_dir + "/test.src";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before tic reads it.
    std::ofstream(source) << test_terminals;
    ASSERT_EQ(run_program({"tic", "-o", terminfo_dir, source}), 0);
    // The system database is still searched after this folder.
    setenv("TERMINFO", terminfo_dir.c_str(), 1);
    // A search list inherited from the caller could bring in other descriptions.
    unsetenv("TERMINFO_DIRS");
    // With this variable set the library may leave padding out, and the line deletion test counts
    // padding bytes.
    unsetenv("NCURSES_NO_PADDING");
  }
  void TearDown() override { run_program({"rm", "-rf", terminfo_dir}); }
};

// The initialiser registers the environment before main starts running tests. The test framework
// takes ownership of the object and deletes it.
const auto *const environment = ::testing::AddGlobalTestEnvironment(new terminal_environment);

using captured_output = screen_test::stdout_capture;

// Sets or unsets environment variables for one test.
class environment_guard {
public:
  // A null value unsets the variable. The old value is copied before the change, because the
  // pointer from getenv may not survive setenv or unsetenv.
  void set(const char *name, const char *value) {
    const char *old = getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~environment_guard() {
    // Undoing in reverse order matters when a name was set twice: with A=1 changed to 2 and then
    // 3, the saved values are 1 and 2, and restoring 2 and then 1 ends at the original.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

private:
  // An empty optional means the variable was not set, which differs from being set to an empty
  // string.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Reads the description with no window size from the driver and the given
// COLUMNS and LINES; returns what the initialisation wrote.
std::string initialize(const char *term, const char *columns = nullptr,
                       const char *lines = nullptr) {
  // Null arguments unset COLUMNS and LINES, so the caller's own values cannot affect the size. The
  // guard puts them back on return, while the size stays in screenwidth and screenheight.
  environment_guard env;
  env.set("COLUMNS", columns);
  env.set("LINES", lines);
  captured_output out;
  terminal_initialize_terminal(term);
  return out.finish();
}

// Makes captured bytes readable in failure messages, in the style of terminal descriptions.
// Control characters are shown by flipping bit 64: 7 becomes 71, printed as ^G, and 127 becomes
// 63, printed as ^?.
std::string escape(const std::string &bytes) {
  std::string out;
  // The unsigned type keeps bytes of 128 and above from turning negative and passing the test for
  // control characters.
  for (unsigned char c : bytes) {
    if (c == 27)
      out += "\\E";
    else if (c < 32 || c == 127)
      out += "^" + std::string(1, static_cast<char>(c ^ 64));
    else
      out += static_cast<char>(c);
  }
  return out;
}

// Counts matches that do not overlap, as each search resumes after the previous match: "aaa" holds
// "aa" once. The needle must not be empty, or the search would never move on.
size_t count_of(const std::string &haystack, const std::string &needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    n++;
  return n;
}

// One terminal type with the flags and the size expected when neither the driver nor the
// environment gives a size.
struct description_case {
  const char *term; // nullptr: TERM unset
  int dumb;
  int can_scroll;
  int width;
  int height;
};

// Scrolling needs both insertion and deletion of lines: nvtest-dl has one of them and gets 0,
// while nvtest-one has both in single-line form and gets 1. A terminal without cursor motion
// counts as dumb but keeps its described size, here 90 by 20.
TEST(terminal_description, flags_and_size_from_the_description) {
  const description_case cases[] = {
      {"xterm", 0, 1, 80, 24},
      {"vt100", 0, 0, 80, 24},
      {"nvtest-dl", 0, 0, 100, 30},
      {"nvtest-one", 0, 1, 80, 24},
      {"nvtest-nocup", 1, 0, 90, 20},
      {"dumb", 1, 0, 80, 24},
      {"no-such-terminal-type", 1, 0, 80, 24},
      {nullptr, 1, 0, 80, 24},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.term ? c.term : "(TERM unset)");
    environment_guard env;
    // For the case with a null name there must be no TERM to fall back on.
    env.set("TERM", nullptr);
    std::string written = initialize(c.term);
    // Reading a description must not send anything to the terminal.
    EXPECT_EQ(written, "");
    EXPECT_EQ(terminal_is_dumb_p, c.dumb);
    EXPECT_EQ(terminal_can_scroll, c.can_scroll);
    EXPECT_EQ(screenwidth, c.width);
    EXPECT_EQ(screenheight, c.height);
  }
}

// A width of 100 shows that nvtest-dl was really read, since the fallback width is 80.
TEST(terminal_description, terminal_name_defaults_to_TERM) {
  environment_guard env;
  env.set("TERM", "nvtest-dl");
  initialize(nullptr);
  EXPECT_EQ(terminal_is_dumb_p, 0);
  EXPECT_EQ(screenwidth, 100);
}

TEST(terminal_description, key_strings) {
  initialize("xterm");
  ASSERT_NE(term_ku, nullptr);
  // The arrow, Home and End keys are expected in the form xterm sends after the keypad start
  // string, which prep writes.
  EXPECT_STREQ(term_ku, "\033OA");
  EXPECT_STREQ(term_kd, "\033OB");
  EXPECT_STREQ(term_kr, "\033OC");
  EXPECT_STREQ(term_kl, "\033OD");
  EXPECT_STREQ(term_kP, "\033[5~");
  EXPECT_STREQ(term_kN, "\033[6~");
  EXPECT_STREQ(term_kh, "\033OH");
  EXPECT_STREQ(term_ke, "\033OF");
  EXPECT_STREQ(term_ki, "\033[2~");
  EXPECT_STREQ(term_kx, "\033[3~");
  EXPECT_EQ(terminal_has_visible_bell_p, 1);

  // A terminal that does not say leaves nothing behind from the previous one.
  initialize("nvtest-dl");
  // nvtest-dl declares no keys and no visible bell, so the values read for xterm must be gone.
  EXPECT_EQ(term_ku, nullptr);
  EXPECT_EQ(term_kx, nullptr);
  EXPECT_EQ(terminal_has_visible_bell_p, 0);
  initialize("no-such-terminal-type");
  EXPECT_EQ(term_kh, nullptr);
}

// Strings left over from xterm would show up here as output. After a failed look-up the primitives
// have nothing to send and must write nothing.
TEST(terminal_description, unknown_type_after_a_known_one_finds_nothing) {
  initialize("xterm");
  initialize("no-such-terminal-type");
  captured_output out;
  terminal_goto_xy(3, 3);
  terminal_clear_screen();
  terminal_begin_inverse();
  terminal_scroll_terminal(0, 5, 1);
  EXPECT_EQ(out.finish(), "");
}

// A null columns or lines means that the variable is unset.
struct size_case {
  const char *term;
  const char *columns;
  const char *lines;
  int width;
  int height;
};

// Zero, negative and non-numeric values are passed over in favour of the description, and 80 by 24
// comes last. Each dimension is settled separately: COLUMNS=132 with LINES unset gives 132 by 30
// for nvtest-dl.
TEST(terminal_screen_size, environment_then_description_then_default) {
  const size_case cases[] = {
      {"nvtest-dl", nullptr, nullptr, 100, 30},
      {"nvtest-dl", "120", "40", 120, 40},
      {"nvtest-dl", "0", "0", 100, 30},
      {"nvtest-dl", "-5", "abc", 100, 30},
      {"nvtest-dl", "132", nullptr, 132, 30},
      {"dumb", nullptr, nullptr, 80, 24},
      {"dumb", "0", "50", 80, 50},
      {"no-such-terminal-type", "0", "0", 80, 24},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.term) + " COLUMNS=" + (c.columns ? c.columns : "-") +
                 " LINES=" + (c.lines ? c.lines : "-"));
    initialize(c.term, c.columns, c.lines);
    EXPECT_EQ(screenwidth, c.width);
    EXPECT_EQ(screenheight, c.height);
  }
}

// The window size of standard output comes first, each dimension on its own.
TEST(terminal_screen_size, driver_size_then_environment) {
  // The description is loaded once and stays in force for the loop, which repeats just the size
  // query. It supplies the width of 100 in the last case.
  initialize("nvtest-dl");
  struct case_ {
    // A zero stands for a dimension the driver does not know, which is then looked for in the
    // environment and the description.
    unsigned short cols, rows;
    const char *columns, *lines;
    int width, height;
  } cases[] = {
      {120, 50, "90", "20", 120, 50},
      {110, 0, nullptr, "33", 110, 33},
      {0, 45, nullptr, nullptr, 100, 45},
  };
  for (const auto &c : cases) {
    int master, slave;
    struct winsize size {};
    size.ws_col = c.cols;
    size.ws_row = c.rows;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    environment_guard env;
    env.set("COLUMNS", c.columns);
    env.set("LINES", c.lines);
    // Text still buffered would otherwise be written to the pseudo-terminal after the switch.
    fflush(stdout);
    int saved = dup(1);
    dup2(slave, 1);
    terminal_get_screen_size();
    // Standard output is put back before the expectations, so that their messages reach the test
    // report.
    dup2(saved, 1);
    close(saved);
    close(slave);
    close(master);
    EXPECT_EQ(screenwidth, c.width);
    EXPECT_EQ(screenheight, c.height);
  }
}

// Plays bytes on a virtual terminal of the current screen size.
screen_test::screen_state play(const std::string &bytes, const std::string &before = "") {
  // The size comes from the globals, so the bytes must be played before another initialize changes
  // them.
  screen_test::virtual_terminal vt(screenheight, screenwidth);
  // Earlier output goes to the same terminal first, so that the bytes under test act on a filled
  // screen.
  vt.feed(before);
  vt.feed(bytes);
  return vt.screen();
}

// Returns the bytes that label each row with its number, for use as the starting screen of a
// scroll test. Rows are addressed one by one, so no newline can scroll the last one.
std::string draw_numbered_rows() {
  captured_output out;
  terminal_clear_screen();
  for (int row = 0; row < screenheight; row++) {
    terminal_goto_xy(0, row);
    terminal_put_text(("row " + std::to_string(row)).c_str());
  }
  return out.finish();
}

TEST(terminal_primitives, drawing_on_xterm) {
  initialize("xterm", "20", "6");
  ASSERT_EQ(screenwidth, 20);
  captured_output out;
  terminal_clear_screen();
  terminal_goto_xy(2, 1);
  terminal_put_text("hello");
  terminal_goto_xy(0, 3);
  terminal_put_text("a line to cut");
  // Column 6 is just after "a line", so clearing to the end of the line removes " to cut".
  terminal_goto_xy(6, 3);
  terminal_clear_to_eol();
  terminal_goto_xy(0, 4);
  terminal_begin_inverse();
  // The text has exactly 20 characters and so fills the whole inverse row.
  terminal_put_text("--mode line---------");
  terminal_end_inverse();
  terminal_goto_xy(0, 5);
  terminal_write_chars("echoXYZ", 4);
  // A length of zero must write nothing, or "never" would follow "echo" on the last row.
  terminal_write_chars("never", 0);
  terminal_goto_xy(7, 2);
  std::string bytes = out.finish();
  // The garbage played first shows that clearing the screen really erases it. The expected cursor
  // is given as row 2, column 7, the reverse of the x, y order of terminal_goto_xy.
  EXPECT_TRUE(screen_test::screen_matches(play(bytes, "garbage\r\nmore garbage"), R"(
  |
  |  hello
 >|
  |a line
# |--mode line---------
  |echo
cursor 2,7
)")) << escape(bytes);
}

TEST(terminal_primitives, nothing_is_flushed_by_drawing) {
  initialize("xterm", "20", "6");
  // Standard output is a file here, hence fully buffered: until a flush the
  // primitives leave the file empty.
  fflush(stdout);
  FILE *file = tmpfile();
  int saved = dup(1);
  dup2(fileno(file), 1);
  terminal_goto_xy(1, 1);
  terminal_put_text("text");
  terminal_clear_to_eol();
  struct stat st;
  fstat(fileno(file), &st);
  // The sizes are kept in variables and checked after standard output is restored, so that a
  // failure message does not land in the temporary file.
  off_t before_flush = st.st_size;
  terminal_delete_lines(2, 1); // flushes
  fstat(fileno(file), &st);
  off_t after_delete = st.st_size;
  dup2(saved, 1);
  close(saved);
  fclose(file);
  EXPECT_EQ(before_flush, 0);
  EXPECT_GT(after_delete, 0);
}

// Rows from start up to but not including end move by amount, down if positive and up if negative.
// With 5, 10 and 2, rows 5 to 9 move to 7 to 11.
struct scroll_case {
  const char *term;
  int start, end, amount;
  const char *screen;
};

// Moving down by 2 blanks rows 5 and 6 and loses the old rows 10 and 11. Moving up by 2 overwrites
// rows 3 and 4, blanks rows 8 and 9, and leaves rows 10 and 11 in place.
TEST(terminal_primitives, scrolling_regions) {
  const char *moved_down = R"(
  |row 0
  |row 1
  |row 2
  |row 3
  |row 4
  |
  |
  |row 5
  |row 6
  |row 7
  |row 8
  |row 9
)";
  const char *moved_up = R"(
  |row 0
  |row 1
  |row 2
  |row 5
  |row 6
  |row 7
  |row 8
  |row 9
  |
  |
  |row 10
  |row 11
)";
  // nvtest-one has to reach the same screens as xterm by repeating its single-line strings.
  const scroll_case cases[] = {
      {"xterm", 5, 10, 2, moved_down},
      {"nvtest-one", 5, 10, 2, moved_down},
      {"xterm", 5, 10, -2, moved_up},
      {"nvtest-one", 5, 10, -2, moved_up},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.term) + " amount " + std::to_string(c.amount));
    initialize(c.term, "20", "12");
    ASSERT_EQ(screenheight, 12);
    std::string rows = draw_numbered_rows();
    captured_output out;
    terminal_scroll_terminal(c.start, c.end, c.amount);
    std::string bytes = out.finish();
    EXPECT_TRUE(screen_test::screen_matches(play(bytes, rows), c.screen)) << escape(bytes);
  }
}

TEST(terminal_primitives, scrolling_uses_the_parameterised_strings_when_present) {
  initialize("xterm", "20", "12");
  captured_output out;
  // Deleting first lets the lines below the gap rise, and the insertion pushes them back to where
  // they were. The strings count rows from 1, so row 10 is sent as 11 and row 5 as 6.
  terminal_scroll_terminal(5, 10, 2);
  std::string xterm_bytes = out.finish();
  // Delete 2 at row 10, then insert 2 at row 5.
  EXPECT_EQ(xterm_bytes, "\033[11;1H\033[2M\033[6;1H\033[2L");

  initialize("nvtest-one", "20", "12");
  captured_output out2;
  terminal_scroll_terminal(5, 10, 3);
  std::string one_bytes = out2.finish();
  // Padding bytes may stand between the repeated strings, so these are counted instead of
  // comparing the whole output.
  EXPECT_EQ(count_of(one_bytes, "\033[M"), 3u);
  EXPECT_EQ(count_of(one_bytes, "\033[L"), 3u);
}

TEST(terminal_primitives, no_scrolling_without_insertion_and_deletion) {
  const char *terms[] = {"vt100", "nvtest-dl", "dumb"};
  for (const char *term : terms) {
    SCOPED_TRACE(term);
    initialize(term, "20", "12");
    EXPECT_EQ(terminal_can_scroll, 0);
    captured_output out;
    terminal_scroll_terminal(2, 8, 3);
    terminal_scroll_terminal(2, 8, -1);
    EXPECT_EQ(out.finish(), "");
  }
  // xterm is able to scroll, so here it is the amount of 0 alone that must keep the output empty.
  initialize("xterm", "20", "12");
  captured_output out;
  terminal_scroll_terminal(2, 8, 0);
  EXPECT_EQ(out.finish(), "");
}

// Padding follows the number of lines from the row to the bottom, and a
// negative row counts as row 0.
TEST(terminal_primitives, line_deletion_pads_for_the_lines_affected) {
  // With 24 rows, a deletion at row 0 affects 24 lines and one at row 20 affects 4, so the padding
  // must be visibly shorter near the bottom.
  initialize("nvtest-one", "20", "24");
  auto pad_bytes = [](int row) {
    captured_output out;
    terminal_delete_lines(row, 1);
    std::string bytes = out.finish();
    // The padding byte is NUL. It needs this constructor, because a string made from the literal
    // "\0" would be empty.
    return count_of(bytes, std::string(1, '\0'));
  };
  size_t at_top = pad_bytes(0);
  size_t negative = pad_bytes(-3);
  size_t near_bottom = pad_bytes(20);
  EXPECT_GT(at_top, 0u);
  EXPECT_EQ(negative, at_top);
  EXPECT_LT(near_bottom, at_top);

  captured_output out;
  terminal_delete_lines(-3, 1);
  std::string bytes = out.finish();
  // Row 0, column 0 is sent as 1;1, and that cursor motion is six bytes long.
  EXPECT_EQ(bytes.substr(0, 6), "\033[1;1H");
}

// The expectation is a fragment to be found in the output, as padding or a closing string may
// follow it.
struct bell_case {
  const char *term;
  int use_visible;
  const char *contains;
};

TEST(terminal_primitives, bell) {
  const bell_case cases[] = {
      {"xterm", 0, "\a"},       // audible by default
      {"xterm", 1, "\033[?5h"}, // visible when asked and available
      {"nvtest-dl", 1, "\a"},   // asked, but there is no visible bell
      {"nvtest-one", 0, "\a"},  // no "bl": the BEL byte
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.use_visible ? " visible" : " audible"));
    initialize(c.term);
    terminal_use_visible_bell_p = c.use_visible;
    captured_output out;
    terminal_ring_bell();
    std::string bytes = out.finish();
    // The setting is global and is cleared here so that later tests start with the audible bell.
    terminal_use_visible_bell_p = 0;
    EXPECT_NE(bytes.find(c.contains), std::string::npos) << escape(bytes);
    // Cases that expect the BEL byte must also not flash the screen. The visible xterm case is
    // left out of this check.
    if (!c.use_visible || std::string(c.contains) == "\a") {
      EXPECT_EQ(bytes.find("\033[?5h"), std::string::npos);
    }
  }
}

namespace hook_record {
// The hooks are plain function pointers and carry no data of their own, so they share this list,
// which also keeps the order of the calls.
std::vector<std::string> calls;
void goto_xy(int x, int y) {
  calls.push_back("goto " + std::to_string(x) + "," + std::to_string(y));
}
void put_text(const char *s) {
  calls.push_back(std::string("text ") + s);
}
void scroll(int s, int e, int a) {
  calls.push_back("scroll " + std::to_string(s) + "," + std::to_string(e) + "," +
                  std::to_string(a));
}
} // namespace hook_record

TEST(terminal_primitives, hooks_replace_the_primitives) {
  initialize("xterm", "20", "12");
  hook_record::calls.clear();
  terminal_goto_xy_hook = hook_record::goto_xy;
  terminal_put_text_hook = hook_record::put_text;
  terminal_scroll_terminal_hook = hook_record::scroll;
  captured_output out;
  terminal_goto_xy(4, 5);
  terminal_put_text("abc");
  terminal_scroll_terminal(1, 3, 1);
  std::string bytes = out.finish();
  // The hooks are global, and later tests need the real primitives back.
  terminal_goto_xy_hook = nullptr;
  terminal_put_text_hook = nullptr;
  terminal_scroll_terminal_hook = nullptr;
  // A hook takes the place of the primitive entirely, so nothing may reach standard output.
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(hook_record::calls, (std::vector<std::string>{"goto 4,5", "text abc", "scroll 1,3,1"}));
}

// Runs prep and unprep with a pseudo-terminal as standard input.
class terminal_modes : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    struct termios modes;
    ASSERT_EQ(tcgetattr(slave_, &modes), 0);
    // Known values for the characters prep is expected to disable, so that the test can tell both
    // the disabling and the restoring.
    modes.c_cc[VINTR] = 127;
    modes.c_cc[VQUIT] = 127;
    modes.c_cc[VLNEXT] = 22;
    // These flags are switched on explicitly, so that clearing them is a visible change whatever
    // the driver's defaults are.
    modes.c_lflag |= ICANON | ECHO | ISIG;
    modes.c_iflag |= ICRNL | IXON;
    modes.c_oflag |= ONLCR | OPOST;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &modes), 0);
    saved_stdin_ = dup(0);
    // Descriptor 0 and slave_ now refer to the same terminal, so modes set through standard input
    // can be read back through slave_.
    dup2(slave_, 0);
  }
  void TearDown() override {
    dup2(saved_stdin_, 0);
    close(saved_stdin_);
    close(slave_);
    close(master_);
  }
  struct termios current() {
    struct termios t;
    tcgetattr(slave_, &t);
    return t;
  }
  int master_ = -1, slave_ = -1, saved_stdin_ = -1;
};

TEST_F(terminal_modes, prep_makes_keys_arrive_one_by_one_and_unprep_restores) {
  initialize("xterm");
  struct termios before = current();
  captured_output out;
  terminal_prep_terminal();
  std::string prep_bytes = out.finish();
  struct termios during = current();

  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
  // Signals from the keyboard stay enabled, so the suspend character still works. Interrupt and
  // quit are stopped by disabling their characters instead.
  EXPECT_NE(during.c_lflag & ISIG, 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON | ISTRIP | INLCR | IGNCR), 0u);
  EXPECT_EQ(during.c_oflag & (ONLCR | OCRNL), 0u);
  // A read returns as soon as one byte is there, and no timer cuts it short.
  EXPECT_EQ(during.c_cc[VMIN], 1);
  EXPECT_EQ(during.c_cc[VTIME], 0);
  EXPECT_EQ(during.c_cc[VINTR], _POSIX_VDISABLE);
  EXPECT_EQ(during.c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_EQ(during.c_cc[VLNEXT], _POSIX_VDISABLE);
  // The suspend character is left as it was, unlike the three above.
  EXPECT_EQ(during.c_cc[VSUSP], before.c_cc[VSUSP]);
  // Keypad and screen start strings, keypad first.
  size_t keypad = prep_bytes.find("\033[?1h\033=");
  size_t screen = prep_bytes.find("\033[?1049h");
  EXPECT_NE(keypad, std::string::npos) << escape(prep_bytes);
  EXPECT_NE(screen, std::string::npos) << escape(prep_bytes);
  EXPECT_LT(keypad, screen);

  captured_output out2;
  terminal_unprep_terminal();
  std::string unprep_bytes = out2.finish();
  struct termios after = current();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cc[VINTR], 127);
  EXPECT_EQ(after.c_cc[VQUIT], 127);
  EXPECT_EQ(after.c_cc[VLNEXT], 22);
  EXPECT_NE(unprep_bytes.find("\033[?1l\033>"), std::string::npos) << escape(unprep_bytes);
  EXPECT_NE(unprep_bytes.find("\033[?1049l"), std::string::npos) << escape(unprep_bytes);
}

// Does nothing when called; its address is what the next test looks for.
void winch_marker(int) {}

// SIGWINCH is ignored only while the screen is switched.
TEST_F(terminal_modes, start_and_end_strings_give_SIGWINCH_its_handler_back) {
  initialize("xterm");
  struct sigaction mine {
  }, previous{}, now{};
  mine.sa_handler = winch_marker;
  sigemptyset(&mine.sa_mask);
  sigaction(SIGWINCH, &mine, &previous);
  captured_output out;
  terminal_prep_terminal();
  // A null new action makes sigaction report the current one without changing it.
  sigaction(SIGWINCH, nullptr, &now);
  bool after_prep = now.sa_handler == winch_marker;
  terminal_unprep_terminal();
  sigaction(SIGWINCH, nullptr, &now);
  bool after_unprep = now.sa_handler == winch_marker;
  out.finish();
  sigaction(SIGWINCH, &previous, nullptr);
  EXPECT_TRUE(after_prep);
  EXPECT_TRUE(after_unprep);
}

TEST_F(terminal_modes, empty_start_string_still_sends_the_keypad_string) {
  initialize("nvtest-one");
  captured_output out;
  terminal_prep_terminal();
  std::string bytes = out.finish();
  captured_output out2;
  terminal_unprep_terminal();
  std::string end_bytes = out2.finish();
  // An exact comparison, so the empty screen string must add nothing to the keypad string. On the
  // way out there is no screen end string at all.
  EXPECT_EQ(bytes, "\033[?1h\033=");
  EXPECT_EQ(end_bytes, "\033[?1l\033>");
}

TEST(terminal_modes_without_terminal, prep_on_a_file_changes_nothing_and_does_not_fail) {
  initialize("xterm");
  // Keys read from a file part-way through it: prep and unprep must leave its
  // bytes, its position and its flags alone, and still send the start and end
  // strings of the screen.
  char name[] = "/tmp/terminal-input-XXXXXX";
  int file = mkstemp(name);
  ASSERT_GE(file, 0);
  const std::string keys = "abcdef";
  ASSERT_EQ(write(file, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  ASSERT_EQ(lseek(file, 2, SEEK_SET), 2);
  int flags_before = fcntl(file, F_GETFL);
  int saved = dup(0);
  dup2(file, 0);
  captured_output out;
  terminal_prep_terminal();
  std::string prep_bytes = out.finish();
  captured_output out2;
  terminal_unprep_terminal();
  std::string unprep_bytes = out2.finish();
  off_t position = lseek(0, 0, SEEK_CUR);
  int flags_after = fcntl(0, F_GETFL);
  dup2(saved, 0);
  close(saved);
  std::ifstream in(name, std::ios::binary);
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  close(file);
  unlink(name);

  EXPECT_EQ(contents, keys);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(flags_after, flags_before);
  EXPECT_NE(prep_bytes.find("\033[?1h\033="), std::string::npos) << escape(prep_bytes);
  EXPECT_NE(prep_bytes.find("\033[?1049h"), std::string::npos) << escape(prep_bytes);
  EXPECT_NE(unprep_bytes.find("\033[?1l\033>"), std::string::npos) << escape(unprep_bytes);
  EXPECT_NE(unprep_bytes.find("\033[?1049l"), std::string::npos) << escape(unprep_bytes);
}

// Signal recording.  The test process gives SIGINT and SIGUSR1 previous
// actions of its own, so that letting them take their previous effect is
// seen instead of ending the tests.
namespace signal_record {
// A log in order of occurrence, shared by the hooks below, against which the tests compare whole
// sequences.
std::vector<std::string> events;
// The handler may write this type safely. Adding to the event list could allocate memory, which a
// handler must not do, so prep turns the flag into an event later.
volatile sig_atomic_t previous_int = 0;
void previous_int_handler(int) {
  previous_int = previous_int + 1;
}
// Having a handler at all is the point, since the default action of SIGUSR1 ends the process.
void previous_usr1_handler(int) {}
int new_sizes = 0;
int redisplays = 0;
bool blocked_during_redisplay = false;
bool raise_during_redisplay = false;
void new_size(int w, int h) {
  new_sizes++;
  events.push_back("new_size " + std::to_string(w) + "x" + std::to_string(h));
}
void redisplay() {
  redisplays++;
  events.push_back("redisplay");
  sigset_t now;
  // With a null set this call changes nothing and just reports the signals blocked now.
  sigprocmask(SIG_BLOCK, nullptr, &now);
  blocked_during_redisplay = sigismember(&now, SIGWINCH) && sigismember(&now, SIGINT) &&
                             sigismember(&now, SIGTSTP) && sigismember(&now, SIGUSR1);
  if (raise_during_redisplay) {
    // Cleared before raising, so that one request gives one signal. Otherwise each redisplay would
    // cause another, and the loop in TearDown would not end.
    raise_during_redisplay = false;
    raise(SIGWINCH);
  }
}
void prep() {
  // The event is logged just before "prep", so its place in the list shows that the previous
  // handler ran earlier than prep.
  if (previous_int) events.push_back("previous int ran");
  previous_int = 0;
  events.push_back("prep");
}
void unprep() {
  events.push_back("unprep");
}
void size() {
  events.push_back("size");
}
void goto_xy(int x, int y) {
  events.push_back("goto " + std::to_string(x) + "," + std::to_string(y));
}
void clear_eol() {
  events.push_back("clear_eol");
}
void clear_screen() {
  events.push_back("clear_screen");
}
} // namespace signal_record

class signal_recording : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // These handlers must be in place before initialize_info_signal_handler, which keeps the
    // actions it finds as the previous ones. This happens once for the whole suite.
    signal(SIGINT, signal_record::previous_int_handler);
    signal(SIGUSR1, signal_record::previous_usr1_handler);
    initialize_info_signal_handler();
  }
  void SetUp() override {
    using namespace signal_record;
    // The size hook merely logs and leaves these values alone, which is why the tests expect
    // "new_size 50x24" and a last row of 23.
    screenwidth = 50;
    screenheight = 24;
    events.clear();
    new_sizes = redisplays = 0;
    signals_new_screen_size_hook = new_size;
    signals_redisplay_hook = redisplay;
    terminal_prep_terminal_hook = prep;
    terminal_unprep_terminal_hook = unprep;
    terminal_get_screen_size_hook = size;
    terminal_goto_xy_hook = goto_xy;
    terminal_clear_to_eol_hook = clear_eol;
    terminal_clear_screen_hook = clear_screen;
  }
  void TearDown() override {
    // Some tests end with a signal still recorded. It is worked off while the hooks are in place,
    // so that it reaches neither the next test nor the real primitives.
    while (signals_process_pending()) {
    }
    signals_new_screen_size_hook = nullptr;
    signals_redisplay_hook = nullptr;
    terminal_prep_terminal_hook = nullptr;
    terminal_unprep_terminal_hook = nullptr;
    terminal_get_screen_size_hook = nullptr;
    terminal_goto_xy_hook = nullptr;
    terminal_clear_to_eol_hook = nullptr;
    terminal_clear_screen_hook = nullptr;
  }
  static bool wakeup_readable() {
    struct pollfd p {};
    p.fd = signals_wakeup_fd();
    p.events = POLLIN;
    // A timeout of 0 looks without waiting, and poll takes nothing out of the descriptor.
    return poll(&p, 1, 0) == 1;
  }
};

TEST_F(signal_recording, the_handler_only_records) {
  EXPECT_EQ(info_signal_pending_p(), 0);
  EXPECT_FALSE(wakeup_readable());
  raise(SIGWINCH);
  EXPECT_EQ(info_signal_pending_p(), 1);
  EXPECT_TRUE(wakeup_readable());
  // No hook has run yet: the work is left to signals_process_pending.
  EXPECT_TRUE(signal_record::events.empty());
  int fd = signals_wakeup_fd();
  int flags = fcntl(fd, F_GETFD);
  // Programs started later do not inherit the descriptor, and reading it while it is empty does
  // not block.
  EXPECT_NE(flags & FD_CLOEXEC, 0);
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(signal_recording, repeated_resizes_make_one_relayout) {
  raise(SIGWINCH);
  raise(SIGWINCH);
  raise(SIGUSR1);
  // The result is 1 when there was work and 0 when there was none, as the second call shows. Three
  // signals of two kinds share a single relayout.
  EXPECT_EQ(signals_process_pending(), 1);
  EXPECT_EQ(signal_record::new_sizes, 1);
  EXPECT_EQ(signal_record::redisplays, 1);
  EXPECT_EQ(info_signal_pending_p(), 0);
  EXPECT_FALSE(wakeup_readable());
  EXPECT_EQ(signals_process_pending(), 0);
  EXPECT_EQ(signal_record::redisplays, 1);
}

TEST_F(signal_recording, resize_restores_prepares_then_lays_out_and_redraws) {
  raise(SIGWINCH);
  signals_process_pending();
  // The first "goto 0,0", "unprep" and "prep" belong to the signal's own handling. The relayout
  // starts at the second "goto 0,0" and asks for the size while the terminal is restored.
  EXPECT_EQ(signal_record::events,
            (std::vector<std::string>{"goto 0,0", "unprep", "prep", "goto 0,0", "unprep", "size",
                                      "prep", "new_size 50x24", "clear_screen", "redisplay"}));
  EXPECT_TRUE(signal_record::blocked_during_redisplay);
  sigset_t now;
  sigprocmask(SIG_BLOCK, nullptr, &now);
  // The block seen during the redisplay must be lifted again when the work is done.
  EXPECT_FALSE(sigismember(&now, SIGWINCH));
}

TEST_F(signal_recording, interrupt_takes_its_previous_effect_between_unprep_and_prep) {
  raise(SIGINT);
  signals_process_pending();
  // An interrupt first goes to the last row, 24 - 1 = 23, and clears it before the terminal is
  // restored. From "goto 0,0" on, the relayout is the same as for a resize.
  EXPECT_EQ(signal_record::events,
            (std::vector<std::string>{"goto 0,23", "clear_eol", "unprep", "previous int ran",
                                      "prep", "goto 0,0", "unprep", "size", "prep",
                                      "new_size 50x24", "clear_screen", "redisplay"}));
  // Our handler is back: the next interrupt is recorded again.
  raise(SIGINT);
  EXPECT_EQ(info_signal_pending_p(), 1);
}

TEST_F(signal_recording, a_signal_during_the_work_waits_for_the_next_turn) {
  signal_record::raise_during_redisplay = true;
  raise(SIGWINCH);
  signals_process_pending();
  // The signal raised in the redisplay is blocked at that moment, so it does not start a second
  // redisplay in the same turn. Its handler records it once the block is lifted, which leaves one
  // pending.
  EXPECT_EQ(signal_record::redisplays, 1);
  EXPECT_EQ(info_signal_pending_p(), 1);
  EXPECT_TRUE(wakeup_readable());
  signals_process_pending();
  EXPECT_EQ(signal_record::redisplays, 2);
}

TEST_F(signal_recording, installing_again_keeps_the_original_previous_actions) {
  // At this point the current action is already the recording handler. Saving that as the previous
  // action would lose previous_int_handler.
  initialize_info_signal_handler();
  raise(SIGINT);
  signals_process_pending();
  bool ran = false;
  // Presence in the list is enough here, as the exact order is covered by the interrupt test.
  for (const auto &e : signal_record::events)
    ran = ran || e == "previous int ran";
  EXPECT_TRUE(ran);
}

} // namespace
