// The dir-file model: line splitting, nodes and sections, entry blocks,
// menu-line comparison, deletion, merge, new sections and the new text.
#include "dirmaint/dirfile.h"

#include <gtest/gtest.h>

#include <clocale>

#include <string>
#include <vector>

#include "dirmaint/diag.h"

namespace dirmaint {
namespace {

// Checks the dir-file model on short texts held in memory, comparing either the parsed structure
// or the whole output text. A dir text is cut into lines and parsed into nodes with sections; then
// entries from an Info text are merged in, or items are marked as deleted, and the text is rebuilt
// from the lines. add_info and delete_doc run these steps in order. Four settings are global, so
// tests that change them hold a settings_guard, which puts the defaults back at both ends of the
// test.
struct settings_guard {
  settings_guard() { reset(); }
  // Runs on an early return too, such as a failed ASSERT or a GTEST_SKIP, so a changed setting
  // doesn't reach the next test.
  ~settings_guard() { reset(); }
  static void reset() {
    remove_exactly = 0;
    keep_old_flag = 0;
    add_entries_into_all_matching_sections = 1;
    order_new_sections_alphabetically_flag = 1;
  }
};

const std::string top_dir = "Intro text\n"
                            "\x1f\n"
                            "File: dir,\tNode: Top\tThis is the top\n"
                            "\n"
                            "* Menu:\n"
                            "\n"
                            "Development\n"
                            "* Cc: (cc).        The compiler.\n"
                            "* Make: (make).    Build things.\n"
                            "\n"
                            "Text tools\n"
                            "* Ed: (ed).        The editor.\n"
                            "  more about ed.\n"
                            "* Sed: (sed).      Stream editor.\n";

// Runs the add road of a run on a dir text and an Info file's text.
std::string add_info(const std::string &dir, const std::string &info) {
  dir_lines lines = findlines(dir.data(), dir.size());
  std::vector<dir_node> nodes = parse_dir_file(lines);
  dir_lines info_lines = findlines(info.data(), info.size());
  target_list targets;
  entry_list entries;
  parse_input(info_lines, targets, entries, 0);
  merge_new_entries(nodes, lines, entries, targets);
  place_new_sections(nodes, lines, targets);
  return build_dir_text(lines, entries);
}

// Section lines go before the start marker because they apply to the blocks after them. A body
// that isn't empty has to end in a newline, so that the end marker begins its own line.
std::string block(const std::string &sections, const std::string &body) {
  return sections + "START-INFO-DIR-ENTRY\n" + body + "END-INFO-DIR-ENTRY\n";
}

std::string delete_doc(const std::string &dir, const char *name) {
  dir_lines lines = findlines(dir.data(), dir.size());
  std::vector<dir_node> nodes = parse_dir_file(lines);
  if (mark_entry_for_deletion(lines, name) && !keep_old_flag) remove_empty_sections(nodes, lines);
  entry_list none;
  return build_dir_text(lines, none);
}

TEST(findlines, splits_lines_and_closes_the_array) {
  struct row {
    std::string text;
    std::vector<std::string> lines;
  } rows[] = {
      {"", {}}, {"a", {"a"}}, {"a\n", {"a"}}, {"a\n\nb", {"a", "", "b"}}, {"\n\n", {"", ""}},
  };
  for (const row &r : rows) {
    dir_lines lines = findlines(r.text.data(), r.text.size());
    ASSERT_EQ(line_count(lines), r.lines.size()) << r.text;
    for (size_t i = 0; i < r.lines.size(); i++)
      EXPECT_EQ(lines[i].view(), r.lines[i]);
    EXPECT_EQ(lines.back().start, nullptr);
  }
}

TEST(findlines, line_ends_stay_out_of_the_line) {
  struct row {
    std::string text;
    std::vector<std::string> lines;
    std::vector<line_end> ends;
  } rows[] = {
      {"a\r\nb\r\n", {"a", "b"}, {line_end::crlf, line_end::crlf}},
      {"a\r\n\r\nb", {"a", "", "b"}, {line_end::crlf, line_end::crlf, line_end::none}},
      {"a\rb\n\r", {"a\rb", ""}, {line_end::lf, line_end::crlf}},
      {"\r\r\n", {"\r"}, {line_end::crlf}},
  };
  for (const row &r : rows) {
    dir_lines lines = findlines(r.text.data(), r.text.size());
    ASSERT_EQ(line_count(lines), r.lines.size()) << r.text;
    for (size_t i = 0; i < r.lines.size(); i++) {
      EXPECT_EQ(lines[i].view(), r.lines[i]) << i;
      EXPECT_EQ(lines[i].end, r.ends[i]) << i;
    }
  }
}

TEST(parse_dir_file, finds_nodes_menus_and_sections) {
  std::string dir = top_dir + "\x1f\nFile: dir, Node:\tOther, Up: Top\n* Menu:\nLast\n* X: (x).\n";
  dir_lines lines = findlines(dir.data(), dir.size());
  std::vector<dir_node> nodes = parse_dir_file(lines);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].name, "Top");
  EXPECT_EQ(nodes[0].start_line, 1u);
  EXPECT_EQ(nodes[0].end_line, 14u);
  EXPECT_EQ(nodes[0].menu_start, 5u);
  ASSERT_EQ(nodes[0].sections.size(), 2u);
  EXPECT_EQ(nodes[0].sections[0].name, "Development");
  EXPECT_EQ(nodes[0].sections[0].start_line, 7u);
  EXPECT_EQ(nodes[0].sections[0].end_line, 10u);
  EXPECT_EQ(nodes[0].sections[1].name, "Text tools");
  EXPECT_EQ(nodes[0].sections[1].end_line, 14u);
  EXPECT_EQ(nodes[1].name, "Other");
  ASSERT_EQ(nodes[1].sections.size(), 1u);
  EXPECT_EQ(nodes[1].sections[0].name, "Last");
  EXPECT_EQ(nodes[1].sections[0].end_line, line_count(lines));
}

TEST(parse_dir_file, lines_before_the_menu_are_no_headings) {
  std::string dir = "\x1f\nFile: dir, Node: Top\nSome words\n* Menu:\nSec\n";
  dir_lines lines = findlines(dir.data(), dir.size());
  std::vector<dir_node> nodes = parse_dir_file(lines);
  ASSERT_EQ(nodes.size(), 1u);
  ASSERT_EQ(nodes[0].sections.size(), 1u);
  EXPECT_EQ(nodes[0].sections[0].name, "Sec");
}

TEST(parse_dir_file, node_name_scan_stays_on_its_line) {
  // "Node:" at the very end of the header: an empty name, nothing read
  // from the next line.
  std::string dir = "\x1f\nFile: dir, Node:\nTop\n";
  dir_lines lines = findlines(dir.data(), dir.size());
  std::vector<dir_node> nodes = parse_dir_file(lines);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_TRUE(nodes[0].has_name);
  EXPECT_EQ(nodes[0].name, "");
}

TEST(parse_input, sections_apply_to_the_blocks_after_them) {
  std::string info = "INFO-DIR-SECTION X\nINFO-DIR-SECTION Y\n" +
                     block("", "* A: (a).  First.\n* B: (a)B.  Second.\n  more\n") +
                     "INFO-DIR-SECTION Z\n" + block("", "* C: (c).\n");
  dir_lines lines = findlines(info.data(), info.size());
  target_list targets;
  entry_list entries;
  EXPECT_EQ(parse_input(lines, targets, entries, 0), 3u);
  std::vector<std::string> texts, sections;
  for (new_entry *e = entries.head; e; e = e->next) {
    texts.push_back(e->text);
    std::string s;
    for (target_section *t = e->sections_first; t && t != e->sections_end; t = t->next)
      s += t->name + ";";
    sections.push_back(s);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"* C: (c).\n", "* B: (a)B.  Second.\n  more\n",
                                             "* A: (a).  First.\n"}));
  EXPECT_EQ(sections, (std::vector<std::string>{"Z;", "Y;X;", "Y;X;"}));
}

TEST(parse_input, command_line_sections_win_and_misc_is_the_default) {
  std::string info = "INFO-DIR-SECTION X\n" + block("", "* A: (a).\n");
  dir_lines lines = findlines(info.data(), info.size());
  target_list targets;
  targets.push("Given", 1);
  entry_list entries;
  parse_input(lines, targets, entries, 0);
  ASSERT_EQ(entries.count, 1u);
  EXPECT_EQ(entries.head->sections_first->name, "Given");
  EXPECT_EQ(targets.head->next, nullptr);

  std::string plain = block("", "* A: (a).\n");
  dir_lines plain_lines = findlines(plain.data(), plain.size());
  target_list none;
  entry_list misc;
  parse_input(plain_lines, none, misc, 0);
  ASSERT_NE(none.head, nullptr);
  EXPECT_EQ(none.head->name, "Miscellaneous");
  EXPECT_EQ(none.head->missing, 1);
}

TEST(parse_input, empty_block_gives_one_empty_entry) {
  std::string info = "START-INFO-DIR-ENTRY\nEND-INFO-DIR-ENTRY\n";
  dir_lines lines = findlines(info.data(), info.size());
  target_list targets;
  entry_list entries;
  EXPECT_EQ(parse_input(lines, targets, entries, 0), 1u);
  EXPECT_EQ(entries.head->text, "");
}

TEST(menu_line, lessp_and_equal) {
  struct row {
    const char *a, *b;
    int lessp, equal;
  } rows[] = {
      {"* Foo: (foo).", "* Foo: (bar).", 0, 1},
      {"* Foo: (bar).", "* Foo: (foo).", 1, 1},
      {"* Foo: (foo).", "* Foobar: (x).", 1, 0},
      {"* Foobar: (x).", "* Foo: (foo).", 0, 0},
      {"* Foo: (x).", "* foo: (x).", 1, 0},
      {"* foo: (x).", "* Foo: (x).", 0, 0},
      {"* A", "* Ab", 0, 1},
      {"", "* A: (a).", 0, 0},
      {"* A: (a).", "", 0, 0},
  };
  // Equality looks at the part up to the colon, so the two Foo lines are equal though their files
  // differ. Ordering goes on past it and puts (bar) before (foo). Bytes decide: the colon (58) is
  // below b (98), so Foo comes before Foobar, and F (70) is below f (102). When "* A" runs out
  // against "* Ab", lessp gives 0 where a plain string comparison would say less.
  for (const row &r : rows) {
    std::string a = r.a, b = r.b;
    EXPECT_EQ(menu_line_lessp(a.data(), a.size(), b.data(), b.size()), r.lessp) << a << " / " << b;
    EXPECT_EQ(menu_line_equal(a.data(), a.size(), b.data(), b.size()), r.equal) << a << " / " << b;
  }
}

TEST(menu_item_equal, suffixes_case_and_directories) {
  settings_guard guard;
  struct row {
    const char *item;
    char term;
    const char *name;
    int exact, want;
  } rows[] = {
      {"foo). Desc", ')', "foo", 0, 1},
      {"Foo). Desc", ')', "foo", 0, 1},
      {"foo.info). Desc", ')', "foo", 0, 1},
      {"foo.INFO.gz)", ')', "foo", 0, 1},
      {"foo.inf)", ')', "foo", 0, 1},
      {"foo.gz)", ')', "foo", 0, 1},
      {"foo.xz)", ')', "foo", 0, 0},
      {"foobar)", ')', "foo", 0, 0},
      {"dir/foo.info.gz)", ')', "foo", 0, 1},
      {"/usr/share/info/foo)", ')', "foo", 0, 1},
      {"foo::", ':', "foo", 0, 1},
      {"foo)Node. (see a/b)", ')', "foo", 0, 1},
      {"fo", ')', "foo", 0, 0},
      // --remove-exactly: the whole name, suffixes after it still allowed.
      {"foo.info)", ')', "foo.info", 1, 1},
      {"FOO.INFO.gz)", ')', "foo.info", 1, 1},
      {"foo)", ')', "foo.info", 1, 0},
      {"dir/foo.info)", ')', "foo.info", 1, 0},
      {"dir/foo.info)", ')', "dir/foo.info", 1, 1},
  };
  for (const row &r : rows) {
    // In the exact rows the item may carry a further suffix but may not lack one: FOO.INFO.gz
    // matches foo.info, and foo doesn't.
    remove_exactly = r.exact;
    EXPECT_EQ(menu_item_equal(r.item, r.term, r.name), r.want) << r.item << " vs " << r.name;
  }
}

TEST(menu_item_equal, multibyte_names_in_a_utf8_locale) {
  settings_guard guard;
  // Copied into a string because a later setlocale call may overwrite what the returned pointer
  // refers to.
  std::string old = std::setlocale(LC_ALL, nullptr);
  // A failed setlocale leaves the locale as it was, so there is nothing to restore when the test
  // is skipped.
  if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  // The two names start with capital and small u with diaeresis, C3 9C and C3 BC in UTF-8, which a
  // comparison byte by byte would call different. The literals are split because the b of "bung"
  // would otherwise join the hex escape.
  EXPECT_EQ(menu_item_equal("\xc3\x9c"
                            "bung.info)",
                            ')',
                            "\xc3\xbc"
                            "bung"),
            1);
  EXPECT_EQ(menu_item_equal("x/\xc3\xa9t\xc3\xa9.gz)", ')', "\xc3\x89T\xc3\x89"), 1);
  EXPECT_EQ(menu_item_equal("\xc3\xa9t\xc3\xa9s)", ')', "\xc3\xa9t\xc3\xa9"), 0);
  // A byte that is no character compares as itself.
  EXPECT_EQ(menu_item_equal("a\xff"
                            "b)",
                            ')',
                            "a\xff"
                            "b"),
            1);
  // The guard resets the settings but not the locale; without this line later tests would run in
  // the UTF-8 one.
  std::setlocale(LC_ALL, old.c_str());
}

TEST(strip_info_suffix, table) {
  struct row {
    const char *in, *out;
  } rows[] = {
      {"foo", "foo"},
      {"foo.info", "foo"},
      {"foo.info.gz", "foo"},
      {"foo.inf.xz", "foo"},
      {"foo.bz2", "foo"},
      {"foo.info.lzma", "foo"},
      {"foo.lz", "foo"},
      {".info", ".info"},
      {"a.info", "a"},
      {".gz", ".gz"},
      {"foo.INFO", "foo.INFO"},
      {"foo.gz.info", "foo.gz"},
      {"foo.info.info", "foo.info"},
  };
  // At most one compression suffix goes first, then at most one .info or .inf: foo.inf.xz becomes
  // foo.inf, then foo. In foo.gz.info the order is reversed, so .gz stays. A name that is nothing
  // but a suffix is kept whole, and capitals aren't recognised.
  for (const row &r : rows)
    EXPECT_EQ(strip_info_suffix(r.in), r.out) << r.in;
}

TEST(extract_menu, item_and_file_names) {
  EXPECT_EQ(extract_menu_item_name("* Foo Bar: (foo)."), "Foo Bar");
  EXPECT_EQ(extract_menu_item_name("*   x"), "x");
  EXPECT_EQ(extract_menu_file_name("* Foo: (foo)Top.  Desc"), "foo");
  // An item with a double colon names no file, which gives this fixed text and not an empty
  // string.
  EXPECT_EQ(extract_menu_file_name("* Foo::"), "(none)");
}

TEST(delete_entries, removes_items_with_continuations_and_empty_sections) {
  settings_guard guard;
  // The name matches (ed) but not (sed), and the continuation line goes with its item.
  std::string out = delete_doc(top_dir, "ed");
  EXPECT_EQ(out, "Intro text\n\x1f\nFile: dir,\tNode: Top\tThis is the top\n\n* Menu:\n\n"
                 "Development\n* Cc: (cc).        The compiler.\n"
                 "* Make: (make).    Build things.\n\nText tools\n"
                 "* Sed: (sed).      Stream editor.\n");
  // Sed was the last item of its section, so the heading goes as well; the blank line above it
  // stays.
  std::string both = delete_doc(out, "sed");
  EXPECT_EQ(both, "Intro text\n\x1f\nFile: dir,\tNode: Top\tThis is the top\n\n* Menu:\n\n"
                  "Development\n* Cc: (cc).        The compiler.\n"
                  "* Make: (make).    Build things.\n\n");
  // From the same input the item still goes, but its empty heading survives.
  keep_old_flag = 1;
  std::string kept = delete_doc(out, "sed");
  EXPECT_EQ(kept, "Intro text\n\x1f\nFile: dir,\tNode: Top\tThis is the top\n\n* Menu:\n\n"
                  "Development\n* Cc: (cc).        The compiler.\n"
                  "* Make: (make).    Build things.\n\nText tools\n");
}

TEST(delete_entries, double_colon_items_and_nothing_found) {
  settings_guard guard;
  std::string dir = "\x1f\nNode: Top\n* Menu:\nS\n* foo::\n  cont\n* foobar: (foobar).\n";
  dir_lines lines = findlines(dir.data(), dir.size());
  EXPECT_EQ(mark_entry_for_deletion(lines, "foo"), 1);
  EXPECT_TRUE(lines[4].deleted);
  EXPECT_TRUE(lines[5].deleted);
  EXPECT_FALSE(lines[6].deleted);
  dir_lines again = findlines(dir.data(), dir.size());
  EXPECT_EQ(mark_entry_for_deletion(again, "bar"), 0);
}

TEST(merge, replaces_equal_items_and_inserts_in_order) {
  settings_guard guard;
  std::string info =
      "INFO-DIR-SECTION Text tools\n" + block("", "* Ed: (ed).        The new editor.\n"
                                                  "* Awk: (awk).      Patterns.\n"
                                                  "* Zed: (zed).      Last.\n");
  // The new Ed takes the place of the old one together with its continuation line. Awk goes in
  // before it and Zed after Sed.
  EXPECT_EQ(add_info(top_dir, info),
            "Intro text\n\x1f\nFile: dir,\tNode: Top\tThis is the top\n\n* Menu:\n\n"
            "Development\n* Cc: (cc).        The compiler.\n"
            "* Make: (make).    Build things.\n\nText tools\n"
            "* Awk: (awk).      Patterns.\n"
            "* Ed: (ed).        The new editor.\n"
            "* Sed: (sed).      Stream editor.\n"
            "* Zed: (zed).      Last.\n");
}

TEST(merge, keep_old_keeps_the_item_and_still_adds_others) {
  settings_guard guard;
  keep_old_flag = 1;
  std::string info = "INFO-DIR-SECTION Text tools\n" +
                     block("", "* Ed: (ed).        The new editor.\n* Vi: (vi).  Modes.\n");
  std::string out = add_info(top_dir, info);
  EXPECT_NE(out.find("* Ed: (ed).        The editor.\n  more about ed.\n"), std::string::npos);
  EXPECT_EQ(out.find("The new editor"), std::string::npos);
  EXPECT_NE(out.find("* Sed: (sed).      Stream editor.\n* Vi: (vi).  Modes.\n"),
            std::string::npos);
}

TEST(merge, empty_entry_deletes_nothing) {
  settings_guard guard;
  std::string info = "INFO-DIR-SECTION Text tools\nSTART-INFO-DIR-ENTRY\nEND-INFO-DIR-ENTRY\n";
  // Empty text equals no menu line, so nothing is replaced, and the entry itself adds nothing, not
  // even a newline.
  EXPECT_EQ(add_info(top_dir, info), top_dir);
}

TEST(new_sections, placed_in_order_or_appended) {
  settings_guard guard;
  // Ends before the blank line under the menu line, because a new first section changes the text
  // from there on; the rows supply that blank line.
  const std::string head = "Intro text\n\x1f\nFile: dir,\tNode: Top\tThis is the top\n\n* Menu:\n";
  const std::string dev = "Development\n* Cc: (cc).        The compiler.\n"
                          "* Make: (make).    Build things.\n";
  const std::string text = "Text tools\n* Ed: (ed).        The editor.\n  more about ed.\n"
                           "* Sed: (sed).      Stream editor.\n";
  struct row {
    const char *section;
    int alphabetical;
    std::string want;
  } rows[] = {
      {"Games", 1, head + "\n" + dev + "\nGames\n* N: (n).\n\n" + text},
      {"archiving", 1, head + "\narchiving\n* N: (n).\n\n" + dev + "\n" + text},
      {"Zoo", 1, head + "\n" + dev + "\n" + text + "\nZoo\n* N: (n).\n"},
      {"Archiving", 0, head + "\n" + dev + "\n" + text + "\nArchiving\n* N: (n).\n"},
  };
  // The small a of archiving (97) is above D (68) as a byte, yet the section goes before
  // Development, so placement ignores case. With the alphabetical setting at 0, Archiving is
  // appended although it would sort first.
  for (const row &r : rows) {
    order_new_sections_alphabetically_flag = r.alphabetical;
    std::string info =
        "INFO-DIR-SECTION " + std::string(r.section) + "\n" + block("", "* N: (n).\n");
    EXPECT_EQ(add_info(top_dir, info), r.want) << r.section;
  }
}

TEST(new_sections, never_above_the_menu_line) {
  settings_guard guard;
  // Alpha sorts before Middle, whose heading stands directly under the menu line, so the new
  // section has to fit between the two. A blank line is added above its heading and none below its
  // entry.
  std::string dir = "\x1f\nFile: dir,\tNode: Top\n* Menu:\nMiddle\n* M: (m).\n";
  std::string info = "INFO-DIR-SECTION Alpha\n" + block("", "* A: (a).\n");
  EXPECT_EQ(add_info(dir, info), "\x1f\nFile: dir,\tNode: Top\n* Menu:\n\nAlpha\n* A: (a).\n"
                                 "Middle\n* M: (m).\n");
}

TEST(new_sections, same_name_twice_is_one_section) {
  settings_guard guard;
  std::string dir = "\x1f\nFile: dir,\tNode: Top\n* Menu:\n";
  std::string info = "INFO-DIR-SECTION New\nINFO-DIR-SECTION New\n" + block("", "* A: (a).\n");
  std::string once = add_info(dir, info);
  EXPECT_EQ(once, dir + "\nNew\n* A: (a).\n");
  // The second run finds the section and makes no other.
  EXPECT_EQ(add_info(once, info), once);
}

TEST(new_sections, no_top_node_no_new_section) {
  settings_guard guard;
  std::string dir = "\x1f\nFile: dir,\tNode: Other\n* Menu:\nS\n* s: (s).\n";
  std::string info = "INFO-DIR-SECTION New\n" + block("", "* A: (a).\n");
  // Another node's menu is no substitute for Top: the text comes back unchanged and the entry
  // isn't written.
  EXPECT_EQ(add_info(dir, info), dir);
}

TEST(add_once, each_entry_written_once_none_lost) {
  settings_guard guard;
  // At 0 both entries go to One, the first match in the file, although the parser lists an entry's
  // sections last one first. At 1 they appear in both sections.
  add_entries_into_all_matching_sections = 0;
  std::string dir = "\x1f\nFile: dir,\tNode: Top\n* Menu:\n\nOne\n* o: (o).\n\nTwo\n* t: (t).\n";
  std::string info =
      "INFO-DIR-SECTION One\nINFO-DIR-SECTION Two\n" + block("", "* a: (a).\n* b: (a)B.\n");
  EXPECT_EQ(add_info(dir, info), "\x1f\nFile: dir,\tNode: Top\n* Menu:\n\nOne\n* a: (a).\n"
                                 "* b: (a)B.\n* o: (o).\n\nTwo\n* t: (t).\n");
  add_entries_into_all_matching_sections = 1;
  EXPECT_EQ(add_info(dir, info), "\x1f\nFile: dir,\tNode: Top\n* Menu:\n\nOne\n* a: (a).\n"
                                 "* b: (a)B.\n* o: (o).\n\nTwo\n* a: (a).\n* b: (a)B.\n"
                                 "* t: (t).\n");
}

TEST(add_once, new_sections_get_each_entry_once) {
  settings_guard guard;
  add_entries_into_all_matching_sections = 0;
  std::string dir = "\x1f\nFile: dir,\tNode: Top\n* Menu:\n";
  std::string info =
      "INFO-DIR-SECTION Bee\nINFO-DIR-SECTION Ant\n" + block("", "* a: (a).\n* b: (a)B.\n");
  // Ant comes first by name and takes both entries; Bee is left with none and gets no heading.
  EXPECT_EQ(add_info(dir, info), dir + "\nAnt\n* a: (a).\n* b: (a)B.\n");
}

TEST(output, last_line_gets_its_newline) {
  settings_guard guard;
  std::string dir = "\x1f\nFile: dir,\tNode: Top\n* Menu:\nS\n* s: (s).";
  std::string info = "INFO-DIR-SECTION S\n" + block("", "* t: (t).\n");
  // Without the added newline the new entry would run on from the old last line, as "* s: (s).* t:
  // (t).".
  EXPECT_EQ(add_info(dir, info), "\x1f\nFile: dir,\tNode: Top\n* Menu:\nS\n* s: (s).\n* t: (t).\n");
}

std::string with_crlf(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(crlf, a_crlf_dir_gives_the_lf_result_with_crlf) {
  settings_guard guard;
  // A dir with blank lines between its sections, the last line unended.
  const std::string dir = top_dir + "\nUtilities\n* Tar: (tar).  Archives.";
  const std::string info = "INFO-DIR-SECTION Text tools\n" +
                           block("", "* Awk: (awk).      Patterns.\n  Second line.\n") +
                           "INFO-DIR-SECTION New\n" + block("", "* N: (n).\n");
  struct row {
    const char *what;
    std::string (*run)(const std::string &, const std::string &);
  } rows[] = {
      {"add", add_info},
      {"delete", [](const std::string &d, const std::string &) { return delete_doc(d, "tar"); }},
      {"delete all",
       [](const std::string &d, const std::string &) {
         return delete_doc(delete_doc(delete_doc(d, "ed"), "sed"), "tar");
       }},
  };
  for (const row &r : rows) {
    std::string lf = r.run(dir, info);
    EXPECT_EQ(r.run(with_crlf(dir), info), with_crlf(lf)) << r.what;
    // The Info file's own CR LF line ends change nothing.
    EXPECT_EQ(r.run(with_crlf(dir), with_crlf(info)), with_crlf(lf)) << r.what;
  }
}

TEST(crlf, old_lines_keep_their_end_new_lines_take_the_dirs) {
  settings_guard guard;
  // Mostly LF: new lines get LF; the one CR LF line keeps its CR.
  std::string dir = "\x1f\nFile: dir,\tNode: Top\n* Menu:\n\nS\r\n* s: (s).\n";
  std::string info = "INFO-DIR-SECTION S\n" + block("", "* t: (t).\n");
  EXPECT_EQ(add_info(dir, info), "\x1f\nFile: dir,\tNode: Top\n* Menu:\n\nS\r\n* s: (s).\n"
                                 "* t: (t).\n");
  // Mostly CR LF: the LF line keeps its LF.
  std::string crlf = "\x1f\r\nFile: dir,\tNode: Top\r\n* Menu:\n\r\nS\r\n* s: (s).\r\n";
  EXPECT_EQ(add_info(crlf, info), "\x1f\r\nFile: dir,\tNode: Top\r\n* Menu:\n\r\nS\r\n"
                                  "* s: (s).\r\n* t: (t).\r\n");
}

TEST(insert_entry_here, same_order_as_a_plain_scan) {
  // Short texts over a tiny alphabet: many share prefixes or colons.
  const char alphabet[] = {'a', 'b', ':', '\n'};
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 200; round++) {
    std::deque<new_entry> store;
    std::vector<new_entry *> reference;
    dir_lines lines;
    lines.resize(1);
    int n = 1 + static_cast<int>(next() % 40);
    for (int i = 0; i < n; i++) {
      store.emplace_back();
      new_entry *e = &store.back();
      int len = 1 + static_cast<int>(next() % 5);
      for (int k = 0; k < len; k++)
        e->text += alphabet[next() % 4];
      auto pos = reference.begin();
      while (pos != reference.end() && !menu_line_lessp(e->text.data(), e->text.size(),
                                                        (*pos)->text.data(), (*pos)->text.size()))
        ++pos;
      reference.insert(pos, e);
      insert_entry_here(e, 0, lines);
    }
    ASSERT_EQ(lines.additions(0).entries_before, reference) << "round " << round;
  }
}

TEST(compare, entries_and_sections) {
  new_entry a, b;
  a.text = "* foo: (x).";
  b.text = "* Foobar: (y).";
  // Case aside, the names agree as far as the shorter one runs, and that counts as a tie.
  EXPECT_EQ(compare_entries_text(&a, &b), 0);
  b.text = "* Goo: (y).";
  EXPECT_LT(compare_entries_text(&a, &b), 0);
  target_section s, t;
  s.name = "B";
  t.name = "a";
  // B (66) before a (97) agrees with byte order, whereas the entry comparison above puts foo
  // before Goo.
  EXPECT_LT(compare_section_names(&s, &t), 0);
}

} // namespace
} // namespace dirmaint
