// Line layout: printed form of node text, wrapping and truncation, line
// starts, the column map of point's line and the widths used for padding.

#include "info/screen/layout.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/window.h"

namespace {

// One screen line as the layout reports it. columns is the width on the screen and can differ from
// text.size(): "caf" with a two-byte é has 5 bytes and 4 columns.
struct laid_line {
  std::string text;
  size_t columns;
  long start; // offset of the line's first byte in the node
  size_t logical;
};

// The tables fill this by position, so the order of the fields matters: {utf8, 1, 1, 1} turns on
// ISO Latin, raw escapes and the display of malformed characters, in that order.
struct settings {
  const char *locale = "C";
  int iso_latin = 1;
  int raw_escapes = 1;
  int show_malformed = 0;
};

// Sets the locale and three global switches for one case and puts them back when it goes out of
// scope, so cases do not influence one another. win_ points to node_ and node_ into text_, so the
// object must stay in place while the window is used.
class layout_fixture {
public:
  explicit layout_fixture(const settings &s = {}) {
    // A null locale only asks for the current name. The answer is copied into a string because a
    // later setlocale call may overwrite the returned buffer.
    saved_locale_ = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, s.locale);
    saved_ = {nullptr, ISO_Latin_p, raw_escapes_p, show_malformed_multibyte_p};
    ISO_Latin_p = s.iso_latin;
    raw_escapes_p = s.raw_escapes;
    show_malformed_multibyte_p = s.show_malformed;
    // The layout also consults the_screen, for the last screen row and for the width of a newline,
    // so it has to exist before anything is laid out. One left by an earlier test is kept.
    if (!the_screen) window_initialize_windows(80, 24);
  }
  ~layout_fixture() {
    setlocale(LC_ALL, saved_locale_.c_str());
    ISO_Latin_p = saved_.iso_latin;
    raw_escapes_p = saved_.raw_escapes;
    show_malformed_multibyte_p = saved_.show_malformed;
  }

  // A window of the given width showing text, on the screen's first rows.
  window &show(const std::string &text, long width, bool truncate = false) {
    // The string is stored first, because the assignment may move its buffer and node_.text must
    // take the final address. Keeping a copy here lets callers pass temporaries.
    text_ = text;
    node_.text = text_.data();
    node_.length = static_cast<long>(text_.size());
    win_.width = width;
    win_.height = 10;
    win_.top_row = 0;
    win_.flags = truncate ? window_flag_no_wrap : 0;
    win_.node = &node_;
    win_.point = 0;
    win_.pagetop = 0;
    // Line starts depend on the node, the width and the wrap flag, so they are computed after
    // these are set. A test that changes one of them later has to compute them again.
    recalculate_line_starts(&win_);
    return win_;
  }

  std::vector<laid_line> lay_out(const std::string &text, long width, bool truncate = false) {
    show(text, width, truncate);
    std::vector<laid_line> lines;
    // The callback is a plain function pointer, so the lambda captures nothing and gets the
    // fixture through closure. Returning 0 lets the layout go on to the next line.
    size_t n = process_node_text(
        &win_, node_.text, 1,
        [](void *closure, size_t, size_t ll, const char *start, const char *printed, size_t bytes,
           size_t columns) {
          auto *self = static_cast<layout_fixture *>(closure);
          self->collected_.push_back(
              {std::string(printed, bytes), columns, start - self->node_.text, ll});
          return 0;
        },
        this);
    // The swap also leaves collected_ empty, so a second call on the same fixture does not return
    // the lines of the first.
    lines.swap(collected_);
    EXPECT_EQ(n, lines.size());
    return lines;
  }

  window win_;
  node node_;

private:
  std::string text_;
  std::vector<laid_line> collected_;
  std::string saved_locale_;
  settings saved_;
};

std::string describe(const std::vector<laid_line> &lines) {
  std::string s;
  for (const auto &l : lines) {
    s += "[";
    // The unsigned type matters twice: bytes from 0x80 up would be negative in a signed char and
    // miss the second test, and they would print as more than two hex digits.
    for (unsigned char c : l.text) {
      if (c < 0x20 || c >= 0x7f) {
        char hex[8];
        snprintf(hex, sizeof hex, "<%02X>", c);
        s += hex;
      } else {
        s += static_cast<char>(c);
      }
    }
    s += "] " + std::to_string(l.columns) + " cols, start " + std::to_string(l.start) + ", line " +
         std::to_string(l.logical) + "\n";
  }
  return s;
}

struct expected_line {
  std::string text;
  size_t columns;
};

struct printed_case {
  const char *name;
  settings s;
  long width;
  bool truncate;
  std::string text;
  std::vector<expected_line> lines;
};

const char utf8[] = "C.UTF-8";

TEST(layout, printed_form_of_lines) {
  const std::vector<printed_case> cases = {
      {"plain line", {}, 20, false, "abc\n", {{"abc", 3}}},
      {"tab to the next stop", {}, 20, false, "a\tb\n", {{"a       b", 9}}},
      {"tab at a stop", {}, 20, false, "abcdefgh\tb\n", {{"abcdefgh        b", 17}}},
      {"control byte in caret form", {}, 20, false, "a\001b\n", {{"a^Ab", 4}}},
      {"NUL that is no tag", {}, 20, false, std::string("a\0b\n", 4), {{"a^@b", 4}}},
      {"DEL", {}, 20, false, "a\177b\n", {{"a^?b", 4}}},
      {"high byte, ISO Latin on, C locale", {}, 20, false, "caf\xe9\n", {{"caf\xe9", 4}}},
      {"high byte, ISO Latin off, C locale", {"C", 0}, 20, false, "caf\xe9\n", {{"caf\\351", 7}}},
      {"C1 byte always octal",
       {},
       20,
       false,
       "a\x9b"
       "b\n",
       {{"a\\233b", 6}}},
      {"UTF-8 character", {utf8}, 20, false, "caf\xc3\xa9\n", {{"caf\xc3\xa9", 4}}},
      {"UTF-8 character, ISO Latin off",
       {utf8, 0},
       20,
       false,
       "caf\xc3\xa9\n",
       {{"caf\xc3\xa9", 4}}},
      {"lone high byte in UTF-8, ISO Latin on", {utf8}, 20, false, "a\xe9z\n", {{"a\xe9z", 3}}},
      {"lone high byte in UTF-8, ISO Latin off",
       {utf8, 0},
       20,
       false,
       "a\xe9z\n",
       {{"a\\351z", 6}}},
      {"U+0085 in octal", {utf8}, 20, false, "a\xc2\x85z\n", {{"a\\302\\205z", 10}}},
      {"incomplete character at the end, raw",
       {utf8},
       20,
       false,
       "ab\xe2\xa2",
       {{"ab\xe2\xa2", 2}}},
      {"incomplete character at the end, shown",
       {utf8, 1, 1, 1},
       20,
       false,
       "ab\xe2\xa2",
       {{"ab\\342\\242", 10}}},
      {"incomplete character with a C1 byte",
       {utf8},
       20,
       false,
       "ab\xe2\x9b",
       {{"ab\\342\\233", 10}}},
      {"inline tag takes no room",
       {},
       20,
       false,
       std::string("ab\0\b[index-entry x\0\b]cd\n", 24),
       {{"abcd", 4}}},
      {"colour sequences pass raw",
       {},
       20,
       false,
       "\033[1mab\033[0m \033[38;5;123mc\033[m\n",
       {{"\033[1mab\033[0m \033[38;5;123mc\033[m", 4}}},
      {"colour sequence as text without raw escapes",
       {"C", 1, 0},
       20,
       false,
       "\033[1mab\n",
       {{"^[[1mab", 7}}},
      {"CSI that is no colour", {}, 20, false, "\033[2Jx\n", {{"^[[2Jx", 6}}},
      {"OSC", {}, 30, false, "\033]0;title\007x\n", {{"^[]0;title^Gx", 13}}},
      {"seventeen parameters are too many",
       {},
       60,
       false,
       "\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m\n",
       {{"^[[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m", 37}}},
      {"sixteen parameters pass",
       {},
       60,
       false,
       "\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1mx\n",
       {{"\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1mx", 1}}},
      {"width - 1 characters fit", {}, 5, false, "abcd\n", {{"abcd", 4}}},
      {"width characters wrap", {}, 5, false, "abcde\n", {{"abcd\\", 5}, {"e", 1}}},
      {"long line wrapped",
       {},
       6,
       false,
       "abcdefghijkl\nz\n",
       {{"abcde\\", 6}, {"fghij\\", 6}, {"kl", 2}, {"z", 1}}},
      {"long line truncated", {}, 6, true, "abcdefghijkl\nz\n", {{"abcde$", 6}, {"z", 1}}},
      {"tab that does not fit ends the line without a mark",
       {},
       10,
       false,
       "abcdefgh\tXY\n",
       {{"abcdefgh", 8}, {"XY", 2}}},
      {"tab that does not fit, truncating",
       {},
       10,
       true,
       "abcdefgh\tXY\n",
       {{"abcdefgh", 8}, {"XY", 2}}},
      {"caret form split at the last column",
       {},
       10,
       false,
       "abcdefgh\001Z\n",
       {{"abcdefgh^\\", 10}, {"AZ", 2}}},
      {"octal form split", {"C", 0}, 6, false, "abc\xe9z\n", {{"abc\\3\\", 6}, {"51z", 3}}},
      {"printed form wider than the window",
       {utf8, 1, 1, 1},
       5,
       false,
       "\xf0\x9f\x98",
       {{"\\360\\", 5}, {"\\237\\", 5}, {"\\230", 4}}},
      {"text without a final newline", {}, 20, false, "ab\ncd", {{"ab", 2}, {"cd", 2}}},
      {"carriage return ends a line", {}, 20, false, "ab\rcd\n", {{"ab", 2}, {"cd", 2}}},
      {"empty lines", {}, 20, false, "\n\nx\n", {{"", 0}, {"", 0}, {"x", 1}}},
      {"wide characters",
       {utf8},
       7,
       false,
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n",
       {{"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", 6}}},
      {"wide character that does not fit starts the next line",
       {utf8},
       6,
       false,
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n",
       {{"\xe6\x97\xa5\xe6\x9c\xac\\", 5}, {"\xe8\xaa\x9e", 2}}},
      {"combining mark takes no column", {utf8}, 20, false, "e\xcc\x81z\n", {{"e\xcc\x81z", 2}}},
      // Runs of plain text meeting the window's edge and other characters.
      {"'$', '@' and '`' are plain text", {}, 6, false, "a$@`bcd\n", {{"a$@`b\\", 6}, {"cd", 2}}},
      {"'$', '@' and '`' in UTF-8", {utf8}, 6, false, "a$@`bcd\n", {{"a$@`b\\", 6}, {"cd", 2}}},
      {"wide character right after a run that fills the line",
       {utf8},
       6,
       false,
       "abcd\xe6\x97\xa5x\n",
       {{"abcd\\", 5}, {"\xe6\x97\xa5x", 3}}},
      {"run after a carried octal form",
       {"C", 0},
       6,
       false,
       "abcd\xe9wxyz\n",
       {{"abcd\\\\", 6}, {"351wx\\", 6}, {"yz", 2}}},
      {"run after a multibyte character",
       {utf8},
       5,
       false,
       "\xc3\xa9"
       "abcdef\n",
       {{"\xc3\xa9"
         "abc\\",
         5},
        {"def", 3}}},
      {"run up to a colour sequence at the edge",
       {},
       5,
       false,
       "abcd\033[1mef\n",
       {{"abcd\033[1m\\", 5}, {"ef", 2}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    layout_fixture f(c.s);
    auto lines = f.lay_out(c.text, c.width, c.truncate);
    std::vector<laid_line> wanted;
    for (const auto &l : c.lines)
      wanted.push_back({l.text, l.columns, 0, 0});
    bool same = lines.size() == wanted.size();
    for (size_t i = 0; same && i < lines.size(); i++)
      same = lines[i].text == wanted[i].text && lines[i].columns == wanted[i].columns;
    EXPECT_TRUE(same) << "got:\n" << describe(lines) << "wanted:\n" << describe(wanted);
  }
}

TEST(layout, line_starts_and_logical_lines) {
  struct case_ {
    const char *name;
    long width;
    bool truncate;
    std::string text;
    std::vector<long> starts;
    std::vector<long> logical;
  };
  // In the first case each row holds five characters and a mark, so rows start at 0, 5 and 10, and
  // "z" follows the newline at byte 12. The logical number rises only after a newline, so the
  // three rows of the long line share 0. Truncating leaves out the starts 5 and 10.
  const std::vector<case_> cases = {
      {"wrapped", 6, false, "abcdefghijkl\nz\n", {0, 5, 10, 13}, {0, 0, 0, 1}},
      {"truncated keeps the newline count", 6, true, "abcdefghijkl\nz\nq", {0, 13, 15}, {0, 1, 2}},
      {"split caret form: next line starts after it", 10, false, "abcdefgh\001Z\n", {0, 9}, {0, 0}},
      {"tab that does not fit", 10, true, "abcdefgh\tXY\n", {0, 9}, {0, 0}},
      {"inline tag at the start of a line",
       20,
       false,
       std::string("a\n\0\b[x\0\b]b\n", 11),
       {0, 2},
       {0, 1}},
      {"final newline adds no line", 20, false, "a\nb\n", {0, 2}, {0, 1}},
      {"empty node", 20, false, "", {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    layout_fixture f;
    window &w = f.show(c.text, c.width, c.truncate);
    ASSERT_EQ(w.line_start_count, static_cast<long>(c.starts.size()));
    // The vector has one entry more than there are lines, a null pointer that marks the end, so
    // even an empty node has one entry.
    ASSERT_EQ(w.line_starts.size(), c.starts.size() + 1);
    EXPECT_EQ(w.line_starts.back(), nullptr);
    for (size_t i = 0; i < c.starts.size(); i++) {
      EXPECT_EQ(w.line_starts[i] - w.node->text, c.starts[i]) << "line " << i;
      EXPECT_EQ(w.logical_line_numbers[i], c.logical[i]) << "line " << i;
    }
  }
}

TEST(layout, no_continuation_mark_on_the_last_screen_row) {
  layout_fixture f;
  window &w = f.show("abcdefghij\n", 6);
  // The window is moved to the bottom row of the screen after its line starts were computed; the
  // layout looks at the position anew for each line. Anywhere else the first line would read
  // "abcde\".
  w.top_row = the_screen->height - 1;
  std::vector<std::string> lines;
  process_node_text(
      &w, w.node->text, 0,
      [](void *closure, size_t, size_t, const char *, const char *printed, size_t bytes, size_t) {
        static_cast<std::vector<std::string> *>(closure)->emplace_back(printed, bytes);
        return 0;
      },
      &lines);
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0], "abcde");
}

TEST(layout, callback_stops_the_layout) {
  layout_fixture f;
  window &w = f.show("a\nb\nc\nd\n", 20);
  int calls = 0;
  size_t n = process_node_text(
      &w, w.node->text, 0,
      [](void *closure, size_t pl, size_t, const char *, const char *, size_t, size_t) {
        ++*static_cast<int *>(closure);
        // A result other than 0 ends the layout at the second line. That line still counts, so the
        // returned number is 2 and the callback is not called for "c" and "d".
        return pl == 1 ? 1 : 0;
      },
      &calls);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(calls, 2);
}

TEST(layout, narrow_windows_make_progress) {
  // A window narrower than a character's printed form still lays out every
  // byte, one screen line at a time.
  layout_fixture f({utf8});
  // The first character needs two columns in a window of one, so it cannot fit on any line. The
  // layout must put it out anyway and move on, or it would try the same character for ever; width
  // 0 below is the extreme case.
  auto lines = f.lay_out("\xe6\x97\xa5x\001\n", 1);
  EXPECT_GE(lines.size(), 3u) << describe(lines);
  lines = f.lay_out("ab\n", 0);
  EXPECT_EQ(lines.size(), 3u) << describe(lines);
}

TEST(layout, point_line_and_logical_to_physical) {
  layout_fixture f;
  window &w = f.show("abcdefghijkl\nz\nlast\n", 6); // lines start at 0, 5, 10, 13, 15
  struct case_ {
    long point;
    int line;
  };
  // Byte 12 is the newline of the long line and still belongs to its third row, which starts at
  // 10. Byte 19 is the final newline, on the last row.
  for (const case_ &c : std::vector<case_>{{0, 0}, {4, 0}, {5, 1}, {12, 2}, {13, 3}, {19, 4}}) {
    w.point = c.point;
    EXPECT_EQ(window_line_of_point(&w), c.line) << "point " << c.point;
  }
  // A top line after point does not hide point's line.
  w.pagetop = 4;
  w.point = 6;
  EXPECT_EQ(window_line_of_point(&w), 1);

  EXPECT_EQ(window_log_to_phys_line(&w, 0), 0u);
  EXPECT_EQ(window_log_to_phys_line(&w, 1), 3u);
  EXPECT_EQ(window_log_to_phys_line(&w, 2), 4u);
  EXPECT_EQ(window_log_to_phys_line(&w, 3), 5u); // the line past the end
  EXPECT_EQ(window_log_to_phys_line(&w, 9), 0u);
  EXPECT_EQ(window_physical_lines(w.node), 4);
  EXPECT_EQ(window_physical_lines(nullptr), 0);
}

TEST(layout, column_map_of_point_line) {
  struct case_ {
    const char *name;
    settings s;
    std::string text;
    long point;
    long column;
    long moved_point; // point after window_get_cursor_column
  };
  // In the tag case bytes 1 to 7 are the tag, so point 8 is the "b" in column 1. A point inside a
  // multibyte character is moved back to the first byte of that character, which is why the table
  // also lists where point ends up.
  const std::vector<case_> cases = {
      {"plain", {}, "abc\n", 2, 2, 2},
      {"on the newline: after the last character", {}, "abc\n", 3, 3, 3},
      {"after a tab", {}, "a\tb\n", 2, 8, 2},
      {"inside a tab", {}, "a\tb\n", 1, 1, 1},
      {"caret form", {}, "\001b\n", 1, 2, 1},
      {"after an inline tag", {}, std::string("a\0\b[x\0\b]b\n", 10), 8, 1, 8},
      {"after a colour sequence", {}, "\033[1mab\n", 5, 1, 5},
      {"inside a wide character", {utf8}, "\xe6\x97\xa5z\n", 1, 0, 0},
      {"after a wide character", {utf8}, "\xe6\x97\xa5z\n", 3, 2, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    layout_fixture f(c.s);
    window &w = f.show(c.text, 40);
    w.point = c.point;
    EXPECT_EQ(window_get_cursor_column(&w), c.column);
    EXPECT_EQ(w.point, c.moved_point);
  }
}

TEST(layout, goal_and_end_of_line) {
  layout_fixture f;
  window &w = f.show("ab\tc\nxyz", 40);
  // The tab covers columns 2 to 7, so a goal of 5 lands on the tab itself at offset 2 and column 8
  // is the "c". A goal beyond the text stops at the newline.
  w.point = 0;
  EXPECT_EQ(window_chars_to_goal(&w, 0), 0);
  EXPECT_EQ(window_chars_to_goal(&w, 5), 2);  // inside the tab
  EXPECT_EQ(window_chars_to_goal(&w, 8), 3);  // the c
  EXPECT_EQ(window_chars_to_goal(&w, 99), 4); // past the end: the newline
  EXPECT_EQ(window_end_of_line(&w), 4);
  w.point = 6;
  EXPECT_EQ(window_end_of_line(&w), 7); // last byte of a node without newline
  // A negative goal column means that none is set, and the cursor's current column is used: "y" is
  // in column 1 of its line. Any stored column is returned as it is.
  w.goal_column = -1;
  EXPECT_EQ(window_get_goal_column(&w), 1);
  w.goal_column = 7;
  EXPECT_EQ(window_get_goal_column(&w), 7);
}

TEST(layout, empty_node_has_no_lines) {
  layout_fixture f;
  // With no line starts there is no line to index, so each of these functions has to answer 0
  // without looking one up.
  window &w = f.show("", 40);
  EXPECT_EQ(w.line_start_count, 0);
  EXPECT_EQ(window_line_of_point(&w), 0);
  EXPECT_EQ(window_get_cursor_column(&w), 0);
  EXPECT_EQ(window_chars_to_goal(&w, 3), 0);
  EXPECT_EQ(window_end_of_line(&w), 0);
  EXPECT_EQ(window_scan_line(&w, 0, 1, nullptr, nullptr), 0);
}

TEST(layout, line_map_is_rebuilt_only_for_another_line) {
  layout_fixture f;
  window &w = f.show("abc\ndef\n", 40);
  w.point = 1;
  window_compute_line_map(&w);
  // The map has one entry for each of the three letters and one for the newline.
  ASSERT_EQ(w.line_map.used, 4u);
  w.line_map.offsets[0] = 99; // a stale map would keep this
  w.point = 2;
  window_compute_line_map(&w);
  EXPECT_EQ(w.line_map.offsets[0], 99);
  // Byte 5 is on the second line, which starts at byte 4. The map is built anew and the planted 99
  // is replaced by that offset.
  w.point = 5;
  window_compute_line_map(&w);
  EXPECT_EQ(w.line_map.line_index, 1u);
  EXPECT_EQ(w.line_map.offsets[0], 4);
}

TEST(layout, widths_outside_the_layout) {
  layout_fixture f;
  // A tab's width depends on where it starts: from column 3 it takes 5 columns to reach 8, and
  // from column 8 a full 8. A newline counts as the rest of the screen's width.
  EXPECT_EQ(character_width('\t', 3), 5);
  EXPECT_EQ(character_width('\t', 8), 8);
  EXPECT_EQ(character_width('\n', 10), the_screen->width - 10);
  EXPECT_EQ(character_width(1, 0), 2);
  EXPECT_EQ(character_width(0x7f, 0), 2);
  EXPECT_EQ(character_width('a', 0), 1);
  EXPECT_EQ(character_width(0xe9, 0), 1);
  EXPECT_EQ(character_width(0x85, 0), 4);
  EXPECT_EQ(string_width("ab\tc", 0), 9);
  EXPECT_EQ(string_width("\033[1mab\033[22m", 0), 2);
  // With raw escapes off the sequence is counted as visible text: "^[" takes two columns, "[1m"
  // three and "ab" two, 7 in all. The fixture restores the switch.
  raw_escapes_p = 0;
  EXPECT_EQ(string_width("\033[1mab", 0), 7);
}

TEST(layout, escape_recogniser) {
  layout_fixture f;
  // The end is passed as a pointer, so a sequence cut off by the end of the text is recognised by
  // that limit and not by a NUL. The result is 0 for anything that may not pass raw, and otherwise
  // the length without what follows, as the "x" in the fourth case shows.
  auto len = [](const std::string &s) { return ansi_escape_length(s.data(), s.data() + s.size()); };
  EXPECT_EQ(len("\033[1m"), 4u);
  EXPECT_EQ(len("\033[31m"), 5u);
  EXPECT_EQ(len("\033[m"), 3u);
  EXPECT_EQ(len("\033[1;31mx"), 7u);
  EXPECT_EQ(len("\033[1"), 0u);       // cut off by the end of the text
  EXPECT_EQ(len("\033[1234m"), 0u);   // too many digits
  EXPECT_EQ(len("\033[?25l"), 0u);    // not a colour sequence
  EXPECT_EQ(len("\033]0;x\007"), 0u); // OSC
  EXPECT_EQ(len("\033(B"), 0u);
  raw_escapes_p = 0;
  EXPECT_EQ(len("\033[1m"), 0u);
}

// Random texts made of pieces in windows of every width up to max_width: the
// layout always ends, line starts never go backwards and are the starts and
// line numbers of the printed layout (they are laid out without the printed
// text), no screen line is wider than the window, and every column conversion
// stays on point's line.
void check_random_layouts(const std::vector<std::string> &pieces, unsigned seed, int max_pieces,
                          long max_width) {
  auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) & 0x7fff;
  };
  for (const char *locale : {"C", utf8}) {
    for (int round = 0; round < 300; round++) {
      settings s{locale, static_cast<int>(next() % 2), static_cast<int>(next() % 2),
                 static_cast<int>(next() % 2)};
      layout_fixture f(s);
      std::string text;
      int count = static_cast<int>(next() % static_cast<unsigned>(max_pieces));
      for (int i = 0; i < count; i++)
        text += pieces[next() % pieces.size()];
      long width = static_cast<long>(next() % static_cast<unsigned>(max_width));
      bool truncate = next() % 2;
      SCOPED_TRACE(std::string(locale) + " width " + std::to_string(width));
      auto lines = f.lay_out(text, width, truncate);
      window &w = f.win_;
      ASSERT_EQ(static_cast<size_t>(w.line_start_count), lines.size());
      for (size_t i = 0; i < lines.size(); i++) {
        if (width >= 2) {
          EXPECT_LE(lines[i].columns, static_cast<size_t>(width)) << describe(lines);
        }
        if (i > 0) {
          EXPECT_GE(lines[i].start, lines[i - 1].start);
        }
        EXPECT_LE(lines[i].start, static_cast<long>(text.size()));
        EXPECT_EQ(w.line_starts[i] - w.node->text, lines[i].start) << "line " << i;
        EXPECT_EQ(static_cast<size_t>(w.logical_line_numbers[i]), lines[i].logical) << "line " << i;
      }
      for (long p = 0; p <= static_cast<long>(text.size()); p++) {
        w.point = p;
        long column = window_get_cursor_column(&w);
        EXPECT_GE(column, 0);
        EXPECT_LE(w.point, p);
        window_chars_to_goal(&w, static_cast<long>(next() % 20));
        long eol = window_end_of_line(&w);
        EXPECT_LT(eol, static_cast<long>(text.size()) + 1);
      }
    }
  }
}

// Random bytes of every kind.
TEST(layout, hostile_text) {
  check_random_layouts({"a",
                        "b ",
                        "\t",
                        "\n",
                        "\r",
                        "\001",
                        "\033",
                        "\033[",
                        "\033[1m",
                        "\033[38;5;1m",
                        "\x7f",
                        "\x85",
                        "\xe9",
                        "\xc3\xa9",
                        "\xe6\x97\xa5",
                        "\xcc\x81",
                        "\xf0\x9f",
                        "\xc2\x9b",
                        "\b[",
                        "]",
                        std::string(1, '\0')},
                       12345, 60, 14);
}

// Runs of plain text longer than the window among other characters.
TEST(layout, plain_runs_among_other_text) {
  check_random_layouts({"abcdefghijklmnopqrstuvwxyz", "0123456", "$@`", " ", "\t", "\n", "\r",
                        "\001", "\033[1m", "\x7f", "\xe9", "\xc3\xa9", "\xe6\x97\xa5", "\xf0\x9f"},
                       777, 40, 30);
}

} // namespace
