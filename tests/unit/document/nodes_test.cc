// Node lookup: tag tables, scanning, split documents, anchors, position correction, offsets
// of converted texts, and buffers read again after a change on disk.
#include "info/document/nodes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "info/document/info-utils.h"

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string &name) {
  return std::string(FIXTURES_DIR) + "/nodes/" + name;
}

std::string slurp(const std::string &path) {
  // Binary mode, so that the CR LF fixtures and control bytes come through unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// Goes by length, not by a terminator: the text of a node lies inside a larger buffer and is
// normally followed by a separator.
std::string node_text(const node &n) {
  return std::string(n.text, static_cast<size_t>(n.length));
}

// The header line of a node as read.
std::string header_of(const node &n) {
  std::string t = node_text(n);
  return t.substr(0, t.find('\n'));
}

// Strict node location for one scope.
struct strict_location {
  // The destructor clears the flag even when a failed ASSERT leaves the test early. It sets 0 and
  // not the former value, so these objects should not be nested.
  strict_location() { strict_node_location_p = 1; }
  ~strict_location() { strict_node_location_p = 0; }
};

// A buffer read from scratch: drop any buffer of the file loaded by an earlier test.
void forget_all(const std::string &path) {
  // One call need not drop every match, so it is repeated until the number of loaded files no
  // longer shrinks.
  for (;;) {
    size_t before = info_loaded_files.size();
    forget_info_file(path.c_str());
    if (info_loaded_files.size() == before) break;
  }
}

struct temp_dir {
  std::string path;
  temp_dir() {
    // A writable array, since mkdtemp puts the real name over the X characters in place.
    char tmpl[] = "/tmp/nodes-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~temp_dir() { fs::remove_all(path); }
};

// Every node of a document: where its header says it is, and how it was found.
struct node_case {
  // Relative to the nodes directory of the fixtures; fixture() makes the full path.
  const char *file;
  const char *name;
  const char *header_start; // what the header line begins with
  int flags;                // expected node flags (position correction and anchors included)
  bool strict_found;        // also found with strict node location
};

// Flags are compared for equality, so each row lists all that are expected. The scan.info rows
// have 0 because that file has no tag table and its nodes come from scanning. Far in offby.info is
// recorded too far from its real place: it is found only by searching, which sets
// flag_position_corrected and is not done under strict location. The split files add
// flag_tags_indirect.
const node_case node_cases[] = {
    {"plain.info", "Top", "File: plain.info,  Node: Top,", flag_tag_table, true},
    {"plain.info", "One", "File: plain.info,  Node: One,", flag_tag_table, true},
    {"plain.info", "Two", "File: plain.info,  Node: Two,", flag_tag_table, true},
    {"scan.info", "Top", "File: scan.info,  Node: Top,", 0, true},
    {"scan.info", "Alpha", "File: scan.info,  Node: Alpha,", 0, true},
    {"scan.info", "Beta.Gamma", "File: scan.info,  Node: Beta.Gamma,", 0, true},
    {"offby.info", "Near", "File: offby.info,  Node: Near,", flag_tag_table, true},
    {"offby.info", "Far", "File: offby.info,  Node: Far,", flag_tag_table | flag_position_corrected,
     false},
    {"crlf.info", "Top", "File: crlf.info,  Node: Top,", flag_tag_table, true},
    {"crlf.info", "Late", "File: crlf.info,  Node: Late,", flag_tag_table, true},
    {"image.info", "After", "File: image.info,  Node: After,", flag_tag_table, true},
    {"bigtable.info", "Node number 59", "File: bigtable.info,  Node: Node number 59",
     flag_tag_table, true},
    {"split.info", "Top", "File: split.info,  Node: Top,", flag_tag_table | flag_tags_indirect,
     true},
    {"split.info", "Second", "File: split.info,  Node: Second,",
     flag_tag_table | flag_tags_indirect, true},
    {"split.info", "Third", "File: split.info,  Node: Third,", flag_tag_table | flag_tags_indirect,
     true},
    {"splitcr.info", "First", "File: splitcr.info,  Node: First,",
     flag_tag_table | flag_tags_indirect, true},
    {"splitcr.info", "Third", "File: splitcr.info,  Node: Third,",
     flag_tag_table | flag_tags_indirect, true},
};

TEST(NodeLookup, EveryKindOfDocument) {
  for (bool strict : {false, true}) {
    for (const node_case &c : node_cases) {
      SCOPED_TRACE(std::string(c.file) + " " + c.name + (strict ? " strict" : ""));
      // Needed for more than tidiness: the lenient pass comes first and stores the corrected
      // offset of Far in its tag. With that buffer still loaded, the strict pass would find Far
      // and the row would fail.
      forget_all(fixture(c.file));
      // Set only around the lookup itself, so that a failing ASSERT further down cannot leave
      // strict location on for later tests.
      strict_node_location_p = strict;
      std::unique_ptr<node> n = info_get_node(fixture(c.file).c_str(), c.name);
      strict_node_location_p = 0;
      if (strict && !c.strict_found) {
        EXPECT_EQ(n, nullptr);
        // A node missing from a readable file is no file error; callers tell the two cases apart
        // by this.
        EXPECT_FALSE(info_recent_file_error);
        continue;
      }
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(n->name, c.name);
      // rfind with position 0 can match only at the start, which makes it a test for a prefix.
      EXPECT_EQ(header_of(*n).rfind(c.header_start, 0), 0u) << header_of(*n);
      EXPECT_EQ(n->flags, c.flags);
      // No separator, form feed or CR may be left inside a node, which also shows that the CR LF
      // files were converted.
      EXPECT_EQ(node_text(*n).find_first_of("\037\f\r"), std::string::npos);
      // The byte after the node ends it: a separator or the end of the text.
      char after = n->text[n->length];
      EXPECT_TRUE(after == '\037' || after == '\0' || after == '\f');
      // The body starts after the header line and the empty line after it.
      EXPECT_EQ(node_text(*n).substr(0, static_cast<size_t>(n->body_start)),
                header_of(*n) + "\n\n");
    }
  }
}

TEST(NodeLookup, SecondLookupTakesTheLearntPlace) {
  forget_all(fixture("offby.info"));
  std::unique_ptr<node> first = info_get_node(fixture("offby.info").c_str(), "Far");
  ASSERT_NE(first, nullptr);
  file_buffer *fb = info_find_file(fixture("offby.info").c_str());
  tag_entry *tag = info_tag_of_name(fb, "Far");
  ASSERT_NE(tag, nullptr);
  // A tag's offset is that of the separator; the 2 skips the separator byte and its newline to
  // reach the header line, where the node text begins.
  EXPECT_EQ(fb->text + tag->offset + 2, first->text);
  EXPECT_EQ(tag->length, first->length);
  // Now even strict location finds it: the tag holds the corrected offset.
  strict_location strict;
  std::unique_ptr<node> again = info_get_node(fixture("offby.info").c_str(), "Far");
  ASSERT_NE(again, nullptr);
  // Equal addresses, not just equal text: the second lookup used the buffer already loaded.
  EXPECT_EQ(again->text, first->text);
  EXPECT_EQ(again->length, first->length);
}

TEST(NodeLookup, SplitDocumentNodesComeFromTheirSubfiles) {
  forget_all(fixture("split.info"));
  std::unique_ptr<node> top = info_get_node(fixture("split.info").c_str(), "Top");
  std::unique_ptr<node> third = info_get_node(fixture("split.info").c_str(), "Third");
  ASSERT_NE(top, nullptr);
  ASSERT_NE(third, nullptr);
  file_buffer *main = info_find_file(fixture("split.info").c_str());
  // A node names the subfile that holds its text as its source, while split_parent leads back to
  // the main file with the tag table.
  EXPECT_EQ(top->source_path, main->full_path + "-1");
  EXPECT_EQ(third->source_path, main->full_path + "-2");
  EXPECT_EQ(third->split_parent, main->full_path);
  ASSERT_EQ(main->subfile_paths.size(), 2u);
  EXPECT_EQ(main->flags & (flag_tag_table | flag_tags_indirect),
            flag_tag_table | flag_tags_indirect);
}

TEST(NodeLookup, Anchors) {
  struct anchor_case {
    const char *file, *anchor, *node;
    // Offset within the text of the node, so the two bytes of the separator are not counted: 40
    // bytes after the separator is point 38.
    long point;
  } cases[] = {
      {"plain.info", "anchor-one", "One", 38},     // 40 bytes after the separator
      {"split.info", "third-anchor", "Third", 48}, // in the second subfile
      // CR LF: 50 stored bytes hold 3 CRs; 47 bytes as read, less the separator's 2.
      {"splitcr.info", "third-anchor", "Third", 45},
      {"crlf.info", "early-anchor", "Early", 55},
  };
  for (const anchor_case &c : cases) {
    SCOPED_TRACE(c.anchor);
    forget_all(fixture(c.file));
    std::unique_ptr<node> n = info_get_node(fixture(c.file).c_str(), c.anchor);
    ASSERT_NE(n, nullptr);
    // Looking up an anchor returns the node around it under that node's own name; only
    // initial_point and flag_from_anchor tell that an anchor was asked for.
    EXPECT_EQ(n->name, c.node);
    EXPECT_EQ(n->initial_point, c.point);
    EXPECT_TRUE(n->flags & flag_from_anchor);
    EXPECT_NE(header_of(*n).find(std::string("Node: ") + c.node + ","), std::string::npos);
  }
  // In a scanned file the anchor's separator ends its node: the point is the node's last byte.
  forget_all(fixture("scan.info"));
  std::unique_ptr<node> n = info_get_node(fixture("scan.info").c_str(), "alpha-end");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->name, "Alpha");
  EXPECT_EQ(n->initial_point, n->length - 1);
}

TEST(NodeLookup, ScannedTagsAndTheirIndex) {
  forget_all(fixture("scan.info"));
  file_buffer *fb = info_find_file(fixture("scan.info").c_str());
  ASSERT_NE(fb, nullptr);
  EXPECT_FALSE(fb->flags & flag_tag_table);
  // Pairs of tag name and whether it is an anchor. Anchors have length 0, while scanning gives
  // nodes their real length at once, before any of them is looked up.
  std::vector<std::pair<std::string, bool>> tags;
  for (const tag_entry &t : fb->tags)
    tags.emplace_back(t.name, t.length == 0);
  // Tags keep the order of the file, so the anchor alpha-end comes right after Alpha, the node
  // that contains it.
  std::vector<std::pair<std::string, bool>> want = {
      {"Top", false}, {"Alpha", false}, {"alpha-end", true}, {"Beta.Gamma", false}};
  EXPECT_EQ(tags, want);
}

TEST(NodeLookup, NameIndexGivesTheFirstTagOfEachName) {
  for (const char *file : {"plain.info", "scan.info", "split.info", "bigtable.info"}) {
    file_buffer *fb = info_find_file(fixture(file).c_str());
    ASSERT_NE(fb, nullptr);
    for (const tag_entry &t : fb->tags) {
      // A plain walk from the front gives the expected tag. The comparison below is of addresses,
      // so for a repeated name the index must give the first tag and not merely one of the same
      // name.
      const tag_entry *first = nullptr;
      for (const tag_entry &u : fb->tags)
        if (u.name == t.name) {
          first = &u;
          break;
        }
      EXPECT_EQ(info_tag_of_name(fb, t.name), first) << file << " " << t.name;
    }
    EXPECT_EQ(info_tag_of_name(fb, "no such node"), nullptr);
  }
  // The same rule seen through a full lookup: of two nodes with one name, the text of the first is
  // returned.
  std::unique_ptr<node> dup = info_get_node(fixture("plain.info").c_str(), "Dup");
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(node_text(*dup).find("The first node named Dup."), std::string::npos);
}

// Tables of many sizes, around those where a position takes one bit more, with names that
// repeat and names that differ in one byte only.
TEST(NodeLookup, NameIndexOfTablesOfEverySize) {
  for (size_t count : {1, 2, 3, 14, 15, 16, 254, 255, 256, 257, 4095, 4096, 5000}) {
    auto fb = make_file_buffer();
    for (size_t i = 0; i < count; i++) {
      tag_entry &tag = fb->tags.emplace_back();
      tag.name = i % 7 == 6 ? fb->tags[i / 2].name : "Node " + std::to_string(i);
      if (i % 5 == 4) tag.name += std::string(i % 23, 'x');
    }
    std::map<std::string, const tag_entry *> first_of;
    for (const tag_entry &t : fb->tags)
      first_of.try_emplace(t.name, &t);
    for (const tag_entry &t : fb->tags) {
      ASSERT_EQ(info_tag_of_name(fb.get(), t.name), first_of[t.name]) << count << " " << t.name;
      std::string other = t.name;
      other.back() ^= 0x20;
      const tag_entry *found = info_tag_of_name(fb.get(), other);
      ASSERT_TRUE(found == nullptr || found->name == other) << count << " " << other;
    }
    EXPECT_EQ(info_tag_of_name(fb.get(), "Node"), nullptr);
  }
}

TEST(NodeLookup, LoadedFilesFoundByAnyOfTheirNames) {
  file_buffer *fb = info_find_file(fixture("plain.info").c_str());
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(info_find_file(fb->full_path.c_str()), fb);
  EXPECT_EQ(info_find_file("plain.info"), fb); // the last component of its full path
  // The end of a file name is not enough; the whole last component has to match.
  EXPECT_EQ(info_find_file("lain.info"), nullptr);
  // Another name of the same file: not read a second time.
  size_t count = info_loaded_files.size();
  // The name without its extension leads to the same file, so the same buffer comes back and the
  // count stays as it was.
  EXPECT_EQ(info_find_file(fixture("plain").c_str()), fb);
  EXPECT_EQ(info_loaded_files.size(), count);
  size_t loaded = info_loaded_files.size();
  // From here on fb is not used again; the next lookup supplies a buffer of its own, which must
  // then be reachable by its short name as well.
  forget_info_file(fb);
  EXPECT_EQ(info_loaded_files.size(), loaded - 1);
  file_buffer *again = info_find_file(fixture("plain.info").c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(info_find_file("plain.info"), again);
}

TEST(NodeLookup, LargeTagTableIsStillRead) {
  forget_all(fixture("bigtable.info"));
  file_buffer *fb = info_find_file(fixture("bigtable.info").c_str());
  ASSERT_NE(fb, nullptr);
  EXPECT_TRUE(fb->flags & flag_tag_table);
  EXPECT_EQ(fb->tags.size(), 60u);
  std::string text(fb->text, static_cast<size_t>(fb->text_length));
  // Keeps the fixture honest: the table has to start more than 1000 bytes before the end, so that
  // reading it takes more than a look at the last 1000 bytes of the file.
  EXPECT_GT(text.size() - text.find("\037\nTag Table:"), 1000u);
}

TEST(NodeLookup, ImageTagsAreExpandedBeforeTheLaterNodes) {
  // Under strict location no search can make up for a wrong offset, so the node has to be where
  // its tag says.
  strict_location strict;
  forget_all(fixture("image.info"));
  std::unique_ptr<node> n = info_get_node(fixture("image.info").c_str(), "Pictures");
  ASSERT_NE(n, nullptr);
  // The image tags are replaced by their text, and the file names they carried are gone from the
  // node.
  EXPECT_NE(node_text(*n).find("Pic 0\nPic 1\n"), std::string::npos);
  EXPECT_EQ(node_text(*n).find("picture-0.png"), std::string::npos);
}

TEST(NodeLookup, SplitDocumentThatDoesNotCoverItsTagsHasNone) {
  file_buffer *fb = info_find_file(fixture("badsplit.info").c_str());
  ASSERT_NE(fb, nullptr);
  // Tags and subfiles are dropped together, so no node can be found by name, not even Top. The
  // name * still gives the whole text of the main file, because it needs no tags.
  EXPECT_TRUE(fb->tags.empty());
  EXPECT_TRUE(fb->subfile_paths.empty());
  EXPECT_EQ(info_get_node(fixture("badsplit.info").c_str(), "Top"), nullptr);
  std::unique_ptr<node> all = info_get_node(fixture("badsplit.info").c_str(), "*");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->length, fb->text_length);
  EXPECT_EQ(all->name, "*");
}

TEST(NodeLookup, NodeTexts) {
  const std::string plain = fixture("plain.info");
  struct node_text_case {
    const char *file; // null: no file argument
    std::string node_text;
    const char *want; // node name found, or null
  } cases[] = {
      {plain.c_str(), "One", "One"},
      {plain.c_str(), "  Two  ", "Two"},
      {plain.c_str(), "top", "Top"},
      {plain.c_str(), "TOP", "Top"},
      {plain.c_str(), "", "Top"},
      {nullptr, "(" + plain + ")One", "One"},
      {nullptr, " (" + plain + ") ", "Top"},
      {nullptr, "(" + plain + ")Two. (line 3)", "Two"},
      {plain.c_str(), "()One", "One"},
      {plain.c_str(), "one", nullptr}, // only Top is retried in other cases
      {plain.c_str(), "Nowhere", nullptr},
  };
  for (const node_text_case &c : cases) {
    SCOPED_TRACE(c.node_text);
    std::unique_ptr<node> n = info_get_node(c.file, c.node_text.c_str());
    if (!c.want) {
      EXPECT_EQ(n, nullptr);
      EXPECT_FALSE(info_recent_file_error);
      continue;
    }
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->name, c.want);
    EXPECT_EQ(info_parsed_line_number, c.node_text.find("(line 3)") != std::string::npos ? 3 : 0);
  }
  std::unique_ptr<node> whole = info_get_node(plain.c_str(), "*");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(std::string(whole->text, static_cast<size_t>(whole->length)), slurp(plain));
}

TEST(NodeLookup, FileErrors) {
  std::unique_ptr<node> n = info_get_node("/nonexistent-dir/nosuch", "Top");
  EXPECT_EQ(n, nullptr);
  ASSERT_TRUE(info_recent_file_error);
  // The message is the path as it was asked for, a colon, and the system's text for the error.
  EXPECT_EQ(*info_recent_file_error, "/nonexistent-dir/nosuch: No such file or directory");
  // The next lookup clears it.
  ASSERT_NE(info_get_node(fixture("plain.info").c_str(), "Top"), nullptr);
  EXPECT_FALSE(info_recent_file_error);
}

TEST(NodeLookup, ChangedFileIsReadAgainAndOldNodesStayValid) {
  temp_dir tmp;
  const std::string path = tmp.path + "/doc.info";
  const std::string original = slurp(fixture("plain.info"));
  spit(path, original);

  std::unique_ptr<node> old_one = info_get_node(path.c_str(), "One");
  ASSERT_NE(old_one, nullptr);
  file_buffer *fb = info_find_file(path.c_str());
  ASSERT_NE(fb, nullptr);
  // Unchanged: the same buffer and the same text.
  std::unique_ptr<node> same = info_get_node(path.c_str(), "One");
  ASSERT_NE(same, nullptr);
  // The same address shows that the unchanged file was not read again.
  EXPECT_EQ(same->text, old_one->text);
  EXPECT_EQ(info_find_file(path.c_str()), fb);

  // A longer preamble moves every node; the old tag table no longer fits.
  std::string changed = original;
  // Seven bytes become thirty, so everything behind them moves by 23 while the tag table keeps its
  // old offsets.
  changed.replace(0, std::strlen("This is"), "This file, changed on disk, is");
  // ONE is as long as One, so this marks the new version without moving anything further.
  for (size_t p = 0; (p = changed.find("One line", p)) != std::string::npos; p += 3)
    changed.replace(p, 3, "ONE");
  spit(path, changed);
  // Copied after the file has changed but before the next lookup reads it again, to compare with
  // what the old node shows afterwards.
  const std::string old_text = node_text(*old_one);

  std::unique_ptr<node> new_one = info_get_node(path.c_str(), "One");
  ASSERT_NE(new_one, nullptr);
  EXPECT_NE(node_text(*new_one).find("ONE line 0"), std::string::npos);
  // The old node still reads its own text.
  EXPECT_EQ(node_text(*old_one), old_text);
  EXPECT_NE(old_text.find("One line 0"), std::string::npos);
  // The new version must take the place of the old buffer; a second buffer with the same path
  // would make the count 2.
  int buffers = 0;
  for (auto &b : info_loaded_files)
    buffers += b->full_path == path ? 1 : 0;
  EXPECT_EQ(buffers, 1);
}

// While checks are held (one dump) the version first read is kept; the first
// lookup after the hold sees the file as it is on disk.
TEST(NodeLookup, HeldChecksKeepOneVersionUntilReleased) {
  temp_dir tmp;
  const std::string path = tmp.path + "/doc.info";
  const std::string original = slurp(fixture("plain.info"));
  spit(path, original);
  std::string changed = original;
  changed.replace(0, std::strlen("This is"), "This file, changed on disk, is");
  for (size_t p = 0; (p = changed.find("One line", p)) != std::string::npos; p += 3)
    changed.replace(p, 3, "ONE");

  // The hold is a global state, not tied to a node or a buffer, so it has to be released by hand
  // below.
  info_hold_file_checks(true);
  std::unique_ptr<node> first = info_get_node(path.c_str(), "One");
  ASSERT_NE(first, nullptr);
  spit(path, changed);
  std::unique_ptr<node> held = info_get_node(path.c_str(), "One");
  ASSERT_NE(held, nullptr);
  EXPECT_NE(node_text(*held).find("One line 0"), std::string::npos);
  info_hold_file_checks(false);

  std::unique_ptr<node> after = info_get_node(path.c_str(), "One");
  ASSERT_NE(after, nullptr);
  EXPECT_NE(node_text(*after).find("ONE line 0"), std::string::npos);
}

TEST(NodeLookup, CollectedTextIsReadAgain) {
  forget_all(fixture("plain.info"));
  std::unique_ptr<node> before = info_get_node(fixture("plain.info").c_str(), "Two");
  ASSERT_NE(before, nullptr);
  file_buffer *fb = info_find_file(fixture("plain.info").c_str());
  // What collecting a text does: the buffer lets go of it, its tags stay.
  fb->contents.reset();
  // The earlier node keeps its own share of the contents, which is why its text can still be read
  // at the end.
  fb->text = nullptr;
  std::unique_ptr<node> after = info_get_node(fixture("plain.info").c_str(), "Two");
  ASSERT_NE(after, nullptr);
  // As the old text is still alive, a fresh read cannot end up at the same address; different
  // pointers therefore prove that the file was read again.
  EXPECT_NE(after->text, before->text);
  EXPECT_EQ(node_text(*after), node_text(*before));
}

TEST(NodeLookup, KnownLengthRunningPastTheTextIsFoundAgain) {
  forget_all(fixture("plain.info"));
  file_buffer *fb = info_find_file(fixture("plain.info").c_str());
  ASSERT_NE(fb, nullptr);
  std::unique_ptr<node> two = info_get_node(fixture("plain.info").c_str(), "Two");
  ASSERT_NE(two, nullptr);
  tag_entry *tag = info_tag_of_name(fb, "Two");
  // The lookup above stored the length in the tag, so this is the true value to come back to.
  const long real = tag->length;
  // The node does not start at the beginning of the file, so a length equal to the whole text runs
  // past its end. The lookup must notice, measure the node again and also repair the tag.
  tag->length = fb->text_length; // as if learnt from a longer text
  std::unique_ptr<node> again = info_get_node(fixture("plain.info").c_str(), "Two");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->length, real);
  EXPECT_EQ(tag->length, real);
}

TEST(NodeLookup, CompressedDocument) {
  temp_dir tmp;
  spit(tmp.path + "/packed.info", slurp(fixture("plain.info")));
  // gzip replaces packed.info by packed.info.gz, so the lookup of "packed" below has to add both
  // endings.
  ASSERT_EQ(std::system(("gzip -9 " + tmp.path + "/packed.info").c_str()), 0);
  std::unique_ptr<node> n = info_get_node((tmp.path + "/packed").c_str(), "Two");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->flags, flag_tag_table | flag_compressed);
  EXPECT_EQ(n->source_path, tmp.path + "/packed.info.gz");
}

} // namespace

namespace {

TEST(NodeLookup, CompressedSplitDocument) {
  temp_dir tmp;
  for (const char *f : {"split.info", "split.info-1", "split.info-2"})
    spit(tmp.path + "/" + f, slurp(fixture(f)));
  // Only the main file and the second subfile are compressed; split.info-1 stays plain, which
  // gives a mixed set.
  ASSERT_EQ(std::system(("gzip " + tmp.path + "/split.info " + tmp.path + "/split.info-2").c_str()),
            0);
  std::unique_ptr<node> first = info_get_node((tmp.path + "/split").c_str(), "First");
  std::unique_ptr<node> third = info_get_node((tmp.path + "/split").c_str(), "Third");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(first->source_path, tmp.path + "/split.info-1");
  EXPECT_EQ(third->source_path, tmp.path + "/split.info-2.gz");
  // flag_compressed belongs to the file that holds the text: the first node lacks it although the
  // main file is compressed.
  EXPECT_EQ(first->flags, flag_tag_table | flag_tags_indirect);
  EXPECT_EQ(third->flags, flag_tag_table | flag_tags_indirect | flag_compressed);
  // The parent is named as it is on disk, with the .gz ending.
  EXPECT_EQ(third->split_parent, tmp.path + "/split.info.gz");
}

// Damaged tag tables and indirect lists: never a crash, a hang or a read outside the text.
TEST(NodeLookup, DamagedDocumentsAreSafe) {
  temp_dir tmp;
  const std::string tail = "\037\nEnd Tag Table\n";
  const std::string sep = "\037\n";
  const std::string node_top = sep + "File: d,  Node: Top\n\nText.\n";
  // In the texts below a literal ends after \x7f wherever a digit follows, because a hex escape
  // would swallow the digits. The entry with a NUL gives its length, 9, since a string built from
  // the bare literal would stop at the NUL.
  struct damaged {
    const char *what;
    std::string text;
  } cases[] = {
      {"no 0x7f", node_top + sep + "Tag Table:\nNode: Top 2\n" + tail},
      {"offset far out", node_top + sep +
                             "Tag Table:\nNode: Top\x7f"
                             "99999999999999999999\n" +
                             tail},
      {"negative offset", node_top + sep + "Tag Table:\nNode: Top\x7f-5\n" + tail},
      {"NUL in the table", node_top + sep +
                               "Tag Table:\nNode: Top\x7f"
                               "0\n" +
                               std::string("Node: X\0\x7f", 9) + "1\n" + tail},
      {"anchor first", node_top + sep +
                           "Tag Table:\nRef: Top\x7f"
                           "0\n" +
                           tail},
      {"subfile is the main file", "P\n" + node_top + sep + "Indirect:\nd.info: 0\n" + sep +
                                       "Tag Table:\n(Indirect)\nNode: Top\x7f"
                                       "2\n" +
                                       tail},
      {"subfile numbers out of range",
       "P\n" + node_top + sep + "Indirect:\nd.info-1: -99999999999999999999\nd.info-2: 5\n" + sep +
           "Tag Table:\n(Indirect)\nNode: Top\x7f"
           "99999999999999999999\n" +
           tail},
      {"empty indirect list",
       node_top + sep + "Indirect:\n" + sep + "Tag Table:\n(Indirect)\n" + tail},
  };
  for (const damaged &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tmp.path + "/d.info";
    spit(path, c.text);
    // All cases use one path, so the buffer of the case before is dropped first.
    forget_all(path);
    std::unique_ptr<node> n = info_get_node(path.c_str(), "Top");
    // Damage may or may not leave Top findable, and both are accepted; a node that is returned has
    // to start within the buffer and be no longer than its text.
    if (n) {
      EXPECT_GE(n->text, info_find_file(path.c_str())->text);
      EXPECT_LE(n->length, info_find_file(path.c_str())->text_length);
    }
    // Whatever the tag table looks like, the whole file can still be shown.
    EXPECT_NE(info_get_node(path.c_str(), "*"), nullptr);
  }
}

// The offsets of a tag table as a reading of each number gives them: the largest that fits,
// and -1 for one too large, whatever its length.
TEST(NodeLookup, TagOffsetsOfEveryLength) {
  temp_dir tmp;
  const struct {
    const char *number;
    long offset;
  } cases[] = {
      {"0", 0},
      {"7", 7},
      {"123456789012345678", 123456789012345678},
      {"999999999999999999", 999999999999999999},
      {"1234567890123456789", 1234567890123456789},
      {"9223372036854775807", 9223372036854775807},
      {"9223372036854775808", -1},
      {"10000000000000000000", -1},
      {"000000000000000000000000042", 42},
      {"12 and words", 12},
      {"+5", 5},
      {" 6", 6},
      {"-3", -3},
  };
  std::string text = "\037\nFile: t,  Node: Top\n\nText.\n\037\nTag Table:\n";
  for (const auto &c : cases)
    text += std::string("Node: N") + c.number + "\x7f" + c.number + "\n";
  text += "\037\nEnd Tag Table\n";
  const std::string path = tmp.path + "/t.info";
  spit(path, text);
  forget_all(path);
  file_buffer *fb = info_find_file(path.c_str());
  ASSERT_NE(fb, nullptr);
  ASSERT_EQ(fb->tags.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); i++)
    EXPECT_EQ(fb->tags[i].offset, cases[i].offset) << cases[i].number;
}

// Entries whose names run over a line end, a last one without a newline and a repeated name:
// each is found by name, the first of a name first.
TEST(NodeLookup, EntriesOfAnOddTableAreFoundByName) {
  temp_dir tmp;
  const std::string text = "\037\nFile: t,  Node: Top\n\nText.\n\037\nTag Table:\n"
                           "Node: Two\nlines\x7f"
                           "1\nNode: Top\x7f"
                           "0\nRef: Top\x7f"
                           "5\n"
                           "Node: Last\x7f"
                           "9\037\nEnd Tag Table\n";
  const std::string path = tmp.path + "/t.info";
  spit(path, text);
  forget_all(path);
  file_buffer *fb = info_find_file(path.c_str());
  ASSERT_NE(fb, nullptr);
  ASSERT_EQ(fb->tags.size(), 4u);
  EXPECT_EQ(info_tag_of_name(fb, "Two\nlines"), &fb->tags[0]);
  EXPECT_EQ(info_tag_of_name(fb, "Top"), &fb->tags[1]);
  EXPECT_EQ(info_tag_of_name(fb, "Last"), &fb->tags[3]);
  EXPECT_EQ(fb->tags[3].offset, 9);
  EXPECT_EQ(info_tag_of_name(fb, "Two"), nullptr);
}

// Bytes of the fixtures changed at random: every tag name and anchor still looks up safely.
TEST(NodeLookup, MutatedFixturesAreSafe) {
  temp_dir tmp;
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  const char interesting[] = {'\037', '\n', '\x7f', '\0', '\f', ':', '0', '9', '-', '\r'};
  for (const char *f : {"plain.info", "offby.info", "split.info", "scan.info", "image.info"}) {
    const std::string original = slurp(fixture(f));
    for (int round = 0; round < 40; round++) {
      std::string text = original;
      for (int k = 0; k < 6; k++) {
        size_t at = next() % text.size();
        text[at] = (next() & 1) ? interesting[next() % sizeof interesting]
                                : static_cast<char>(next() & 0xff);
      }
      const std::string path = tmp.path + "/m" + std::to_string(round) + ".info";
      spit(path, text);
      file_buffer *fb = info_find_file(path.c_str());
      ASSERT_NE(fb, nullptr);
      std::vector<std::string> names;
      for (const tag_entry &t : fb->tags)
        names.push_back(t.name);
      for (const std::string &name : names) {
        std::unique_ptr<node> n = info_get_node(path.c_str(), name.c_str());
        if (n && n->contents) {
          std::string_view all(n->contents->data(), n->contents->size());
          EXPECT_GE(n->text, all.data());
          EXPECT_LE(n->text + n->length, all.data() + all.size());
        }
      }
    }
  }
}

} // namespace
