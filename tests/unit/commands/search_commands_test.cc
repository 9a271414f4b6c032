// Searching one node, a whole document node by node (tagged, split, without a
// tag table), the non-incremental search commands without their prompt, and
// the freeing of file texts after a search; on windows that are not drawn.

#include "info/commands/search-commands.h"
#include "info/session/node-search.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "info/document/nodes.h"
#include "info/document/search.h"
#include "info/screen/display.h"
#include "info/screen/echo.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/footnotes.h"
#include "info/session/history.h"
#include "info/session/info.h"
#include "info/session/session.h"

namespace {

const std::string doc_file = FIXTURES_DIR "/searchcmd/doc.info";
const std::string split_file = FIXTURES_DIR "/searchcmd/split.info";
const std::string notags_file = FIXTURES_DIR "/searchcmd/notags.info";
const std::string notes_file = FIXTURES_DIR "/searchcmd/notes.info";
const std::string traps_file = FIXTURES_DIR "/searchcmd/traps.info";
const std::string broken_file = FIXTURES_DIR "/searchcmd/broken.info";

std::vector<std::string> errors;
bool record_error(const char *message) {
  errors.push_back(message);
  return true;
}

std::vector<std::string> search_errors;
void record_search_error(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  char buffer[512];
  std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  search_errors.push_back(buffer);
}

std::shared_ptr<node> get(const std::string &file, const char *name) {
  return std::shared_ptr<node>(info_get_node(file.c_str(), name));
}

// Offset of the first occurrence of `what` in the node's text, or -1.
long offset_in(const node *n, const char *what) {
  std::string_view text(n->text, static_cast<size_t>(n->length));
  size_t at = text.find(what);
  return at == std::string_view::npos ? -1 : static_cast<long>(at);
}

class search_test : public ::testing::Test {
protected:
  void SetUp() override {
    init_messages();
    errors.clear();
    search_errors.clear();
    info_error_display_hook = record_error;
    search_error_hook = record_search_error;
    info_windows_initialized_p = 1;
    display_inhibited = 1;
    info_error_was_printed = 0;
    use_regex = 0;
    isearch_is_active = 0;
    last_search_direction = 0;
    last_search_case_sensitive = 0;
    search_string.clear();
    search_string_size = 0;
    min_search_length = 1;
    gc_compressed_files = 0;
    info_clear_pending_input();
  }
  void TearDown() override {
    info_clear_pending_input();
    info_error_display_hook = nullptr;
    search_error_hook = nullptr;
    info_windows_initialized_p = 0;
    echo_area_node.reset();
  }
  void start(std::shared_ptr<node> n) {
    ASSERT_NE(n, nullptr);
    info_windows.clear();
    window_initialize_windows(80, 24);
    win = active_window;
    the_display = make_display(80, 24);
    info_set_node_of_window(0, win, std::move(n));
  }
  void start_at(const std::string &file, const char *name, const char *at = nullptr) {
    start(get(file, name));
    if (at) {
      long off = offset_in(win->node, at);
      ASSERT_GE(off, 0) << at;
      win->point = off;
    }
  }
  // A command as the loop runs it: the error flag cleared first.
  void run(command_function f, int count = 1) {
    info_error_was_printed = 0;
    errors.clear();
    f(win, count, 0);
  }
  std::string echo() const {
    if (!echo_area_node || !echo_area_node->text) return "";
    std::string s(echo_area_node->text, static_cast<size_t>(echo_area_node->length));
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  std::string last_error() const { return errors.empty() ? "" : errors.back(); }
  // The text at point, up to the end of its line.
  std::string at_point() const {
    const char *p = win->node->text + win->point;
    const char *end = win->node->text + win->node->length;
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    return std::string(p, nl ? nl : end);
  }
  window *win = nullptr;
};

TEST_F(search_test, one_node_literal_and_regexp_in_both_directions) {
  std::shared_ptr<node> alpha = get(doc_file, "Alpha");
  ASSERT_NE(alpha, nullptr);
  const long end = alpha->length;
  struct case_ {
    const char *string;
    long start; // -2: the node's end
    int direction;
    int case_sensitive;
    int regexp;
    int isearch;
    const char *found; // the text the offset must point at; null: not found
  };
  const case_ cases[] = {
      {"needle", 0, 1, 0, 0, 0, "needle is in Alpha"},
      {"NEEDLE", 0, 1, 0, 0, 0, "needle is in Alpha"},
      {"NEEDLE", 0, 1, 1, 0, 0, nullptr},
      // The header is never searched here: its "Alpha" is skipped.
      {"Alpha", 0, 1, 1, 0, 0, "Alpha starts here"},
      {"foo", -2, -1, 0, 0, 0, "Foo with a capital"},
      {"foo", -2, -1, 1, 0, 0, "foo in lower"},
      {"F[O]+ in", 0, 1, 0, 1, 0, "foo in lower"},
      {"F[O]+ in", 0, 1, 1, 1, 0, "FOO in upper"},
      {"n.edle", -2, -1, 0, 1, 0, "needle is in Alpha"},
      // A start past the node's end searches backwards from its end.
      {"ends here", 1000000, -1, 0, 0, 0, "ends here"},
      {"ends here", 1000000, 1, 0, 0, 0, nullptr},
      // During an incremental search a forward match reports its far side.
      {"needle", 0, 1, 0, 0, 1, " is in Alpha"},
      {"needle", 0, 1, 0, 1, 1, " is in Alpha"},
      {"needle", -2, -1, 0, 0, 1, "needle is in Alpha"},
  };
  for (const case_ &c : cases) {
    isearch_is_active = c.isearch;
    int64_t start = c.start == -2 ? end : c.start;
    int64_t got = info_search_in_node(c.string, alpha.get(), start, nullptr, c.direction,
                                      c.case_sensitive, c.regexp);
    isearch_is_active = 0;
    if (!c.found) {
      EXPECT_EQ(got, -1) << c.string;
      continue;
    }
    ASSERT_GE(got, 0) << c.string;
    EXPECT_EQ(std::string(alpha->text + got, std::strlen(c.found)), c.found) << c.string;
  }
}

TEST_F(search_test, one_node_start_and_pattern_errors) {
  std::shared_ptr<node> alpha = get(doc_file, "Alpha");
  int64_t off = 77;
  EXPECT_EQ(
      info_search_in_node_internal("needle", alpha.get(), -1, nullptr, 1, 0, 0, 0, &off, nullptr),
      -1);
  EXPECT_EQ(off, 77);
  EXPECT_EQ(info_search_in_node_internal("(", alpha.get(), 0, nullptr, 1, 0, 0, 1, &off, nullptr),
            search_bad_pattern);
  ASSERT_EQ(search_errors.size(), 1u);
  EXPECT_EQ(search_errors[0].rfind("regexp error: ", 0), 0u) << search_errors[0];
  // The name is tried before the body when asked for, and the offset lands
  // on the name in the header line.
  std::shared_ptr<node> quokka = get(doc_file, "Quokka Notes");
  ASSERT_EQ(
      info_search_in_node_internal("notes", quokka.get(), 0, nullptr, 1, 0, 1, 0, &off, nullptr),
      search_found);
  EXPECT_EQ(std::string(quokka->text + off, 5), "Notes");
  EXPECT_LT(off, quokka->body_start);
  search_binding match;
  match.start = -1;
  ASSERT_EQ(
      info_search_in_node_internal("Q[a-z]+", quokka.get(), 0, nullptr, 1, 1, 1, 1, &off, &match),
      search_found);
  EXPECT_EQ(std::string(quokka->text + off, 6), "Quokka");
  EXPECT_EQ(match.text, quokka->text);
  EXPECT_EQ(match.start, off);
  EXPECT_EQ(match.end, off + 6);
  // Without the name the body alone is searched.
  EXPECT_EQ(info_search_in_node("Quokka", quokka.get(), 0, nullptr, 1, 0, 0), -1);
}

TEST_F(search_test, target_search_cuts_the_label_at_blanks_and_commas) {
  std::shared_ptr<node> beta = get(doc_file, "Beta");
  const long foo_bar = offset_in(beta.get(), "foo bar, baz");
  struct case_ {
    const char *string;
    int flag;
    int regex;
    long expected;
  };
  const case_ cases[] = {
      {"foo bar, baz qux", 0, 0, foo_bar},
      {"foo bar, zzz", 0, 0, foo_bar}, // "foo bar," after the cut at the blank
      {"foo bar,zzz", 0, 0, foo_bar},  // "foo bar" after the cut at the comma
      {"foozzz", 0, 0, -1},            // nothing to cut at
      {"FOO zzz qqq", 0, 0, foo_bar},  // case does not matter
      {"zzz foo", 0, 0, -1},           // only leading parts are tried
      {"f.o bar", 1, 1, foo_bar},      // a regular expression only with both flags
      {"f.o bar", 0, 1, -1},
      {"f.o bar", 1, 0, -1},
  };
  for (const case_ &c : cases) {
    use_regex = c.regex;
    EXPECT_EQ(info_target_search_node(beta.get(), c.string, 0, c.flag), c.expected) << c.string;
  }
}

TEST_F(search_test, document_search_walks_the_tags_and_wraps) {
  struct case_ {
    const char *name;
    const char *from_node;
    const char *from_text; // point is put here; null: the node's start
    const char *string;
    int direction;
    const char *node_found; // null: not found
    const char *at;         // text at point afterwards
    const char *echo;
  };
  const case_ cases[] = {
      {"next node", "Top", nullptr, "needle", 1, "Alpha", "needle is in Alpha", ""},
      // The anchor inside Alpha is no node of its own.
      {"anchor skipped", "Alpha", "Alpha ends", "needle", 1, "Beta", "needle is in Beta", ""},
      {"past the last node", "Gamma", nullptr, "wrapword", 1, "Top", "wrapword stands",
       "Search continued from the beginning of the document."},
      {"before the first node", "Top", nullptr, "needle", -1, "Gamma", "needle is in Gamma",
       "Search continued from the end of the document."},
      {"backward", "Gamma", nullptr, "capital", -1, "Alpha", "capital.", ""},
      {"node name", "Gamma", "needle", "quokka", 1, "Quokka Notes", "Quokka Notes,", ""},
      {"not found", "Beta", nullptr, "absent-word", 1, nullptr, nullptr, ""},
      // The walk comes back to the starting node last and searches the part
      // it had not searched: before point going forward, after it backward.
      {"start node searched last", "Beta", "foo bar", "Beta body", 1, "Beta", "Beta body",
       "Search continued from the beginning of the document."},
      {"start node searched last backward", "Beta", "Beta body", "foo bar", -1, "Beta", "foo bar",
       "Search continued from the end of the document."},
      // Backward, a match that begins before point is found even when it
      // reaches past point.
      {"match reaching past point", "Beta", "dle is in Beta", "needle", -1, "Beta",
       "needle is in Beta", ""},
  };
  for (const case_ &c : cases) {
    SCOPED_TRACE(c.name);
    start_at(doc_file, c.from_node, c.from_text);
    node *before = win->node;
    const long before_point = win->point;
    echo_area_node.reset();
    int r = info_search_internal(c.string, win, c.direction, 0, nullptr);
    if (!c.node_found) {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(win->node, before);
      EXPECT_EQ(win->point, before_point);
      continue;
    }
    ASSERT_EQ(r, 0);
    EXPECT_EQ(win->node->name, c.node_found);
    EXPECT_EQ(at_point().substr(0, std::strlen(c.at)), c.at);
    EXPECT_EQ(echo(), c.echo);
    // The node found is in the window's history, after the one left; a match
    // in the node left adds nothing.
    window_history *h = get_info_window_of_window(win);
    ASSERT_NE(h, nullptr);
    if (win->node == before) {
      EXPECT_EQ(h->nodes_index, 1);
      continue;
    }
    ASSERT_EQ(h->nodes_index, 2);
    EXPECT_EQ(h->nodes[1].get(), win->node);
    EXPECT_EQ(h->points[1], win->point);
    EXPECT_EQ(h->points[0], before_point);
  }
}

// The walk passes over nodes that cannot hold a match without looking them up;
// what it finds must be what a search of every node in tag-table order finds,
// whatever the tag table's order, offsets and names.
TEST_F(search_test, document_search_finds_what_every_node_would_give) {
  struct case_ {
    const char *name;
    const char *locale;
    const char *from_node;
    const char *string;
    int regexp;
    int direction;
    const char *node_found; // null: not found
    const char *at;         // text at point afterwards
  };
  const case_ cases[] = {
      {"tag order, not file order", "C", "Top", "twoword", 0, 1, "Two", "twoword"},
      {"the first in tag order of two", "C", "Top", "sharedword", 0, 1, "Three", "sharedword too"},
      {"the first in tag order, regexp", "C", "Top", "shared[a-z]+", 1, 1, "Three",
       "sharedword too"},
      {"backward, tag order", "C", "Last", "sharedword", 0, -1, "Two", "sharedword."},
      {"backward, regexp", "C", "Last", "\\<twoword\\>", 1, -1, "Two", "twoword"},
      {"offset a few bytes off", "C", "Top", "nothing special", 0, 1, "One", "nothing special"},
      {"name only", "C", "Top", "zebra", 0, 1, "Zebra Crossing", "Zebra Crossing,"},
      {"name only, regexp", "C", "Top", "^zebra cr", 1, 1, "Zebra Crossing", "Zebra Crossing,"},
      {"a lookup by name finds the first of two", "C", "Top", "dupsecond", 0, 1, nullptr, nullptr},
      {"the first of two", "C", "Top", "dupfirst", 0, 1, "Dup", "dupfirst"},
      {"header text is not searched", "C", "Top", "Next: Two", 0, 1, nullptr, nullptr},
      {"no match runs into the next node", "C", "Top", "tail\n\037", 0, 1, nullptr, nullptr},
      {"no match runs into the next node, regexp", "C", "Top", "tail\\n.", 1, 1, nullptr, nullptr},
      {"end of the node's text", "C", "Top", "xyz\\n\\'", 1, 1, "Three", "xyz"},
      {"dotless i is no i in C", "C", "Top", "is here", 1, 1, nullptr, nullptr},
      // (Another pattern: a compiled one is not compiled again for a new locale.)
      {"dotless i folds to i in UTF-8", "C.UTF-8", "Top", "is her", 1, 1, "Three",
       "\xc4\xb1s here"},
  };
  const std::string saved = setlocale(LC_ALL, nullptr);
  for (const case_ &c : cases) {
    SCOPED_TRACE(c.name);
    if (!setlocale(LC_ALL, c.locale)) continue;
    use_regex = c.regexp;
    start_at(traps_file, c.from_node);
    node *before = win->node;
    int r = info_search_internal(c.string, win, c.direction, 0, nullptr);
    if (!c.node_found) {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(win->node, before);
    } else {
      ASSERT_EQ(r, 0);
      EXPECT_EQ(win->node->name, c.node_found);
      EXPECT_EQ(at_point().substr(0, std::strlen(c.at)), c.at);
    }
  }
  setlocale(LC_ALL, saved.c_str());
}

// A document of several megabytes is scanned a stretch at a time: matches on
// either side of where one stretch ends and the next begins are all found, in
// tag-table order, forward and backward.
TEST_F(search_test, long_document_is_searched_across_its_stretches) {
  char folder[] = "/tmp/searchcmd-long-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/long.info";
  // Nodes of about 650 bytes; the word stands in a few of them: the first
  // node after the first stretch a forward search scans, the node after it,
  // the first node after the stretch that begins after those two, and the
  // last but one.
  const int count = 6000;
  auto node_text = [](int k) {
    std::string t = "\037\nFile: long.info,  Node: N" + std::to_string(k) + ",  Up: Top\n\n";
    for (int line = 0; line < 10; line++)
      t += "Filler text of node " + std::to_string(k) + ", line " + std::to_string(line) +
           ", to make it long enough.\n";
    return t;
  };
  std::vector<long> offsets;
  long size = 20;
  for (int k = 0; k < count; k++) {
    offsets.push_back(size);
    size += static_cast<long>(node_text(k).size());
  }
  auto after = [&](long offset) {
    return static_cast<int>(std::upper_bound(offsets.begin(), offsets.end(), offset) -
                            offsets.begin());
  };
  const int first = after(offsets[1] + (1L << 20));
  const int third = after(offsets[first + 2] + (1L << 20));
  const std::vector<int> holders = {first, first + 1, third, count - 2};
  std::string text = "This is long.info.\n\n";
  for (int k = 0; k < count; k++) {
    // The word takes the place of the end of the last line: the offsets stay
    // as they were counted.
    std::string t = node_text(k);
    if (std::find(holders.begin(), holders.end(), k) != holders.end()) {
      const std::string line = "The rareword of node " + std::to_string(k) + ".\n";
      t.replace(t.size() - line.size(), line.size(), line);
    }
    text += t;
  }
  text += "\037\nTag Table:\n";
  for (int k = 0; k < count; k++)
    text += "Node: N" + std::to_string(k) + "\177" + std::to_string(offsets[k]) + "\n";
  text += "\037\nEnd Tag Table\n";
  ASSERT_GT(text.size(), 3u << 20);
  std::ofstream(file, std::ios::binary) << text;

  for (int regexp : {0, 1}) {
    SCOPED_TRACE(regexp ? "regexp" : "literal");
    use_regex = regexp;
    const char *word = regexp ? "rare[w]ord of node" : "rareword of node";
    start_at(file, "N0");
    for (int holder : holders) {
      ASSERT_EQ(info_search_internal(word, win, 1, 0, nullptr), 0);
      EXPECT_EQ(win->node->name, "N" + std::to_string(holder));
    }
    ASSERT_EQ(info_search_internal(word, win, 1, 0, nullptr), 0);
    EXPECT_EQ(win->node->name, "N" + std::to_string(holders[0])) << "wrapped";
    start_at(file, "N5999");
    for (auto it = holders.rbegin(); it != holders.rend(); ++it) {
      ASSERT_EQ(info_search_internal(word, win, -1, 0, nullptr), 0);
      EXPECT_EQ(win->node->name, "N" + std::to_string(*it));
    }
  }
  forget_info_file(file.c_str());
  std::string command = "rm -rf '" + std::string(folder) + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

// The first lookup of a node away from its tag's offset marks it (the mode line
// says the tags are out of date), also when the walk found it first.
TEST_F(search_test, node_found_away_from_its_tag_is_marked) {
  for (int regexp : {0, 1}) {
    use_regex = regexp;
    forget_info_file(traps_file.c_str());
    start_at(traps_file, "Top");
    ASSERT_EQ(info_search_internal("nothing special", win, 1, 0, nullptr), 0);
    EXPECT_EQ(win->node->name, "One");
    EXPECT_TRUE(win->node->flags & flag_position_corrected);
  }
}

// A tag that points at no node ends the walk with the lookup's error, even
// when the node cannot hold the string.
TEST_F(search_test, node_that_cannot_be_found_ends_the_walk) {
  for (int regexp : {0, 1}) {
    use_regex = regexp;
    start_at(broken_file, "Top");
    EXPECT_EQ(info_search_internal("farword", win, 1, 0, nullptr), -1);
    EXPECT_EQ(win->node->name, "Top");
    EXPECT_NE(last_error().find("Missing"), std::string::npos) << last_error();
  }
}

TEST_F(search_test, document_search_of_split_untagged_and_whole_file_nodes) {
  start_at(split_file, "Top");
  ASSERT_EQ(info_search_internal("subneedle", win, 1, 0, nullptr), 0);
  EXPECT_EQ(win->node->name, "Three");
  EXPECT_NE(win->node->source_path.find("split.info-2"), std::string::npos);
  EXPECT_EQ(at_point().rfind("subneedle", 0), 0u);
  // And back again, across the subfiles the other way.
  ASSERT_EQ(info_search_internal("split document", win, -1, 0, nullptr), 0);
  EXPECT_EQ(win->node->name, "Top");

  start_at(notags_file, "Top");
  ASSERT_EQ(info_search_internal("marker", win, 1, 0, nullptr), 0);
  EXPECT_EQ(win->node->name, "Second");

  // The whole file as one node: only that node is searched.
  start_at(doc_file, "*", "Alpha starts");
  ASSERT_EQ(info_search_internal("needle", win, 1, 0, nullptr), 0);
  EXPECT_EQ(win->node->name, "*");
  EXPECT_EQ(at_point().rfind("needle is in Alpha", 0), 0u);
  EXPECT_EQ(info_search_internal("wrapword", win, 1, 0, nullptr), -1);
  EXPECT_EQ(win->node->name, "*");
}

TEST_F(search_test, document_search_regexp_record_and_bad_pattern) {
  use_regex = 1;
  start_at(doc_file, "Top");
  search_binding match;
  match.start = -1;
  ASSERT_EQ(info_search_internal("ne+dle is in [A-Z]", win, 1, 0, &match), 0);
  EXPECT_EQ(win->node->name, "Alpha");
  EXPECT_EQ(match.text, win->node->text);
  EXPECT_EQ(match.start, win->point);
  EXPECT_EQ(match.end, win->point + 14);
  // The record's start is where the next search begins: a longer pattern is
  // tried from the match of the shorter one.
  const long here = win->point;
  ASSERT_EQ(info_search_internal("ne+dle is in [A-Z]l", win, 1, 0, &match), 0);
  EXPECT_EQ(win->point, here);
  // A pattern that does not compile ends the search at once.
  node *before = win->node;
  EXPECT_EQ(info_search_internal("needle(", win, 1, 0, nullptr), -1);
  EXPECT_EQ(win->node, before);
  EXPECT_FALSE(search_errors.empty());
}

TEST_F(search_test, pending_cg_stops_the_walk_and_stays_pending) {
  start_at(doc_file, "Top");
  info_set_pending_input(0x07);
  EXPECT_EQ(info_search_internal("needle", win, 1, 0, nullptr), -1);
  EXPECT_EQ(win->node->name, "Top");
  EXPECT_EQ(info_input_pending_p(), 0x07);
  // A match in the node itself needs no walk and is still found.
  EXPECT_EQ(info_search_internal("wrapword", win, 1, 0, nullptr), 0);
  info_clear_pending_input();
  EXPECT_EQ(info_search_internal("needle", win, 1, 0, nullptr), 0);
  EXPECT_EQ(win->node->name, "Alpha");
}

TEST_F(search_test, case_rule_counts_and_repeats) {
  start_at(doc_file, "Alpha");
  // search-next with nothing searched yet.
  run(info_search_next);
  EXPECT_EQ(last_error(), "No previous search string");
  run(info_search_previous);
  EXPECT_EQ(last_error(), "No previous search string");

  // A lower-case string matches either case, in order.
  search_string = "foo";
  last_search_direction = 1;
  run(info_search_next);
  EXPECT_EQ(at_point(), "foo in lower case.");
  run(info_search_next);
  EXPECT_EQ(at_point(), "FOO in upper case.");
  run(info_search_next);
  EXPECT_EQ(at_point(), "Foo with a capital.");
  run(info_search_previous);
  EXPECT_EQ(at_point(), "FOO in upper case.");
  EXPECT_TRUE(errors.empty());

  // An upper-case letter makes the search case-sensitive.
  start_at(doc_file, "Alpha");
  search_string = "Foo";
  run(info_search_next);
  EXPECT_EQ(at_point(), "Foo with a capital.");

  // A case-sensitive search stays so for search-next.
  start_at(doc_file, "Alpha");
  search_string = "foo";
  last_search_case_sensitive = 1;
  run(info_search_next);
  EXPECT_EQ(at_point(), "foo in lower case.");
  run(info_search_next);
  EXPECT_EQ(win->node->name, "Beta");
  EXPECT_EQ(at_point(), "foo bar, baz qux");
  last_search_case_sensitive = 0;

  // A count moves to the count-th match.
  start_at(doc_file, "Top");
  search_string = "needle";
  run(info_search_next, 3);
  EXPECT_EQ(win->node->name, "Gamma");
  EXPECT_TRUE(errors.empty());
  // A count of 0 searches once, forward.
  start_at(doc_file, "Top");
  run(info_search_next, 0);
  EXPECT_EQ(win->node->name, "Alpha");
  // A repetition wraps round to the only match there is, again and again.
  start_at(doc_file, "Alpha");
  search_string = "wrapword";
  run(info_search_next, 3);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(echo(), "Search continued from the beginning of the document.");
  EXPECT_EQ(win->node->name, "Top");
  EXPECT_EQ(at_point().rfind("wrapword", 0), 0u);
  // When a repetition fails, the window stays at the last match found: in
  // the whole file shown as one node, which is searched alone.
  start_at(doc_file, "*");
  run(info_search_next, 3);
  EXPECT_EQ(last_error(), "Search failed.");
  EXPECT_EQ(win->node->name, "*");
  EXPECT_EQ(at_point().rfind("wrapword", 0), 0u);
  // Backward through the last direction.
  start_at(doc_file, "Beta");
  search_string = "needle";
  last_search_direction = -1;
  run(info_search_next);
  EXPECT_EQ(win->node->name, "Alpha");
  run(info_search_previous);
  EXPECT_EQ(win->node->name, "Beta");
}

TEST_F(search_test, failures_and_short_strings) {
  start_at(doc_file, "Beta");
  last_search_direction = 1;
  search_string = "absent-word";
  run(info_search_next);
  EXPECT_EQ(errors, std::vector<std::string>{"Search failed."});
  EXPECT_EQ(win->node->name, "Beta");

  // A pattern error is reported alone, through the reader's error report as
  // the session installs it.
  search_error_hook = info_error;
  use_regex = 1;
  search_string = "(";
  run(info_search_next);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("regexp error: ", 0), 0u) << errors[0];
  use_regex = 0;
  search_error_hook = record_search_error;

  struct case_ {
    const char *string;
    int min;
    bool refused;
  };
  const case_ cases[] = {
      {"", 1, true}, {"ne", 3, true}, {"nee", 3, false}, {"", 0, false}, {"n", -1, false},
  };
  for (const case_ &c : cases) {
    start_at(doc_file, "Top");
    search_string = c.string;
    min_search_length = c.min;
    run(info_search_next);
    if (c.refused) {
      EXPECT_EQ(errors, std::vector<std::string>{"Search string too short"}) << c.string;
      EXPECT_EQ(win->node->name, "Top");
    } else {
      EXPECT_TRUE(errors.empty() || errors.back() != "Search string too short") << c.string;
    }
  }
}

TEST_F(search_test, short_string_counts_characters_in_a_multibyte_locale) {
  if (!std::setlocale(LC_ALL, "C.UTF-8") && !std::setlocale(LC_ALL, "en_US.UTF-8"))
    GTEST_SKIP() << "no UTF-8 locale";
  start_at(doc_file, "Top");
  last_search_direction = 1;
  min_search_length = 3;
  search_string = "\xc3\xa9\xc3\xa9"; // two characters, four bytes
  run(info_search_next);
  EXPECT_EQ(last_error(), "Search string too short");
  search_string = "\xc3\xa9\xc3\xa9\xc3\xa9";
  run(info_search_next);
  EXPECT_EQ(last_error(), "Search failed.");
  std::setlocale(LC_ALL, "C");
}

TEST_F(search_test, gc_frees_texts_that_no_history_shows) {
  start_at(doc_file, "Top");
  file_buffer *other = info_find_file(notags_file.c_str());
  ASSERT_NE(other, nullptr);
  file_buffer *doc = info_find_file(doc_file.c_str());
  ASSERT_NE(doc, nullptr);
  ASSERT_NE(other->text, nullptr);

  struct case_ {
    int flags;
    int gc_compressed;
    bool freed;
  };
  const case_ cases[] = {
      {0, 0, true},
      {flag_keep_contents, 0, false},
      {flag_keep_contents, 1, false},
      {flag_compressed, 0, false},
      {flag_compressed, 1, true},
  };
  for (const case_ &c : cases) {
    if (!other->text) {
      ASSERT_TRUE(info_reload_file_buffer_contents(other));
    }
    const int saved = other->flags;
    other->flags |= c.flags;
    gc_compressed_files = c.gc_compressed;
    info_gc_file_buffers();
    EXPECT_EQ(other->text == nullptr, c.freed) << c.flags << " " << c.gc_compressed;
    EXPECT_NE(doc->text, nullptr);
    other->flags = saved;
  }
  gc_compressed_files = 0;

  // A file any of whose nodes is anywhere in a history stays.
  if (!other->text) {
    ASSERT_TRUE(info_reload_file_buffer_contents(other));
  }
  info_set_node_of_window(1, win, get(notags_file, "Top"));
  info_set_node_of_window(1, win, get(doc_file, "Alpha"));
  info_gc_file_buffers();
  EXPECT_NE(other->text, nullptr);
  EXPECT_NE(doc->text, nullptr);
  // Its nodes can still be read after a text was freed.
  info_windows.clear();
  info_gc_file_buffers();
  EXPECT_EQ(other->text, nullptr);
  EXPECT_EQ(doc->text, nullptr);
  std::shared_ptr<node> again = get(notags_file, "Second");
  ASSERT_NE(again, nullptr);
  EXPECT_NE(offset_in(again.get(), "marker"), -1);
}

TEST_F(search_test, search_moves_the_top_line_to_show_the_match) {
  start_at(doc_file, "Alpha");
  last_search_direction = 1;
  search_string = "ends here";
  run(info_search_next);
  EXPECT_EQ(at_point(), "ends here.");
  EXPECT_GT(win->pagetop, 0);
  long line = 0;
  while (line + 1 < win->line_start_count &&
         win->line_starts[static_cast<size_t>(line + 1)] <= win->node->text + win->point)
    line++;
  EXPECT_GE(line, win->pagetop);
  EXPECT_LT(line, win->pagetop + win->height);
}

TEST_F(search_test, unreadable_subfile_is_reported_and_ends_the_search) {
  // The split document without its second subfile.
  char folder[] = "/tmp/searchcmd-split-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  for (const char *name : {"split.info", "split.info-1"}) {
    std::ifstream in(std::string(FIXTURES_DIR "/searchcmd/") + name, std::ios::binary);
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << in.rdbuf();
  }
  start_at(dir + "/split.info", "Top");
  last_search_direction = 1;
  search_string = "subneedle";
  run(info_search_next);
  ASSERT_EQ(errors.size(), 1u) << last_error();
  // The file's own error when the lookup left one, else the node message.
  if (info_recent_file_error)
    EXPECT_EQ(errors[0], *info_recent_file_error);
  else
    EXPECT_EQ(errors[0], "Cannot find node `(split.info)Two'.");
  EXPECT_EQ(win->node->name, "Top");
  std::string command = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(search_test, automatic_footnotes_follow_the_search) {
  start_at(notes_file, "Top");
  auto_footnotes_p = 1;
  last_search_direction = 1;
  search_string = "notemarker";
  run(info_search_next);
  auto_footnotes_p = 0;
  EXPECT_EQ(win->node->name, "Second");
  window *notes = find_footnotes_window();
  ASSERT_NE(notes, nullptr);
  EXPECT_NE(notes, win);
}

} // namespace
