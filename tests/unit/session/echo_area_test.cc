// The echo-area line editor driven through the real command loop: editing
// on the byte buffer and its 255-byte limit, the kill ring, abort, notes,
// nested reads and the calling window.
#include "info/session/echo-area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/unit/session/echo_test_support.h"

namespace {

using namespace echo_test;

// The control constants hold the letter's code with the upper three bits cleared: 'a' is 0x61 and
// gives 0x01, 'y' is 0x79 and gives 0x19.
constexpr const char *C_a = "\x01";
constexpr const char *C_b = "\x02";
constexpr const char *C_d = "\x04";
constexpr const char *C_e = "\x05";
constexpr const char *C_f = "\x06";
constexpr const char *C_k = "\x0b";
constexpr const char *C_q = "\x11";
constexpr const char *C_t = "\x14";
constexpr const char *C_y = "\x19";
constexpr const char *DEL = "\x7f";
constexpr const char *RET = "\r";
// A meta key is sent as ESC followed by the key. The literal is split because a hex escape takes
// in all hex digits after it, and b would be read as part of the escape; d and f have the same
// trouble.
constexpr const char *M_b = "\x1b"
                            "b";
constexpr const char *M_f = "\x1b"
                            "f";
constexpr const char *M_d = "\x1b"
                            "d";
constexpr const char *M_y = "\x1b"
                            "y";
constexpr const char *M_DEL = "\x1b\x7f";
constexpr const char *M_TAB = "\x1b\t";
constexpr const char *C_x_DEL = "\x18\x7f";

// Joins key pieces into one script. ESC and a digit have to be passed as separate pieces, or
// joined as separate literals, since "\x1b9" would be a single escape.
std::string keys(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto &p : parts)
    out += p;
  return out;
}

class echo_area : public echo_fixture {};

// One row of the table below: the script for a single read, the text it must return and the number
// of bells it must ring.
struct edit_case {
  const char *name;
  std::string keys;
  std::string expected;
  int bells;
};

TEST_F(echo_area, editing_commands_change_the_typed_bytes) {
  // Many rows type an X just before RET, so that the result also shows where point ended up. With
  // a negative count on transpose, "abcd" with point before d swaps c and d, and point moves back
  // in front of the pair: "abXdc". With a positive count from between a and b, point moves past
  // the pair instead: "baXcd".
  const edit_case cases[] = {
      {"accept", keys({"abc", RET}), "abc", 0},
      {"empty line is an empty string", RET, "", 0},
      {"backward then insert", keys({"abcd", C_b, C_b, "X", RET}), "abXcd", 0},
      {"beginning and end of line", keys({"bc", C_a, "a", C_e, "d", RET}), "abcd", 0},
      {"forward stops at the end", keys({"ab", C_a, "\x1b", "9", C_f, "X", RET}), "abX", 0},
      {"backward stops at the start of the text", keys({"ab", "\x1b", "9", C_b, "X", RET}), "Xab",
       0},
      {"negative count reverses", keys({"abcd", C_a, "\x1b-", "2", C_b, "X", RET}), "abXcd", 0},
      {"words backward", keys({"foo bar baz", M_b, M_b, "X", RET}), "foo Xbar baz", 0},
      {"word forward from the start", keys({"foo bar", C_a, M_f, "X", RET}), "fooX bar", 0},
      {"word forward over punctuation", keys({"--foo--bar", C_a, M_f, M_f, "X", RET}),
       "--foo--barX", 0},
      {"delete at point", keys({"abc", C_a, C_d, RET}), "bc", 0},
      {"delete at the end does nothing", keys({"abc", C_d, RET}), "abc", 0},
      {"rubout", keys({"abc", DEL, RET}), "ab", 0},
      {"rubout at the start does nothing", keys({"abc", C_a, DEL, RET}), "abc", 0},
      {"rubout with an argument kills", keys({"abc", "\x1b", "2", DEL, C_a, C_y, RET}), "bca", 0},
      {"delete with an argument kills 3 bytes",
       keys({"abcdef", C_a, "\x1b", "3", C_d, C_e, C_y, RET}), "defabc", 0},
      {"transpose at the end swaps the last two", keys({"abc", C_t, RET}), "acb", 0},
      {"transpose at the start does nothing", keys({"abc", C_a, C_t, RET}), "abc", 0},
      {"transpose inside moves point on", keys({"abcd", C_a, C_f, C_t, "X", RET}), "baXcd", 0},
      {"transpose with a negative count moves back",
       keys({"abcd", C_b, "\x1b-", "1", C_t, "X", RET}), "abXdc", 0},
      {"transpose of one byte does nothing", keys({"a", C_t, RET}), "a", 0},
      {"quoted insert takes any key", keys({"a", C_q, C_a, "b", RET}),
       "a\x01"
       "b",
       0},
      {"tab insert", keys({"a", M_TAB, "b", RET}), "a\tb", 0},
      {"kill line", keys({"abc def", C_a, C_f, C_f, C_f, C_k, RET}), "abc", 0},
      {"backward kill line", keys({"abc def", C_b, C_b, C_x_DEL, RET}), "ef", 0},
      {"kill word keeps point", keys({"foo bar", C_a, M_d, "X", RET}), "X bar", 0},
      {"backward kill word", keys({"foo bar", M_DEL, "X", RET}), "foo X", 0},
      {"abort empties a non-empty line and goes on", keys({"abc", abort_key, "xy", RET}), "xy", 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so the count has to be cleared for each row. The kill
    // ring does carry over from row to row; the rows that yank therefore kill something first.
    bells = 0;
    std::optional<std::string> result = read(c.keys);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.expected);
    EXPECT_EQ(bells, c.bells);
  }
}

TEST_F(echo_area, abort_on_an_empty_line_yields_none) {
  EXPECT_FALSE(read(abort_key).has_value());
  // The first abort finds "abc" and just empties the line; the second finds it empty and ends the
  // read.
  EXPECT_FALSE(read(keys({"abc", abort_key, abort_key})).has_value());
  // A plain C-g reaches the read too.
  EXPECT_FALSE(read("\x07").has_value());
  EXPECT_EQ(info_aborted_echo_area, 0);
  // The next read starts afresh.
  EXPECT_EQ(read(keys({"ok", RET})), "ok");
}

TEST_F(echo_area, the_read_restores_the_calling_window_and_the_loop_state) {
  // The kill at the end of the line removes nothing but still counts as a kill, so there is kill
  // state to be cleared by the time the read returns.
  EXPECT_EQ(read(keys({"abc", C_k, RET})), "abc");
  EXPECT_EQ(active_window, caller);
  EXPECT_EQ(ea_last_executed_command, nullptr);
  EXPECT_EQ(echo_area_last_command_was_kill, 0);
  EXPECT_EQ(the_echo_area->node, &input_line_node);
}

TEST_F(echo_area, prompt_and_text_hold_at_most_255_bytes) {
  std::string prompt(20, 'p');
  std::string text(236, 'x');
  // The prompt shares the limit with the text: 20 + 236 is 256, one byte too many. The last x is
  // refused with a bell and 255 - 20 = 235 stay.
  std::optional<std::string> result = read(text + RET, prompt.c_str());
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, std::string(235, 'x'));
  EXPECT_EQ(bells, 1);
  // The end offset counts from the start of the buffer, prompt included.
  EXPECT_EQ(input_line_end, 255);
  EXPECT_EQ(input_line[input_line_size - 1], '\n');
}

TEST_F(echo_area, an_overlong_prompt_leaves_room_for_input) {
  std::string prompt(300, 'p');
  // The prompt is cut to leave one byte for typing, so "a" fits and "b" rings the bell.
  std::optional<std::string> result = read(keys({"ab", RET}), prompt.c_str());
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, "a");
  EXPECT_EQ(bells, 1);
}

TEST_F(echo_area, consecutive_kills_form_one_entry) {
  // Forward kill of "def", then a backward kill of "abc" in front of it.
  EXPECT_EQ(read(keys({"abcdef", C_b, C_b, C_b, C_k, C_x_DEL, C_y, RET})), "abcdef");
  EXPECT_EQ(kill_ring_index, 1);
  EXPECT_EQ(kill_ring[0], "abcdef");

  // A motion in between starts a new entry.
  kill_ring.clear();
  // The fixture clears the ring between tests, not within one, so both indexes are reset by hand
  // together with the entries.
  kill_ring_index = kill_ring_loc = 0;
  // C_k takes "def", C_b moves point from 3 to 2, and the backward kill takes "ab", leaving "c".
  EXPECT_EQ(read(keys({"abcdef", C_b, C_b, C_b, C_k, C_b, C_x_DEL, RET})), "c");
  EXPECT_EQ(kill_ring_index, 2);
  EXPECT_EQ(kill_ring[0], "def");
  EXPECT_EQ(kill_ring[1], "ab");
  EXPECT_EQ(kill_ring_loc, 1);
}

TEST_F(echo_area, kills_do_not_continue_across_reads) {
  // Each read has a kill as its last command before RET or as its first kill after the typing; had
  // they been joined, the ring would hold one entry instead of two.
  EXPECT_EQ(read(keys({"abc", C_a, C_k, RET})), "");
  EXPECT_EQ(read(keys({"def", C_a, C_k, RET})), "");
  EXPECT_EQ(kill_ring_index, 2);
}

TEST_F(echo_area, an_empty_kill_still_makes_an_entry) {
  EXPECT_EQ(read(keys({"abc", C_k, C_y, RET})), "abc");
  EXPECT_EQ(kill_ring_index, 1);
  EXPECT_EQ(kill_ring[0], "");
}

TEST_F(echo_area, yank_with_an_empty_ring_shows_a_note) {
  EXPECT_EQ(read(keys({"ab", C_y, RET})), "ab");
  bool shown = false;
  // The whole record is searched because the note is gone from the screen by the time the read
  // returns.
  for (const auto &row : echo_rows)
    if (row == "Prompt: ab [Kill ring is empty]") shown = true;
  EXPECT_TRUE(shown);
  // The note goes with the next key.
  ASSERT_FALSE(echo_rows.empty());
  EXPECT_EQ(echo_rows.back(), "Prompt: ab");
}

// Sixteen kills that do not continue one another: the ring keeps kills 2 to
// 16, and yank-pop walks back from the newest, round to the newest again.
TEST_F(echo_area, the_ring_keeps_fifteen_kills_and_yank_pop_cycles) {
  // Typing the next name and going to the line start separate the kills. C_a puts point before the
  // name, so C_k takes all of it and leaves the line empty.
  std::string script;
  for (int i = 1; i <= 16; i++)
    script += "k" + std::to_string(i) + C_a + C_k;
  EXPECT_EQ(read(script + RET), "");
  ASSERT_EQ(kill_ring_index, 15);
  // With fifteen slots, kill i lands in slot (i - 1) % 15: k16 overwrites k1 in slot 0, k2 stays
  // in slot 1 and k15 in slot 14.
  EXPECT_EQ(kill_ring[0], "k16");
  EXPECT_EQ(kill_ring[1], "k2");
  EXPECT_EQ(kill_ring[14], "k15");

  struct pops {
    int count;
    const char *expected;
  };
  // Counted from slot 0, one pop wraps back to slot 14 (k15), two reach slot 13 (k14), fourteen
  // reach slot 1 (k2), and fifteen are back at k16.
  const pops cases[] = {{0, "k16"}, {1, "k15"}, {2, "k14"}, {14, "k2"}, {15, "k16"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.count);
    // Puts the ring's position back on k16, so that each row counts its pops from the newest kill
    // wherever the row before left it.
    kill_ring_loc = 0;
    std::string pop_keys = C_y;
    for (int i = 0; i < c.count; i++)
      pop_keys += M_y;
    // The angle brackets show that a pop replaces just the text of the previous yank and leaves
    // point behind the new text.
    EXPECT_EQ(read(keys({"<", pop_keys, ">", RET})), std::string("<") + c.expected + ">");
  }

  // A seventeenth kill replaces entry 1, the oldest.
  EXPECT_EQ(read(keys({"k17", C_a, C_k, RET})), "");
  EXPECT_EQ(kill_ring[1], "k17");
  EXPECT_EQ(kill_ring_loc, 1);
}

TEST_F(echo_area, yank_pop_only_after_a_yank) {
  EXPECT_EQ(read(keys({"ab", C_a, C_k, "x", M_y, RET})), "x");
  // The ring now holds "ab" and "cd". The motion after the yank makes the pop void; otherwise "ab"
  // would have come in.
  EXPECT_EQ(read(keys({"cd", C_a, C_k, "y", C_y, C_b, M_y, RET})), "ycd");
}

// A yank cut short by the full line: yank-pop takes away only what it put in.
TEST_F(echo_area, yank_pop_after_a_shortened_yank_keeps_the_text_before_it) {
  // 248 bytes of prompt and "zz" make 250, leaving room for five of the six killed bytes. The pop
  // must take out those five: removing six, the length of the entry, would eat a z. The ring has
  // one entry, so the same shortened text comes back.
  std::string prompt(248, 'p');
  std::optional<std::string> result =
      read(keys({"abcdef", C_a, C_k, "zz", C_y, M_y, RET}), prompt.c_str());
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, "zzabcde");
}

TEST_F(echo_area, the_cursor_follows_point_after_a_wide_byte_goes) {
  std::vector<long> columns;
  probe = [&] { columns.push_back(window_get_cursor_column(the_echo_area)); };
  std::string probe_key(1, key_probe);
  // "P: a<TAB>b": the TAB runs from column 4 to 8.
  EXPECT_EQ(read(keys({"a", M_TAB, "b", C_b, probe_key, DEL, probe_key, RET}), "P: "), "ab");
  ASSERT_EQ(columns.size(), 2u);
  // Once the TAB is rubbed out, b and point with it move from column 8 to column 4.
  EXPECT_EQ(columns[0], 8);
  EXPECT_EQ(columns[1], 4);
  EXPECT_EQ(echo_rows.back(), "P: ab");
}

TEST_F(echo_area, a_note_stands_behind_the_text_until_the_next_key) {
  // The message has two lines to show that the note uses the first one alone.
  action = [] { inform_in_echo_area("Hello\nsecond line"); };
  std::string action_key(1, key_action);
  EXPECT_EQ(read(keys({"abc", C_b, action_key, "d", RET})), "abdc");
  std::vector<std::string> wanted = {"Prompt: abc [Hello]", "Prompt: abdc"};
  bool found = false;
  // A row is recorded when it differs from the one before, so neighbouring entries are successive
  // states of the line: first with the note, then without it, before the d shows up.
  for (size_t i = 0; i + 1 < echo_rows.size(); i++)
    if (echo_rows[i] == wanted[0] && echo_rows[i + 1] == "Prompt: abc") found = true;
  EXPECT_TRUE(found);
  EXPECT_EQ(echo_rows.back(), wanted[1]);
}

TEST_F(echo_area, a_note_never_writes_past_the_line) {
  std::string prompt(200, 'p');
  std::string long_message(400, 'm');
  action = [&] { inform_in_echo_area(long_message.c_str()); };
  std::string text(54, 't'); // end at 254: not even the brackets fit
  std::optional<std::string> result = read(text + std::string(1, key_action) + RET, prompt.c_str());
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, text);
  EXPECT_EQ(input_line[input_line_size - 1], '\n');

  std::string shorter(50, 't'); // end at 250: room for " [m]\n" and a little
  action = [&] {
    inform_in_echo_area(long_message.c_str());
    // Checked inside the action, while the note is still in the buffer; after the read it would be
    // too late to see an overrun by the note.
    EXPECT_EQ(input_line[input_line_size - 1], '\n');
  };
  EXPECT_EQ(read(shorter + std::string(1, key_action) + RET, prompt.c_str()), shorter);
  bool found = false;
  // The 400 m's are cut to three. Prompt and text take 250 columns; on the 80-column screen each
  // full line shows 79 of them, so 250 - 3 * 79 = 13 t's are on the last line.
  for (const auto &row : echo_rows)
    if (row == std::string(13, 't') + " [mmm]") found = true; // the screen line of point
  EXPECT_TRUE(found);
}

TEST_F(echo_area, a_note_outside_a_read_follows_what_the_line_holds) {
  EXPECT_EQ(read(keys({"abc", RET}), "P: "), "abc");
  // Drops the rows drawn during the read, so that a match can come from the note alone. Outside a
  // read the bracket follows the text without a space.
  echo_rows.clear();
  inform_in_echo_area("Note");
  EXPECT_NE(std::find(echo_rows.begin(), echo_rows.end(), "P: abc[Note]"), echo_rows.end());
}

TEST_F(echo_area, a_nested_read_gives_the_outer_read_back_as_it_was) {
  std::optional<std::string> inner;
  std::string before, after;
  int point_before = -1, point_after = -1;
  const char *prompt_after = nullptr;
  window *active_after = nullptr;
  const reference_list *items_after = nullptr;
  int must_complete_after = -1;
  reference_list items = labels({"alpha"});
  action = [&] {
    // Copies the whole buffer, not just the typed part, so the comparison also covers the prompt
    // and the bytes behind the text.
    before.assign(input_line, input_line_size);
    point_before = input_line_point;
    // Values other than the defaults are set before the inner read, so that restoring them can be
    // told apart from merely clearing them.
    echo_area_completion_items = &items;
    echo_area_must_complete_p = 1;
    inner = info_read_in_echo_area(active_window, "Inner: ");
    after.assign(input_line, input_line_size);
    point_after = input_line_point;
    prompt_after = input_line_prompt;
    active_after = active_window;
    items_after = echo_area_completion_items;
    must_complete_after = echo_area_must_complete_p;
  };
  std::string action_key(1, key_action);
  const char *outer_prompt = "Outer: ";
  // The inner read uses up the keys through the first RET. The X then goes in at the outer point,
  // between b and c. Comparing prompt_after with outer_prompt below compares pointers, so the
  // outer prompt's own pointer must be back, not a copy of its text.
  EXPECT_EQ(read(keys({"abc", C_b, action_key, "inner text", RET, "X", RET}), outer_prompt),
            "abXc");
  ASSERT_TRUE(inner);
  EXPECT_EQ(*inner, "inner text");
  EXPECT_EQ(before, after);
  EXPECT_EQ(point_before, point_after);
  EXPECT_EQ(prompt_after, outer_prompt);
  EXPECT_EQ(active_after, the_echo_area);
  // The outer read's completion state came back, and it ends in its window.
  EXPECT_EQ(items_after, &items);
  EXPECT_EQ(must_complete_after, 1);
  EXPECT_EQ(active_window, caller);
  // The list is local to this test and SetUp does not reset these two globals, so a later test
  // would otherwise find a dangling pointer.
  echo_area_completion_items = nullptr;
  echo_area_must_complete_p = 0;
  EXPECT_TRUE(pushed_echo_areas.empty());
}

// The outer read's last command was a kill and then a yank: the inner read
// neither continues that kill nor pops that yank.
TEST_F(echo_area, a_nested_read_starts_with_nothing_pending) {
  std::optional<std::string> inner;
  action = [&] { inner = info_read_in_echo_area(active_window, "Inner: "); };
  std::string action_key(1, key_action);
  // In the inner read M_y does nothing, then x is typed and killed, so that read returns an empty
  // string. The last RET ends the outer read, whose yanked "ab" is untouched.
  EXPECT_EQ(read(keys({"ab", C_a, C_k, C_y, action_key, M_y, "x", C_a, C_k, RET, RET})), "ab");
  ASSERT_TRUE(inner);
  EXPECT_EQ(*inner, "");
  EXPECT_EQ(kill_ring_index, 2);
  EXPECT_EQ(kill_ring[0], "ab");
  EXPECT_EQ(kill_ring[1], "x");

  // A kill right before the inner read: the inner read's first kill is an
  // entry of its own.
  EXPECT_EQ(read(keys({"cd", C_a, C_k, action_key, C_k, RET, RET})), "");
  // The ring still holds two entries from the first half; "cd" and the inner read's empty kill add
  // two more.
  EXPECT_EQ(kill_ring_index, 4);
  EXPECT_EQ(kill_ring[2], "cd");
  EXPECT_EQ(kill_ring[3], "");
}

TEST_F(echo_area, a_nested_read_that_is_aborted_leaves_the_outer_going) {
  // Starts with a value, so that finding none afterwards proves the inner read ran and was
  // aborted.
  std::optional<std::string> inner = "unset";
  action = [&] { inner = info_read_in_echo_area(active_window, "Inner: "); };
  std::string action_key(1, key_action);
  EXPECT_EQ(read(keys({"ab", action_key, "zz", abort_key, abort_key, "c", RET})), "abc");
  EXPECT_FALSE(inner.has_value());
}

TEST_F(echo_area, a_deleted_calling_window_is_replaced) {
  // Two windows; the read is called from the upper one, which a shrinking
  // screen then deletes.
  window *lower = window_make_window(nullptr);
  ASSERT_NE(lower, nullptr);
  action = [] { window_new_screen_size(80, 8); };
  std::string action_key(1, key_action);
  EXPECT_EQ(read(keys({"a", action_key, RET})), "a");
  ASSERT_NE(windows, nullptr);
  EXPECT_EQ(windows->next, nullptr);
  // The checks go through the window list, since the fixture's caller pointer refers to the
  // deleted window.
  EXPECT_EQ(active_window, windows);
  EXPECT_EQ(calling_window, windows);
}

TEST_F(echo_area, quitting_inside_a_read_returns_the_text_as_accepted) {
  action = [] { quit_info_immediately = 1; };
  std::string action_key(1, key_action);
  // The script has no RET, so the read can end only through the quit flag. If it went on, it would
  // run out of keys and the exit handler would stop the program with status 3.
  EXPECT_EQ(read(keys({"abc", action_key})), "abc");
  quit_info_immediately = 0;
}

} // namespace
