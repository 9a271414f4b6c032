#include "info/document/man.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"

namespace {

const std::string formatter = std::string(FIXTURES_DIR) + "/man/formatter";

// Recognises ESC [ digits m, as the display does while raw escapes are on.
size_t test_escape_length(const char *p, const char *end) {
  // The shortest sequence is ESC [ m, three bytes with no digit at all; with fewer left, p[1]
  // could lie past the end.
  if (end - p < 3 || p[0] != '\033' || p[1] != '[') return 0;
  for (const char *q = p + 2; q < end; q++) {
    // The length includes the final m: ESC [ 1 m gives 4. A semicolon is no digit, so a combined
    // sequence such as ESC [ 1;31 m counts as 0, as does one cut off before its m.
    if (*q == 'm') return static_cast<size_t>(q + 1 - p);
    if (*q < '0' || *q > '9') return 0;
  }
  return 0;
}

// Handed over by address, hence static storage and not a local of some test.
int show_malformed = 0;

class man_test : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("INFO_MAN_COMMAND", formatter.c_str(), 1);
    install_manpage_support(test_escape_length, &show_malformed);
  }
};

TEST_F(man_test, page_is_fetched_cleaned_and_found_again_in_any_case) {
  std::string log = testing::TempDir() + "/formatter.log";
  // The log is compared as a whole at the end, so lines left by an earlier run must go first.
  unlink(log.c_str());
  setenv("FORMATTER_LOG", log.c_str(), 1);
  auto n = make_manpage_node("ls(1)");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->name, "ls(1)");
  EXPECT_EQ(n->source_path, "*manpages*");
  EXPECT_EQ(n->flags, flag_tag_table | flag_man_page);
  std::string text(n->text, static_cast<size_t>(n->length));
  // For a man page body_start is the end of the header text, in front of the two newlines, hence
  // the 2 added here.
  EXPECT_EQ(text.substr(0, static_cast<size_t>(n->body_start) + 2),
            "File: *manpages*,  Node: ls(1),  Up: (dir)\n\n");
  EXPECT_NE(text.find("\nNAME\n       ls - section <1> page <ls>\n"), std::string::npos);
  EXPECT_NE(text.find("Prints text and \033[1mbold\033[0m words."), std::string::npos);
  EXPECT_EQ(text.find('\b'), std::string::npos);

  auto again = make_manpage_node("LS(1)");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name, "ls(1)");
  auto plain = make_manpage_node("cat");
  ASSERT_TRUE(plain);
  std::string ptext(plain->text, static_cast<size_t>(plain->length));
  // Without a section in the name the formatter gets -a in its place.
  EXPECT_NE(ptext.find("section <-a> page <cat>"), std::string::npos);
  // The earlier node keeps its own text after the pseudo file grew.
  EXPECT_EQ(std::string(n->text, static_cast<size_t>(n->length)), text);
  unsetenv("FORMATTER_LOG");

  std::ifstream in(log);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, "1|ls\n-a|cat\n"); // the second ls(1) did not run the formatter
}

TEST_F(man_test, see_also_gives_references) {
  auto n = make_manpage_node("refs(3)");
  ASSERT_TRUE(n);
  reference_list refs = info_xrefs_of_node(n.get());
  ASSERT_EQ(refs.size(), 3u);
  const char *want[] = {"cat(1)", "ls(1)", "chmod(2)"};
  std::string text(n->text, static_cast<size_t>(n->length));
  for (size_t i = 0; i < 3; i++) {
    EXPECT_EQ(refs[i]->label, want[i]);
    EXPECT_EQ(refs[i]->target_node, want[i]);
    EXPECT_EQ(refs[i]->target_file, "*manpages*");
    EXPECT_EQ(text.substr(static_cast<size_t>(refs[i]->start),
                          static_cast<size_t>(refs[i]->end - refs[i]->start)),
              want[i]);
  }
  // The search leaves out its starting position: from the start of one reference it goes on to the
  // neighbour in the given direction. -1 as the result means there is none.
  long first = locate_manpage_xref(n.get(), 0, 1);
  EXPECT_EQ(first, refs[0]->start);
  EXPECT_EQ(locate_manpage_xref(n.get(), first, 1), refs[1]->start);
  EXPECT_EQ(locate_manpage_xref(n.get(), refs[2]->start, -1), refs[1]->start);
  EXPECT_EQ(locate_manpage_xref(n.get(), refs[2]->start, 1), -1);

  // Only references strictly inside the range count.
  search_binding line{n->text, refs[0]->start - 1, refs[1]->end + 1, 0};
  reference_list inside = manpage_xrefs_in_binding(n.get(), &line);
  ASSERT_EQ(inside.size(), 2u);
  EXPECT_EQ(inside[1]->label, "ls(1)");
  // Here the first reference touches the lower bound and the second the upper one, so both drop
  // out; one byte more on each side let them in above.
  search_binding tight{n->text, refs[0]->start, refs[1]->end, 0};
  EXPECT_TRUE(manpage_xrefs_in_binding(n.get(), &tight).empty());
}

TEST_F(man_test, very_long_page_name_gets_a_whole_header) {
  std::string name(6000, 'q');
  name += "(7)";
  auto n = make_manpage_node(name.c_str());
  ASSERT_TRUE(n);
  EXPECT_EQ(n->name, name);
  std::string text(n->text, static_cast<size_t>(n->length));
  EXPECT_EQ(text.substr(0, static_cast<size_t>(n->body_start)),
            "File: *manpages*,  Node: " + name + ",  Up: (dir)");
}

TEST_F(man_test, no_page_when_formatter_misbehaves) {
  // Lowered so that a formatter that never finishes is given up sooner. The checks in the loop are
  // EXPECTs, which do not leave the test, so the old value is restored below even when one fails.
  manpage_read_timeout = 1;
  for (const char *name : {"empty", "fail", "hang"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(make_manpage_node(name));
  }
  manpage_read_timeout = 15;
  // The pseudo file holds no node for them; a later real page still works.
  EXPECT_TRUE(make_manpage_node("after(1)"));
}

TEST_F(man_test, names_read_as_options_or_breaking_the_header_start_no_formatter) {
  std::string log = testing::TempDir() + "/hostile.log";
  unlink(log.c_str());
  setenv("FORMATTER_LOG", log.c_str(), 1);
  const char *names[] = {"-Hfoo",
                         "--pager=x",
                         "ls(-Pcmd)",
                         "foo(--pager=x)",
                         "(1)",
                         "",
                         "a, b",
                         "x\ty",
                         "x\x7fy",
                         "x.\ty",
                         "a\nFile: *manpages*,  Node: forged",
                         "a\x1f\nFile: *manpages*,  Node: forged"};
  file_buffer *pages = info_find_file("*manpages*");
  ASSERT_TRUE(pages);
  for (const char *name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(get_manpage_node(pages, name));
  }
  for (const char *name : {"-Hfoo", "ls(-Pcmd)", "(1)", ""}) {
    bool started = true;
    EXPECT_FALSE(get_manpage_contents(name, &started));
    EXPECT_FALSE(started);
  }
  EXPECT_FALSE(manpage_node_of_file_buffer(pages, "forged"));
  unsetenv("FORMATTER_LOG");
  EXPECT_NE(access(log.c_str(), F_OK), 0) << "the formatter ran";
  // A dash inside a name or a section is no option.
  auto n = make_manpage_node("x-y(3-p)");
  ASSERT_TRUE(n);
  EXPECT_NE(std::string(n->text, static_cast<size_t>(n->length)).find("section <3-p> page <x-y>"),
            std::string::npos);
}

// Stands in for the window histories of the session.
std::vector<std::shared_ptr<node>> *history_nodes = nullptr;
// A null result from the replacer means the node stays as it is; otherwise the slot takes the new
// node.
void walk_test_history(manpage_node_replacer replace, void *closure) {
  for (auto &slot : *history_nodes)
    if (auto fresh = replace(closure, *slot)) slot = fresh;
}

TEST_F(man_test, adding_a_page_moves_history_nodes_into_the_new_text) {
  std::vector<std::shared_ptr<node>> shown;
  history_nodes = &shown;
  manpage_replace_history_nodes_hook = walk_test_history;
  shown.push_back(make_manpage_node("one(1)"));
  ASSERT_TRUE(shown[0]);
  shown.push_back(make_manpage_node("two(1)"));
  // Same name and even the same text as the first page, but another source_path: the replacer must
  // go by the file and not by name or address.
  auto other = std::make_shared<node>();
  other->source_path = "elsewhere";
  other->name = "one(1)";
  other->text = shown[0]->text;
  other->length = shown[0]->length;
  shown.push_back(other);
  ASSERT_TRUE(shown[1]);
  auto three = make_manpage_node("three(1)");
  // The hook reaches a local vector through history_nodes, so both are cleared before that vector
  // goes away.
  manpage_replace_history_nodes_hook = nullptr;
  history_nodes = nullptr;
  ASSERT_TRUE(three);

  file_buffer *fb = info_find_file("*manpages*");
  ASSERT_TRUE(fb);
  const char *names[] = {"one(1)", "two(1)"};
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(shown[i]->name, names[i]);
    // Both ends are checked against the current buffer: a node still pointing into the text from
    // before the third page was added would fall outside.
    EXPECT_GE(shown[i]->text, fb->text);
    EXPECT_LE(shown[i]->text + shown[i]->length, fb->text + fb->text_length);
    EXPECT_EQ(std::string(shown[i]->text, 4), "File");
  }
  EXPECT_EQ(shown[2], other); // not a man-page node
}

TEST(man_clean, overstrikes_and_escapes) {
  show_malformed = 0;
  install_manpage_support(test_escape_length, &show_malformed);
  struct {
    std::string in, out;
  } cases[] = {
      {"B\bBo\bold", "Bold"},
      {"_\bu_\bn", "un"},
      {"\bx", "x"},
      {"ab\b\bc", "c"},
      {"x\fy", "y"},
      {"\033[1mA\033[0m", "\033[1mA\033[0m"},
      {"\033[1m\bz", "z"}, // the sequence counts as one character
      // Separator bytes and NULs would make nodes and inline tags of a page.
      {"a\x1f\nFile: x,  Node: y\n", "a\nFile: x,  Node: y\n"},
      {std::string("a\0[image]\0b", 11), "a[image]b"},
      {std::string("a\0\bb", 4), "b"},
  };
  for (auto &c : cases) {
    std::string t = c.in;
    clean_manpage(t);
    EXPECT_EQ(t, c.out) << c.in;
  }
}

TEST(man_section, page_and_section_split) {
  get_page_and_section("ls(1)");
  EXPECT_EQ(manpage_pagename, "ls");
  EXPECT_EQ(manpage_section, "1");
  get_page_and_section("ls");
  EXPECT_EQ(manpage_pagename, "ls");
  // The section is reset on each call; the "1" of the call before must not remain.
  EXPECT_FALSE(manpage_section);
  // Without a closing parenthesis the section runs to the end of the name.
  get_page_and_section("x(3p");
  EXPECT_EQ(manpage_section, "3p");
}

TEST(man_formatter, search_of_path) {
  std::string dir = testing::TempDir() + "/manpath";
  std::string bin = dir + "/bin";
  std::string cmd = "mkdir -p " + bin + " " + dir + "/man && touch " + dir +
                    "/plain/man 2>/dev/null;"
                    "printf '#!/bin/sh\\n' > " +
                    bin + "/man && chmod +x " + bin + "/man";
  ASSERT_EQ(system(cmd.c_str()), 0);
  // A directory named man is not a program.
  EXPECT_EQ(executable_file_in_path("man", (dir + ":" + bin + "/").c_str()), bin + "/man");
  EXPECT_FALSE(executable_file_in_path("man", dir.c_str()));
  EXPECT_FALSE(executable_file_in_path("man", nullptr));

  unsetenv("INFO_MAN_COMMAND");
  // Copied into a string because the pointer from getenv need not survive the setenv that follows.
  std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", dir.c_str(), 1);
  EXPECT_FALSE(find_man_formatter());
  unsetenv("PATH");
  EXPECT_FALSE(find_man_formatter());
  setenv("PATH", bin.c_str(), 1);
  EXPECT_EQ(find_man_formatter(), bin + "/man");
  // The variable wins over PATH and its value is returned as given, though PATH still holds a
  // usable man.
  setenv("INFO_MAN_COMMAND", "/some/where", 1);
  EXPECT_EQ(find_man_formatter(), "/some/where");
  setenv("PATH", old_path.c_str(), 1);
  setenv("INFO_MAN_COMMAND", formatter.c_str(), 1);
}

TEST(man_read, reads_everything_until_end) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string big(5000, 'x');
  ASSERT_EQ(write(fds[1], big.data(), big.size()), static_cast<ssize_t>(big.size()));
  // The reader sees the end only once the write end is closed; left open, read_from_fd would wait
  // for more.
  close(fds[1]);
  EXPECT_EQ(read_from_fd(fds[0]), big);
  close(fds[0]);
  ASSERT_EQ(pipe(fds), 0);
  close(fds[1]);
  // End of input without a single byte gives no result rather than an empty string.
  EXPECT_FALSE(read_from_fd(fds[0]));
  close(fds[0]);
}

} // namespace
