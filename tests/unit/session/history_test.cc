// Window histories: entries added, positions saved, records removed, shared
// node records freed once, and the collector of built-node texts fed from
// the histories.

#include "info/session/history.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "info/document/gc.h"
#include "info/document/nodes.h"
#include "info/screen/window.h"

namespace {

// A node whose text it owns, long enough to scroll in a small window.
std::shared_ptr<node> make_node(const std::string &name, int lines = 40) {
  auto n = std::make_shared<node>();
  n->name = name;
  n->contents = std::make_shared<file_text>();
  n->contents->contents = "File: t,  Node: " + name + "\n\n";
  for (int i = 0; i < lines; i++)
    n->contents->contents += "line " + std::to_string(i) + "\n";
  n->text = n->contents->contents.data();
  n->length = static_cast<long>(n->contents->contents.size());
  return n;
}

class history : public ::testing::Test {
protected:
  static void SetUpTestSuite() { window_initialize_windows(80, 24); }

  void SetUp() override {
    while (windows->next) {
      forget_window_and_nodes(windows->next);
      window_delete_window(windows->next);
    }
    forget_window_and_nodes(windows);
    active_window = windows;
  }
};

TEST_F(history, the_same_node_at_the_same_place_adds_no_entry) {
  window *w = windows;
  auto a = make_node("A");
  info_set_node_of_window(0, w, a);
  info_set_node_of_window(0, w, a);
  window_history *h = get_info_window_of_window(w);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->nodes_index, 1);

  // Another record of the same text counts as the same node.
  auto copy = std::make_shared<node>(*a);
  remember_window_and_node(w, copy);
  EXPECT_EQ(h->nodes_index, 1);

  // At another position it is a new entry.
  w->pagetop = 3;
  w->point = 50;
  remember_window_and_node(w, a);
  EXPECT_EQ(h->nodes_index, 2);
  EXPECT_EQ(h->current, 1);
  EXPECT_EQ(h->pagetops[1], 3);
  EXPECT_EQ(h->points[1], 50);
}

// Showing a fresh record of the node already shown, at the same place, adds
// no entry; the window then points at the fresh record, which the history
// must keep alive (it used to be freed as soon as the caller let go of it).
TEST_F(history, a_repeated_node_keeps_the_record_the_window_shows) {
  window *w = windows;
  auto a = make_node("A");
  info_set_node_of_window(0, w, a);
  std::weak_ptr<node> fresh_seen;
  {
    auto fresh = std::make_shared<node>(*a);
    fresh_seen = fresh;
    info_set_node_of_window(0, w, std::move(fresh));
  }
  window_history *h = get_info_window_of_window(w);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->nodes_index, 1);
  ASSERT_FALSE(fresh_seen.expired());
  EXPECT_EQ(w->node, fresh_seen.lock().get());
  EXPECT_EQ(h->nodes[0].get(), w->node);
}

TEST_F(history, leaving_a_node_saves_its_position_and_new_entries_go_to_the_end) {
  window *w = windows;
  auto a = make_node("A");
  auto b = make_node("B");
  auto c = make_node("C");
  info_set_node_of_window(0, w, a);
  w->pagetop = 5;
  w->point = 77;
  info_set_node_of_window(1, w, b);
  window_history *h = get_info_window_of_window(w);
  ASSERT_EQ(h->nodes_index, 2);
  EXPECT_EQ(h->pagetops[0], 5);
  EXPECT_EQ(h->points[0], 77);
  EXPECT_EQ(w->node, b.get());

  // Back to the first entry, as history-node would; a new node is appended
  // after the newest entry, not after the current one.
  h->current = 0;
  info_set_node_of_window(0, w, c);
  ASSERT_EQ(h->nodes_index, 3);
  EXPECT_EQ(h->nodes[1].get(), b.get());
  EXPECT_EQ(h->nodes[2].get(), c.get());
  EXPECT_EQ(h->current, 2);
}

TEST_F(history, saving_the_position_needs_the_shown_node_current) {
  window *w = windows;
  auto a = make_node("A");
  info_set_node_of_window(0, w, a);
  window_history *h = get_info_window_of_window(w);
  // The window shows another node than its current entry: nothing saved.
  auto other = make_node("Other");
  window_set_node_of_window(w, other.get());
  w->pagetop = 9;
  set_remembered_pagetop_and_point(w);
  EXPECT_EQ(h->pagetops[0], 0);
  window_set_node_of_window(w, a.get());
  w->pagetop = 4;
  set_remembered_pagetop_and_point(w);
  EXPECT_EQ(h->pagetops[0], 4);

  // A window that never showed a node through the histories has no record.
  EXPECT_EQ(get_info_window_of_window(the_echo_area), nullptr);
  set_remembered_pagetop_and_point(the_echo_area);
  EXPECT_EQ(get_info_window_of_window(the_echo_area), nullptr);
}

TEST_F(history, long_histories_and_many_windows_keep_every_entry) {
  window *w = windows;
  std::vector<std::shared_ptr<node>> nodes;
  for (int i = 0; i < 45; i++) {
    nodes.push_back(make_node("N" + std::to_string(i), 3));
    info_set_node_of_window(1, w, nodes.back());
  }
  window_history *h = get_info_window_of_window(w);
  ASSERT_EQ(h->nodes_index, 45);
  for (int i = 0; i < 45; i++)
    EXPECT_EQ(h->nodes[static_cast<size_t>(i)].get(), nodes[static_cast<size_t>(i)].get());
}

TEST_F(history, a_deleted_window_takes_its_record_and_its_unshared_nodes) {
  window *first = windows;
  auto shared = make_node("Shared");
  auto only_here = make_node("Only");
  info_set_node_of_window(0, first, shared);
  window *second = window_make_window(shared.get());
  ASSERT_NE(second, nullptr);
  remember_window_and_node(second, shared);
  info_set_node_of_window(1, second, only_here);

  std::weak_ptr<node> shared_watch = shared;
  std::weak_ptr<node> only_watch = only_here;
  shared.reset();
  only_here.reset();
  EXPECT_FALSE(shared_watch.expired());
  EXPECT_FALSE(only_watch.expired());

  forget_window_and_nodes(second);
  window_delete_window(second);
  EXPECT_EQ(get_info_window_of_window(second), nullptr);
  EXPECT_TRUE(only_watch.expired());
  // Still in the first window's history.
  EXPECT_FALSE(shared_watch.expired());
  EXPECT_EQ(info_windows.size(), 1u);

  forget_window_and_nodes(first);
  EXPECT_TRUE(shared_watch.expired());
  EXPECT_TRUE(info_windows.empty());
}

TEST_F(history, forgetting_a_window_without_a_record_changes_nothing) {
  auto a = make_node("A");
  info_set_node_of_window(0, windows, a);
  forget_window_and_nodes(the_echo_area);
  EXPECT_EQ(info_windows.size(), 1u);
}

TEST_F(history, a_record_whose_window_is_gone_is_an_internal_error) {
  auto a = make_node("A");
  info_set_node_of_window(0, windows, a);
  window *second = window_make_window(a.get());
  ASSERT_NE(second, nullptr);
  remember_window_and_node(second, a);
  EXPECT_DEATH(
      {
        // Deleted without the notice to the histories.
        window_delete_window(second);
        consistency_check_info_windows();
      },
      "");
  forget_window_and_nodes(second);
  window_delete_window(second);
}

TEST_F(history, built_node_texts_live_while_a_history_shows_them) {
  // Texts of built nodes, held by the collector alone.
  auto built = [](const char *name) {
    std::shared_ptr<node> n = make_node(name, 2);
    n->flags |= flag_internal;
    return n;
  };
  std::shared_ptr<node> help = built("*Help*");
  std::weak_ptr<file_text> help_text = help->contents;
  add_gcable_pointer(std::move(help->contents));

  info_set_node_of_window(0, windows, help);
  help.reset();
  std::shared_ptr<node> menu = built("*Menu*");
  std::weak_ptr<file_text> menu_text = menu->contents;
  add_gcable_pointer(std::move(menu->contents));
  EXPECT_FALSE(help_text.expired()); // shown in the history

  // Another node in the window: the help entry is still in the history.
  auto file_node = make_node("File");
  info_set_node_of_window(1, windows, file_node);
  add_gcable_pointer(nullptr);
  EXPECT_FALSE(help_text.expired());
  EXPECT_TRUE(menu_text.expired()); // never shown

  // The window's history goes; the next registration frees the text.
  forget_window_and_nodes(windows);
  EXPECT_FALSE(help_text.expired());
  add_gcable_pointer(nullptr);
  EXPECT_TRUE(help_text.expired());
  EXPECT_EQ(gcable_pointer_count(), 0u);
}

} // namespace
