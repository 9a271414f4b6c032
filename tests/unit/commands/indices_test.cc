// Index entries: the joined list of a document's index nodes and where each
// entry came from, exact and substring matching in both directions with the
// point each entry gives, the virtual index's lines and node, and apropos
// over the manuals of a dir.

#include "info/commands/indices.h"
#include "info/session/commands.h"
#include "info/session/variables.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "info/document/filesys.h"
#include "info/document/nodes.h"
#include "info/document/text-buffer.h"
#include "info/screen/window.h"
#include "info/session/history.h"
#include "info/session/info.h"

namespace {

const std::string fixtures = std::string(FIXTURES_DIR) + "/index";

class indices : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    init_messages();
    info_add_path(fixtures.c_str(), 0);
    window_initialize_windows(80, 24);
  }

  void SetUp() override {
    index_search.reset();
    index_offset = 0;
    index_partial = 0;
    show_index_match = 1;
  }

  // The first window showing NODENAME of FILE.
  window *show(const char *file, const char *nodename) {
    std::shared_ptr<node> n = info_get_node(file, nodename);
    EXPECT_TRUE(n) << file << " " << nodename;
    forget_window_and_nodes(windows);
    active_window = windows;
    info_set_node_of_window(0, windows, n);
    return windows;
  }

  // The line of the window's node that holds point.
  static std::string line_of_point(const window *w) {
    const char *text = w->node->text;
    long start = w->point;
    while (start > 0 && text[start - 1] != '\n')
      start--;
    long end = w->point;
    while (end < w->node->length && text[end] != '\n')
      end++;
    return std::string(text + start, static_cast<size_t>(end - start));
  }
};

std::vector<std::string> labels(const reference_list &list) {
  std::vector<std::string> out;
  for (const auto &r : list)
    out.push_back(r->label);
  return out;
}

TEST(index_entry_matches_test, exact_label_or_numbered_duplicate) {
  struct row {
    const char *label;
    const char *string;
    int expected;
  } rows[] = {
      {"foo", "foo", 1},    {"foo <1>", "foo", 1}, {"foo <12>", "foo", 1},
      {"foo <>", "foo", 1}, {"foo<1>", "foo", 0},  {"foo <1> x", "foo", 0},
      {"foo <1", "foo", 0}, {"foo <a>", "foo", 0}, {"foobar", "foo", 0},
      {"Foo", "foo", 0},    {"fo", "foo", 0},      {"foo ", "foo", 0},
      {"xfoo", "foo", 0},   {"a b <3>", "a b", 1}, {"foo <1>", "foo <1>", 1},
  };
  for (const row &r : rows) {
    reference ref;
    ref.label = r.label;
    EXPECT_EQ(index_entry_matches(&ref, r.string, std::string(r.string).size()), r.expected)
        << r.label << " / " << r.string;
  }
}

TEST_F(indices, index_nodes_join_in_tag_order_with_their_ranges) {
  file_buffer *fb = info_find_file("alpha");
  ASSERT_NE(fb, nullptr);
  reference_list list = info_indices_of_file_buffer(fb);
  EXPECT_EQ(labels(list), (std::vector<std::string>{"foo", "foo <1>", "foobar", "xfoo", "widget",
                                                    "FooBar", "xFOOx", "do-thing", "lost-entry",
                                                    "a very long index entry label indeed"}));
  // "Indexing" is looked up but has no menu: it gives no range, yet the last
  // index node found is the last one in tag order.
  ASSERT_EQ(index_nodenames.size(), 2u);
  EXPECT_EQ(index_nodenames[0].name, "Concept Index");
  EXPECT_EQ(index_nodenames[0].first, 0);
  EXPECT_EQ(index_nodenames[0].last, 5);
  EXPECT_EQ(index_nodenames[1].name, "Function index");
  EXPECT_EQ(index_nodenames[1].first, 6);
  EXPECT_EQ(index_nodenames[1].last, 9);
  ASSERT_TRUE(initial_index_filename);
  EXPECT_EQ(*initial_index_filename, fb->requested_name);
  EXPECT_EQ(initial_index_nodename.value_or(""), "Function index");
  // Entries without a file part name the document; the others keep theirs.
  EXPECT_EQ(list[0]->target_file.value_or(""), fb->requested_name);
  EXPECT_EQ(list[0]->target_line, 12);
  EXPECT_EQ(list[1]->target_line, 0);
  EXPECT_EQ(list[7]->target_file.value_or(""), "beta");
}

TEST_F(indices, documents_without_tag_table_or_in_subfiles) {
  file_buffer *beta = info_find_file("beta");
  ASSERT_NE(beta, nullptr);
  reference_list list = info_indices_of_file_buffer(beta);
  EXPECT_EQ(labels(list), (std::vector<std::string>{"beta-foo", "shared thing"}));
  ASSERT_EQ(index_nodenames.size(), 1u);
  EXPECT_EQ(index_nodenames[0].name, "Index");
  EXPECT_EQ(list[1]->target_file.value_or(""), "alpha");

  file_buffer *delta = info_find_file("delta");
  ASSERT_NE(delta, nullptr);
  list = info_indices_of_file_buffer(delta);
  EXPECT_EQ(labels(list), (std::vector<std::string>{"delta-foo"}));
  EXPECT_EQ(list[0]->target_file.value_or(""), delta->requested_name);
  EXPECT_EQ(initial_index_nodename.value_or(""), "Index");

  // No buffer changes nothing.
  EXPECT_TRUE(info_indices_of_file_buffer(nullptr).empty());
  EXPECT_EQ(initial_index_nodename.value_or(""), "Index");
}

TEST_F(indices, entry_exists_by_equal_or_contained_label) {
  window *w = show("alpha", "Top");
  EXPECT_EQ(index_entry_exists(w, "foo"), 1);
  EXPECT_EQ(index_entry_exists(w, "OOBA"), 1);
  EXPECT_EQ(index_entry_exists(w, "do-thing"), 1);
  EXPECT_EQ(index_entry_exists(w, "nothing like it"), 0);
  EXPECT_EQ(index_entry_exists(w, nullptr), 0);
  show("gamma", "Top");
  EXPECT_EQ(index_entry_exists(w, "foo"), 1);
  EXPECT_EQ(index_entry_exists(w, "widget"), 0);
}

// The entries an index search visits with one count, and where each leaves
// point, until the message that ends it.
struct visit {
  const char *node;
  const char *line; // the line holding point
  int partial;
};

TEST_F(indices, search_visits_exact_then_substring_matches) {
  window *w = show("alpha", "Top");
  const visit forward[] = {
      {"Chapter", "This is logical line 11.", 0}, // (line 12)
      {"Indexing",
       "File: alpha.info,  Node: Indexing,  Next: Concept Index,  Prev: Chapter,  Up: Top",
       0},                                        // no line: the node's start
      {"Chapter", "This is logical line 19.", 1}, // foobar
      {"Top", "File: alpha.info,  Node: Top,  Next: Chapter,  Up: (dir)", 1}, // xfoo
      {"Indexing", "Indexing", 1},                                            // FooBar, (line 3)
      {"Chapter", "This is logical line 29.", 1},                             // xFOOx
  };
  do_info_index_search(w, 1, "foo");
  for (size_t k = 0; k < std::size(forward); k++) {
    if (k > 0) info_next_index_match(w, 1, 0);
    ASSERT_NE(w->node, nullptr);
    EXPECT_EQ(w->node->name, forward[k].node) << k;
    EXPECT_EQ(line_of_point(w), forward[k].line) << k;
    EXPECT_EQ(index_partial, forward[k].partial) << k;
  }
  testing::internal::CaptureStderr();
  info_next_index_match(w, 1, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "info: No more index entries containing `foo'.\n");
  EXPECT_EQ(index_offset, 0);
  EXPECT_EQ(index_partial, 0);
  // Starting over: the exact phase from position 0 + 1.
  info_next_index_match(w, 1, 0);
  EXPECT_EQ(w->node->name, "Indexing");
  EXPECT_EQ(index_offset, 1);
}

TEST_F(indices, negative_count_walks_backwards) {
  window *w = show("alpha", "Top");
  do_info_index_search(w, -1, "foo");
  EXPECT_EQ(index_offset, 1); // foo <1>
  info_next_index_match(w, -1, 0);
  EXPECT_EQ(index_offset, 0); // foo
  const int substring[] = {6, 5, 3, 2};
  for (int expected : substring) {
    info_next_index_match(w, -1, 0);
    EXPECT_EQ(index_offset, expected);
    EXPECT_EQ(index_partial, 1);
  }
  testing::internal::CaptureStderr();
  info_next_index_match(w, -1, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "info: No more index entries containing `foo'.\n");
}

TEST_F(indices, lines_past_the_node) {
  window *w = show("alpha", "Top");
  // A line far past the node's end counts as its start.
  do_info_index_search(w, 1, "widget");
  EXPECT_EQ(w->node->name, "Chapter");
  EXPECT_EQ(w->point, 0);
  // The line just past the last one sends the label search from below the
  // header line.
  ASSERT_EQ(index_index[4]->label, "widget");
  index_index[4]->target_line = static_cast<int>(w->line_start_count) + 1;
  index_offset = -1;
  index_partial = 0;
  info_next_index_match(w, 1, 0);
  EXPECT_EQ(std::string(w->node->text + w->point, 6), "widget");
}

TEST_F(indices, errors_of_index_search) {
  const std::string alpha = info_find_file("alpha")->requested_name;
  struct row {
    bool built_node;    // the window shows a node of no file (no index)
    const char *string; // null: next-index-match with no search
    std::string message;
  } rows[] = {
      {false, "zzz", "info: No index entries containing `zzz'.\n"},
      {false, "lost-entry", "info: Cannot find node `(" + alpha + ")Nowhere'.\n"},
      {false, nullptr, "info: No previous index search string.\n"},
      {true, "foo", "info: No indices found.\n"},
  };
  for (const row &r : rows) {
    index_search.reset();
    window *w = show("alpha", "Top");
    if (r.built_node) {
      auto built = std::make_shared<node>();
      built->contents = std::make_shared<file_text>();
      built->contents->contents = "text\n";
      built->text = built->contents->contents.data();
      built->length = 5;
      info_set_node_of_window(0, w, built);
    }
    node *before = w->node;
    testing::internal::CaptureStderr();
    if (r.string)
      do_info_index_search(w, 1, r.string);
    else
      info_next_index_match(w, 1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), r.message);
    EXPECT_EQ(w->node, before) << "the window stays";
  }
}

TEST_F(indices, a_window_without_file_does_not_hide_the_cached_index) {
  window *w = show("alpha", "Top");
  EXPECT_EQ(index_entry_exists(w, "foo"), 1);
  auto built = std::make_shared<node>();
  built->contents = std::make_shared<file_text>();
  built->contents->contents = "text\n";
  built->text = built->contents->contents.data();
  built->length = 5;
  info_set_node_of_window(0, w, built);
  EXPECT_EQ(index_entry_exists(w, "foo"), 0);
  show("alpha", "Top");
  EXPECT_EQ(index_entry_exists(w, "foo"), 1);
}

TEST_F(indices, found_message_case_flip_can_be_turned_off) {
  // The flip changes only the message; the visit is the same either way.
  window *w = show("alpha", "Top");
  show_index_match = 0;
  do_info_index_search(w, 1, "bar");
  EXPECT_EQ(index_offset, 2); // foobar
  EXPECT_EQ(index_partial, 1);
  info_next_index_match(w, 1, 0);
  EXPECT_EQ(index_offset, 5); // FooBar
}

TEST(format_reference_test, columns_and_continuation) {
  struct row {
    const char *label;
    const char *file;
    const char *nodename;
    int line;
    const char *expected;
  } rows[] = {
      {"foo", "alpha", "Chapter", 12,
       "* foo:                                   Chapter.             (line   12)\n"},
      {"do-thing", "beta", "Beta Node", 0,
       "* do-thing:                              (beta)Beta Node.     (line    0)\n"},
      {"a very long index entry label indeed", "alpha", "A rather long node name for the layout", 7,
       "* a very long index entry label indeed:  A rather long node name for the layout. \n"
       "                                                              (line    7)\n"},
      {"a label so long that it passes column forty", "alpha", "N", 12345,
       "* a label so long that it passes column forty: N.             (line 12345)\n"},
  };
  for (const row &r : rows) {
    reference ref;
    ref.label = r.label;
    ref.target_file = r.file;
    ref.target_node = r.nodename;
    ref.target_line = r.line;
    text_buffer buf;
    text_buffer_init(&buf);
    text_buffer_add_string(&buf, "x\n", 2); // lines are measured from their own start
    format_reference(&ref, "alpha", &buf);
    EXPECT_EQ(std::string(buf.data.get() + 2, buf.used - 2), r.expected) << r.label;
    text_buffer_free(&buf);
  }
}

TEST(virtual_index_test, buffer_and_node_of_the_built_text) {
  std::string text = "\n\n\x1f\nFile: alpha,  Node: Index for `foo',  Up: Top\n\nInfo Virtual "
                     "Index\n******************\n\n* Menu:\n\n* foo: Chapter.\n";
  size_t loaded = info_loaded_files.size();
  file_buffer *vfb = create_virtindex_file_buffer("alpha", text);
  ASSERT_NE(vfb, nullptr);
  EXPECT_EQ(info_loaded_files.size(), loaded);
  EXPECT_EQ(vfb->requested_name, "alpha");
  EXPECT_EQ(vfb->full_path, "alpha");
  EXPECT_EQ(vfb->flags, flag_internal | flag_keep_contents);
  EXPECT_EQ(vfb->text_length, static_cast<long>(text.size()));
  ASSERT_EQ(vfb->tags.size(), 1u);

  std::unique_ptr<node> n = create_virtindex_node(vfb);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->name, "Index for `foo'");
  EXPECT_EQ(n->source_path, "alpha");
  EXPECT_TRUE(n->split_parent.empty());
  EXPECT_EQ(n->flags, 0);
  EXPECT_EQ(n->initial_point, 0);
  std::string shown(n->text, static_cast<size_t>(n->length));
  EXPECT_EQ(shown, text.substr(4));
  EXPECT_EQ(n->body_start, static_cast<long>(shown.find('\n')));
}

TEST_F(indices, apropos_scans_each_manual_of_the_dir_once) {
  // The index commands' cache describes the manual shown before apropos.
  ASSERT_EQ(index_entry_exists(show("alpha", "Top"), "foo"), 1);
  const std::vector<std::string> cached = labels(index_index);
  const std::optional<std::string> key = initial_index_filename;
  const std::optional<std::string> last_index_node = initial_index_nodename;
  const size_t ranges = index_nodenames.size();

  reference_list list = apropos_in_all_indices("foo", 0);
  std::vector<std::string> got;
  for (const auto &r : list)
    got.push_back(r->target_file.value_or("") + " " + r->target_node.value_or("") + " " + r->label);
  file_buffer *alpha = info_find_file("alpha");
  ASSERT_NE(alpha, nullptr);
  const std::string &a = alpha->requested_name;
  EXPECT_EQ(got, (std::vector<std::string>{
                     a + " Chapter foo",
                     a + " Indexing foo <1>",
                     a + " Chapter foobar",
                     a + " Top xfoo",
                     a + " Indexing FooBar",
                     a + " Chapter xFOOx",
                     info_find_file("beta")->requested_name + " Beta Node beta-foo",
                     info_find_file("gamma")->requested_name + " Top gamma-foo",
                     info_find_file("delta")->requested_name + " Top delta-foo",
                 }));
  EXPECT_TRUE(apropos_in_all_indices("no such entry", 0).empty());
  // The other manuals were collected aside: the list, its key and its node
  // ranges are those of the manual shown, so next-index-match goes on there.
  EXPECT_EQ(labels(index_index), cached);
  EXPECT_EQ(initial_index_filename, key);
  EXPECT_EQ(initial_index_nodename, last_index_node);
  EXPECT_EQ(index_nodenames.size(), ranges);
}

} // namespace
