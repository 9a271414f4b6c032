// Locating nodes whose tag offsets do not count the bytes as read: CR LF documents whose tag
// table counts the bytes as stored or the bytes left after reading, and tag tables that point
// past the end of their file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "info/document/nodes.h"

namespace {

namespace fs = std::filesystem;

struct temp_dir {
  std::string path;
  temp_dir() {
    char tmpl[] = "/tmp/node-location-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~temp_dir() { fs::remove_all(path); }
};

void spit(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

std::string crlf(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// How a generated document stores its line ends and counts its tag offsets.
enum class form { lf, crlf_stored, crlf_read, past_end };

struct entry {
  std::string name;
  bool anchor;
};

// Writes DIR/doc.info: a document of `count` nodes of about 3 KB, with an anchor in every
// tenth node and an image tag in some, in the given form; split into subfiles DIR/doc.info-N of
// about 100 KB when `split`.
void write_document(const std::string &dir, form f, int count, bool split,
                    std::vector<entry> *entries) {
  const bool cr = f == form::crlf_stored || f == form::crlf_read;
  auto stored = [&](const std::string &t) { return f == form::crlf_stored ? crlf(t) : t; };
  auto out = [&](const std::string &name, const std::string &lf) {
    spit(dir + "/" + name, cr ? crlf(lf) : lf);
  };
  const std::string preamble = "A generated document.\n\n";
  const long plen = static_cast<long>(stored(preamble).size());
  const long shift = f == form::past_end ? 50000000 : 0;
  std::string table, current = preamble;
  long current_len = plen, total = 0;
  std::vector<std::pair<std::string, long>> subfiles; // text, first virtual byte
  for (int i = 0; i < count; i++) {
    if (split && current_len > 100000) {
      subfiles.emplace_back(current, total);
      total += current_len - plen;
      current = preamble;
      current_len = plen;
    }
    std::string name = i == 0 ? "Top" : "Part " + std::to_string(i);
    std::string text = "\037\nFile: doc.info,  Node: " + name + ",  Up: Top\n\n";
    for (int k = 0; k < 50; k++)
      text += std::to_string(i) + "." + std::to_string(k) +
              " words of the generated text that fill one line.\n";
    if (i % 17 == 5) text += std::string("An image \0\b[image src=\"p.png\"\0\b] here.\n", 39);
    long at = total + current_len;
    table += "Node: " + name + "\x7f" + std::to_string(at + shift) + "\n";
    entries->push_back({name, false});
    if (i % 10 == 3) {
      text += "Before the anchor.\n";
      std::string anchor = "Mark " + std::to_string(i);
      long mark = at + static_cast<long>(stored(text).size());
      table += "Ref: " + anchor + "\x7f" + std::to_string(mark + shift) + "\n";
      entries->push_back({anchor, true});
      text += "The anchored line.\n";
    }
    current_len += static_cast<long>(stored(text).size());
    current += text;
  }
  const std::string end = "\037\nEnd Tag Table\n";
  if (!split) {
    out("doc.info", current + "\037\nTag Table:\n" + table + end);
    return;
  }
  subfiles.emplace_back(current, total);
  std::string indirect;
  for (size_t k = 0; k < subfiles.size(); k++) {
    std::string name = "doc.info-" + std::to_string(k + 1);
    out(name, subfiles[k].first);
    indirect += name + ": " + std::to_string(subfiles[k].second + plen) + "\n";
  }
  out("doc.info",
      preamble + "\037\nIndirect:\n" + indirect + "\037\nTag Table:\n(Indirect)\n" + table + end);
}

// A fresh folder holding one document.
std::string document_in(const temp_dir &tmp, const std::string &name, form f, int count, bool split,
                        std::vector<entry> *entries) {
  std::string dir = tmp.path + "/" + name;
  fs::create_directory(dir);
  write_document(dir, f, count, split, entries);
  return dir + "/doc.info";
}

struct found {
  std::string text;
  long initial_point;
  int flags;
};

std::vector<found> every_node(const std::string &path, const std::vector<entry> &entries) {
  std::vector<found> all;
  for (const entry &e : entries) {
    std::unique_ptr<node> n = info_get_node(path.c_str(), e.name.c_str());
    if (!n) {
      all.push_back({"(none)", -1, -1});
      continue;
    }
    all.push_back(
        {std::string(n->text, static_cast<size_t>(n->length)), n->initial_point, n->flags});
  }
  return all;
}

constexpr int node_count = 300;

TEST(NodeLocation, CrLfDocumentsInBothOffsetConventionsFindEveryNodeInPlace) {
  temp_dir tmp;
  for (bool split : {false, true}) {
    std::vector<entry> entries;
    std::string lf =
        document_in(tmp, split ? "split-lf" : "lf", form::lf, node_count, split, &entries);
    std::vector<found> want = every_node(lf, entries);
    ASSERT_EQ(want.size(), entries.size());
    const int kind = flag_tag_table | (split ? flag_tags_indirect : 0);
    for (size_t i = 0; i < want.size(); i++) {
      ASSERT_NE(want[i].flags, -1) << entries[i].name;
      EXPECT_EQ(want[i].flags, kind | (entries[i].anchor ? flag_from_anchor : 0));
    }
    EXPECT_FALSE(info_find_file(lf.c_str())->nodes_scanned);

    for (form f : {form::crlf_stored, form::crlf_read}) {
      std::string name =
          std::string(split ? "split-" : "") + (f == form::crlf_stored ? "stored" : "read");
      SCOPED_TRACE(name);
      std::vector<entry> same;
      std::string path = document_in(tmp, name, f, node_count, split, &same);
      std::vector<found> got = every_node(path, same);
      ASSERT_EQ(got.size(), want.size());
      for (size_t i = 0; i < got.size(); i++) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].initial_point, want[i].initial_point);
        // Found where its tag says in the file's own convention: not marked as corrected.
        EXPECT_EQ(got[i].flags, want[i].flags);
      }
      // No file needed a scan.
      for (const auto &fb : info_loaded_files)
        EXPECT_FALSE(fb->nodes_scanned) << fb->full_path;
      // Found again at the learnt place.
      std::vector<found> again = every_node(path, same);
      for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(again[i].text, got[i].text) << entries[i].name;
    }
  }
}

TEST(NodeLocation, OffsetsPastTheEndAreFoundByOneScanAndMarked) {
  temp_dir tmp;
  std::vector<entry> entries, same;
  std::vector<found> want =
      every_node(document_in(tmp, "lf", form::lf, 60, false, &entries), entries);
  std::string path = document_in(tmp, "far", form::past_end, 60, false, &same);
  std::vector<found> got = every_node(path, same);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(got[i].text, want[i].text);
    if (!entries[i].anchor) {
      EXPECT_EQ(got[i].flags, want[i].flags | flag_position_corrected);
    }
  }
  file_buffer *fb = info_find_file(path.c_str());
  ASSERT_TRUE(fb);
  EXPECT_TRUE(fb->nodes_scanned);
  // The place found is kept in the tag, so the next lookup goes there directly.
  const tag_entry *tag = info_tag_of_name(fb, "Part 7");
  ASSERT_TRUE(tag);
  EXPECT_LT(tag->offset, fb->text_length);
  EXPECT_EQ(fb->text[tag->offset], '\037');
  EXPECT_GT(tag->length, 0);

  // With --strict-node-location, nothing stands at those offsets.
  std::string strict_path = document_in(tmp, "far2", form::past_end, 60, false, &same);
  strict_node_location_p = 1;
  EXPECT_FALSE(info_get_node(strict_path.c_str(), "Part 7"));
  EXPECT_FALSE(info_get_node(strict_path.c_str(), "Top"));
  strict_node_location_p = 0;
}

TEST(NodeLocation, StrictLocationTakesOnlyTheTranslatedOffset) {
  temp_dir tmp;
  std::vector<entry> entries;
  std::string stored = document_in(tmp, "stored", form::crlf_stored, 40, false, &entries);
  std::string read = document_in(tmp, "read", form::crlf_read, 40, false, &entries);
  strict_node_location_p = 1;
  EXPECT_TRUE(info_get_node(stored.c_str(), "Part 30"));
  // Read as counting the CRs, an offset that does not lies far before its node.
  EXPECT_FALSE(info_get_node(read.c_str(), "Part 30"));
  strict_node_location_p = 0;
  std::unique_ptr<node> n = info_get_node(read.c_str(), "Part 30");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->flags, flag_tag_table);
}

} // namespace
