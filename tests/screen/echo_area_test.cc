// Questions in the echo area on a real terminal: the line as typed and
// edited with the cursor at point (the search command asks with a plain
// read), bracketed notes and their removal; completion (the menu-item
// command) with the common prefix, the "*Completions*" window that comes and
// goes, the small window that lends itself to the list, and refused answers.
#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using screen_test::format_screen;
using screen_test::has_row_starting;
using screen_test::last_row_is;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_matches;
using screen_test::screen_state;
using screen_test::start_reader;

const std::string fixture = std::string(FIXTURES_DIR) + "/echo/echo.info";

using screen_test::temp_folder;

pty_options reader_options(const temp_folder &home, int rows, int cols = 60) {
  return screen_test::reader_pty_options(home, rows, cols, true);
}

auto last_row_starts(const std::string &text) {
  return [text](const screen_state &s) {
    return !s.lines.empty() && s.lines.back().compare(0, text.size(), text) == 0;
  };
}

bool has_row(const screen_state &s, const std::string &text) {
  for (const auto &line : s.lines)
    if (line == text) return true;
  return false;
}

// The reader on the echo fixture, with the steps of a question.
class echo_session : public ::testing::Test {
protected:
  void start(int rows) {
    ASSERT_TRUE(start_reader(pty, {NODEVIEW_BIN, "-f", fixture}, reader_options(home, rows),
                             "-----Info: (echo.info)Top"));
  }
  // Sends keys and waits until the screen is quiet again.
  void keys(const std::string &k) {
    pty.send(k);
    pty.wait_idle();
  }
  // Starts a question with the command's key; returns the prompt as shown,
  // with the blank that ends it (the harness drops trailing blanks).
  std::string ask(const std::string &key) {
    std::string before = pty.screen().lines.back();
    pty.send(key);
    pty.wait_for([&](const screen_state &s) { return s.lines.back() != before; });
    pty.wait_idle();
    return pty.screen().lines.back() + " ";
  }
  void quit() {
    pty.send("\x07\x07q");
    EXPECT_EQ(pty.wait_exit(), 0);
  }

  temp_folder home;
  pty_session pty;
};

class echo_read : public echo_session {};
class echo_completion : public echo_session {};

std::string rtrim(std::string text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

// The search command asks for its string with a plain read.
TEST_F(echo_read, the_line_is_edited_with_the_cursor_at_point) {
  start(10);
  std::string prompt = ask("s");
  const int p = static_cast<int>(prompt.size());
  struct step {
    const char *keys;
    const char *text;
    int column; // of the cursor, from the end of the prompt
  };
  const step steps[] = {
      {"abc", "abc", 3},
      {"\x02\x02", "abc", 1},          // C-b C-b
      {"X", "aXbc", 2},                // inserted at point
      {"\x1b\t", "aX\tbc", -1},        // M-TAB: a TAB up to the next multiple of 8
      {"\x7f", "aXbc", 2},             // DEL takes the TAB away
      {"\x01\x14", "aXbc", 0},         // C-a C-t: nothing before point
      {"\x05\x14", "aXcb", 4},         // C-e C-t swaps the last two
      {"\x01\x0b", "", 0},             // C-a C-k
      {"\x19", "aXcb", 4},             // C-y
      {"\x1b\x62\x1b\x62", "aXcb", 0}, // M-b M-b
      {"\x07", "", 0},                 // C-g empties the line
  };
  for (const step &s : steps) {
    SCOPED_TRACE(s.keys);
    keys(s.keys);
    screen_state screen = pty.screen();
    std::string text = s.text;
    int column = p + s.column;
    size_t tab = text.find('\t');
    if (tab != std::string::npos) {
      int at = p + static_cast<int>(tab);
      int next = (at / 8 + 1) * 8;
      text.replace(tab, 1, std::string(static_cast<size_t>(next - at), ' '));
      column = next;
    }
    EXPECT_EQ(screen.lines.back(), rtrim(prompt + text)) << format_screen(screen);
    EXPECT_EQ(screen.cursor_row, 9);
    EXPECT_EQ(screen.cursor_col, column);
  }
  // C-g on the empty line ends the question.
  keys("\x07");
  EXPECT_TRUE(pty.wait_for(last_row_is("Quit"))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST_F(echo_read, a_note_goes_after_two_seconds) {
  start(10);
  std::string prompt = ask("s");
  keys("ab\x19"); // C-y with an empty kill ring
  EXPECT_TRUE(pty.wait_for(last_row_is(prompt + "ab [Kill ring is empty]"), 1500))
      << format_screen(pty.screen());
  // No key: the note goes by itself, and the cursor is behind the text.
  EXPECT_TRUE(pty.wait_for(last_row_is(prompt + "ab"), 5000)) << format_screen(pty.screen());
  pty.wait_idle();
  EXPECT_EQ(pty.screen().cursor_col, static_cast<int>(prompt.size()) + 2);
  quit();
}

TEST_F(echo_read, a_note_goes_at_the_next_key) {
  start(10);
  std::string prompt = ask("s");
  keys("ab\x19");
  keys("c");
  EXPECT_EQ(pty.screen().lines.back(), prompt + "abc");
  quit();
}

// A key without a binding in the echo area is named in a note.
TEST_F(echo_read, an_undefined_key_is_named_in_a_note) {
  start(10);
  std::string prompt = ask("s");
  keys("ab\x0e"); // C-n
  EXPECT_TRUE(pty.wait_for(last_row_is(prompt + "ab [`C-n' is invalid]"), 1500))
      << format_screen(pty.screen());
  keys("c");
  EXPECT_EQ(pty.screen().lines.back(), prompt + "abc");
  quit();
}

// Prompt and text wider than the screen: the echo area shows the screen
// line that holds point, and the cursor stays in the echo area.
TEST_F(echo_read, a_line_wider_than_the_screen_shows_the_part_with_point) {
  start(10);
  std::string prompt = ask("s");
  std::string text;
  for (int i = 0; i < 7; i++)
    text += "word" + std::to_string(i) + "-xyz";
  keys(text);
  screen_state at_end = pty.screen();
  EXPECT_EQ(at_end.cursor_row, 9) << format_screen(at_end);
  EXPECT_NE(at_end.lines.back().find("word6-xyz"), std::string::npos) << format_screen(at_end);
  EXPECT_EQ(at_end.lines.back().find(prompt), std::string::npos) << format_screen(at_end);
  // Back at the start: the prompt is shown again.
  keys("\x01");
  screen_state at_start = pty.screen();
  EXPECT_EQ(at_start.lines.back().compare(0, prompt.size(), prompt), 0) << format_screen(at_start);
  EXPECT_EQ(at_start.cursor_row, 9);
  EXPECT_EQ(at_start.cursor_col, static_cast<int>(prompt.size()));
  quit();
}

TEST_F(echo_completion, completion_lists_in_a_window_of_its_own_that_goes_at_the_end) {
  start(12);
  keys("m");
  ASSERT_TRUE(pty.wait_for(last_row_starts("Menu item"))) << format_screen(pty.screen());
  // The harness drops the blank that ends the prompt.
  std::string prompt = pty.screen().lines.back() + " ";
  keys("alp\t");
  EXPECT_EQ(pty.screen().lines.back(), prompt + "Alpha");
  keys("\t");
  screen_state listed = pty.screen();
  EXPECT_TRUE(has_row(listed, "3 completions:")) << format_screen(listed);
  EXPECT_TRUE(has_row(listed, "Alpha one    Alpha two    Alphabet")) << format_screen(listed);
  EXPECT_TRUE(has_row_starting(listed, "-----Info: *Completions*")) << format_screen(listed);
  // The node stays above the list.
  EXPECT_TRUE(has_row_starting(listed, "-----Info: (echo.info)Top")) << format_screen(listed);
  EXPECT_EQ(listed.cursor_row, 11);
  // SPC right after the list goes on where a label has a space.
  keys(" ");
  EXPECT_EQ(pty.screen().lines.back(), prompt + "Alpha");
  EXPECT_EQ(pty.screen().cursor_col, static_cast<int>(prompt.size()) + 6);
  // A full redraw shows the same screen.
  screen_state spaced = pty.screen();
  keys("\x0c");
  EXPECT_TRUE(screen_matches(pty.screen(), format_screen(spaced)));
  // t leaves one match, which is accepted.
  keys("t\r");
  screen_state chosen = pty.screen();
  EXPECT_TRUE(has_row_starting(chosen, "-----Info: (echo.info)Alpha two")) << format_screen(chosen);
  EXPECT_FALSE(has_row_starting(chosen, "-----Info: *Completions*")) << format_screen(chosen);
  EXPECT_FALSE(has_row(chosen, "3 completions:")) << format_screen(chosen);
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST_F(echo_completion, a_small_window_shows_the_list_until_the_question_ends) {
  start(7); // one window of 5 lines: too small to split
  keys("m");
  ASSERT_TRUE(pty.wait_for(last_row_starts("Menu item"))) << format_screen(pty.screen());
  keys("alp\t\t");
  screen_state listed = pty.screen();
  EXPECT_TRUE(has_row(listed, "3 completions:")) << format_screen(listed);
  EXPECT_TRUE(has_row_starting(listed, "-----Info: *Completions*")) << format_screen(listed);
  EXPECT_FALSE(has_row_starting(listed, "-----Info: (echo.info)Top")) << format_screen(listed);
  // C-g on the typed text gives the window its node back; the question goes on.
  keys("\x07");
  screen_state back = pty.screen();
  EXPECT_TRUE(has_row_starting(back, "-----Info: (echo.info)Top")) << format_screen(back);
  EXPECT_TRUE(last_row_starts("Menu item")(back)) << format_screen(back);
  keys("\x07");
  EXPECT_TRUE(pty.wait_for(last_row_is("Quit"))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST_F(echo_completion, a_refused_answer_shows_a_note_and_the_question_goes_on) {
  start(10);
  keys("m");
  ASSERT_TRUE(pty.wait_for(last_row_starts("Menu item"))) << format_screen(pty.screen());
  std::string prompt = pty.screen().lines.back() + " ";
  keys("zz\r");
  EXPECT_TRUE(pty.wait_for(last_row_is(prompt + "zz [No completions]"), 1500))
      << format_screen(pty.screen());
  keys("\x01\x0b"
       "beta\r");
  EXPECT_TRUE(pty.wait_for([](const screen_state &s) {
    return has_row_starting(s, "-----Info: (echo.info)Beta");
  })) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

} // namespace
