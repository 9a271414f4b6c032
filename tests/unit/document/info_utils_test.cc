// Node texts, header pointers, menus, cross references, whitespace
// and the printed form of bytes.
#include "info/document/info-utils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "info/document/nodes.h"

namespace {

// An unset optional means that a part is absent, which the tables keep apart from an empty string:
// "()Top" must give this for the file part, not "".
const std::optional<std::string> none;

// A node over `text`, whose length stops before `tail` (a separator and the
// next node, standing for the rest of the file).
struct test_node {
  // Owns the bytes that n.text points at, so a test_node has to outlive each use of its node and
  // of pointers into it. Don't copy one: the copy's n.text would still point into the source's
  // buffer.
  std::string buffer;
  node n;
  explicit test_node(const std::string &text, const std::string &tail = "") {
    buffer = text + tail;
    n.text = buffer.data();
    // Counts `text` alone. The tail stays readable behind it, so a parser that ignores the length
    // returns something from the tail and fails an expectation, rather than running off the
    // buffer.
    n.length = static_cast<long>(text.size());
    n.name = "Test";
  }
};

struct node_text_case {
  const char *what;
  std::string node_text;
  int mode;
  std::optional<std::string> file, nodename;
  int line;
};

TEST(ParseNode, Table) {
  const std::vector<node_text_case> cases = {
      {"file and node", "(manual)Top", parse_node_default, "manual", "Top", 0},
      {"file only", "(dir)", parse_node_default, "dir", none, 0},
      {"node only", "Top", parse_node_default, none, "Top", 0},
      {"blanks around", "  \t(dir)  Top  ", parse_node_default, "dir", "Top", 0},
      {"blanks inside collapse", "(f)The   Big\tEnd", parse_node_default, "f", "The Big", 0},
      {"empty file part", "()Top", parse_node_default, none, "Top", 0},
      {"empty file part alone", "()", parse_node_default, none, none, 0},
      {"never closed, inner close", "(a(b)c", parse_node_default, "a(b", "c", 0},
      {"never closed at all", "(abc", parse_node_default, "abc", none, 0},
      {"nested file part", "(a(b)c)Node", parse_node_default, "a(b)c", "Node", 0},
      {"line number", "Node. (line 12)", parse_node_default, none, "Node", 12},
      {"hex line number", "Node. (line 0x10)", parse_node_default, none, "Node", 16},
      {"octal line number", "Node. (line 010)", parse_node_default, none, "Node", 8},
      {"line number after a comma", "(f)Node, (line 3)", parse_node_default, "f", "Node", 3},
      {"line number on the next line", "Node.\n   (line 7)", parse_node_default, none, "Node", 7},
      {"only one newline", "Node.\n\n(line 7)", parse_node_default, none, "Node", 0},
      {"no line key", "Node. (lines 7)", parse_node_default, none, "Node", 0},
      // Parentheses after the start of a name are part of the name.
      {"parenthesised words", "Top (line 12)", parse_node_default, none, "Top (line 12)", 0},
      {"default stops at newline", "Two\nlines, x", parse_node_default, none, "Two", 0},
      {"newlines mode", "Two\n  lines, x", parse_node_newlines, none, "Two lines", 0},
      {"header mode", "Top. Next,", parse_node_header, none, "Top. Next", 0},
      {"verbatim splits the file", "(ls)ls(1), x", parse_node_verbatim, "ls", "ls(1), x", 0},
      {"period start", "(f).x", parse_node_default, "f", none, 0},
      {"blank node text", "   ", parse_node_default, none, none, 0},
      {"empty node text", "", parse_node_default, none, none, 0},
  };
  for (const auto &c : cases) {
    info_parse_node("(stale)Old. (line 99)", parse_node_default);
    info_parse_node(c.node_text, c.mode);
    EXPECT_EQ(info_parsed_filename, c.file) << c.what;
    EXPECT_EQ(info_parsed_nodename, c.nodename) << c.what;
    EXPECT_EQ(info_parsed_line_number, c.line) << c.what;
  }
  info_parse_node("(f)x. (line 4)", parse_node_default);
  info_parse_node(static_cast<const char *>(nullptr), parse_node_default);
  EXPECT_EQ(info_parsed_filename, none);
  EXPECT_EQ(info_parsed_nodename, none);
  EXPECT_EQ(info_parsed_line_number, 0);
}

TEST(ParseNode, ViewEndsTheNodeText) {
  const std::string text = "(unclosed\x1f\nFile: next";
  info_parse_node(std::string_view(text.data(), 9), parse_node_default);
  EXPECT_EQ(info_parsed_filename, "unclosed");
  EXPECT_EQ(info_parsed_nodename, none);
  const std::string nul("Top\0Other", 9);
  info_parse_node(std::string_view(nul), parse_node_verbatim);
  EXPECT_EQ(info_parsed_nodename, "Top");
  const std::string nul_in_file("(fi\0le)x", 9);
  info_parse_node(std::string_view(nul_in_file), parse_node_default);
  EXPECT_EQ(info_parsed_filename, "fi");
  EXPECT_EQ(info_parsed_nodename, none);
  const std::string nul_before_line("Node, \0(line 5)", 16);
  info_parse_node(std::string_view(nul_before_line), parse_node_default);
  EXPECT_EQ(info_parsed_nodename, "Node");
  EXPECT_EQ(info_parsed_line_number, 0);
}

// A label is looked up in the node's first line without regard to case, and the text after it is
// parsed as a node specification. That is why "File:" puts "manual" in the node name: without
// parentheses it reads as a node, not as a file.
TEST(ParseLabel, HeaderPointers) {
  test_node t("File: manual,  Node: Intro,  Next: Usage,  Prev: (dir)Top,  Up: (dir)\n"
              "\nNext: Body line\n");
  struct c {
    const char *label;
    std::optional<std::string> file, nodename;
  } cases[] = {
      {"Next:", none, "Usage"},  {"next:", none, "Usage"}, {"Prev:", "dir", "Top"},
      {"Up:", "dir", none},      {"Node:", none, "Intro"}, {"Previous:", none, none},
      {"File:", none, "manual"}, {"Missing:", none, none},
  };
  for (const auto &k : cases) {
    // Leaves "x" and "y" behind, so that a label missing from the header, such as "Missing:", has
    // to clear both results to pass.
    info_parse_node("(x)y", parse_node_default);
    info_parse_label(k.label, &t.n);
    EXPECT_EQ(info_parsed_filename, k.file) << k.label;
    EXPECT_EQ(info_parsed_nodename, k.nodename) << k.label;
  }

  test_node older("File: m,  Node: B,  Previous: A,  Up: Top\n");
  info_parse_label("Previous:", &older.n);
  EXPECT_EQ(info_parsed_nodename, "A");
  info_parse_label("Prev:", &older.n); // not a prefix of "Previous:"
  EXPECT_EQ(info_parsed_nodename, none);

  // A key on the second line only is not a pointer.
  test_node second("File: m,  Node: B\nUp: Top\n");
  info_parse_label("Up:", &second.n);
  EXPECT_EQ(info_parsed_nodename, none);
}

TEST(ParseLabel, BoundedByTheNode) {
  // A header without a newline, an unclosed file part, and a next node behind.
  test_node t("File: m,  Node: B,  Up: (other", "\x1f\nFile: m,  Node: C,  Next: Z\n");
  info_parse_label("Up:", &t.n);
  EXPECT_EQ(info_parsed_filename, "other");
  EXPECT_EQ(info_parsed_nodename, none);
  // "Next:" occurs only in the tail's header. Getting "Z" here would mean the search went past the
  // node's length.
  info_parse_label("Next:", &t.n);
  EXPECT_EQ(info_parsed_nodename, none);
}

struct ref_expect {
  std::string label;
  std::optional<std::string> file, nodename;
  int line;
};

void expect_refs(const reference_list &got, const std::vector<ref_expect> &want, const char *what) {
  // The fatal check keeps the loop from indexing past a short list. It returns from this helper
  // only, and the calling test carries on, so callers that index the list afterwards check it
  // again themselves.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i]->label, want[i].label) << what << " #" << i;
    EXPECT_EQ(got[i]->target_file, want[i].file) << what << " #" << i;
    EXPECT_EQ(got[i]->target_node, want[i].nodename) << what << " #" << i;
    EXPECT_EQ(got[i]->target_line, want[i].line) << what << " #" << i;
  }
}

TEST(Menus, Items) {
  // A label ends at its first colon, so "* Two:Colons: Node." gives the label "Two" and the target
  // "Colons: Node". With a double colon the label is also the target. A target may start on the
  // following line and ends at a period, comma or tab. Items before the menu line, a star without
  // a blank after it, and a line without a colon give no reference.
  const std::string text = "File: m,  Node: Top,  Next: Foo\n"
                           "\n"
                           "Intro that mentions * Fake: Not.  an item\n"
                           "\n"
                           "* menu:\n"
                           "* Foo::                 Description\n"
                           "* Foo Bar:   Baz.  Text\n"
                           "* Lab: (file)Node.   text\n"
                           "* Whole: (file).\n"
                           "* No colon here\n"
                           "* Two:Colons: Node.\n"
                           "* Long: Target,\n"
                           "     continued description.  More: words.\n"
                           "* Wrapped:\n"
                           "     Next Line Target.\n"
                           "* entry: Node. (line 7)\n"
                           "* hexentry: Node.  (line 0x10)\n"
                           "* Tabbed:\tTab\tend\n"
                           "*   Spaced   Label  : Spaced Node .\n"
                           "*Not an item: x.\n";
  test_node t(text);
  reference_list menu = info_menu_of_node(&t.n);
  expect_refs(menu,
              {
                  {"Foo", none, "Foo", 0},
                  {"Foo Bar", none, "Baz", 0},
                  {"Lab", "file", "Node", 0},
                  {"Whole", "file", none, 0},
                  {"Two", none, "Colons: Node", 0},
                  {"Long", none, "Target", 0},
                  {"Wrapped", none, "Next Line Target", 0},
                  {"entry", none, "Node", 7},
                  {"hexentry", none, "Node", 16},
                  {"Tabbed", none, "Tab", 0},
                  {"Spaced Label", none, "Spaced Node", 0},
              },
              "menu");
  // Needed although expect_refs compared the sizes: its fatal failure does not stop this test, and
  // indexing an empty list would crash.
  ASSERT_FALSE(menu.empty());
  // Searches for the double colon because a plain "Foo" would be found earlier, in the header's
  // "Next: Foo".
  const size_t foo = text.find("Foo::");
  EXPECT_EQ(menu[0]->start, static_cast<long>(foo));
  // Offsets count from the start of the node's text. The range runs from the first byte of the
  // label to just past its first colon, so "Foo:" spans 4 bytes and the second colon is left out.
  EXPECT_EQ(menu[0]->end, static_cast<long>(foo + 4));
  const size_t lab = text.find("Lab:");
  EXPECT_EQ(menu[2]->start, static_cast<long>(lab));
  EXPECT_EQ(menu[2]->end, static_cast<long>(lab + 4));
}

TEST(Menus, FirstItemRightAfterTheMenuLine) {
  test_node t("Node: X\n\n* Menu: the list\n* First::\n");
  expect_refs(info_menu_of_node(&t.n), {{"First", none, "First", 0}}, "first");
}

TEST(Menus, NoMenu) {
  test_node t("File: m,  Node: Top\n\n* Foo:: outside any menu\n");
  EXPECT_TRUE(info_menu_of_node(&t.n).empty());
  test_node nomenu("* Menu: at the very start has no newline before it\n* A::\n");
  EXPECT_TRUE(info_menu_of_node(&nomenu.n).empty());
  // A node of length zero and a null node both give an empty list, so callers need not test for
  // either.
  test_node empty("");
  EXPECT_TRUE(info_menu_of_node(&empty.n).empty());
  EXPECT_TRUE(info_menu_of_node(nullptr).empty());
}

TEST(Menus, MenuLineOfTheNextNodeIsNotSeen) {
  // The tail holds a complete menu directly behind the node. Only the length, which stops after
  // "body" and its newline, keeps "Other" out of the result.
  test_node t("Node: A\n\nbody\n", "\x1f\nNode: B\n\n* Menu:\n* Other::\n");
  EXPECT_TRUE(info_menu_of_node(&t.n).empty());
}

TEST(Menus, UnclosedTargetStopsAtTheNodeEnd) {
  // The tail contains a closing parenthesis, so a parser reading past the node would return a
  // different file part from "unclosed".
  test_node t("Node: A\n\n* Menu:\n* Item: (unclosed", "\x1f\nNode: B\n(x)y\n");
  reference_list menu = info_menu_of_node(&t.n);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0]->target_file, "unclosed");
  EXPECT_EQ(menu[0]->target_node, none);
}

TEST(Menus, ItemsOfALineRange) {
  // The range of one line (with the newline before it) gives that line's
  // item, whose target lies past the range.
  const std::string text = "Node: A\n\n* Menu:\n* One: First.\n* Two: Second.\n";
  test_node t(text);
  search_binding b;
  b.text = t.n.text;
  // The range starts at the newline because an item is recognised by a star at the start of a
  // line, newline included. With 4 bytes it covers just the newline, "* " and "T"; the rest of the
  // label and the target are read from beyond it.
  b.start = static_cast<int64_t>(text.find("\n* Two"));
  b.end = b.start + 4;
  expect_refs(info_menu_items(&b), {{"Two", none, "Second", 0}}, "line range");
}

TEST(CrossReferences, Table) {
  // A label may wrap over one line break, as in "Some\nLabel", which is joined by a space.
  // "Far\naway\nlabel" has two breaks and yields no reference. The marker matches in either case,
  // and a break inside a node name also collapses to one space.
  const std::string text = "Node: X\n\n"
                           "See *Note Some\nLabel: Node. and *note lower:: too.\n"
                           "Also *Note Far\naway\nlabel: Never.\n"
                           "Then *Note Ext: (other)Ext Node, and\n"
                           "*Note Split: (f)A\n   Broken Name, there.\n"
                           "*NOTE Shout: Loud.\n"
                           "*Note Indexed: Target. (line 3)\n";
  test_node t(text);
  reference_list refs = info_xrefs_of_node(&t.n);
  expect_refs(refs,
              {
                  {"Some Label", none, "Node", 0},
                  {"lower", none, "lower", 0},
                  {"Ext", "other", "Ext Node", 0},
                  {"Split", "f", "A Broken Name", 0},
                  {"Shout", none, "Loud", 0},
                  {"Indexed", none, "Target", 3},
              },
              "xrefs");
  ASSERT_FALSE(refs.empty());
  const size_t some = text.find("Some");
  EXPECT_EQ(refs[0]->start, static_cast<long>(some));
  // As with menu items, the end lies just past the colon; "Label:" is 6 bytes long, and the range
  // takes in the line break inside the label.
  EXPECT_EQ(refs[0]->end, static_cast<long>(text.find("Label:") + 6));
}

TEST(CrossReferences, MarkerOnlyInRange) {
  // The second marker begins at offset 12. A range of 10 therefore sees the first reference only,
  // and one of 4 holds "*Not", a byte short of a whole marker.
  const std::string text = "*Note A: B. *Note C: D.";
  test_node t(text);
  search_binding b;
  b.text = t.n.text;
  b.start = 0;
  b.end = 10; // the second marker lies outside
  expect_refs(info_xrefs(&b), {{"A", none, "B", 0}}, "range");
  b.end = 4; // the marker itself must fit
  EXPECT_TRUE(info_xrefs(&b).empty());
}

TEST(CrossReferences, UnclosedTargetStopsAtTheNodeEnd) {
  test_node t("Node: A\n\n*Note Ref: (open\nmore", "\x1f\nNode: B\n) Rest\n");
  reference_list refs = info_xrefs_of_node(&t.n);
  ASSERT_EQ(refs.size(), 1u);
  // The line break stays in the file part as it is, unlike one in a node name, which becomes a
  // space.
  EXPECT_EQ(refs[0]->target_file, "open\nmore");
  EXPECT_EQ(refs[0]->target_node, none);
}

// Ignores its node and returns one reference with a label that no "*Note" text here could produce,
// so the test can tell that the list came from the hook.
reference_list fake_manpage_xrefs(const node *) {
  reference_list l;
  auto r = std::make_unique<reference>();
  r->label = "ls(1)";
  l.push_back(std::move(r));
  return l;
}

TEST(CrossReferences, ManPagesThroughTheHook) {
  test_node t("*Note Not: Used.\n");
  // With this flag the "*Note" in the text is not searched for. The references come from the hook
  // alone, and without a hook the list is empty.
  t.n.flags = flag_man_page;
  EXPECT_TRUE(info_xrefs_of_node(&t.n).empty());
  info_manpage_xrefs_hook = fake_manpage_xrefs;
  reference_list refs = info_xrefs_of_node(&t.n);
  // Uninstalled before the checks: a failing ASSERT_EQ returns at once and would otherwise leave
  // the fake in place for later tests.
  info_manpage_xrefs_hook = nullptr;
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0]->label, "ls(1)");
}

TEST(CrossReferences, FixtureDocument) {
  // Binary mode keeps the bytes as they are on disk, since the node is cut out by byte offset.
  std::ifstream in(FIXTURES_DIR "/search/refs.info", std::ios::binary);
  ASSERT_TRUE(in) << "fixture missing";
  std::stringstream ss;
  ss << in.rdbuf();
  std::string file = ss.str();
  // The second node: from the byte after its separator to the next one.
  size_t first = file.find("\x1f\n");
  size_t second = file.find("\x1f\n", first + 1);
  size_t third = file.find('\x1f', second + 1);
  // Without this separator the length below would be computed from npos.
  ASSERT_NE(third, std::string::npos);
  node n;
  // Skips the two bytes of the separator and its newline; the length subtracts the same offset.
  // The node points into `file`, which must stay alive and unchanged while it is used.
  n.text = file.data() + second + 2;
  n.length = static_cast<long>(third - (second + 2));
  expect_refs(info_xrefs_of_node(&n),
              {{"Intro", none, "Intro", 0}, {"the other manual", "other", "Top", 0}}, "fixture");
  // "Unclosed" has a file part that is never closed, so it runs to the end of the node and
  // includes the final newline.
  expect_refs(info_menu_of_node(&n),
              {{"Sub one", none, "Sub One", 0}, {"Unclosed", "other\n", none, 0}}, "fixture menu");
  info_parse_label("Up:", &n);
  EXPECT_EQ(info_parsed_nodename, "Top");
}

TEST(References, LabelLookupConcatenationAndCopies) {
  // Gives every field it sets a value other than the default, so a field that a copy leaves out
  // shows up.
  auto make = [](const char *label, int line) {
    auto r = std::make_unique<reference>();
    r->label = label;
    r->target_node = label;
    r->target_file = "f";
    r->target_line = line;
    r->start = 3;
    r->end = 9;
    return r;
  };
  reference_list a, b;
  a.push_back(make("One", 1));
  a.push_back(make("Two", 0));
  b.push_back(make("two", 0));
  // Raw pointers taken before the lists are moved from. Comparing them later shows that the same
  // objects were handed on, not equal copies.
  reference *two = a[1].get();
  reference *lower = b[0].get();

  EXPECT_EQ(info_get_labeled_reference("Two", a), two);
  // The lookup compares the whole label and its case: neither "two" nor the prefix "Tw" finds
  // "Two".
  EXPECT_EQ(info_get_labeled_reference("two", a), nullptr);
  EXPECT_EQ(info_get_labeled_reference("Tw", a), nullptr);
  EXPECT_EQ(info_get_labeled_reference("x", reference_list()), nullptr);

  reference_list both = info_concatenate_references(std::move(a), std::move(b));
  ASSERT_EQ(both.size(), 3u);
  EXPECT_EQ(both[1].get(), two) << "references move, they are not copied";
  EXPECT_EQ(both[2].get(), lower);

  reference_list only = info_concatenate_references(reference_list(), std::move(both));
  EXPECT_EQ(only.size(), 3u);
  // The address of the vector's storage. If it is unchanged after the call, the first list was
  // passed through without being rebuilt.
  const std::unique_ptr<reference> *data = only.data();
  reference_list same = info_concatenate_references(std::move(only), reference_list());
  EXPECT_EQ(same.data(), data) << "an empty second list returns the first unchanged";

  auto copy = info_copy_reference(*same[0]);
  EXPECT_NE(copy.get(), same[0].get());
  EXPECT_EQ(copy->label, "One");
  EXPECT_EQ(copy->target_file, "f");
  EXPECT_EQ(copy->target_node, "One");
  EXPECT_EQ(copy->start, 3);
  EXPECT_EQ(copy->end, 9);
  EXPECT_EQ(copy->target_line, 1) << "a copy keeps its line number";

  info_free_references(same);
  EXPECT_TRUE(same.empty());
}

TEST(Whitespace, Canonicalize) {
  struct c {
    std::string in, out;
  } cases[] = {
      {" \ta\n\nb ", "a b"},
      {"   ", ""},
      {"", ""},
      {"a  b\t\tc", "a b c"},
      {"a\rb\f c", "a\rb\f c"},
      {"\n\nx", "x"},
      {"one", "one"},
      // A name already in its form up to some byte, then one that changes it.
      {"one two", "one two"},
      {"one two ", "one two"},
      {"one two  three", "one two three"},
      {"a b\nc", "a b c"},
      {"a b\tc d", "a b c d"},
      {" a b", "a b"},
      {"a \n b", "a b"},
      {"x ", "x"},
  };
  for (const auto &k : cases) {
    std::string s = k.in;
    canonicalize_whitespace(s);
    EXPECT_EQ(s, k.out) << testing::PrintToString(k.in);
    std::vector<char> buf(k.in.begin(), k.in.end());
    buf.push_back('\0');
    canonicalize_whitespace(buf.data());
    EXPECT_STREQ(buf.data(), k.out.c_str());
  }
  canonicalize_whitespace(static_cast<char *>(nullptr));
}

// folded_string finds what the search of any string in either case finds, in a line
// and in a range.
TEST(FoldedString, FindsWhatTheGeneralSearchFinds) {
  const char *needles[] = {"Node:", "Ref:", "Index", "nn", "\n* Menu:", "\n* ", "*Note", "a"};
  const std::string texts[] = {
      "File: x,  Node: Top,  Next: y",
      "node: at the start",
      "NODE:",
      "Nod",
      "File: x,  Nod\nNode: on the next line",
      "NNNode: after false starts",
      "Node",
      "",
      "a line without it\nNode: the next one",
      "Topic INDEX and index",
      "nNnn",
      "body\n* menu: the list\n* Item::\n",
      "body\n*  Menu: no\n* Menu:\n",
      "* Menu: at the start\n* A::\n",
      "see *note Other:: and *Note x::",
      std::string("File: x\0Node: after a NUL", 26),
      "Ref: Spot\x7f"
      "12",
  };
  for (const char *needle : needles) {
    const folded_string folded(needle);
    for (const std::string &text : texts) {
      EXPECT_EQ(folded.in_line(text.c_str()), string_in_line(needle, text.c_str()))
          << testing::PrintToString(needle) << " in " << testing::PrintToString(text);
      const auto size = static_cast<int64_t>(text.size());
      for (int64_t from = 0; from <= size; from++)
        for (int64_t to : {from, (from + size) / 2, size}) {
          search_binding b{text.data(), from, to, search_fold_case};
          int64_t want = -1;
          if (search_forward(needle, &b, &want) != search_found) want = -1;
          ASSERT_EQ(folded.find(text.data(), from, to), want)
              << testing::PrintToString(needle) << " in " << testing::PrintToString(text) << " ["
              << from << ", " << to << ")";
        }
    }
  }
}

// `column` is the output column where the bytes start, which matters only for tabs; `iso` is put
// in ISO_Latin_p before the call.
struct rep_case {
  const char *what;
  std::string bytes;
  size_t column;
  int iso;
  std::string expected;
};

// Saves and restores the locale and ISO_Latin_p around each run. Both are global to the process,
// and a change left behind would alter the results of later tests.
class PrintedRepresentation : public testing::TestWithParam<const char *> {
protected:
  void SetUp() override {
    saved = ISO_Latin_p;
    // With a null locale this only asks for the current setting. The answer is copied into a
    // string because a later setlocale call may overwrite the storage it points to.
    locale = setlocale(LC_ALL, nullptr);
  }
  void TearDown() override {
    ISO_Latin_p = saved;
    setlocale(LC_ALL, locale.c_str());
  }
  int saved = 1;
  std::string locale;
};

TEST_P(PrintedRepresentation, Table) {
  // A failed setlocale returns null and changes nothing, so the test is skipped rather than run in
  // the wrong locale. TearDown still runs after a skip.
  if (!setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " not available";
  // A tab fills up to the next multiple of 8: from column 3 that is 5 spaces, from 300 (300 % 8 is
  // 4) it is 4, and from 8 a full 8. Single bytes from 0xa0 up are raw with Latin on and octal
  // with it off, so 0xe9 becomes \351; 0x80 to 0x9f are octal either way. In a longer malformed or
  // control sequence the high bytes are octal even with Latin on, as in \302\205.
  const std::vector<rep_case> cases = {
      {"tab at 3", "\t", 3, 1, "     "},
      {"tab at 8", "\t", 8, 1, "        "},
      {"tab at 300", "\t", 300, 1, "    "},
      {"tab at 7", "\t", 7, 1, " "},
      {"newline", "\n", 0, 1, "\n"},
      {"carriage return", "\r", 0, 1, "\r"},
      {"control A", "\x01", 0, 1, "^A"},
      {"NUL", std::string(1, '\0'), 0, 1, "^@"},
      {"unit separator", "\x1f", 0, 1, "^_"},
      {"ESC never raw", "\x1b", 0, 1, "^["},
      {"ESC, Latin off", "\x1b", 0, 0, "^["},
      {"DEL", "\x7f", 0, 1, "^?"},
      {"letter", "a", 0, 1, "a"},
      {"tilde", "~", 0, 0, "~"},
      {"e acute, Latin on", "\xe9", 0, 1, "\xe9"},
      {"e acute, Latin off", "\xe9", 0, 0, "\\351"},
      {"NBSP, Latin on", "\xa0", 0, 1, "\xa0"},
      {"0xFF, Latin off", "\xff", 0, 0, "\\377"},
      {"0x80 always octal", "\x80", 0, 1, "\\200"},
      {"0x9B (CSI) always octal", "\x9b", 0, 1, "\\233"},
      {"0x9F always octal", "\x9f", 0, 1, "\\237"},
      {"0x85 Latin off", "\x85", 0, 0, "\\205"},
      {"U+0085 as UTF-8", "\xc2\x85", 0, 1, "\\302\\205"},
      {"U+009B as UTF-8", "\xc2\x9b", 4, 1, "\\302\\233"},
      {"malformed pair", "\xe2\x28", 0, 1, "\\342("},
      {"incomplete sequence", "\xe2\x82", 0, 1, "\\342\\202"},
      {"lone lead byte, Latin on", "\xc3", 0, 1, "\xc3"},
      {"lone continuation, Latin off", "\xa9", 0, 0, "\\251"},
      {"controls in a piece", "\x01\x7f", 0, 1, "^A^?"},
  };
  for (const auto &c : cases) {
    ISO_Latin_p = c.iso;
    // A value none of the rows expects, so a call that fails to store the length is noticed.
    size_t len = 99;
    const char *rep = printed_representation(c.bytes.data(), c.bytes.size(), c.column, &len);
    EXPECT_EQ(std::string(rep, len), c.expected) << c.what;
    // Holds even for a NUL in the input, because that is printed as "^@" and never copied through.
    EXPECT_EQ(std::strlen(rep), len) << c.what << ": NUL-terminated";
  }
}

// The whole table has to hold in both a single-byte and a UTF-8 locale, so no expected value may
// depend on the character set.
INSTANTIATE_TEST_SUITE_P(Locales, PrintedRepresentation, testing::Values("C", "C.UTF-8"));

TEST(PrintedRepresentationSafety, NoByteReachesTheTerminalAsAControl) {
  // Whatever a document holds, the printed form has no byte below 0x20
  // except newline and carriage return, no DEL and no C1 byte.
  for (int iso = 0; iso < 2; iso++) {
    ISO_Latin_p = iso;
    for (int c = 0; c < 256; c++) {
      char byte = static_cast<char>(c);
      size_t len;
      const char *rep = printed_representation(&byte, 1, 0, &len);
      for (size_t i = 0; i < len; i++) {
        auto b = static_cast<unsigned char>(rep[i]);
        bool ok = b == '\n' || b == '\r' || (b >= 0x20 && b != 0x7f && !(b >= 0x80 && b < 0xa0));
        EXPECT_TRUE(ok) << "byte " << c << " iso " << iso;
      }
    }
  }
  // This test does not use the fixture, so nothing restores the global for it; it is set by hand
  // for the tests that follow.
  ISO_Latin_p = 1;
}

// Names in messages: the printed form of every character that is not
// printable, control bytes that the screen form spaces or keeps (tab,
// newline, carriage return) shown as carets too.
TEST_P(PrintedRepresentation, PrintedFormOfNames) {
  if (!setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " not available";
  ISO_Latin_p = 1;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Top", "Top"},
      {"", ""},
      {"X\x1b]0;OWNED\aY", "X^[]0;OWNED^GY"},
      {"colour \x1b[31mred\x1b[0m", "colour ^[[31mred^[[0m"},
      {"a\tb\nc\rd", "a^Ib^Jc^Md"},
      {std::string("nul\0byte", 8), "nul^@byte"},
      {"del\x7f", "del^?"},
      {"csi\x9b"
       "2J",
       "csi\\2332J"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"^[ stays", "^[ stays"},
  };
  for (const auto &[text, wanted] : cases)
    EXPECT_EQ(printed_form(text), wanted) << text;
  // A C1 control as a character of two bytes, or as two bytes of which the
  // second is a C1 control.
  bool utf8 = std::string(GetParam()) == "C.UTF-8";
  EXPECT_EQ(printed_form("\xc2\x9b"), utf8 ? "\\302\\233" : "\xc2\\233");
}

TEST_P(PrintedRepresentation, PrintedFormHasNoControlByteAndIsItsOwnForm) {
  if (!setlocale(LC_ALL, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " not available";
  bool utf8 = std::string(GetParam()) == "C.UTF-8";
  for (int iso = 0; iso < 2; iso++) {
    ISO_Latin_p = iso;
    for (int first = 0; first < 256; first++) {
      for (int second = -1; second < 256; second++) {
        std::string text(1, static_cast<char>(first));
        if (second >= 0) text += static_cast<char>(second);
        std::string shown = printed_form(text);
        // No control byte, and no C1 control: a byte 0x80-0x9F is only the
        // second byte of a printable character of the UTF-8 locale.
        for (size_t i = 0; i < shown.size(); i++) {
          auto b = static_cast<unsigned char>(shown[i]);
          bool c1 = b >= 0x80 && b < 0xa0 &&
                    !(utf8 && i > 0 && static_cast<unsigned char>(shown[i - 1]) >= 0xc3);
          ASSERT_TRUE(b >= 0x20 && b != 0x7f && !c1)
              << "bytes " << first << " " << second << " iso " << iso;
        }
        ASSERT_EQ(printed_form(shown), shown) << "bytes " << first << " " << second;
      }
    }
  }
}

TEST(FileNames, NonDirectory) {
  struct c {
    const char *path, *expected;
  } cases[] = {
      {"/usr/share/info/dir", "dir"}, {"dir", "dir"}, {"a/b/", ""}, {"/", ""}, {"", ""},
  };
  for (const auto &k : cases)
    EXPECT_STREQ(filename_non_directory(k.path), k.expected) << k.path;
  const char *p = "x/y";
  // The result points into the argument, not at a copy, so it is valid only as long as the path
  // is. A path ending in a slash gives the empty string at its end.
  EXPECT_EQ(filename_non_directory(p), p + 2);
}

TEST(InternalNodes, NameAndTest) {
  node n;
  n.source_path = "/some/file";
  n.split_parent = "/some/main";
  n.name = "Old";
  // Set beforehand to show that naming a node adds flag_internal to the flags it has instead of
  // replacing them.
  n.flags = flag_tag_table;
  EXPECT_EQ(internal_info_node_p(&n), 0);
  EXPECT_EQ(internal_info_node_p(nullptr), 0);
  EXPECT_EQ(name_internal_node(&n, "*Info Help*"), &n);
  EXPECT_EQ(n.source_path, "");
  EXPECT_EQ(n.split_parent, "");
  EXPECT_EQ(n.name, "*Info Help*");
  EXPECT_EQ(n.flags, flag_tag_table | flag_internal);
  EXPECT_EQ(internal_info_node_p(&n), 1);
  EXPECT_EQ(name_internal_node(nullptr, "x"), nullptr);
}

// A window list of two windows for the finder hook.
std::vector<const node *> fake_windows;
int window_tokens[4];

// Asks the test about each node in list order and returns the first match, so when several nodes
// qualify the earliest wins.
window *fake_finder(info_window_test test, const void *closure) {
  for (size_t i = 0; i < fake_windows.size(); i++)
    if (test(fake_windows[i], closure)) return reinterpret_cast<window *>(&window_tokens[i]);
  return nullptr;
}

TEST(InternalNodes, WindowLookupThroughTheHook) {
  node plain, help, help_copy;
  plain.name = "*Info Help*"; // same name, but not internal
  name_internal_node(&help, "*Info Help*");
  name_internal_node(&help_copy, "*Info Help*");
  EXPECT_EQ(get_internal_info_window("*Info Help*"), nullptr) << "no hook installed";

  fake_windows = {&plain, &help, &help_copy};
  info_find_window_hook = fake_finder;
  // `plain` at index 0 has the right name but is not internal, and `help` comes before
  // `help_copy`, so the answer is token 1.
  EXPECT_EQ(get_internal_info_window("*Info Help*"), reinterpret_cast<window *>(&window_tokens[1]));
  EXPECT_EQ(get_internal_info_window("*info help*"), nullptr);
  // This lookup goes by the node's identity, not its name: `help` has the same name and comes
  // first, yet the answer is token 2.
  EXPECT_EQ(get_window_of_node(&help_copy), reinterpret_cast<window *>(&window_tokens[2]));
  EXPECT_EQ(get_window_of_node(&plain), reinterpret_cast<window *>(&window_tokens[0]));
  node elsewhere;
  EXPECT_EQ(get_window_of_node(&elsewhere), nullptr);
  // The hook and the list are globals, while the listed nodes are locals of this test; left in
  // place, they would give later lookups dangling pointers.
  info_find_window_hook = nullptr;
  fake_windows.clear();
}

} // namespace
