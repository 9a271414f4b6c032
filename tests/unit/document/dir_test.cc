// The merged dir node: dir and localdir files of the search path merged into the first dir
// file's menu, in path order, each file once.
#include "info/document/dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "info/document/filesys.h"
#include "info/document/nodes.h"

namespace {

namespace fs = std::filesystem;

// Scenario folders live until the program ends: a file removed earlier could hand its inode
// number to a later copy, which would then count as a dir file already merged.
struct scratch {
  std::vector<std::string> roots;
  ~scratch() {
    for (const std::string &r : roots)
      fs::remove_all(r);
  }
  std::string make() {
    char tmpl[] = "/tmp/dir-test-XXXXXX";
    roots.emplace_back(mkdtemp(tmpl));
    return roots.back();
  }
} scratch_dirs;

// Fresh copies of the fixture folders (new files, new inodes), and the search path `path`
// made of folder names relative to the copy.
std::string set_up(const std::vector<std::string> &path) {
  std::string root = scratch_dirs.make();
  fs::copy(std::string(FIXTURES_DIR) + "/dir", root,
           fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  std::string p;
  for (const std::string &e : path)
    p += (p.empty() ? "" : ":") + (e.empty() ? e : root + "/" + e);
  infopath = p;
  infopath_size = p.size() + 1;
  // Each scenario starts with nothing loaded: a dir name matches any dir buffer loaded before.
  info_loaded_files.clear();
  return root;
}

// The Top node of the merged dir. The file is named by its full path, since the name "dir"
// resolves to the same file for the whole run.
std::string top_text(const std::string &dir) {
  maybe_build_dir_node(dir.c_str());
  std::unique_ptr<node> top = info_get_node(dir.c_str(), nullptr);
  if (!top) return "(no node)";
  return std::string(top->text, static_cast<size_t>(top->length));
}

const std::string one_top = "File: dir,\tNode: Top,\tThis is the top of the tree.\n\n* Menu:\n\n"
                            "Documents\n"
                            "* Alpha: (alpha).       The first document.\n"
                            "* Beta: (beta).         The second document.\n";
const std::string one_two_top =
    "File: dir,\tNode: Top,\tThis is the top of the tree.\n\n* Menu:\n\n"
    "Documents\n"
    "* Alpha: (alpha).       The first document.\n"
    "* Beta: (beta).         The second document.\n"
    "\n"
    "More documents\n"
    "* Gamma: (gamma).       The third document.\n"
    "\n"
    "* Local: (local).       A local document.\n"
    "\n\n";

TEST(MergedDir, FilesMergedInPathOrder) {
  struct merge_case {
    std::vector<std::string> path;
    std::string top;
  } cases[] = {
      {{"one", "two"}, one_two_top},
      // The same folder twice, or a link to a file already merged: merged once.
      {{"one", "two", "one", "two"}, one_two_top},
      {{"one", "two", "link"}, one_two_top},
      // A dir file without a menu gets one at the end of its first node.
      {{"three", "one"},
       "File: dir,\tNode: Top\n\nNothing installed yet.\n\n* Menu:\n\n"
       "Documents\n"
       "* Alpha: (alpha).       The first document.\n"
       "* Beta: (beta).         The second document.\n"},
      // A file without a menu adds nothing.
      {{"one", "three"}, one_top},
      // Compressed files elsewhere on the path are not merged.
      {{"one", "packed"}, one_top},
  };
  for (const merge_case &c : cases) {
    std::string trace;
    for (const std::string &e : c.path)
      trace += e + ":";
    SCOPED_TRACE(trace);
    std::string root = set_up(c.path);
    fs::create_directory(root + "/link");
    fs::create_symlink(root + "/two/dir", root + "/link/dir");
    fs::create_directory(root + "/packed");
    fs::copy_file(root + "/two/dir", root + "/packed/dir");
    ASSERT_EQ(std::system(("gzip " + root + "/packed/dir").c_str()), 0);
    EXPECT_EQ(top_text(root + "/" + c.path[0] + "/dir"), c.top);
  }
}

TEST(MergedDir, MergedOnceAndTagsRebuilt) {
  const std::string dir = set_up({"three", "one", "two"}) + "/three/dir";
  std::string first = top_text(dir);
  file_buffer *fb = info_find_file(dir.c_str());
  ASSERT_NE(fb, nullptr);
  EXPECT_TRUE(fb->flags & flag_keep_contents);
  EXPECT_EQ(fb->status.st_size, fb->text_length);
  // A second request merges nothing again.
  EXPECT_EQ(top_text(dir), first);
  EXPECT_EQ(info_find_file(dir.c_str()), fb);
  // The second node is still found after the text grew in front of it.
  std::unique_ptr<node> other = info_get_node(dir.c_str(), "Other");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(std::string(other->text, static_cast<size_t>(other->length)),
            "File: dir,\tNode: Other\n\nA second node.\n");
}

TEST(MergedDir, FirstDirFileMayBeCompressed) {
  std::string root = set_up({"one", "two"});
  ASSERT_EQ(std::system(("gzip " + root + "/one/dir").c_str()), 0);
  EXPECT_EQ(top_text(root + "/one/dir"), one_two_top);
}

// The only test that asks for the name "dir" itself: no file named means the merged dir.
TEST(MergedDir, NoFileMeansTheMergedDir) {
  set_up({"one", "two"});
  std::unique_ptr<node> top = info_get_node(nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(std::string(top->text, static_cast<size_t>(top->length)), one_two_top);
  std::unique_ptr<node> again = info_get_node("dir", "Top");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->text, top->text);
}

TEST(MergedDir, SeenFilesByDeviceAndInode) {
  struct stat st {};
  st.st_dev = 7;
  st.st_ino = 123456789;
  EXPECT_EQ(new_dir_file_p(&st), 1);
  EXPECT_EQ(new_dir_file_p(&st), 0);
  st.st_ino = 0; // no inode number: always new
  EXPECT_EQ(new_dir_file_p(&st), 1);
  EXPECT_EQ(new_dir_file_p(&st), 1);
}

TEST(MergedDir, BlankLinesBeforeTheAddedItems) {
  struct blank_case {
    std::string merged, added, want;
  } cases[] = {
      // One newline at the end: two are inserted.
      {"\037\nTop\n\n* Menu:\n* a: (a).\n", "x\n* Menu:\n* b: (b).\n",
       "\037\nTop\n\n* Menu:\n* a: (a).\n\n* b: (b).\n\n"},
      // Three blanks: the first two become newlines, the rest follows the added items.
      {"\037\nTop\n\n* Menu:\n* a: (a). \t \037\nNext\n", "x\n* Menu:\n\n\n* b: (b).\n",
       "\037\nTop\n\n* Menu:\n* a: (a).\n\n* b: (b).\n \037\nNext\n"},
      // No blank at all.
      {"\037\nTop\n\n* Menu:\n* a: (a).", "x\n* MENU:* b: (b).",
       "\037\nTop\n\n* Menu:\n* a: (a).\n\n* b: (b)."},
      // No menu in the merged text and no separator either: nothing is added.
      {"no node here\n", "x\n* Menu:\n* b: (b).\n", "no node here\n"},
  };
  for (const blank_case &c : cases) {
    SCOPED_TRACE(c.merged);
    auto fb = make_file_buffer();
    fb->contents = std::make_shared<file_text>();
    fb->contents->contents = c.merged;
    fb->text = fb->contents->contents.data();
    fb->text_length = static_cast<long>(c.merged.size());
    add_menu_to_file_buffer(c.added.data(), c.added.size(), fb.get());
    EXPECT_EQ(std::string(fb->text, static_cast<size_t>(fb->text_length)), c.want);
    EXPECT_EQ(fb->text[fb->text_length], '\0');
  }
}

// Dir texts changed at random merge without reading or writing outside either text (run it
// in the sanitizer build), and the merged text only grows and stays NUL-terminated.
TEST(MergedDir, MutatedDirFilesAreSafe) {
  auto read = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string base = read(std::string(FIXTURES_DIR) + "/dir/one/dir");
  const std::string added = read(std::string(FIXTURES_DIR) + "/dir/two/dir");
  const char interesting[] = {'\037', '\n', ' ', '\t', '*', ':', '\f', '\0'};
  unsigned seed = 99;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 300; round++) {
    std::string a = base, b = added;
    for (int k = 0; k < 4; k++) {
      a[next() % a.size()] = interesting[next() % sizeof interesting];
      b[next() % b.size()] = interesting[next() % sizeof interesting];
    }
    auto fb = make_file_buffer();
    fb->contents = std::make_shared<file_text>();
    fb->contents->contents = a;
    fb->text = fb->contents->contents.data();
    fb->text_length = static_cast<long>(a.size());
    add_menu_to_file_buffer(b.data(), b.size(), fb.get());
    ASSERT_GE(fb->text_length, static_cast<long>(a.size()));
    ASSERT_EQ(fb->text, fb->contents->contents.data());
    ASSERT_EQ(fb->text_length, static_cast<long>(fb->contents->contents.size()));
    EXPECT_EQ(fb->text[fb->text_length], '\0');
  }
}

} // namespace
