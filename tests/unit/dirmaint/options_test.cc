// Rewriting of old-style "--section REGEX TITLE" triples, and the file
// signatures and dir template of the file access.
#include "dirmaint/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dirmaint/fileio.h"

namespace dirmaint {
namespace {

struct munged {
  int result;
  std::vector<std::string> args;
};

// Takes the arguments by value because argv needs writable strings that outlive the call. The
// result is copied into strings before they go away.
munged munge(std::vector<std::string> args) {
  std::vector<char *> argv;
  // The reference matters: a pointer into a loop copy would dangle after its iteration.
  for (std::string &a : args)
    argv.push_back(&a[0]);
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  char **out = argv.data();
  // Count and vector start as the original ones, so a call that changes nothing still yields the
  // input, as the rows with result 0 and -1 expect.
  int n = argc;
  munged m;
  m.result = munge_old_style_brantel_options(argc, argv.data(), &n, &out);
  for (int i = 0; i < n; i++)
    m.args.emplace_back(out[i]);
  EXPECT_EQ(out[n], nullptr);
  return m;
}

TEST(munge, old_style_triples) {
  // An existing file after "--section Text" marks the new style, where one argument is the section
  // and the next a file. The row depends on this fixture being there.
  const std::string readable = std::string(FIXTURES_DIR) + "/dirmaint/foo.info";
  // A result of 1 means that at least one triple was rewritten, 0 that none was, and -1 that
  // "--section" came with too few arguments after it. An option in the title's place, such as "-x"
  // or "--quiet", also stops the rewriting, and "--section=X" is never the start of a triple.
  struct row {
    std::vector<std::string> in;
    int result;
    std::vector<std::string> out;
  } rows[] = {
      {{"dm", "--section", "Te.*", "Text", "foo.info", "dir"},
       1,
       {"dm", "--regex=Te.*", "--section=Text", "--add-once", "foo.info", "dir"}},
      {{"dm", "--section", "a", "A", "--section", "b", "-x", "f"},
       1,
       {"dm", "--regex=a", "--section=A", "--add-once", "--section", "b", "-x", "f"}},
      {{"dm", "--section", "Text", readable, "dir"},
       0,
       {"dm", "--section", "Text", readable, "dir"}},
      {{"dm", "--section", "Text", "--quiet", "f"}, 0, {"dm", "--section", "Text", "--quiet", "f"}},
      {{"dm", "f", "--section", "Text"}, -1, {"dm", "f", "--section", "Text"}},
      {{"dm", "--section"}, -1, {"dm", "--section"}},
      {{"dm", "--section=X", "f", "d"}, 0, {"dm", "--section=X", "f", "d"}},
  };
  for (const row &r : rows) {
    munged m = munge(r.in);
    EXPECT_EQ(m.result, r.result) << r.in[2];
    EXPECT_EQ(m.args, r.out) << r.in[2];
  }
}

// The function gets a pointer without a length, so every row supplies the full 13 bytes. Rows
// ending in nullptr differ from a known signature in a late byte: xz needs a 0 after "7zXZ", and
// lzip does not accept a 0 after "LZIP".
TEST(signatures, first_thirteen_bytes) {
  struct row {
    std::vector<unsigned char> bytes;
    const char *want;
  } rows[] = {
      {{0x1f, 0x8b, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "gzip"},
      {{0xfd, '7', 'z', 'X', 'Z', 0, 1, 2, 3, 4, 5, 6, 7}, "xz"},
      {{0xfd, '7', 'z', 'X', 'Z', 1, 1, 2, 3, 4, 5, 6, 7}, nullptr},
      {{'B', 'Z', 'h', '9', 1, 2, 3, 4, 5, 6, 7, 8, 9}, "bzip2"},
      {{'B', 'Z', '0', '9', 1, 2, 3, 4, 5, 6, 7, 8, 9}, "bzip"},
      {{'L', 'Z', 'I', 'P', 1, 2, 3, 4, 5, 6, 7, 8, 9}, "lzip"},
      {{'L', 'Z', 'I', 'P', 0, 2, 3, 4, 5, 6, 7, 8, 9}, nullptr},
      {{0x5d, 0, 0, 0x80, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "lzma"},
      {{'T', 'h', 'i', 's', ' ', 'i', 's', ' ', 'a', 0, 0, 0, 0}, "lzma"},
      {{0xff, 'L', 'Z', 'M', 'A', 0, 1, 2, 3, 4, 5, 6, 7}, "lzma"},
      {{'T', 'h', 'i', 's', ' ', 'i', 's', ' ', 't', 'h', 'e', ' ', 'f'}, nullptr},
  };
  for (const row &r : rows) {
    const char *got = compression_program_for(r.bytes.data());
    if (r.want)
      EXPECT_STREQ(got, r.want);
    else
      EXPECT_EQ(got, nullptr);
  }
}

TEST(template_text, separator_and_menu_lines) {
  std::string t = dir_file_template();
  EXPECT_EQ(t.substr(0, 50), "This is the file .../info/dir, which contains the\n");
  // The separator has a line of its own right before the node header.
  EXPECT_NE(t.find("\n\x1f\nFile: dir,\tNode: Top\tThis is the top of the INFO tree\n\n"),
            std::string::npos);
  EXPECT_NE(t.find("\n  \"mVellum<Return>\" visits the Vellum manual, etc.\n"), std::string::npos);
  // The text ends with the menu line, so entries can be appended directly behind it.
  EXPECT_EQ(t.substr(t.size() - 10), "\n\n* Menu:\n");
  size_t lines = 0;
  for (char c : t)
    lines += c == '\n';
  EXPECT_EQ(lines, 15u);
}

} // namespace
} // namespace dirmaint
