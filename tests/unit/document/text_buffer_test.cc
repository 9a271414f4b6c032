// Growth rules and contents of the text buffer.
#include "info/document/text-buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the string from the used count, not up to a NUL, because byte appends can leave the
// storage exactly full with no terminator.
std::string contents(const text_buffer &b) {
  return std::string(b.data.get(), b.used);
}

TEST(TextBuffer, FirstPrintfAllocates512AndDoublesForLongerText) {
  text_buffer b;
  text_buffer_init(&b);
  EXPECT_EQ(text_buffer_printf(&b, "%s", "hi"), 2u);
  EXPECT_EQ(b.capacity, 512u);
  EXPECT_EQ(b.used, 2u);
  EXPECT_EQ(b.data.get()[2], '\0');

  // Not passed to text_buffer_init, so a default-constructed buffer must already count as empty.
  // The 600 characters plus NUL need 601 bytes, so 512 doubles once to 1024.
  text_buffer c;
  std::string long_text(600, 'x');
  EXPECT_EQ(text_buffer_printf(&c, "%s", long_text.c_str()), 600u);
  EXPECT_EQ(c.capacity, 1024u);
  EXPECT_EQ(c.used, 600u);
  EXPECT_EQ(c.data.get()[600], '\0');
  EXPECT_EQ(contents(c), long_text);
}

TEST(TextBuffer, PrintfFillingTheFreeSpaceExactlyDoubles) {
  text_buffer b;
  // With 10 bytes used, 502 characters would fit in the free space but their NUL would not, which
  // forces the doubling.
  text_buffer_add_string(&b, "abcdefghij", 10); // capacity 512, 502 free
  std::string rest(502, 'y');
  EXPECT_EQ(text_buffer_printf(&b, "%s", rest.c_str()), 502u);
  EXPECT_EQ(b.capacity, 1024u);
  EXPECT_EQ(b.used, 512u);
  EXPECT_EQ(contents(b), "abcdefghij" + rest);
  EXPECT_EQ(b.data.get()[512], '\0');

  // 511 characters plus the NUL take up the 512 free bytes, so the capacity must stay at 1024.
  std::string one_less(1024 - 512 - 1, 'z');
  EXPECT_EQ(text_buffer_printf(&b, "%s", one_less.c_str()), one_less.size());
  EXPECT_EQ(b.capacity, 1024u) << "text and NUL fit exactly";
}

TEST(TextBuffer, ByteAppendsGrowToTheExactSizeAtLeast512) {
  text_buffer b;
  text_buffer_add_char(&b, 'a');
  EXPECT_EQ(b.capacity, 512u);
  EXPECT_EQ(b.used, 1u);

  // Byte appends reserve no room for a NUL: 1 + 600 gives 601, and one more char gives 602,
  // without doubling.
  std::string big(600, 'b');
  EXPECT_EQ(text_buffer_add_string(&b, big.data(), big.size()), 600u);
  EXPECT_EQ(b.capacity, 601u);
  text_buffer_add_char(&b, 'c');
  EXPECT_EQ(b.capacity, 602u);
  EXPECT_EQ(contents(b), "a" + big + "c");

  // The buffer is full here, yet asking for zero more bytes must not grow it.
  text_buffer_alloc(&b, 0);
  EXPECT_EQ(b.capacity, 602u);
}

TEST(TextBuffer, FillAppendsCopiesAndZeroChangesNothing) {
  text_buffer b;
  EXPECT_EQ(text_buffer_fill(&b, '-', 0), 0u);
  EXPECT_EQ(b.capacity, 0u);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(text_buffer_fill(&b, '-', 3), 3u);
  EXPECT_EQ(contents(b), "---");
}

TEST(TextBuffer, ByteAppendOverwritesThePrintfTerminatorAndReuseKeepsStorage) {
  text_buffer b;
  text_buffer_printf(&b, "%d:%s", 42, "x");
  // The printf left its NUL at index 4, which used does not count, so "yz" starts on top of it.
  text_buffer_add_string(&b, "yz", 2);
  EXPECT_EQ(contents(b), "42:xyz");
  text_buffer_printf(&b, "%c", '!');
  EXPECT_STREQ(b.data.get(), "42:xyz!");

  const char *storage = b.data.get();
  // Resetting used alone rewinds the buffer; the next printf writes from offset 0 into the same
  // block.
  b.used = 0;
  text_buffer_printf(&b, "new");
  EXPECT_EQ(b.data.get(), storage);
  EXPECT_STREQ(b.data.get(), "new");
}

TEST(TextBuffer, FreeReleasesStorageAndInitResets) {
  text_buffer b;
  text_buffer_printf(&b, "abc");
  text_buffer_free(&b);
  EXPECT_EQ(b.data, nullptr);
  // Freeing leaves the old count behind, so text_buffer_init has to run before the buffer is used
  // again.
  EXPECT_EQ(b.used, 3u);
  text_buffer_init(&b);
  EXPECT_EQ(b.used, 0u);
  EXPECT_EQ(b.capacity, 0u);
  text_buffer_printf(&b, "d");
  EXPECT_STREQ(b.data.get(), "d");
}

} // namespace
