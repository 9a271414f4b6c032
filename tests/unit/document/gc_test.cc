// The registry of built-node texts against a stand-in for the window
// histories: the texts the "histories" show survive, the others go at the
// next registration, each block once.

#include "info/document/gc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the histories show: one text pointer per entry.
std::vector<const char *> shown;

void walk_shown(gc_text_visitor visit, void *closure) {
  for (const char *text : shown)
    visit(closure, text);
}

std::shared_ptr<file_text> block(const char *text) {
  auto b = std::make_shared<file_text>();
  b->contents = text;
  return b;
}

class gc : public ::testing::Test {
protected:
  void SetUp() override {
    shown.clear();
    gc_walk_history_texts_hook = walk_shown;
    gc_pointers(); // start with an empty registry
    ASSERT_EQ(gcable_pointer_count(), 0u);
  }
  void TearDown() override {
    shown.clear();
    gc_pointers();
    gc_walk_history_texts_hook = nullptr;
  }
};

TEST_F(gc, before_any_history_exists_nothing_is_freed) {
  gc_walk_history_texts_hook = nullptr;
  auto a = block("a");
  std::weak_ptr<file_text> wa = a;
  add_gcable_pointer(std::move(a));
  add_gcable_pointer(block("b"));
  EXPECT_FALSE(wa.expired());
  EXPECT_EQ(gcable_pointer_count(), 2u);
}

TEST_F(gc, a_registration_frees_every_block_no_history_shows) {
  auto a = block("first");
  auto b = block("second");
  std::weak_ptr<file_text> wa = a, wb = b;
  add_gcable_pointer(std::move(a));
  add_gcable_pointer(std::move(b));
  EXPECT_TRUE(wa.expired()); // freed by the second registration
  EXPECT_FALSE(wb.expired());
  add_gcable_pointer(block("third"));
  EXPECT_TRUE(wb.expired());
  EXPECT_EQ(gcable_pointer_count(), 1u);
}

TEST_F(gc, a_block_shown_by_any_entry_survives) {
  auto a = block("shown twice");
  auto b = block("shown once, not current");
  std::weak_ptr<file_text> wa = a, wb = b;
  shown = {a->contents.data(), "unrelated", a->contents.data(), b->contents.data()};
  add_gcable_pointer(a);
  add_gcable_pointer(b);
  a.reset();
  b.reset();
  for (int i = 0; i < 3; i++)
    add_gcable_pointer(block("other"));
  EXPECT_FALSE(wa.expired());
  EXPECT_FALSE(wb.expired());
  // Registered once though two entries show it.
  EXPECT_EQ(gcable_pointer_count(), 3u);

  // Both entries of the first block go: it is freed, once.
  shown = {wb.lock()->contents.data()};
  add_gcable_pointer(nullptr);
  EXPECT_TRUE(wa.expired());
  EXPECT_FALSE(wb.expired());
  EXPECT_EQ(gcable_pointer_count(), 1u);
}

TEST_F(gc, registering_a_block_twice_keeps_one_entry) {
  auto a = block("again");
  shown = {a->contents.data()};
  add_gcable_pointer(a);
  add_gcable_pointer(a);
  EXPECT_EQ(gcable_pointer_count(), 1u);
}

TEST_F(gc, a_text_inside_a_block_but_not_at_its_start_does_not_keep_it) {
  auto a = block("abcdef");
  std::weak_ptr<file_text> wa = a;
  shown = {a->contents.data() + 2};
  add_gcable_pointer(std::move(a));
  add_gcable_pointer(nullptr);
  EXPECT_TRUE(wa.expired());
}

} // namespace
