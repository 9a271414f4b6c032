// The incremental search on a window that is not drawn: keys come from a file
// as with --restore, and the result is read from the window, the pending key,
// the bell and the echo area.

#include "info/commands/isearch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "info/commands/search-commands.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/infomap.h"
#include "info/session/node-search.h"
#include "info/session/session.h"

namespace {

const std::string doc_file = FIXTURES_DIR "/searchcmd/doc.info";

int bells = 0;
void count_bell() {
  bells++;
}

bool ignore_error(const char *) {
  return true;
}
void ignore_search_error(const char *, ...) {}

std::shared_ptr<node> get(const char *name) {
  return std::shared_ptr<node>(info_get_node(doc_file.c_str(), name));
}

long offset_in(const node *n, const char *what) {
  std::string_view text(n->text, static_cast<size_t>(n->length));
  size_t at = text.find(what);
  return at == std::string_view::npos ? -1 : static_cast<long>(at);
}

// C-g typed after other keys drops them (typeahead rule of the key input), so
// the tests run abort-key from C-] instead, bound to it for the test.
const std::string DEL = "\x7f", RET = "\r", ESC = "\x1b", C_g = "\x1d", C_s = "\x13", C_r = "\x12",
                  C_q = "\x11", C_h = "\x08", C_a = "\x01";

class isearch_test : public ::testing::Test {
protected:
  void SetUp() override {
    init_messages();
    if (!info_keymap) initialize_info_keymaps();
    info_error_display_hook = ignore_error;
    search_error_hook = ignore_search_error;
    info_windows_initialized_p = 1;
    terminal_ring_bell_hook = count_bell;
    bells = 0;
    use_regex = 0;
    last_isearch_accepted.reset();
    drain();
    saved_abort_slot = info_keymap[0x1d].function;
    for (int i = 0; i < function_doc_count; i++)
      if (function_doc_array[i].function == info_abort_key)
        info_keymap[0x1d].function = &function_doc_array[i];
    ASSERT_EQ(info_keymap[0x1d].kind, keymap_entry_command);
  }
  void TearDown() override {
    info_keymap[0x1d].function = saved_abort_slot;
    drain();
    terminal_ring_bell_hook = nullptr;
    info_error_display_hook = nullptr;
    search_error_hook = nullptr;
    info_windows_initialized_p = 0;
    echo_area_node.reset();
    std::remove(keys_path.c_str());
  }
  static void drain() {
    unsigned char k;
    while (info_get_key_from_typeahead(&k)) {
    }
    info_clear_pending_input();
  }
  void start(const char *name, const char *at = nullptr) {
    std::shared_ptr<node> n = get(name);
    ASSERT_NE(n, nullptr);
    info_windows.clear();
    window_initialize_windows(80, 24);
    win = active_window;
    win->keymap = info_keymap;
    the_display = make_display(80, 24);
    info_set_node_of_window(0, win, std::move(n));
    if (at) {
      long off = offset_in(win->node, at);
      ASSERT_GE(off, 0) << at;
      win->point = off;
    }
  }
  // Runs an incremental search on the keys; the keys must end it.
  void isearch(const std::string &keys, int count = 1, bool backward = false) {
    drain();
    keys_path = std::string(::testing::TempDir()) + "isearch-keys-" + std::to_string(getpid());
    FILE *f = std::fopen(keys_path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(keys.data(), 1, keys.size(), f);
    std::fclose(f);
    info_set_input_from_file(keys_path.c_str());
    bells = 0;
    if (backward)
      isearch_backward(win, count, 0);
    else
      isearch_forward(win, count, 0);
    EXPECT_EQ(isearch_is_active, 0);
    EXPECT_EQ(isearch_states_index, 0);
  }
  // Offset of `what` in the named node, plus `delta`.
  long where(const char *what, long delta = 0) const { return offset_in(win->node, what) + delta; }
  std::string echo() const {
    if (!echo_area_node || !echo_area_node->text) return "";
    std::string s(echo_area_node->text, static_cast<size_t>(echo_area_node->length));
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  window *win = nullptr;
  std::string keys_path;
  command *saved_abort_slot = nullptr;
};

TEST_F(isearch_test, each_character_moves_to_the_match_and_del_takes_it_back) {
  struct case_ {
    const char *name;
    std::string keys;
    const char *node;
    const char *match; // point is just past this text, or at it for backward
    long delta;
    int bells;
  };
  const case_ cases[] = {
      {"typed", "needle" + RET, "Alpha", "needle is in Alpha", 6, 0},
      {"one letter", "w" + RET, "Top", "wrapword", 1, 0},
      {"taken back", "needlex" + DEL + RET, "Alpha", "needle is in Alpha", 6, 1},
      {"taken back with C-h", "needlexy" + C_h + C_h + RET, "Alpha", "needle is in Alpha", 6, 1},
      // A failing string stays failing without more bells.
      {"failing", "needlexyz" + RET, "Alpha", "needle is in Alpha", 6, 1},
      {"back to nothing", "ne" + DEL + DEL + RET, "Top", "File: doc.info", 0, 0},
      {"del on empty", DEL + RET, "Top", "File: doc.info", 0, 1},
      // Keys bound to commands are added too (n, e, d, l are all bound).
      {"repeat", "needle" + C_s + RET, "Beta", "needle is in Beta", 6, 0},
      {"repeat twice", "needle" + C_s + C_s + RET, "Gamma", "needle is in Gamma", 6, 0},
      {"repeat taken back", "needle" + C_s + DEL + RET, "Alpha", "needle is in Alpha", 6, 0},
      // Reversed: backward from just before point, so the match point is
      // behind is passed over; then on backward past the first node.
      {"reversed", "needle" + C_s + C_r + RET, "Alpha", "needle is in Alpha", 0, 0},
      {"reversed twice", "needle" + C_s + C_r + C_r + RET, "Gamma", "needle is in Gamma", 0, 0},
      // abort-key while failing goes back to the last match and stays in the
      // search; RET then ends it there.
      {"abort while failing", "needlexy" + C_g + RET, "Alpha", "needle is in Alpha", 6, 2},
  };
  for (const case_ &c : cases) {
    SCOPED_TRACE(c.name);
    start("Top");
    isearch(c.keys);
    EXPECT_EQ(win->node->name, c.node);
    EXPECT_EQ(win->point, where(c.match, c.delta));
    EXPECT_EQ(bells, c.bells);
    EXPECT_EQ(info_input_pending_p(), 0);
    EXPECT_EQ(echo(), "");
  }
}

TEST_F(isearch_test, abort_key_restores_the_start_and_runs_next) {
  start("Alpha", "Foo with");
  const long start_point = win->point;
  const int start_pagetop = win->pagetop;
  node *start_node = win->node;
  isearch("needle" + C_g);
  EXPECT_EQ(win->node, start_node);
  EXPECT_EQ(win->point, start_point);
  EXPECT_EQ(win->pagetop, start_pagetop);
  EXPECT_EQ(info_input_pending_p(), 0x1d);
  // An aborted string is not remembered for the next search.
  EXPECT_FALSE(last_isearch_accepted.has_value());
  // The node entered meanwhile stays in the history.
  window_history *h = get_info_window_of_window(win);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->nodes_index, 2);
}

TEST_F(isearch_test, ending_keys) {
  struct case_ {
    const char *name;
    std::string keys;
    int pending;
    int buffered; // the key left in the typeahead after the search, or -1
  };
  const case_ cases[] = {
      {"RET", "needle" + RET, 0, -1},
      {"ESC alone", "needle" + ESC, 0, -1},
      {"ESC before more keys", "needle" + ESC + "v", 0x1b, 'v'},
      {"C-a", "needle" + C_a, 0x01, -1},
  };
  for (const case_ &c : cases) {
    SCOPED_TRACE(c.name);
    start("Top");
    isearch(c.keys);
    EXPECT_EQ(win->node->name, "Alpha");
    EXPECT_EQ(info_input_pending_p(), c.pending);
    unsigned char k = 0;
    if (c.buffered < 0) {
      EXPECT_EQ(info_get_key_from_typeahead(&k), 0);
    } else {
      ASSERT_EQ(info_get_key_from_typeahead(&k), 1);
      EXPECT_EQ(k, c.buffered);
    }
    ASSERT_TRUE(last_isearch_accepted.has_value());
    EXPECT_EQ(*last_isearch_accepted, "needle");
  }
}

TEST_F(isearch_test, repeat_with_nothing_typed_reuses_the_last_string) {
  start("Top");
  isearch(C_s + RET); // nothing accepted yet: nothing happens
  EXPECT_EQ(win->node->name, "Top");
  EXPECT_EQ(win->point, 0);
  isearch("needle" + RET);
  start("Top");
  isearch(C_s + RET);
  EXPECT_EQ(win->node->name, "Alpha");
  EXPECT_EQ(win->point, where("needle is in Alpha", 6));
  // Backward: the repeat key of that direction.
  start("Gamma");
  win->point = win->node->length - 1;
  isearch(C_r + RET, 1, true);
  EXPECT_EQ(win->point, where("needle is in Gamma"));
}

// A node left by DEL and entered again by the next step: the history already
// holds that node at that place, and the window must show a record it owns.
TEST_F(isearch_test, node_entered_again_after_del) {
  start("Top");
  isearch("needle" + C_s + DEL + C_s + RET);
  ASSERT_EQ(win->node->name, "Beta");
  EXPECT_EQ(win->point, where("needle is in Beta", 6));
  EXPECT_EQ(window_shared_node(win).get(), win->node);
}

TEST_F(isearch_test, upper_case_once_typed_keeps_the_search_case_sensitive) {
  // Without: "foo" matches the FOO at point.
  start("Alpha", "FOO in upper");
  isearch("foo" + RET);
  EXPECT_EQ(win->node->name, "Alpha");
  EXPECT_EQ(win->point, where("FOO in upper", 3));
  // An upper-case letter typed and taken back: "foo" then matches only foo.
  start("Alpha", "FOO in upper");
  isearch("X" + DEL + "foo" + RET);
  EXPECT_EQ(win->node->name, "Beta");
  EXPECT_EQ(win->point, where("foo bar", 3));
}

TEST_F(isearch_test, quoted_and_unbound_keys_are_searched) {
  start("Top");
  // C-q adds any key: a tab does not occur in the document, so it fails.
  isearch(C_q + "\t" + RET);
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(win->node->name, "Top");
  // A quoted newline matches the end of the first body line.
  start("Top");
  isearch("document." + C_q + "\n" + RET);
  EXPECT_EQ(win->point, where("document.\n", 10));
}

TEST_F(isearch_test, regular_expression_steps) {
  use_regex = 1;
  start("Top");
  isearch("ne+dle is in B" + RET);
  EXPECT_EQ(win->node->name, "Beta");
  EXPECT_EQ(win->point, where("needle is in B", 14));
  // A pattern that does not compile (yet) fails and recovers.
  start("Top");
  isearch("(needle)" + RET);
  EXPECT_EQ(win->node->name, "Alpha");
  EXPECT_EQ(win->point, where("needle is in Alpha", 6));
  EXPECT_EQ(bells, 1);
  // Backward, each longer pattern that still matches where the shorter one
  // did stays there.
  start("Gamma");
  isearch("ne" + RET, 1, true);
  EXPECT_EQ(win->node->name, "Beta");
  const long ne = win->point;
  EXPECT_EQ(ne, where("needle is in Beta"));
  start("Gamma");
  isearch("needle" + RET, 1, true);
  EXPECT_EQ(win->node->name, "Beta");
  EXPECT_EQ(win->point, ne);
  use_regex = 0;
}

TEST_F(isearch_test, backward_with_count_zero_searches_forward) {
  start("Top");
  isearch("needle" + RET, 0, true);
  EXPECT_EQ(win->node->name, "Alpha");
  start("Gamma", "needle");
  isearch("needle" + RET, 1, true);
  // Backward from the match itself: the match at point stands.
  EXPECT_EQ(win->point, where("needle is in Gamma"));
}

TEST_F(isearch_test, prompt) {
  struct case_ {
    int direction;
    int regex;
    std::string string;
    int failing;
    const char *shown;
  };
  const case_ cases[] = {
      {1, 0, "", 0, "I-search: "},
      {1, 1, "ab", 0, "Regexp I-search: ab"},
      {-1, 0, "ab", 0, "I-search backward: ab"},
      {-1, 1, "ab", 1, "Failing Regexp I-search backward: ab"},
      {1, 0, std::string("a b\tc\nd\x01", 8), 1, "Failing I-search: a b\\tc\\ndC-a"},
  };
  for (const case_ &c : cases) {
    use_regex = c.regex;
    show_isearch_prompt(c.direction, c.string, c.failing);
    EXPECT_EQ(echo(), c.shown);
  }
  use_regex = 0;
}

TEST_F(isearch_test, step_stack) {
  start("Alpha", "FOO in upper");
  push_isearch(win, 3, 1, 0);
  win->point = 5;
  push_isearch(win, 4, -1, 1);
  win->point = 9;
  EXPECT_EQ(isearch_states_index, 2);
  int index = 0, direction = 0, failing = 0;
  pop_isearch(win, &index, &direction, &failing);
  EXPECT_EQ(win->point, 5);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(direction, -1);
  EXPECT_EQ(failing, 1);
  pop_isearch(win, &index, &direction, &failing);
  EXPECT_EQ(win->point, where("FOO in upper"));
  EXPECT_EQ(index, 3);
  // An empty stack changes nothing.
  win->point = 11;
  pop_isearch(win, &index, &direction, &failing);
  EXPECT_EQ(win->point, 11);
  EXPECT_EQ(index, 3);
  push_isearch(win, 1, 1, 0);
  free_isearch_states();
  EXPECT_EQ(isearch_states_index, 0);
  EXPECT_TRUE(isearch_states.empty());
}

} // namespace
