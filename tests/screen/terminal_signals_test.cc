// Suspend, interrupt and resize in a real pseudo-terminal, with a small
// program that uses only the terminal and signal modules.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_state;

// Modes as a shell leaves them, but with DEL as the interrupt character, so
// that disabling it while the program runs is seen.
pty_options options_with(const char *term, int rows, int cols) {
  pty_options options;
  options.rows = rows;
  options.cols = cols;
  options.environment = {std::string("TERM=") + term, "LC_ALL=C", "HOME=/nonexistent"};
  options.setup_modes = [](struct termios &modes) {
    modes.c_lflag |= ICANON | ECHO | ISIG;
    modes.c_cc[VINTR] = 127;
  };
  return options;
}

// ISIG has to stay on so that the suspend key still raises its signal, while the interrupt
// character alone is disabled. This is stricter than checking line editing and echo.
bool prepared(const struct termios &modes) {
  return (modes.c_lflag & (ICANON | ECHO)) == 0 && (modes.c_lflag & ISIG) != 0 &&
         modes.c_cc[VINTR] == _POSIX_VDISABLE;
}

// Comparing with the whole mask demands both bits; a plain nonzero test would accept just one of
// them.
bool restored(const struct termios &modes) {
  return (modes.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO) && modes.c_cc[VINTR] == 127;
}

// The row carries the probe's counters, so an exact match tells which drawing is on the screen,
// not just that something was drawn. The screen must have at least one row.
auto first_row_is(const std::string &text) {
  return [text](const screen_state &s) { return s.lines[0] == text; };
}

TEST(terminal_in_pty, start_prepares_and_q_restores) {
  pty_session pty;
  ASSERT_TRUE(pty.start({TERMINAL_PROBE_BIN}, options_with("xterm", 6, 40)));
  ASSERT_TRUE(pty.wait_for(first_row_is("size 40x6 relayouts 0 redraws 1")));
  pty.wait_idle();
  EXPECT_TRUE(screen_test::screen_matches(pty.screen(), R"(
  |size 40x6 relayouts 0 redraws 1
 >|
  |
  |
  |
# |----------------------------------------
cursor 1,0
)"));
  struct termios modes;
  ASSERT_TRUE(pty.modes(&modes));
  EXPECT_TRUE(prepared(modes));

  // DEL is an ordinary key now.
  pty.send("\x7f");
  ASSERT_TRUE(pty.wait_for([](const screen_state &s) { return s.lines[2] == "key 127"; }));
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
  ASSERT_TRUE(pty.modes(&modes));
  EXPECT_TRUE(restored(modes));
}

TEST(terminal_in_pty, resize_lays_out_again_at_the_new_size) {
  pty_session pty;
  ASSERT_TRUE(pty.start({TERMINAL_PROBE_BIN}, options_with("xterm", 6, 40)));
  ASSERT_TRUE(pty.wait_for(first_row_is("size 40x6 relayouts 0 redraws 1")));
  pty.wait_idle();
  pty.resize(8, 36);
  ASSERT_TRUE(pty.wait_for(first_row_is("size 36x8 relayouts 1 redraws 2")))
      << screen_test::format_screen(pty.screen());
  pty.wait_idle();
  EXPECT_TRUE(screen_test::screen_matches(pty.screen(), R"(
  |size 36x8 relayouts 1 redraws 2
 >|
  |
  |
  |
  |
  |
# |------------------------------------
cursor 1,0
)"));
  struct termios modes;
  ASSERT_TRUE(pty.modes(&modes));
  EXPECT_TRUE(prepared(modes));
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(terminal_in_pty, suspend_restores_the_terminal_and_continue_redraws) {
  pty_session pty;
  ASSERT_TRUE(pty.start({TERMINAL_PROBE_BIN}, options_with("xterm", 6, 40)));
  ASSERT_TRUE(pty.wait_for(first_row_is("size 40x6 relayouts 0 redraws 1")));
  pty.wait_idle();
  size_t before = pty.output().size();

  pty.send("\x1a"); // the suspend key
  ASSERT_TRUE(pty.wait_stopped());
  pty.wait_idle();
  struct termios modes;
  ASSERT_TRUE(pty.modes(&modes));
  EXPECT_TRUE(restored(modes));
  // The last row was cleared before the screen and keypad were given back.
  std::string stop_bytes = pty.output().substr(before);
  size_t clear_last = stop_bytes.find("\033[6;1H\033[K");
  size_t leave_screen = stop_bytes.find("\033[?1049l");
  EXPECT_NE(clear_last, std::string::npos);
  EXPECT_NE(leave_screen, std::string::npos);
  EXPECT_LT(clear_last, leave_screen);

  // Meanwhile the size changed; continuing redraws at the new size.
  pty.resize(7, 32);
  pty.send_signal(SIGCONT);
  ASSERT_TRUE(pty.wait_for([](const screen_state &s) {
    return s.lines[0].rfind("size 32x7 relayouts", 0) == 0;
  })) << screen_test::format_screen(pty.screen());
  pty.wait_idle();
  screen_state s = pty.screen();
  EXPECT_TRUE(s.row_inverse(6)) << screen_test::format_screen(s);
  ASSERT_TRUE(pty.modes(&modes));
  EXPECT_TRUE(prepared(modes));
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(terminal_in_pty, interrupt_ends_the_program_with_the_terminal_restored) {
  // vt100 has no alternate screen, so the cleared last row stays visible.
  pty_session pty;
  pty_options options = options_with("vt100", 5, 36);
  options.setup_modes = [](struct termios &modes) {
    modes.c_lflag |= ICANON | ECHO | ISIG;
    modes.c_cc[VINTR] = 3;
  };
  ASSERT_TRUE(pty.start({TERMINAL_PROBE_BIN}, options));
  ASSERT_TRUE(pty.wait_for(first_row_is("size 36x5 relayouts 0 redraws 1")))
      << screen_test::format_screen(pty.screen());
  pty.wait_idle();
  pty.send("\x03");
  EXPECT_EQ(pty.wait_exit(), 128 + SIGINT);
  EXPECT_TRUE(screen_test::screen_matches(pty.screen(), R"(
  |size 36x5 relayouts 0 redraws 1
  |
  |
  |
 >|
cursor 4,0
)"));
  struct termios modes;
  ASSERT_TRUE(pty.modes(&modes));
  EXPECT_NE(modes.c_lflag & ICANON, 0u);
  EXPECT_NE(modes.c_lflag & ECHO, 0u);
}

TEST(terminal_in_pty, an_ignored_interrupt_redraws_and_goes_on) {
  pty_session pty;
  ASSERT_TRUE(pty.start({TERMINAL_PROBE_BIN, "--ignore-int"}, options_with("xterm", 6, 40)));
  ASSERT_TRUE(pty.wait_for(first_row_is("size 40x6 relayouts 0 redraws 1")));
  pty.wait_idle();
  pty.send_signal(SIGINT);
  ASSERT_TRUE(pty.wait_for(first_row_is("size 40x6 relayouts 1 redraws 2")))
      << screen_test::format_screen(pty.screen());
  struct termios modes;
  ASSERT_TRUE(pty.modes(&modes));
  EXPECT_TRUE(prepared(modes));
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(terminal_in_pty, dumb_terminal_is_refused) {
  pty_session pty;
  ASSERT_TRUE(pty.start({TERMINAL_PROBE_BIN}, options_with("dumb", 6, 40)));
  // The probe returns 1 before it prepares the terminal or draws.
  EXPECT_EQ(pty.wait_exit(), 1);
  EXPECT_NE(pty.output().find("dumb terminal"), std::string::npos);
}

} // namespace
