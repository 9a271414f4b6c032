// Redisplay: the bytes it sends are played on a virtual terminal of the same
// size, and the screen read back is compared with what the windows hold and
// with a full redraw of the same state.

#include "info/screen/display.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "info/document/nodes.h"
#include "info/screen/echo.h"
#include "info/screen/layout.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "tests/screen/screen_harness.h"

namespace {

// Everything written to standard output while fn runs.
std::string capture(const std::function<void()> &fn) {
  // Text already sitting in stdio's buffer belongs to the time before fn, so it is flushed first;
  // otherwise it would end up in the temporary file and count as fn's output.
  std::fflush(stdout);
  FILE *file = tmpfile();
  // The swap is made on descriptor 1 and not on the stdout stream, so bytes sent with write() are
  // caught as well as those sent through stdio. The duplicate in saved is what brings the real
  // output back afterwards.
  int saved = dup(1);
  dup2(fileno(file), 1);
  fn();
  // This flush has to come while descriptor 1 still leads to the file. After the dup2 below, the
  // buffered tail of fn's output would go to the real standard output and be missing from the
  // result.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string bytes;
  // Descriptors made by dup2 share one file offset, which now stands at the end of what fn wrote,
  // so reading has to start again from the beginning.
  rewind(file);
  char buffer[4096];
  size_t n;
  // Each block is appended with its byte count, so NUL bytes in the output survive.
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
    bytes.append(buffer, n);
  fclose(file);
  return bytes;
}

// Makes terminal output readable in failure messages: ESC becomes \E and other control bytes take
// caret form by flipping bit 6, so 7 gives ^G (7 ^ 64 = 71) and 127 gives ^? (127 ^ 64 = 63).
// Bytes from 128 up pass unchanged, which keeps UTF-8 text legible.
std::string escape(const std::string &bytes) {
  std::string out;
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

// Counts matches that do not overlap, since the search resumes behind the whole match. The needle
// must not be empty: find would then return the same position again and the loop would not end.
size_t count_of(const std::string &haystack, const std::string &needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    n++;
  return n;
}

// A node together with the bytes it shows. n.text points into this object's own string, so the
// object has to stay where it was built and outlive each window that shows it; a copy would still
// point at the buffer of the original.
struct text_node {
  std::string text;
  node n;
  text_node(const std::string &t, const std::string &name = "Top") : text(t) {
    n.text = text.data();
    n.length = static_cast<long>(text.size());
    n.name = name;
    n.source_path = "/docs/test.info";
  }
};

// Numbering starts at 0, so with the top line at 0 and nothing wrapped, screen row i of a window
// at the top of the screen reads "line i". Several tests use this to tell which rows were drawn.
std::string numbered_lines(int count, const char *word = "line") {
  std::string s;
  for (int i = 0; i < count; i++)
    s += std::string(word) + " " + std::to_string(i) + "\n";
  return s;
}

int keys_after = -1; // lines drawn before a key "arrives"; -1 never
// Counts down one per call and then stays at 0, so once the key has arrived it keeps waiting. With
// keys_after at 3, three calls answer 0 and the fourth and later ones answer 1.
int key_waiting() {
  if (keys_after < 0) return 0;
  if (keys_after == 0) return 1;
  keys_after--;
  return 0;
}

// One screen: the terminal description, the windows, the model and a
// virtual terminal that has seen every byte sent so far.
class display_test : public ::testing::Test {
protected:
  // The order matters: the size is taken from COLUMNS and LINES when the terminal is initialized,
  // and the windows and the display model are then built for that same size. The two assertions
  // stop the setup if the terminal settled on other dimensions.
  void start(const char *term, int cols, int rows) {
    setenv("COLUMNS", std::to_string(cols).c_str(), 1);
    setenv("LINES", std::to_string(rows).c_str(), 1);
    // Whatever initialization sends is caught and dropped, because the virtual terminal that would
    // play it does not exist yet.
    capture([&] { terminal_initialize_terminal(term); });
    ASSERT_EQ(screenwidth, cols);
    ASSERT_EQ(screenheight, rows);
    vt_ = std::make_unique<screen_test::virtual_terminal>(rows, cols);
    window_initialize_windows(cols, rows);
    display_initialize_display(cols, rows);
    // The counter, the hook and the inhibit flag are globals that outlive a test, so they are put
    // in a known state here and do not depend on the order in which tests run.
    keys_after = -1;
    display_key_waiting_hook = key_waiting;
    display_inhibited = 0;
  }
  // raw_escapes_p is put back here because a test may end with it at 0. The hook points to a
  // function of these tests, so it is removed before other code can reach it.
  void TearDown() override {
    display_key_waiting_hook = nullptr;
    raw_escapes_p = 1;
    unsetenv("COLUMNS");
    unsetenv("LINES");
  }

  // Runs fn, plays what it sent on the terminal and returns the bytes.
  std::string run(const std::function<void()> &fn) {
    // Use this when the terminal has to follow what was sent. Plain capture() leaves vt_ behind,
    // which suits output that is only inspected, expected to be empty, or played separately.
    std::string bytes = capture(fn);
    vt_->feed(bytes);
    return bytes;
  }
  // The cursor is placed after the drawing because writing rows moves the terminal's cursor; tests
  // that read the cursor position depend on this order.
  std::string redisplay() {
    return run([] {
      display_update_display(windows);
      display_cursor_at_point(active_window);
    });
  }

  // The screen after drawing from scratch: cleared terminal, empty model,
  // every window flagged.  The redraw is also played on the terminal that
  // follows the session, so both stay in step.
  screen_test::screen_state full_redraw() {
    // All three resets are needed: clearing the terminal without emptying the model would let the
    // update skip rows it believes are already shown, and a window without its flag could be left
    // out. The bytes are captured and not run, since they are played on two terminals below.
    std::string bytes = capture([] {
      terminal_clear_screen();
      display_clear_display(the_display);
      window_mark_chain(windows, window_flag_update);
      display_update_display(windows);
      display_cursor_at_point(active_window);
    });
    // This terminal has seen none of the session's bytes, so leftovers on the session's screen
    // cannot hide a row that the redraw failed to send.
    screen_test::virtual_terminal fresh(vt_->rows(), vt_->cols());
    fresh.feed(bytes);
    vt_->feed(bytes);
    return fresh.screen();
  }

  // Draws what changed, then checks that a full redraw shows the same.
  void expect_same_as_full_redraw(const std::string &step) {
    // The incremental screen must be read before full_redraw(), which plays its bytes on vt_ too.
    // As a result each call leaves vt_ showing the full redraw, so a difference found in one step
    // is not carried into the next. On failure the bytes printed are those of the incremental
    // update.
    SCOPED_TRACE(step);
    std::string bytes = redisplay();
    screen_test::screen_state incremental = vt_->screen();
    screen_test::screen_state full = full_redraw();
    EXPECT_EQ(screen_test::format_screen(incremental), screen_test::format_screen(full))
        << escape(bytes);
  }

  std::unique_ptr<screen_test::virtual_terminal> vt_;
};

TEST_F(display_test, first_draw_shows_text_mode_line_and_cursor) {
  start("xterm", 30, 8);
  text_node t("first line\n\tsecond\nthird \001 byte\n");
  window_set_node_of_window(windows, &t.n);
  // "first line" and its newline take bytes 0 to 10 and the tab is byte 11, so 12 is the "s" of
  // "second". The tab fills eight columns, which puts the cursor at row 1, column 8. The expected
  // mode line is cut after exactly 30 columns.
  windows->point = 12;
  redisplay();
  EXPECT_TRUE(screen_test::screen_matches(vt_->screen(), R"(
  |first line
 >|        second
  |third ^A byte
  |
  |
  |
# |-----Info: (test.info)Top, 3 l
  |
cursor 1,8
)"));
}

TEST_F(display_test, second_draw_with_nothing_changed_sends_nothing) {
  start("xterm", 40, 10);
  text_node t(numbered_lines(30));
  window_set_node_of_window(windows, &t.n);
  std::string first = redisplay();
  EXPECT_FALSE(first.empty());
  // Only the drawing is measured here; the cursor placement that redisplay() adds is left out, so
  // an empty string is the right result.
  std::string second = capture([] { display_update_display(windows); });
  EXPECT_EQ(second, "") << escape(second);
}

TEST_F(display_test, unchanged_rows_and_mode_line_are_not_cleared_or_rewritten) {
  start("xterm", 40, 12);
  text_node t("a\nb\nc\n");
  window_set_node_of_window(windows, &t.n);
  redisplay();
  // Setting the flag by hand makes the update visit a window whose rows already match the model.
  // Without it the window would be skipped, as in the previous test, and the counts below would
  // say nothing.
  windows->flags |= window_flag_update;
  std::string again = run([] { display_update_display(windows); });
  // The three text rows are written again; nothing is cleared and the mode
  // line, which did not change, is not sent.
  EXPECT_EQ(count_of(again, "\033[K"), 0u) << escape(again);
  // ESC [ 7 m switches inverse video on, which is how a mode line begins, so counting it counts
  // the mode lines sent.
  EXPECT_EQ(count_of(again, "\033[7m"), 0u) << escape(again);
  EXPECT_EQ(count_of(again, "a"), 1u) << escape(again);
}

TEST_F(display_test, shorter_node_blanks_only_rows_that_held_text) {
  start("xterm", 40, 12);
  text_node long_node(numbered_lines(8)), short_node("one\ntwo\n", "Short");
  window_set_node_of_window(windows, &long_node.n);
  redisplay();
  window_set_node_of_window(windows, &short_node.n);
  std::string bytes = run([] { display_update_display(windows); });
  // Rows 0 and 1 get shorter text and rows 2-7 held text: each is cleared
  // once; rows 8 and 9 were empty and are left alone.
  EXPECT_EQ(count_of(bytes, "\033[K"), 8u) << escape(bytes);
  // Cursor addresses count from 1, so these two sequences would go to rows 8 and 9. The mode line
  // changes as well, from 8 lines to 2, yet the count of eight leaves no room for a clearing of
  // its row.
  EXPECT_EQ(bytes.find("\033[9;1H"), std::string::npos) << escape(bytes);
  EXPECT_EQ(bytes.find("\033[10;1H"), std::string::npos) << escape(bytes);
  expect_same_as_full_redraw("short node");
}

TEST_F(display_test, every_sequence_ends_as_a_full_redraw) {
  start("xterm", 40, 14);
  text_node a(numbered_lines(60, "alpha")), b(numbered_lines(5, "beta"), "Beta");
  // The first line has 65 characters. Wrapped at 40 columns it takes two rows, 39 characters with
  // a mark and then 26, while truncated it takes one, so each wrap toggle below shifts the "gamma"
  // lines by one row.
  std::string wide_text = "a line long enough to wrap around the forty columns of the screen\n" +
                          numbered_lines(30, "gamma");
  text_node c(wide_text, "Gamma");
  window_set_node_of_window(windows, &a.n);
  expect_same_as_full_redraw("first node");

  windows->pagetop = 20;
  windows->point = static_cast<long>(a.text.find("alpha 25"));
  windows->flags |= window_flag_update;
  expect_same_as_full_redraw("scrolled");

  window *second = window_make_window(&b.n);
  ASSERT_NE(second, nullptr);
  expect_same_as_full_redraw("split");

  // Calls that may draw on their own go through run(), so that vt_ receives their bytes; otherwise
  // the comparison that follows would start from a screen that missed them.
  run([] { window_message_in_echo_area("a message for the echo area"); });
  expect_same_as_full_redraw("message");

  window_set_node_of_window(windows, &c.n);
  expect_same_as_full_redraw("long line");

  run([] { window_toggle_wrap(windows); });
  expect_same_as_full_redraw("truncated");

  run([] { window_toggle_wrap(windows); });
  expect_same_as_full_redraw("wrapped again");

  window_change_window_height(second, 2);
  expect_same_as_full_redraw("grown");

  run([] { window_clear_echo_area(); });
  expect_same_as_full_redraw("echo area cleared");

  // The old mode-line row of the first window now shows text.
  window_delete_window(second);
  expect_same_as_full_redraw("deleted");
  screen_test::screen_state s = vt_->screen();
  // With one window left on 14 rows, text takes rows 0 to 11, the mode line row 12 and the echo
  // area row 13. An inverse row anywhere else would be a remnant of the split.
  for (int row = 0; row < 14; row++)
    EXPECT_EQ(s.row_inverse(row), row == 12) << "row " << row;
}

TEST_F(display_test, mode_line_row_that_becomes_text_is_cleared_first) {
  start("xterm", 30, 16);
  text_node t(numbered_lines(40));
  window_set_node_of_window(windows, &t.n);
  window *second = window_make_window(nullptr);
  ASSERT_NE(second, nullptr);
  redisplay();
  // A window's mode line sits directly below its text rows. The row is remembered now because
  // deleting the window takes this geometry away.
  long mode_row = windows->top_row + windows->height;
  ASSERT_TRUE(vt_->screen().row_inverse(static_cast<int>(mode_row)));
  active_window = second;
  window_delete_window(windows);
  // With the top line at 0, screen row r shows line r, so the expected text of the former
  // mode-line row can be computed from its number. The second window shows the same node although
  // it was made with a null one.
  second->pagetop = 0;
  redisplay();
  EXPECT_FALSE(vt_->screen().row_has_inverse(static_cast<int>(mode_row)));
  EXPECT_EQ(vt_->screen().lines[static_cast<size_t>(mode_row)], "line " + std::to_string(mode_row));
}

TEST_F(display_test, key_waiting_stops_the_redraw) {
  start("xterm", 40, 12);
  text_node t(numbered_lines(30));
  window_set_node_of_window(windows, &t.n);
  // Three calls answer 0 and the fourth reports the key, yet rows 0 to 3 are on the screen
  // afterwards: the row at which the key is noticed is still completed. The flag stays set on the
  // window, which is what lets the later update finish the remaining rows.
  keys_after = 3;
  std::string bytes = run([] { display_update_display(windows); });
  EXPECT_EQ(display_was_interrupted_p, 1);
  EXPECT_TRUE(windows->flags & window_flag_update);
  EXPECT_EQ(count_of(bytes, "\033[7m"), 0u) << "mode line drawn: " << escape(bytes);
  screen_test::screen_state s = vt_->screen();
  EXPECT_EQ(s.lines[3], "line 3");
  EXPECT_EQ(s.lines[4], "");

  keys_after = -1;
  expect_same_as_full_redraw("after the key");
  EXPECT_EQ(display_was_interrupted_p, 0);
  EXPECT_FALSE(windows->flags & window_flag_update);
}

TEST_F(display_test, inhibited_display_draws_nothing) {
  start("xterm", 40, 12);
  text_node t(numbered_lines(30));
  window_set_node_of_window(windows, &t.n);
  // An inhibited update is reported through the same variable as one stopped by a key, so a caller
  // can tell from it that the screen is not up to date.
  display_inhibited = 1;
  std::string bytes = capture([] { display_update_display(windows); });
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(display_was_interrupted_p, 1);
  display_inhibited = 0;
}

TEST_F(display_test, scrolling_a_region_moves_model_rows) {
  start("xterm", 20, 14);
  // The model is filled directly, without drawing, because this test looks at how rows move inside
  // the model and only needs the terminal to send something.
  for (int i = 0; i < 14; i++) {
    the_display[static_cast<size_t>(i)]->text = "row " + std::to_string(i);
    the_display[static_cast<size_t>(i)]->columns = 5;
  }
  // Rows 5 to 9 move down by two to 7 to 11, the end of the region being exclusive. Rows 5 and 6
  // become empty, the former rows 10 and 11 are overwritten, and rows 12 and 13 stay in place.
  std::string bytes = capture([] { display_scroll_display(5, 10, 2); });
  EXPECT_FALSE(bytes.empty());
  std::vector<std::string> texts;
  for (auto &row : the_display)
    texts.push_back(row->text);
  const std::vector<std::string> wanted = {"row 0", "row 1", "row 2",  "row 3", "row 4",
                                           "",      "",      "row 5",  "row 6", "row 7",
                                           "row 8", "row 9", "row 12", "row 13"};
  EXPECT_EQ(texts, wanted);

  // The reverse move takes rows 7 to 11 up to 5 to 9 and empties rows 10 and 11. The two rows lost
  // in the first scroll do not come back.
  capture([] { display_scroll_display(7, 12, -2); });
  texts.clear();
  for (auto &row : the_display)
    texts.push_back(row->text);
  const std::vector<std::string> back = {"row 0", "row 1", "row 2",  "row 3", "row 4",
                                         "row 5", "row 6", "row 7",  "row 8", "row 9",
                                         "",      "",      "row 12", "row 13"};
  EXPECT_EQ(texts, back);

  // Out of the model's range nothing is touched outside it.
  capture([] { display_scroll_display(10, 14, 3); });
  // Moving rows 10 to 13 down by three would reach row 16 of a model that ends at row 13; the
  // number of rows must not change because of it.
  EXPECT_EQ(the_display.size(), 14u);
}

TEST_F(display_test, toggling_wrap_moves_surviving_lines) {
  start("xterm", 20, 12);
  text_node t("short 1\na line that is longer than twenty\nshort 2\nshort 3\nshort 4\n");
  window_set_node_of_window(windows, &t.n);
  redisplay();
  // The lines after the long one move up one row, and back down.
  std::string bytes = run([] { window_toggle_wrap(windows); });
  // The long line has 33 characters, so at 20 columns it fills rows 1 and 2 when wrapped and row 1
  // alone when truncated. The sequence goes to row 2, written as 3 because addresses count from 1,
  // and deletes one line; toggling back inserts one at the same place.
  EXPECT_NE(bytes.find("\033[3;1H\033[1M"), std::string::npos) << escape(bytes);
  expect_same_as_full_redraw("truncated");
  bytes = run([] { window_toggle_wrap(windows); });
  EXPECT_NE(bytes.find("\033[3;1H\033[1L"), std::string::npos) << escape(bytes);
  expect_same_as_full_redraw("wrapped");
}

TEST_F(display_test, terminal_without_line_insertion_redraws) {
  start("vt100", 30, 12);
  // The vt100 description offers no line insertion or deletion, so lines that move after a wrap
  // toggle have to be written again. The 45 characters of the long line wrap at 30 columns, which
  // makes sure that the toggle does move something.
  ASSERT_EQ(terminal_can_scroll, 0);
  text_node t("short 1\na line that is longer than the thirty columns\nshort 2\nshort 3\n");
  window_set_node_of_window(windows, &t.n);
  expect_same_as_full_redraw("first");
  run([] { window_toggle_wrap(windows); });
  expect_same_as_full_redraw("truncated");
  // Without the capability the scroll must send nothing at all, so the caller cannot count on rows
  // having moved on the terminal.
  std::string bytes = capture([] { display_scroll_display(2, 5, 1); });
  EXPECT_EQ(bytes, "");
}

TEST_F(display_test, colour_rows_are_cleared_and_attributes_reset) {
  start("xterm", 30, 8);
  // The text switches bold on and does not switch it off, so without a reset from the display code
  // the row "plain" and the mode line would be bold too.
  text_node t("\033[1mbold\nplain\n");
  window_set_node_of_window(windows, &t.n);
  std::string first = redisplay();
  // The attributes are given back after the row with the colour sequence.
  size_t bold = first.find("\033[1mbold");
  ASSERT_NE(bold, std::string::npos) << escape(first);
  // The search starts at the bold text, so a reset sent earlier in the drawing does not satisfy
  // the check.
  EXPECT_NE(first.find("\033[0m", bold), std::string::npos) << escape(first);
  EXPECT_EQ(vt_->screen().lines[0], "bold");

  text_node u("other\nplain\n");
  window_set_node_of_window(windows, &u.n);
  std::string second = run([] { display_update_display(windows); });
  // Row 0 held an escape: cleared before "other" is written.
  size_t clear = second.find("\033[1;1H\033[K");
  EXPECT_NE(clear, std::string::npos) << escape(second);
  EXPECT_LT(clear, second.find("other"));
  expect_same_as_full_redraw("after colour");
}

TEST_F(display_test, escapes_from_a_document_reach_the_terminal_as_text) {
  start("xterm", 60, 8);
  // Four kinds of sequence in one line: a window title, a screen clear, a cursor hide and colours.
  // With raw escapes on, only the colours are passed through, so they leave no characters on the
  // screen; the others must appear in caret form and have no effect.
  text_node t("x\033]0;title\007y \033[2Jz \033[?25lw \033[31mred\033[0m\n");
  window_set_node_of_window(windows, &t.n);
  redisplay();
  EXPECT_EQ(vt_->screen().lines[0], "x^[]0;title^Gy ^[[2Jz ^[[?25lw red");
  raw_escapes_p = 0;
  // Neither the node nor the window has changed, so the new setting would go unnoticed without the
  // flag.
  windows->flags |= window_flag_update;
  redisplay();
  EXPECT_EQ(vt_->screen().lines[0], "x^[]0;title^Gy ^[[2Jz ^[[?25lw ^[[31mred^[[0m");
}

TEST_F(display_test, wide_characters_match_the_terminal) {
  // Character widths depend on the locale. Without a UTF-8 one these bytes would not be read as
  // wide characters at all, so the test is skipped and not failed.
  if (!setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no UTF-8 locale";
  start("xterm", 20, 8);
  // Ten wide characters: nine fit before the last column, the tenth starts
  // the next line.
  std::string line;
  for (int i = 0; i < 10; i++)
    line += "\xe6\x97\xa5";
  text_node t(line + "\nz\n");
  window_set_node_of_window(windows, &t.n);
  // The wide line takes rows 0 and 1, so "z" stands at the start of row 2. Nine characters fill 18
  // columns and the mark goes into column 18, directly after them.
  windows->point = static_cast<long>(t.text.find('z'));
  redisplay();
  screen_test::screen_state s = vt_->screen();
  std::string nine;
  for (int i = 0; i < 9; i++)
    nine += "\xe6\x97\xa5";
  EXPECT_EQ(s.lines[0], nine + "\\");
  EXPECT_EQ(s.lines[1], "\xe6\x97\xa5");
  EXPECT_EQ(s.cursor_row, 2);
  EXPECT_EQ(s.cursor_col, 0);
  // Each of these characters has three bytes and two columns, so byte 3 is where the second one
  // begins.
  windows->point = 3; // second character: column 2
  capture([] { display_cursor_at_point(windows); });
  expect_same_as_full_redraw("wide");
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  setlocale(LC_ALL, "C");
}

TEST_F(display_test, screen_too_small_and_back) {
  start("xterm", 30, 12);
  text_node t(numbered_lines(20));
  window_set_node_of_window(windows, &t.n);
  redisplay();
  // The windows are resized before the model, in the order start() uses. Three rows leave no text
  // row for the window, and its height becomes 0.
  window_new_screen_size(30, 3);
  display_initialize_display(30, 3);
  // The output is caught but not played, since vt_ still has twelve rows. What counts is that
  // drawing and placing the cursor come to an end with a window of height 0.
  std::string bytes = capture([] {
    display_update_display(windows);
    display_cursor_at_point(active_window);
  });
  EXPECT_EQ(windows->height, 0);
  window_new_screen_size(30, 12);
  display_initialize_display(30, 12);
  expect_same_as_full_redraw("back");
  EXPECT_TRUE(vt_->screen().row_inverse(10));
}

TEST_F(display_test, empty_node_puts_the_cursor_on_the_top_row) {
  start("xterm", 30, 12);
  text_node t(numbered_lines(20));
  window_set_node_of_window(windows, &t.n);
  window *second = window_make_window(nullptr);
  ASSERT_NE(second, nullptr);
  text_node empty("", "Empty");
  window_set_node_of_window(second, &empty.n);
  redisplay();
  // redisplay() places the cursor for whichever window is active, so the window with the empty
  // node is asked for by name. It has no line starts, and the cursor has to fall back to the
  // window's own first row.
  std::string bytes = capture([&] { display_cursor_at_point(second); });
  vt_->feed(bytes);
  EXPECT_EQ(vt_->screen().cursor_row, second->top_row);
  EXPECT_EQ(vt_->screen().cursor_col, 0);
  expect_same_as_full_redraw("empty node");
}

// Random text, windows and top lines: whatever happened before, the screen
// is the same as after a full redraw.
TEST_F(display_test, random_changes_end_as_a_full_redraw) {
  if (!setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no UTF-8 locale";
  start("xterm", 24, 16);
  const char *pieces[] = {"word ",    "x",        "\t",
                          "\n",       "\n\n",     "\001",
                          "\033[1m",  "\033[0m",  "\033]2;",
                          "\x7f",     "\xc3\xa9", "\xe6\x97\xa5",
                          "\xc2\x9b", "\033[2J",  "a long run of words that wraps "};
  // The fixed seed makes each run produce the same texts and steps, so the step number in a
  // failure is enough to reproduce it.
  unsigned seed = 777;
  // Unsigned overflow wraps by definition, so the multiplication is well defined. The shift and
  // mask keep bits 16 to 30, giving 0 to 32767.
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) & 0x7fff;
  };
  // The nodes are held by pointer because a text_node must not be moved, which a growing vector of
  // plain objects would do.
  std::vector<std::unique_ptr<text_node>> nodes;
  for (int i = 0; i < 4; i++) {
    std::string text;
    int count = 20 + static_cast<int>(next() % 200);
    for (int k = 0; k < count; k++)
      text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
    nodes.push_back(std::make_unique<text_node>(text, "N" + std::to_string(i)));
  }
  window_set_node_of_window(windows, &nodes[0]->n);
  for (int step = 0; step < 60; step++) {
    // Takes up to two steps along the chain but stops at its last window, so w is not null however
    // few windows there are.
    window *w = windows;
    for (unsigned k = next() % 3; k > 0 && w->next; k--)
      w = w->next;
    switch (next() % 6) {
    case 0:
      run([&] { window_set_node_of_window(w, &nodes[next() % nodes.size()]->n); });
      break;
    case 1:
      // The guard also protects the remainder below from a divisor of 0, as a window showing an
      // empty node has no line starts.
      if (w->line_start_count > 0) {
        w->pagetop = static_cast<int>(next() % static_cast<unsigned>(w->line_start_count));
        w->flags |= window_flag_update;
      }
      break;
    case 2:
      run([&] { window_toggle_wrap(w); });
      break;
    case 3:
      active_window = w;
      // When no further window can be made, w is deleted instead, so windows both come and go over
      // the sixty steps. w must not be used after this; the next step finds its window again from
      // the head of the chain.
      if (!window_make_window(&nodes[next() % nodes.size()]->n)) window_delete_window(w);
      break;
    case 4:
      run([&] { window_message_in_echo_area("step %d \033[31m", step); });
      break;
    case 5:
      // A window may be without a node, and a length of 0 could not serve as a divisor. Point may
      // land on any byte, also in the middle of a multibyte character.
      if (w->node && w->node->length > 0) {
        w->point = static_cast<long>(next() % static_cast<unsigned>(w->node->length));
        active_window = w;
        window_adjust_pagetop(w);
      }
      break;
    }
    expect_same_as_full_redraw("step " + std::to_string(step));
  }
  setlocale(LC_ALL, "C");
}

} // namespace
