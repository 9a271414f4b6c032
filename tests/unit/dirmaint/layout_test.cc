// Entry completion and layout: split, columns, wrapping and the completion
// of entries given in pieces.
#include "dirmaint/layout.h"

#include <gtest/gtest.h>

#include <string>

namespace dirmaint {
namespace {

// Backspace stops at column 0 instead of going negative, and a carriage return goes back to 0. A
// tab moves to the next multiple of 8 and by at least one column, so 7 gives 8 but 8 gives 16.
TEST(adjust_column, control_bytes) {
  EXPECT_EQ(adjust_column(0, '\b'), 0);
  EXPECT_EQ(adjust_column(5, '\b'), 4);
  EXPECT_EQ(adjust_column(17, '\r'), 0);
  EXPECT_EQ(adjust_column(0, '\t'), 8);
  EXPECT_EQ(adjust_column(7, '\t'), 8);
  EXPECT_EQ(adjust_column(8, '\t'), 16);
  EXPECT_EQ(adjust_column(3, 'x'), 4);
}

// The name ends at a period followed by white space, so the periods inside "F.o" and "b.c" do not
// split. Without such a period the whole text, newline included, is the name. Line ends inside a
// description are joined with their indentation dropped: two spaces after a period, one otherwise,
// so "One.\n    Two\n  three\n" becomes "One.  Two three\n".
TEST(split_entry, table) {
  struct row {
    const char *text;
    bool has_name;
    const char *name;
    // Kept apart from the text, since "* Foo: (foo).\n" does have a description, which is just the
    // newline.
    bool has_description;
    const char *description;
  } rows[] = {
      {"", false, "", false, ""},
      {"* Foo: (foo)\n", true, "* Foo: (foo)\n", false, ""},
      {"* Foo: (foo).   Does foo.\n", true, "* Foo: (foo).", true, "Does foo.\n"},
      {"* Foo: (foo).\tTab.\n", true, "* Foo: (foo).", true, "Tab.\n"},
      {"* Foo: (foo).\n", true, "* Foo: (foo).", true, "\n"},
      {"* Foo: (foo).  One.\n    Two\n  three\n", true, "* Foo: (foo).", true, "One.  Two three\n"},
      {"* F.o: (f.o).  A b.c\n", true, "* F.o: (f.o).", true, "A b.c\n"},
      {"* Foo: (foo).  x\n  y\n", true, "* Foo: (foo).", true, "x y\n"},
  };
  for (const row &r : rows) {
    split_text s = split_entry(r.text);
    EXPECT_EQ(s.has_name, r.has_name) << r.text;
    EXPECT_EQ(s.name, r.name) << r.text;
    EXPECT_EQ(s.has_description, r.has_description) << r.text;
    EXPECT_EQ(s.description, r.description) << r.text;
  }
}

TEST(format_entry, columns_and_wrapping) {
  // The longest name that still leaves a blank before column 33, and the first that does not: 31
  // characters plus one space fill 32 columns, while 32 characters push the description to a line
  // of its own.
  const std::string name31(31, 'n'), name32(32, 'n');
  struct row {
    std::string name, description;
    // First description column, continuation column and width. Columns count from 1, so c1 = 12
    // puts 2 spaces after the 9 characters of "* A: (a).", and c2 = 5 indents by 4.
    int c1, c2, w;
    std::string want;
  } rows[] = {
      // The description starts after 32 columns.
      {"* A: (a).", "Does a.\n", 33, 35, 79, "* A: (a)." + std::string(23, ' ') + "Does a.\n"},
      {name31, "Desc.\n", 33, 35, 79, name31 + " Desc.\n"},
      {name32, "Desc.\n", 33, 35, 79, name32 + "\n" + std::string(32, ' ') + "Desc.\n"},
      // One character of description is dropped.
      {"* A: (a).", "x\n", 33, 35, 79, "* A: (a).\n"},
      {"* A: (a).", "\n", 33, 35, 79, "* A: (a).\n"},
      // Wrapping at the last blank, continued at the second column.
      {"* A: (a).", "one two three four\n", 12, 5, 20, "* A: (a).  one two \n    three four\n"},
      // A word longer than the room stays whole.
      {"* A: (a).", "abcdefghijklmnopqrstuvwxyz\n", 12, 5, 20,
       "* A: (a).  abcdefghijklmnopqrstuvwxyz\n"},
      {"* A: (a).", "ab abcdefghijklmnopqrstuvwxyz cd\n", 12, 5, 20,
       "* A: (a).  ab \n    abcdefghijklmnopqrstuvwxyz \n    cd\n"},
      // A tab counts to the next multiple of 8 for the wrapping test.
      {"* A: (a).", "ab\tcdef\n", 12, 5, 18, "* A: (a).  ab\t\n    cdef\n"},
      // Column 1: every wrapped line still starts with a blank.
      {"* A: (a).", "one two three\n", 1, 1, 10, "* A: (a).\n one two \n three\n"},
  };
  for (const row &r : rows)
    EXPECT_EQ(format_entry(r.name, r.description, r.c1, r.c2, r.w), r.want)
        << r.name << " | " << r.description;
}

TEST(format_entry, wrapped_lines_never_start_a_heading) {
  std::string description;
  // A tab follows every seventh word, starting with word0, so that lines can break at either kind
  // of blank.
  for (int i = 0; i < 60; i++)
    description += "word" + std::to_string(i) + (i % 7 ? " " : "\t");
  description += "\n";
  // Column 1 would mean no indentation at all, and widths 1 and 5 are too narrow for most words.
  // These are the settings most likely to put a word at the start of a line.
  for (int c1 : {1, 2, 10, 33})
    for (int c2 : {1, 2, 35})
      for (int w : {1, 5, 20, 79}) {
        std::string out = format_entry("* Long: (long).", description, c1, c2, w);
        size_t pos = 0;
        // Looks at the character after each newline. The last newline has none, which is what the
        // size test excludes.
        while ((pos = out.find('\n', pos)) != std::string::npos && pos + 1 < out.size()) {
          char c = out[pos + 1];
          EXPECT_TRUE(c == ' ' || c == '\t') << c1 << "," << c2 << "," << w << ":\n" << out;
          pos++;
        }
        EXPECT_EQ(out.back(), '\n');
      }
}

// Builds entries with their missing-part flags set by hand, without running the code that would
// work them out.
struct entries_fixture {
  entry_list list;
  new_entry *add(const std::string &text, int name, int description, int base) {
    // Tests keep the returned pointers while more entries are pushed, so the list must not move
    // its earlier entries.
    new_entry *e = list.push(text);
    e->missing_name = name;
    e->missing_description = description;
    e->missing_basename = base;
    return e;
  }
};

TEST(completion, names_descriptions_and_basenames) {
  entries_fixture f;
  new_entry *named = f.add("* bar: (). ", 0, 1, 1);
  new_entry *star = f.add("*Whole head ", 0, 1, 0);
  new_entry *described = f.add(" Only a description\n", 1, 0, 1);
  new_entry *odd = f.add("no empty part", 0, 0, 1);
  new_entry *full = f.add("* done: (x).\n", 0, 0, 0);

  // Names go in first: the added "* foo: (foo)." already holds the basename, so this step also
  // clears missing_basename and the later basename pass leaves the entry alone.
  add_missing_names(f.list, "foo");
  EXPECT_EQ(described->text, "* foo: (foo). Only a description\n");
  EXPECT_EQ(described->missing_basename, 0);
  add_missing_descriptions(f.list, "The description.\n");
  EXPECT_EQ(named->text, "* bar: (). The description.\n");
  EXPECT_EQ(star->text, "*Whole head The description.\n");
  add_missing_basenames(f.list, "foo");
  EXPECT_EQ(named->text, "* bar: (foo). The description.\n");
  // The flag alone is not enough: without a "()" to fill, the text stays as it is.
  EXPECT_EQ(odd->text, "no empty part");
  EXPECT_EQ(full->text, "* done: (x).\n");
}

TEST(completion, name_with_star_and_short_description) {
  entries_fixture f;
  new_entry *e = f.add(" Desc\n", 1, 0, 1);
  // A name that already begins with a star is put in front as given, not expanded to the "* foo:
  // (foo)." form.
  add_missing_names(f.list, "* Info Name: (foo).");
  EXPECT_EQ(e->text, "* Info Name: (foo). Desc\n");
  entries_fixture g;
  new_entry *n = g.add("* n: (). ", 0, 1, 1);
  // A description of a lone newline still gets another one after it, hence the two at the end.
  add_missing_descriptions(g.list, "\n");
  EXPECT_EQ(n->text, "* n: (). \n\n");
}

TEST(reformat, default_and_individual_utilities_columns) {
  target_list targets;
  target_section *util = targets.push("Individual utilities", 1);
  target_section *other = targets.push("Other", 1);
  entry_list list;
  new_entry *plain = list.push("* A: (a).  Does a.\n");
  plain->sections_first = other;
  // The end is exclusive: plain stops before util and keeps the default column 33 (9 characters
  // and 23 spaces). The entry both has no end set, so its sections include util and its
  // description moves to column 49 (9 and 39).
  plain->sections_end = util;
  new_entry *both = list.push("* B: (b).  Does b.\n");
  both->sections_first = other;
  new_entry *raw = list.push("no dot here\n");
  reformat_new_entries(list, -1, -1, -1);
  EXPECT_EQ(plain->text, "* A: (a)." + std::string(23, ' ') + "Does a.\n");
  EXPECT_EQ(both->text, "* B: (b)." + std::string(39, ' ') + "Does b.\n");
  EXPECT_EQ(raw->text, "no dot here\n");
  new_entry *given = list.push("* C: (c).  Does c.\n");
  given->sections_first = util;
  // A column given by the caller wins over the one for "Individual utilities": 9 characters and 2
  // spaces put the description at 12.
  reformat_new_entries(list, 12, -1, -1);
  EXPECT_EQ(given->text, "* C: (c).  Does c.\n");
}

} // namespace
} // namespace dirmaint
