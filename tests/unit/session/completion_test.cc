// Completing reads through the real command loop: required and offered
// completion, common prefixes and letter case, the "*Completions*" list, its
// layout and its window, duplicates, and multibyte labels.
#include "info/session/completion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "tests/unit/session/echo_test_support.h"

namespace {

using namespace echo_test;

constexpr const char *RET = "\r";
constexpr const char *TAB = "\t";
// C-a moves to the start of the line and C-k deletes to its end. Together they clear the text that
// a refused answer leaves behind.
constexpr const char *C_a = "\x01";
constexpr const char *C_k = "\x0b";
// This is '?' with the top bit set (0x3f + 0x80), the form in which the meta key arrives.
constexpr const char *M_question = "\xbf";

class completion : public echo_fixture {
protected:
  // Runs one whole read. An empty optional means the read was aborted, while an empty string is an
  // answer. With force the answer must be one of the labels; without it completion is merely
  // offered.
  std::optional<std::string> complete(const reference_list &items, const std::string &keys,
                                      bool force = true) {
    // The keys are queued first because the read does not return until they have ended it. Every
    // key string must therefore finish with RET, an abort or a quit.
    queue_keys(keys);
    reading = true;
    std::optional<std::string> result =
        force ? info_read_completing_in_echo_area(caller, "Item: ", &items)
              : info_read_maybe_completing(caller, "Item: ", &items);
    reading = false;
    return result;
  }

  // True if a row with exactly this text was shown at some moment, even if it was overwritten
  // later. Rows of earlier reads in the same test count too unless echo_rows is cleared.
  bool row_shown(const std::string &text) const {
    for (const auto &row : echo_rows)
      if (row == text) return true;
    return false;
  }

  // What the completions window shows at the probe key, "" when none does.
  void watch_list() {
    // The list window exists only during a read, so its state is copied when the probe key is
    // handled. What the fields hold after the read is the picture from that moment.
    probe = [this] {
      window *w = get_internal_info_window(compwin_name);
      // The text is copied by its length, and a missing window leaves an empty string.
      list_text = w ? std::string(w->node->text, static_cast<size_t>(w->node->length)) : "";
      list_window = w;
      list_height = w ? w->height : -1;
      window_count = 0;
      for (window *x = windows; x; x = x->next)
        window_count++;
    };
  }

  std::string list_text;
  window *list_window = nullptr;
  long list_height = -1;
  int window_count = 0;
  // A string rather than a character, so that it can be joined to the other keys with +.
  const std::string probe_key = std::string(1, key_probe);
};

TEST_F(completion, required_answers) {
  reference_list items = labels({"Foobar", "foobaz", "Quux"});
  struct case_ {
    const char *name;
    std::string keys;
    std::optional<std::string> expected;
  };
  // Case is ignored when matching, but the answer is the label as the list spells it.
  const case_ cases[] = {
      {"a unique prefix is completed", std::string("qu") + RET, "Quux"},
      {"the list's letter case wins", std::string("FOOBAR") + RET, "Foobar"},
      {"an empty line is the empty string", RET, ""},
      {"abort", abort_key, std::nullopt},
      {"no match: the read goes on with the same text",
       std::string("zz") + RET + C_a + C_k + "QUUX" + RET, "Quux"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(complete(items, c.keys), c.expected);
  }
  // No pointer to the caller's list and no remembered request may outlive the read, since the list
  // belongs to the caller.
  EXPECT_EQ(echo_area_completion_items, nullptr);
  EXPECT_FALSE(last_completion_request.has_value());
}

TEST_F(completion, refused_answers_show_a_note_behind_the_text) {
  reference_list items = labels({"Foobar", "foobaz"});
  EXPECT_EQ(complete(items, std::string("zz") + RET + C_a + C_k + "foobaz" + RET), "foobaz");
  EXPECT_TRUE(row_shown("Item: zz [No completions]"));
  echo_rows.clear();
  // "foo" fits both labels, so RET is refused. The note is display only: typing goes on right
  // behind "foo", and "baz" completes the answer.
  EXPECT_EQ(complete(items, std::string("foo") + RET + "baz" + RET), "foobaz");
  EXPECT_TRUE(row_shown("Item: foo [Not complete]"));
}

TEST_F(completion, offered_completion_accepts_anything) {
  reference_list items = labels({"Foobar", "foobaz"});
  // The space at the end is kept: an offered answer is returned as typed, not trimmed or matched
  // against the list.
  EXPECT_EQ(complete(items, std::string("fo ") + RET, false), "fo ");
  // RET accepts "fooba" although it is no label, as it is just what the two labels have in common.
  EXPECT_EQ(complete(items, std::string("foo") + TAB + RET, false), "fooba");
  EXPECT_EQ(complete(items, std::string("zz") + RET, false), "zz");
  EXPECT_EQ(complete(items, std::string("zz") + TAB + RET, false), "zz");
  // The count covers all four reads. The bell belongs to the TAB after "zz"; accepting an unknown
  // text with RET is silent.
  EXPECT_EQ(bells, 1);
}

TEST_F(completion, the_common_prefix_keeps_the_typed_case) {
  reference_list items = labels({"Foobar", "foobaz"});
  EXPECT_EQ(complete(items, std::string("foo") + TAB + RET, false), "fooba");
  // Both labels count as matches whatever the case typed, and the spelling "Foo" is taken from the
  // label that has it.
  EXPECT_EQ(complete(items, std::string("Foo") + TAB + RET, false), "Fooba");
  // Nobody spells it "FOO": the first match in sorted order gives the case.
  EXPECT_EQ(complete(items, std::string("FOO") + TAB + RET, false), "Fooba");
}

TEST_F(completion, a_second_tab_lists_the_matches_and_the_list_goes_at_the_end) {
  reference_list items = labels({"Foobar", "foobaz", "Quux"});
  watch_list();
  // The first TAB extends "foo" to "fooba". The second has nothing left to add and shows the list,
  // and "r" then singles out one label.
  EXPECT_EQ(complete(items, std::string("foo") + TAB + TAB + probe_key + "r" + RET), "Foobar");
  EXPECT_EQ(list_text, "2 completions:\nFoobar    foobaz    \n\n");
  // The calling window of 22 lines was split; the list window has two
  // lines more than the list's rows.
  EXPECT_EQ(window_count, 2);
  // Both labels fit in one row, so the height is 1 + 2.
  EXPECT_EQ(list_height, 3);
  // At the end of the read the list window is gone and the caller has its
  // lines and node back.
  EXPECT_EQ(windows, caller);
  EXPECT_EQ(caller->next, nullptr);
  // The 3 lines of the list window and its mode line flow back to the 18 lines the caller kept.
  EXPECT_EQ(caller->height, 22);
  EXPECT_EQ(caller->node, first_node.get());
  EXPECT_EQ(echo_area_completions_window, nullptr);
  EXPECT_EQ(active_window, caller);
}

TEST_F(completion, space_after_tab_inserts_a_space_only_where_a_label_has_one) {
  std::vector<std::string> texts;
  watch_list();
  // The old probe is copied before probe is replaced. The new one calls the copy, since calling
  // probe itself would never end.
  auto list_probe = probe;
  probe = [&] {
    list_probe();
    texts.push_back(typed());
  };
  reference_list spaced = labels({"foo bar", "foo baz", "foox"});
  EXPECT_EQ(complete(spaced, std::string("foo") + TAB + " " + probe_key + "r" + RET), "foo bar");
  ASSERT_EQ(texts.size(), 1u);
  // Two labels continue "foo" with a space, so the space is taken and the text is completed at
  // once to their common "foo ba". No list is shown.
  EXPECT_EQ(texts[0], "foo ba");
  EXPECT_EQ(list_text, "");

  reference_list plain = labels({"foobar", "foobaz"});
  EXPECT_EQ(complete(plain, std::string("foo") + TAB + " " + probe_key + "r" + RET), "foobar");
  ASSERT_EQ(texts.size(), 2u);
  // No label has a space after "fooba", so the key is not typed and acts like a second TAB, which
  // shows the list.
  EXPECT_EQ(texts[1], "fooba");
  EXPECT_EQ(list_text, "2 completions:\nfoobar    foobaz    \n\n");
}

TEST_F(completion, question_mark_lists_even_a_sole_match_other_keys_say_so) {
  reference_list items = labels({"Foobar", "Quux"});
  watch_list();
  // The '?' is a command here and does not become part of the text, so RET still completes "q".
  EXPECT_EQ(complete(items, std::string("q?") + probe_key + RET), "Quux");
  EXPECT_EQ(list_text, "1 completion:\nQuux    \n\n");
  list_text.clear();
  EXPECT_EQ(complete(items, std::string("q") + M_question + probe_key + RET), "Quux");
  EXPECT_EQ(list_text, "");
  EXPECT_TRUE(row_shown("Item: q [Sole completion]"));
  // A second '?' in a row is typed.
  EXPECT_EQ(complete(items, std::string("q??") + RET, false), "q?");
  // No match: a bell and a note.
  bells = 0;
  EXPECT_EQ(complete(items, std::string("z?") + RET, false), "z");
  EXPECT_EQ(bells, 1);
  EXPECT_TRUE(row_shown("Item: z [No completions]"));
}

// The list in an 80-column calling window.
TEST_F(completion, list_layout_in_columns) {
  // The width must not be less than the label's length, because the unsigned difference would wrap
  // to a huge count.
  auto padded = [](const std::string &label, size_t width) {
    return label + std::string(width - label.size(), ' ');
  };
  std::vector<std::string> ten, sixteen, huge;
  for (int i = 1; i <= 7; i++) {
    ten.push_back("label" + std::to_string(i) + "xxxx");           // 10 bytes
    sixteen.push_back("label" + std::to_string(i) + "xxxxxxxxxx"); // 16 bytes
  }
  huge = {std::string(100, 'a'), std::string(90, 'b')};

  // 10 bytes: 5 columns of 14, two rows.
  std::string want_ten = "7 completions:\n" + padded(ten[0], 14) + padded(ten[2], 14) +
                         padded(ten[4], 14) + padded(ten[6], 14) + "\n" + padded(ten[1], 14) +
                         padded(ten[3], 14) + padded(ten[5], 14) + "\n\n";
  // 16 bytes: 80 / 20 is exactly 4, so 3 columns; rows 1 4 7, 2 5, 3 6.
  std::string want_sixteen = "7 completions:\n" + padded(sixteen[0], 20) + padded(sixteen[3], 20) +
                             sixteen[6] + "\n" + padded(sixteen[1], 20) + padded(sixteen[4], 20) +
                             "\n" + padded(sixteen[2], 20) + padded(sixteen[5], 20) + "\n\n";
  // Wider than the window: one column.
  std::string want_huge = "2 completions:\n" + huge[0] + "\n" + huge[1] + "\n\n";

  // A column is four wider than the longest label, and labels run down the columns. A label in the
  // last column that fits gets no padding: the seventh 16-byte label is in column 3 of 3, while
  // the seventh 10-byte one is in column 4 of 5 and is padded.
  struct case_ {
    const std::vector<std::string> *names;
    const std::string *wanted;
  };
  const case_ cases[] = {{&ten, &want_ten}, {&sixteen, &want_sixteen}, {&huge, &want_huge}};
  watch_list();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.names->front());
    reference_list items = labels(*c.names);
    // Cleared so that a probe that did not run cannot pass with the list of the case before.
    list_text.clear();
    // On an empty line '?' lists every label, and the line stays empty for RET to return.
    EXPECT_EQ(complete(items, std::string("?") + probe_key + RET, false), "");
    EXPECT_EQ(list_text, *c.wanted);
  }
}

TEST_F(completion, a_small_calling_window_shows_the_list_itself_until_the_end) {
  start(7, 80); // one window of 5 lines
  ASSERT_EQ(caller->height, 5);
  reference_list items = labels({"Foobar", "foobaz"});
  watch_list();
  EXPECT_EQ(complete(items, std::string("foo?") + probe_key + "bar" + RET), "Foobar");
  // A window of 5 lines is not split for the list. The caller shows the list node itself, and its
  // own node returns when the read ends.
  EXPECT_EQ(list_window, caller);
  EXPECT_EQ(window_count, 1);
  EXPECT_EQ(list_text, "2 completions:\nFoobar    foobaz    \n\n");
  EXPECT_EQ(caller->node, first_node.get());
  EXPECT_EQ(active_window, caller);
}

TEST_F(completion, abort_on_a_line_gives_the_borrowed_window_back) {
  start(7, 80);
  reference_list items = labels({"Foobar", "foobaz"});
  std::vector<node *> shown;
  probe = [&] { shown.push_back(caller->node); };
  // The first abort finds text on the line, drops it and keeps the read going. The second finds an
  // empty line and ends the read. The probes look at the caller's node before and after the first
  // one.
  EXPECT_EQ(complete(items, std::string("foo?") + probe_key + abort_key + probe_key + abort_key),
            std::nullopt);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0], first_node.get());
  EXPECT_EQ(shown[1], first_node.get());
  EXPECT_EQ(caller->node, first_node.get());
}

TEST_F(completion, an_aborted_read_removes_the_list_window) {
  reference_list items = labels({"Foobar", "foobaz"});
  watch_list();
  EXPECT_EQ(complete(items, std::string("foo?") + probe_key + abort_key + abort_key), std::nullopt);
  // This count comes from the probe, while the list was still up. The checks on the caller below
  // it describe the state after the read.
  EXPECT_EQ(window_count, 2);
  EXPECT_EQ(caller->next, nullptr);
  EXPECT_EQ(caller->height, 22);
}

TEST_F(completion, duplicate_labels_count_once) {
  reference_list items = labels({"Foo", "Bar", "Foo"});
  watch_list();
  // The two "Foo" entries are one match, so RET can complete "f" without being refused as
  // ambiguous.
  EXPECT_EQ(complete(items, std::string("f?") + probe_key + RET), "Foo");
  EXPECT_EQ(list_text, "1 completion:\nFoo    \n\n");
  // Labels that differ in letter case both stay.
  reference_list cased = labels({"foo", "Foo"});
  EXPECT_EQ(complete(cased, std::string("f?") + probe_key + RET, false), "f");
  EXPECT_EQ(list_text, "2 completions:\nFoo    foo    \n\n");
}

TEST_F(completion, many_matches_are_announced) {
  std::vector<std::string> names;
  for (int i = 0; i < 150; i++)
    names.push_back("item" + std::to_string(1000 + i));
  reference_list items = labels(names);
  EXPECT_EQ(complete(items, std::string("i") + TAB + RET, false), "item1");
  EXPECT_TRUE(row_shown("Building completions..."));
  // The announcement is temporary: it was shown at some point, but the last row must be the prompt
  // with the completed text.
  EXPECT_EQ(echo_rows.back(), "Item: item1");
}

TEST_F(completion, the_list_window_scrolls) {
  std::vector<std::string> names;
  // Names of 28 bytes make columns of 32, so two fit in 80 and the list has 30 rows, more than its
  // window can show.
  for (int i = 0; i < 60; i++)
    names.push_back("entry" + std::to_string(100 + i) + std::string(20, 'x'));
  reference_list items = labels(names);
  std::vector<int> tops;
  probe = [&] {
    window *w = get_internal_info_window(compwin_name);
    tops.push_back(w ? w->pagetop : -1);
  };
  // ESC C-v scrolls the list window while the typing stays in the echo area. The two probes take
  // its top line before and after.
  EXPECT_EQ(complete(items, std::string("?") + probe_key + "\x1b\x16" + probe_key + RET, false),
            "");
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_EQ(tops[0], 0);
  EXPECT_GT(tops[1], 0);
}

TEST_F(completion, quitting_inside_a_required_read_returns_the_text) {
  reference_list items = labels({"Foobar"});
  action = [] { quit_info_immediately = 1; };
  // A required read would refuse "zz" on RET. Once the quit flag is set it has to return anyway,
  // with the text as it stands.
  EXPECT_EQ(complete(items, std::string("zz") + key_action), "zz");
  // The flag is a global, so it must be reset or it would carry over to the tests that follow.
  quit_info_immediately = 0;
}

TEST_F(completion, each_read_collects_its_matches_afresh) {
  reference_list items = labels({"foo", "fab"});
  EXPECT_EQ(complete(items, std::string("f") + TAB + RET, false), "f");
  // The same list record with other labels, and the same typed text.
  items = labels({"fun"});
  // Matches remembered by the list's address and the typed text would give "f" again here. The
  // read has to look at the labels as they are now.
  EXPECT_EQ(complete(items, std::string("f") + TAB + RET, false), "fun");
}

class multibyte_completion : public completion {
protected:
  void SetUp() override {
    // The same locale has different names on different systems. If neither is there, the tests are
    // skipped, since the bytes could not be read as characters.
    if (!std::setlocale(LC_ALL, "C.UTF-8") && !std::setlocale(LC_ALL, "C.utf8"))
      GTEST_SKIP() << "no UTF-8 locale";
    completion::SetUp();
  }
  void TearDown() override {
    completion::TearDown();
    // The locale is shared by the whole process, so later tests get back the "C" locale that a
    // program starts with.
    std::setlocale(LC_ALL, "C");
  }
};

// Bytes above 0x7f are meta keys in the echo-area keymap; C-q types them.
std::string quoted(const std::string &bytes) {
  std::string out;
  for (char c : bytes) {
    // A plain char may be signed, and then a byte such as 0xc3 would be negative and never reach
    // 0x80; the cast prevents that. An accented letter of two bytes becomes four keys, as each
    // byte is quoted on its own.
    if (static_cast<unsigned char>(c) >= 0x80) out += '\x11';
    out += c;
  }
  return out;
}

const std::string e_acute = "\xc3\xa9";
const std::string E_acute = "\xc3\x89";

TEST_F(multibyte_completion, a_prefix_of_several_characters_matches) {
  reference_list items = labels({e_acute + "clair", e_acute + "clat"});
  // Two characters typed in three bytes, in another letter case.
  EXPECT_EQ(complete(items, quoted(E_acute + "C") + TAB + RET, false), e_acute + "cla");
  EXPECT_EQ(complete(items, quoted(E_acute + "CLAI") + RET), e_acute + "clair");
}

TEST_F(multibyte_completion, a_common_prefix_never_ends_inside_a_character) {
  reference_list items = labels({"caf\xc3\xa9", "caf\xc3\xa8"});
  watch_list();
  // The two last letters are c3 a9 and c3 a8 and share their first byte. Comparing bytes would
  // give "caf" and a stray c3, so the prefix has to be cut back to whole characters.
  EXPECT_EQ(complete(items, std::string("ca") + TAB + TAB + probe_key + RET, false), "caf");
  EXPECT_EQ(bells, 0);
  // The header is 15 bytes long. Comparing it alone leaves the order and padding of the accented
  // labels open.
  EXPECT_EQ(list_text.substr(0, 15), "2 completions:\n");
}

} // namespace
