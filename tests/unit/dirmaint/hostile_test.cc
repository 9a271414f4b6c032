// Entries of hostile size: a description word far wider than the line stays
// whole, and the words after it still wrap at their own blanks.
#include <gtest/gtest.h>

#include <string>

#include "dirmaint/layout.h"

namespace dirmaint {
namespace {

TEST(hostile_entry, long_word_then_wrapped_words) {
  const std::string word(100000, 'w');
  const std::string pad(23, ' ');
  const std::string indent(34, ' ');
  struct row {
    std::string description, want;
  } rows[] = {
      // The long word stays whole after the first column; each short word
      // after it then wraps at its own blank, width 40.
      {word + " aaaa bbbb cccc dddd eeee ffff gggg hhhh\n",
       "* A: (a)." + pad + word + " \n" + indent + "aaaa \n" + indent + "bbbb \n" + indent +
           "cccc \n" + indent + "dddd \n" + indent + "eeee \n" + indent + "ffff \n" + indent +
           "gggg \n" + indent + "hhhh\n"},
      // A blank of an earlier line never counts after a newline.
      {"a b\n" + word + "\n", "* A: (a)." + pad + "a b\n" + word + "\n"},
  };
  for (const row &r : rows) {
    std::string got = format_entry("* A: (a).", r.description, 33, 35, 40);
    EXPECT_EQ(got.size(), r.want.size());
    EXPECT_TRUE(got == r.want) << got.substr(0, 200);
  }
}

TEST(hostile_entry, many_long_words) {
  // Words each wider than the room: the first after the name, every other one
  // on its own continuation line.
  std::string desc;
  for (int i = 0; i < 1000; i++)
    desc += std::string(100, static_cast<char>('a' + i % 26)) + " ";
  desc += "\n";
  std::string got = format_entry("* A: (a).", desc, 33, 35, 79);
  size_t lines = 0;
  for (char c : got)
    lines += c == '\n';
  EXPECT_EQ(lines, 1000u);
  EXPECT_EQ(got.find(std::string(100, 'a') + " " + std::string(100, 'b')), std::string::npos);
}

} // namespace
} // namespace dirmaint
