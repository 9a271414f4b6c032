// Inline tags: expansion of image tags, attribute parsing, and the record of the
// bytes the expansion removes.
#include "info/document/tag.h"

#include <gtest/gtest.h>

#include <clocale>

#include <string>
#include <utility>
#include <vector>

namespace {

// A tag as stored: NUL BS "[" TEXT NUL BS "]".
std::string tag(const std::string &text) {
  return std::string("\0\b[", 3) + text + std::string("\0\b]", 3);
}

// Both sides of a comparison go through this, so that a failure message shows the NUL and
// backspace of a marker as visible text.
std::string printable(const std::string &s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == 0)
      out += "\\0";
    else if (c == '\b')
      out += "\\b";
    else
      out += static_cast<char>(c);
  }
  return out;
}

TEST(TagsExpand, Cases) {
  // An image tag becomes its text attribute, failing that its alt, failing that nothing. Tags of
  // other kinds must come through byte for byte, markers included. A name only has to begin with
  // "image", so "imagemap" is expanded and "imag" is not. An opening marker without its own
  // closing one stays as text, yet a complete tag behind it is still expanded.
  const std::string index_tag = tag("index Some entry");
  struct {
    const char *what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"text attribute, quoted, before alt", "See " + tag("image text=\"Figure 1\" alt=x") + ".",
       "See Figure 1."},
      {"alt only", "A" + tag("image src=a.png alt=\"An image\"") + "B", "AAn imageB"},
      {"neither text nor alt", "A" + tag("image src=a.png") + "B", "AB"},
      {"unquoted last attribute", "[" + tag("image text=Hello") + "]", "[Hello]"},
      {"quoted equals and space", tag("image text=\"a=b c\""), "a=b c"},
      {"escaped quote", tag("image text=\"say \\\"hi\\\"\""), "say \"hi\""},
      {"index tags around an image stay", index_tag + "x" + tag("image alt=pic") + "y" + index_tag,
       index_tag + "xpicy" + index_tag},
      {"no closing marker", std::string("a\0\b[image text=a b", 17),
       std::string("a\0\b[image text=a b", 17)},
      {"closing marker cut short", std::string("a\0\b[image text=q\0\b", 19),
       std::string("a\0\b[image text=q\0\b", 19)},
      {"stray NUL then tag", std::string("a\0b", 3) + tag("image text=T"),
       std::string("a\0b", 3) + "T"},
      {"NUL BS at the very end", std::string("ab\0\b", 4), std::string("ab\0\b", 4)},
      {"longer name is still image", tag("imagemap text=M"), "M"},
      {"shorter name is not", tag("imag text=M"), tag("imag text=M")},
      {"tab after the name", tag("image\t\ttext=T"), "T"},
      {"last occurrence of a key wins", tag("image text=one text=two"), "two"},
      {"empty image tag at the very start", tag("image") + "rest", "rest"},
      {"two tags at the start, the first empty", tag("image") + tag("image alt=B") + "c", "Bc"},
      {"adjacent tags", tag("image alt=1") + tag("image alt=2") + tag("image alt=3"), "123"},
      {"unclosed opening marker before a tag", std::string("\0\b[x ", 5) + tag("image alt=ok"),
       std::string("\0\b[x ok", 7)},
      {"only an index tag", index_tag, index_tag},
  };
  for (const auto &c : cases) {
    // Expansion rewrites its argument in place, so each row is copied first and the table stays
    // intact.
    std::string text = c.text;
    tags_expand(text);
    EXPECT_EQ(printable(text), printable(c.expected)) << c.what;
  }
}

TEST(TagsExpand, TextWithoutTagsIsLeftAlone) {
  std::string text = "plain text\nwith lines\x1f\nand a separator";
  const char *before = text.data();
  removal_record record;
  tags_expand(text, &record);
  // An unchanged address shows that text without tags is not rebuilt, and the record then has
  // nothing to translate.
  EXPECT_EQ(text.data(), before);
  EXPECT_EQ(text, "plain text\nwith lines\x1f\nand a separator");
  EXPECT_TRUE(record.empty());
}

TEST(TagsExpand, WorksWithinTheTextsBoundsOnly) {
  // The closing marker lies beyond the text's length: not a tag.
  std::string whole = "x" + tag("image alt=A");
  // Dropping the last byte leaves NUL and backspace without their "]", so the tag is unfinished
  // and the text must come back unchanged.
  std::string text = whole.substr(0, whole.size() - 1);
  tags_expand(text);
  EXPECT_EQ(printable(text), printable(whole.substr(0, whole.size() - 1)));
}

TEST(TagsExpand, RecordTranslatesOffsetsAroundTheTag) {
  std::string image = tag("image text=V");
  std::string text = "A" + image + "B\x1f";
  // The tag is 18 bytes long, 3 for each marker and 12 for its text, so "B" is stored at 19 and
  // ends up at 2. Offset 1, where the tag begins, maps to its replacement "V"; offsets 2 to 18
  // fall inside the tag and map to 2, the next byte kept; 20 maps to 3.
  size_t b_stored = 1 + image.size();
  removal_record record;
  tags_expand(text, &record);
  ASSERT_EQ(text, "AVB\x1f");
  EXPECT_EQ(translate_stored_offset(record, 0), 0u);
  EXPECT_EQ(translate_stored_offset(record, 1), 1u) << "tag start: its replacement";
  EXPECT_EQ(translate_stored_offset(record, 2), 2u) << "inside the tag: the next byte kept";
  EXPECT_EQ(translate_stored_offset(record, b_stored - 1), 2u);
  EXPECT_EQ(translate_stored_offset(record, b_stored), 2u);
  EXPECT_EQ(translate_stored_offset(record, b_stored + 1), 3u);
}

TEST(TagAttributes, Parse) {
  using kv = std::vector<std::pair<std::string, std::string>>;
  // A pair is kept only once its value is complete, so an empty unquoted value or an unclosed
  // quote yields nothing. White space ends an unquoted value but does not end a key, which is why
  // "b c=2" gives the key "bc". Inside quotes a backslash protects the next character. A closing
  // quote ends the value even with no space behind it, and a second "=" ends parsing with the
  // pairs found so far.
  struct {
    const char *text;
    kv expected;
  } cases[] = {
      {"text=\"Figure 1\" alt=x", {{"text", "Figure 1"}, {"alt", "x"}}},
      {"a=1 b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=1   b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=1 b c=2", {{"a", "1"}, {"bc", "2"}}},
      {" a=1", {{" a", "1"}}},
      {"a=", {}},
      {"a", {}},
      {"", {}},
      {"a=\"unfinished", {}},
      {"a=\"x\\\"y\"", {{"a", "x\"y"}}},
      {"a=\"x\\\\y\"", {{"a", "x\\y"}}},
      {"a=\"q\\", {}},
      {"a=1=2", {{"a", "1"}}},
      {"a=1=", {{"a", "1"}}},
      {"a=\"\" b=1", {{"a", ""}, {"b", "1"}}},
      {"a=x\"y z\"", {{"a", "xy z"}}},
      {"a= x", {{"a", " x"}}},
      {"a=\"one\"b=2", {{"a", "one"}, {"b", "2"}}},
      {"a=\"caf\xc3\xa9\"", {{"a", "caf\xc3\xa9"}}},
  };
  for (const auto &c : cases) {
    tag_attribute_list list = tag_parse_attributes(c.text);
    kv got;
    for (const tag_attribute &a : list)
      got.emplace_back(a.key, a.value);
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(TagAttributes, WhiteSpaceIsTakenByCharacterInTheLocale) {
  // EM SPACE (U+2003) is white space as a UTF-8 character; as bytes it is not.
  const char *text = "a=x\xe2\x80\x83"
                     "b=y";
  // The name is copied because later setlocale calls may overwrite the string it points to. If
  // both UTF-8 names are refused, the locale has not changed and skipping needs no restore.
  std::string saved = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, "C.UTF-8") && !setlocale(LC_ALL, "en_US.UTF-8"))
    GTEST_SKIP() << "no UTF-8 locale";
  tag_attribute_list utf8 = tag_parse_attributes(text);
  setlocale(LC_ALL, "C");
  tag_attribute_list bytes = tag_parse_attributes(text);
  // The locale belongs to the whole process, so it is restored before the assertions, which can
  // leave the test early.
  setlocale(LC_ALL, saved.c_str());

  ASSERT_EQ(utf8.size(), 2u);
  EXPECT_EQ(utf8[0].value, "x");
  EXPECT_EQ(utf8[1].key, "b");
  ASSERT_EQ(bytes.size(), 1u);
  EXPECT_EQ(bytes[0].value, "x\xe2\x80\x83"
                            "b");
}

TEST(TagAttributes, FindAndHandlers) {
  tag_attribute_list list = tag_parse_attributes("alt=a text=t alt=b");
  ASSERT_NE(info_tag_find(list, "alt"), nullptr);
  // With a repeated key the later value is returned, here "b" rather than "a". Keys are compared
  // with case.
  EXPECT_EQ(info_tag_find(list, "alt")->value, "b");
  EXPECT_EQ(info_tag_find(list, "Alt"), nullptr);
  info_tag_free(list);
  // Freeing empties the list but leaves it usable, so a lookup afterwards simply finds nothing.
  EXPECT_EQ(info_tag_find(list, "text"), nullptr);

  ASSERT_NE(find_tag_handler("image", 5), nullptr);
  EXPECT_NE(find_tag_handler("imagex", 6), nullptr);
  EXPECT_EQ(find_tag_handler("imag", 4), nullptr);
  EXPECT_EQ(find_tag_handler("index", 5), nullptr);

  text_buffer out;
  // A tag with nothing to show still returns 0 and adds no bytes. In the next call text is
  // preferred although alt comes first.
  EXPECT_EQ(tag_image("src=x", &out), 0);
  EXPECT_EQ(out.used, 0u);
  EXPECT_EQ(tag_image("alt=A text=T", &out), 0);
  EXPECT_EQ(std::string(out.data.get(), out.used), "T");
}

TEST(TagAttributes, FoundKeywordTakesKeyAndFirstValue) {
  text_buffer scratch;
  // The fields are separated by NULs: the key, then the values. Only the first value is taken,
  // "v2" is dropped, and the buffer is left empty for reuse.
  text_buffer_add_string(&scratch, "key\0v1\0v2", 9);
  tag_attribute a = tag_found_keyword(&scratch, 0);
  EXPECT_EQ(a.key, "key");
  EXPECT_EQ(a.value, "v1");
  EXPECT_EQ(scratch.used, 0u);
}

} // namespace
