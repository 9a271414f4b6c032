// Finding documents along the search path and reading them, plain and through
// every decompressor the machine has.
#include "info/document/filesys.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "info/document/tag.h"
#include "info/document/search.h"
#include <memory>

#ifndef FIXTURES_DIR
// Relative, so this fallback works when the tests run from the folder that holds tests/fixtures.
#define FIXTURES_DIR "tests/fixtures"
#endif

namespace {

// ---------------------------------------------------------------------------
// Helpers.

class temp_dir {
public:
  temp_dir() {
    std::string tmpl = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                       "/filesys-test-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer.
    char *made = mkdtemp(tmpl.data());
    // Going on with an empty path_ would turn dir / "doc.info" into "/doc.info" and write to the
    // root folder.
    if (!made) std::abort();
    path_ = made;
  }
  ~temp_dir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string &path() const { return path_; }
  // Binds tighter than +, so t / "usr/bin:" + t / "opt/bin" is a search path of two full names,
  // with the colon carried in the first piece.
  std::string operator/(const std::string &rel) const { return path_ + "/" + rel; }

private:
  // The destructor removes this folder, so pass the object by reference; a copy would delete it
  // when the copy ends.
  std::string path_;
};

// The search for slashes starts at 1 to skip the leading one. Results of mkdir are ignored because
// most parents already exist; a real failure shows up later as a missing file.
void write_file(const std::string &path, const std::string &bytes) {
  // Parent folders on the way.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0755);
  // Closed on return, so the bytes are on disk for a following stat or shell command.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool have_program(const std::string &name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A text of `size` bytes with lines of varying length, not easily compressible.
std::string sample_text(size_t size, unsigned seed) {
  // The generator's sequence is fixed by the standard, so a seed gives the same text on every
  // machine. The characters run from '!' to 'z' with no CR or NUL among them, so reading the text
  // back removes nothing.
  std::mt19937 rng(seed);
  std::string text = "\x1f\nFile: sample.info,  Node: Top,  Up: (dir)\n\n";
  while (text.size() < size) {
    int len = static_cast<int>(rng() % 70);
    for (int i = 0; i < len; i++)
      text += static_cast<char>('!' + rng() % 90);
    text += '\n';
  }
  // Cuts to the exact size, which may leave the last line without its newline.
  text.resize(size);
  return text;
}

// Does the stat that filesys_read_info_file expects from its caller. When stat fails the reader is
// not called and filesys_error_number keeps its old value, so tests of that number for a missing
// file call the reader directly.
std::optional<file_text> read_info(const std::string &path, bool *compressed = nullptr) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return filesys_read_info_file(path.c_str(), st, compressed);
}

// Replaces PATH for the life of the object.
class path_override {
public:
  explicit path_override(const std::string &value) {
    // An unset PATH is remembered as such and not as an empty one, since the two can be searched
    // differently.
    if (const char *p = std::getenv("PATH")) saved_ = p;
    setenv("PATH", value.c_str(), 1);
  }
  ~path_override() {
    if (saved_)
      setenv("PATH", saved_->c_str(), 1);
    else
      unsetenv("PATH");
  }

private:
  // Empty when PATH was not set, in which case the destructor unsets it again.
  std::optional<std::string> saved_;
};

// ---------------------------------------------------------------------------
// Lookup.

TEST(FilesysLookup, SuffixOrderInOneDirectory) {
  // Most rows hold a winner and the form tried right after it, and together they fix the whole
  // order: doc.info and its compressed forms, then doc-info, doc/index, doc.inf and last plain
  // doc. A new form needs a row against each neighbour.
  struct {
    std::vector<std::string> files;
    const char *expected; // relative to the folder; null: not found
  } cases[] = {
      {{"doc", "doc.info.gz"}, "doc.info.gz"},
      {{"doc.info", "doc.info.gz"}, "doc.info"},
      {{"doc.info.gz", "doc.info.lz"}, "doc.info.gz"},
      {{"doc.info.lz", "doc.info.xz"}, "doc.info.lz"},
      {{"doc.info.xz", "doc.info.bz2"}, "doc.info.xz"},
      {{"doc.info.bz2", "doc.info.z"}, "doc.info.bz2"},
      {{"doc.info.z", "doc.info.lzma"}, "doc.info.z"},
      {{"doc.info.lzma", "doc.info.Z"}, "doc.info.lzma"},
      {{"doc.info.Z", "doc.info.Y"}, "doc.info.Z"},
      {{"doc.info.Y", "doc-info"}, "doc.info.Y"},
      {{"doc-info", "doc-info.gz", "doc/index"}, "doc-info"},
      {{"doc-info.bz2", "doc/index"}, "doc-info.bz2"},
      {{"doc/index", "doc.inf"}, "doc/index"},
      {{"doc/index.xz", "doc.inf"}, "doc/index.xz"},
      {{"doc.inf", "doc.inf.gz", "doc"}, "doc.inf"},
      {{"doc.inf.Z", "doc"}, "doc.inf.Z"},
      {{"doc", "doc.gz"}, "doc"},
      {{"doc.gz"}, "doc.gz"},
      {{"doc.lzma"}, "doc.lzma"},
      // A folder named doc is searched for doc once the other forms are missing.
      {{"doc/doc.info"}, "doc/doc.info"},
      {{"doc/doc.info", "doc.inf.gz"}, "doc.inf.gz"},
      {{"doc/doc-info.gz"}, "doc/doc-info.gz"},
      // A folder named doc.info holding doc.info comes before doc-info.
      {{"doc.info/doc.info", "doc-info"}, "doc.info/doc.info"},
      {{"doc.info/other", "doc-info"}, "doc-info"},
      // Case matters.
      {{"DOC.info", "doc.INFO"}, nullptr},
      {{"docs.info"}, nullptr},
      {{}, nullptr},
  };
  int n = 0;
  for (const auto &c : cases) {
    // A new folder for every case, so files of an earlier row cannot be found.
    temp_dir dir;
    for (const std::string &f : c.files)
      write_file(dir / f, "x");
    std::optional<std::string> found = info_file_in_path("doc", dir.path());
    std::string context = "case " + std::to_string(n++);
    if (c.expected) {
      ASSERT_TRUE(found) << context;
      EXPECT_EQ(*found, dir / c.expected) << context;
    } else {
      EXPECT_FALSE(found) << context << ": " << found.value_or("");
    }
  }
}

TEST(FilesysLookup, SomethingElseThatExistsSkipsItsCompressedForms) {
  temp_dir dir;
  // A FIFO is neither a regular file nor a folder. It is not returned, but since the name exists
  // doc.info.gz is not tried either, and the search goes on with doc-info.
  ASSERT_EQ(mkfifo((dir / "doc.info").c_str(), 0644), 0);
  write_file(dir / "doc.info.gz", "x");
  write_file(dir / "doc-info", "x");
  EXPECT_EQ(info_file_in_path("doc", dir.path()).value_or(""), dir / "doc-info");
}

TEST(FilesysLookup, FolderLoopsEndTheSearch) {
  // Every form of the name leads back to the same folder.
  temp_dir dir;
  // Each link points to the folder that holds it, so doc.info/doc.info/doc.info and so on exist to
  // any depth.
  for (const char *link : {"doc.info", "doc-info", "doc.inf", "doc"})
    ASSERT_EQ(symlink(".", (dir / link).c_str()), 0);
  // The search has to give up by itself; following the links without a limit would not end.
  EXPECT_FALSE(info_file_in_path("doc", dir.path()));
  write_file(dir / "doc.info.gz", "x"); // hidden behind the folder named doc.info
  write_file(dir / "index.bz2", "x");   // doc/index.bz2 through the loop
  EXPECT_EQ(info_file_in_path("doc", dir.path()).value_or(""), dir / "doc/index.bz2");
}

TEST(FilesysLookup, PathElementsInOrderWithTildeAndSlashes) {
  temp_dir a, b, home;
  write_file(b / "doc.info", "x");
  // Folder a holds the form tried last and b the one tried first, so the result shows whether
  // folder or form counts more.
  write_file(a / "doc", "x");
  std::string path = a.path() + ":" + b.path();
  EXPECT_EQ(info_file_in_path("doc", path).value_or(""), a / "doc")
      << "a folder is searched whole before the next";
  EXPECT_EQ(info_file_in_path("doc", b.path() + "/:" + a.path()).value_or(""),
            b.path() + "/doc.info")
      << "no second slash";
  // A folder that does not exist and an empty element between two colons are both passed over.
  EXPECT_EQ(info_file_in_path("doc", "/nonexistent-q::" + b.path()).value_or(""), b / "doc.info");

  std::optional<std::string> saved_home;
  if (const char *h = std::getenv("HOME")) saved_home = h;
  // The tilde is expanded from HOME, so HOME is pointed at a scratch folder first.
  setenv("HOME", home.path().c_str(), 1);
  write_file(home / "info/tdoc.info.xz", "x");
  EXPECT_EQ(info_file_in_path("tdoc", "~/info").value_or(""), home / "info/tdoc.info.xz");
  if (saved_home) setenv("HOME", saved_home->c_str(), 1);

  // A name with a slash is still looked up below the path's folders, and the suffixes apply to its
  // last part.
  write_file(b / "sub/inner.info", "x");
  EXPECT_EQ(info_file_in_path("sub/inner", b.path()).value_or(""), b / "sub/inner.info");

  for (const char *never : {"", ".", ".."})
    EXPECT_FALSE(info_file_in_path(never, b.path()));
}

TEST(FilesysLookup, FindFullpathAbsoluteTildeRelativeAndCache) {
  temp_dir dir, home;
  // Found names stay cached for the whole process, so a test needs names that no earlier test has
  // looked up.
  write_file(dir / "abs1.info.gz", "x");
  EXPECT_EQ(info_find_fullpath(dir / "abs1"), dir / "abs1.info.gz");
  // Remembered for the rest of the process, even once the file is gone.
  unlink((dir / "abs1.info.gz").c_str());
  EXPECT_EQ(info_find_fullpath(dir / "abs1"), dir / "abs1.info.gz");
  // Nothing found: the name itself, not cached.
  EXPECT_EQ(info_find_fullpath(dir / "abs2"), dir / "abs2");
  write_file(dir / "abs2-info", "x");
  EXPECT_EQ(info_find_fullpath(dir / "abs2"), dir / "abs2-info");
  // A name directly below the root comes back with its single slash.
  EXPECT_EQ(info_find_fullpath("/rootdoc-q"), "/rootdoc-q");
  EXPECT_EQ(info_find_fullpath(""), "");

  std::optional<std::string> saved_home;
  if (const char *h = std::getenv("HOME")) saved_home = h;
  setenv("HOME", home.path().c_str(), 1);
  write_file(home / "docs/mine.inf", "x");
  EXPECT_EQ(info_find_fullpath("~/docs/mine"), home / "docs/mine.inf");
  // When nothing is found, the name returns with its tilde unexpanded, although the search itself
  // expanded it.
  EXPECT_EQ(info_find_fullpath("~/docs/absent"), "~/docs/absent");
  EXPECT_EQ(info_find_fullpath("~no-such-user-q9/doc"), "~no-such-user-q9/doc");
  EXPECT_NE(lookup_info_filename("~no-such-user-q9/doc"), nullptr)
      << "an unexpanded tilde word is cached like a found name";
  if (saved_home)
    setenv("HOME", saved_home->c_str(), 1);
  else
    unsetenv("HOME");

  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  char cwd[4096];
  // The working folder is asked for again after chdir because the temporary folder may lie behind
  // a symbolic link, and getcwd returns the resolved name.
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  write_file(dir / "rel.info", "x");
  write_file(dir / "sub/up.info.bz2", "x");
  EXPECT_EQ(info_find_fullpath("./rel"), std::string(cwd) + "/./rel.info");
  // Unlike a tilde name, a relative one is made absolute even when no file is found. The "./"
  // stays in it, and so does the "../" below.
  EXPECT_EQ(info_find_fullpath("./missing-rel"), std::string(cwd) + "/./missing-rel");
  ASSERT_EQ(chdir((dir / "sub").c_str()), 0);
  EXPECT_EQ(info_find_fullpath("../rel"), std::string(cwd) + "/sub/../rel.info");
  // Must happen before the scratch folder is removed, and later tests may use the relative fixture
  // path.
  ASSERT_EQ(chdir(old_cwd), 0);
  // Not finding a document is an answer and not an error, so the number stays 0.
  EXPECT_EQ(filesys_error_number, 0);
}

TEST(FilesysLookup, FindFullpathAlongTheSearchPath) {
  temp_dir first, second;
  write_file(first / "pathdoc.info.lz", "x");
  write_file(second / "pathdoc.info", "x");
  write_file(second / "onlysecond", "x");
  // The search path is global and shared by the tests, so each of them empties it before use and
  // again when done.
  zap_infopath();
  info_add_path(second.path().c_str(), 0);
  // Side 0 adds in front, so the folder added last is searched first.
  info_add_path(first.path().c_str(), 0);
  EXPECT_EQ(infopath, first.path() + ":" + second.path());
  // A compressed file in the first folder wins over a plain one in the second.
  EXPECT_EQ(info_find_fullpath("pathdoc"), first / "pathdoc.info.lz");
  EXPECT_EQ(info_find_fullpath("onlysecond"), second / "onlysecond");
  EXPECT_EQ(info_find_fullpath("nowhere-q"), "nowhere-q");
  zap_infopath();
}

TEST(FilesysSearchPath, AddInFrontAndAtTheEnd) {
  zap_infopath();
  EXPECT_EQ(infopath_size, 0u);
  info_add_path("a", 1);
  EXPECT_EQ(infopath, "a");
  // infopath_size is the room reserved, not the length of the text, and it goes back to 0 when the
  // path is zapped.
  EXPECT_GE(infopath_size, 201u);
  info_add_path("b", 0);
  EXPECT_EQ(infopath, "b:a");
  info_add_path("c:d", 1);
  EXPECT_EQ(infopath, "b:a:c:d");
  info_add_path("", 0);
  // An empty argument still gets its colon and becomes an empty first element.
  EXPECT_EQ(infopath, ":b:a:c:d");
  info_add_path("b", 0);
  EXPECT_EQ(infopath, "b::b:a:c:d") << "no duplicate check";

  zap_infopath();
  info_add_path("x", 1);
  EXPECT_EQ(infopath, "x") << "an empty path takes the argument whatever the side";

  // A long path grows the reserved size.
  zap_infopath();
  std::string long_dir(300, 'l');
  info_add_path("s", 0);
  info_add_path(long_dir.c_str(), 0);
  EXPECT_EQ(infopath, long_dir + ":s");
  // The path is 302 characters long here, so the size must be more than 303, the text with its
  // NUL.
  EXPECT_GT(infopath_size, infopath.size() + 1);

  zap_infopath();
  maybe_initialize_infopath();
  EXPECT_EQ(infopath, default_infopath) << "the PATH element is not expanded";
  // The second call finds a path already set and leaves it alone.
  maybe_initialize_infopath();
  EXPECT_EQ(infopath, default_infopath);
  zap_infopath();
}

TEST(FilesysSearchPath, PathElementStandsForTheInfoFoldersBesidePath) {
  temp_dir t;
  // The .keep files exist just so that write_file creates the folders. usr has both share/info and
  // info, opt has info alone, and bare has neither.
  for (const char *d : {"usr/bin", "usr/sbin", "usr/share/info", "usr/info", "opt/bin", "opt/info",
                        "bare/bin", "top/info"})
    write_file(t / (std::string(d) + "/.keep"), "");
  // Covers the cases of one PATH: usr/bin yields usr/share/info, which is preferred to usr/info,
  // and usr/sbin leads to the same folder, so it is not repeated. The relative entry and bare/bin
  // yield nothing. The trailing slash of opt/bin/ does no harm, and the second opt/bin is a
  // duplicate.
  std::string p = t / "usr/bin:" + t / "usr/sbin:/bin:relative:" + t / "opt/bin/:" + t / "opt/." +
                  ":" + t / "bare/bin:" + t / "opt/bin";
  {
    path_override over(p);
    EXPECT_EQ(build_infopath_from_path(), t / "usr/share/info:" + t / "opt/info");

    // PATH is read when the element is added, so every case empties the path and adds again under
    // the override.
    zap_infopath();
    info_add_path(".:PATH", 0);
    EXPECT_EQ(infopath, ".:" + t / "usr/share/info:" + t / "opt/info");
    zap_infopath();
    info_add_path("PATH", 0);
    EXPECT_EQ(infopath, t / "usr/share/info:" + t / "opt/info");
    zap_infopath();
    info_add_path("PATH:PATH:PATHX", 0);
    EXPECT_EQ(infopath, t / "usr/share/info:" + t / "opt/info:PATH:PATHX") << "first one only";
    zap_infopath();
    // The element has to match as a whole: PATHX in front is skipped and the real PATH behind it
    // is expanded.
    info_add_path("a:PATHX:PATH", 0);
    EXPECT_EQ(infopath, "a:PATHX:" + t / "usr/share/info:" + t / "opt/info");
  }
  {
    path_override over("/bin:" + t / "bare/bin");
    zap_infopath();
    info_add_path("a:PATH:b", 0);
    EXPECT_EQ(infopath, "a::b") << "nothing derived leaves an empty element";
  }
  {
    // These are the machine's own folders, so the result depends on what is installed. usr/bin and
    // usr/sbin share their parent, so at most one folder can come out and no colon is expected.
    path_override over("/usr/bin:/usr/sbin:/bin");
    std::string derived = build_infopath_from_path();
    EXPECT_EQ(derived.find(':'), std::string::npos) << derived;
    if (!derived.empty()) {
      EXPECT_TRUE(derived == "/usr/share/info" || derived == "/usr/info") << derived;
    }
  }
  {
    path_override over("");
    // The override is there to bring PATH back at the end of the block; the test itself needs PATH
    // unset, which must give an empty result without a crash.
    unsetenv("PATH");
    EXPECT_EQ(build_infopath_from_path(), "");
  }
  zap_infopath();
}

// The index moves past the unit and its colon, so repeated calls walk the path. From 0, ":x" gives
// an empty unit and leaves 1; from 1 it gives "x". A trailing colon adds no last unit, so "a::bc:"
// has three.
TEST(FilesysSearchPath, ExtractColonUnit) {
  const char *path = "a::bc:";
  size_t index = 0;
  std::vector<std::string> units;
  while (std::optional<std::string> u = extract_colon_unit(path, index))
    units.push_back(*u);
  EXPECT_EQ(units, (std::vector<std::string>{"a", "", "bc"}));
  index = 0;
  // A null path and an empty one both have no units, which differs from having one empty unit.
  EXPECT_FALSE(extract_colon_unit(nullptr, index));
  EXPECT_FALSE(extract_colon_unit("", index));
  index = 1;
  EXPECT_EQ(extract_colon_unit(":x", index).value_or("-"), "x");
  index = 0;
  EXPECT_EQ(extract_colon_unit(":x", index).value_or("-"), "");
  EXPECT_EQ(index, 1u);
}

TEST(Filesys, DirNamesAndDecompressors) {
  struct {
    const char *name;
    // Upper and lower case count as equal here. A form suffix may be followed by a compression
    // suffix but not the reverse, so dir.info.gz matches and dir.gz.info does not. Nor does a name
    // with a folder in front, such as /x/dir.
    int dir;
  } dirs[] = {
      {"dir", 1},         {"DIR", 1},    {"dir.info.gz", 1},   {"dir/index", 1}, {"Dir-info", 1},
      {"dir.inf.bz2", 1}, {"dir.gz", 1}, {"dir/index.bz2", 1}, {"dirx", 0},      {"dir.gz.info", 0},
      {"localdir", 0},    {"/x/dir", 0}, {"dir.info.tar", 0},  {"", 0}};
  for (const auto &c : dirs)
    EXPECT_EQ(is_dir_name(c.name), c.dir) << c.name;

  struct {
    const char *name;
    // Case counts for suffixes: .z and .Z run different programs and .GZ is unknown. A file name
    // that is nothing but a suffix, such as ".gz", does not count as compressed, while
    // x/.hidden.gz does.
    const char *decompressor;
  } suffixes[] = {{"a.gz", "gzip -d"},
                  {"a.info.lz", "lzip -d"},
                  {"a.xz", "unxz"},
                  {"a.bz2", "bunzip2"},
                  {"a.z", "gunzip"},
                  {"a.lzma", "unlzma"},
                  {"a.Z", "uncompress"},
                  {"a.Y", "unyabba"},
                  {"a.GZ", nullptr},
                  {".gz", nullptr},
                  {"a.gz.info", nullptr},
                  {"a", nullptr},
                  {"x/.hidden.gz", "gzip -d"},
                  {"a.tgz", nullptr}};
  for (const auto &c : suffixes) {
    const char *got = filesys_decompressor_for_file(c.name);
    if (c.decompressor) {
      ASSERT_NE(got, nullptr) << c.name;
      EXPECT_STREQ(got, c.decompressor) << c.name;
    } else {
      EXPECT_EQ(got, nullptr) << c.name;
    }
    EXPECT_EQ(compressed_filename_p(c.name), c.decompressor != nullptr) << c.name;
  }
}

TEST(Filesys, ErrorStrings) {
  // Number 0 means no error, so there is no message.
  EXPECT_FALSE(filesys_error_string("x", 0));
  EXPECT_EQ(filesys_error_string("/a/doc", ENOENT).value_or(""),
            std::string("/a/doc: ") + std::strerror(ENOENT));
}

// ---------------------------------------------------------------------------
// Reading plain files.

TEST(FilesysRead, PlainFileWholeAndErrors) {
  temp_dir dir;
  std::string text = sample_text(200000, 1);
  write_file(dir / "plain.info", text);
  // Starts out true, so the check below shows that the reader really stores false.
  bool compressed = true;
  std::optional<file_text> got = read_info(dir / "plain.info", &compressed);
  ASSERT_TRUE(got);
  EXPECT_FALSE(compressed);
  EXPECT_EQ(got->contents, text);
  EXPECT_TRUE(got->removals.empty());
  EXPECT_EQ(got->contents.c_str()[got->contents.size()], '\0');

  // Missing file.
  struct stat st {};
  // The status is all zeros and does not matter, since opening the file already fails.
  std::string missing = dir / "missing.info";
  EXPECT_FALSE(filesys_read_info_file(missing.c_str(), st, nullptr));
  EXPECT_EQ(filesys_error_number, ENOENT);

  // The file is shorter than its status says (it shrank meanwhile): an error,
  // not a shorter document.
  ASSERT_EQ(stat((dir / "plain.info").c_str(), &st), 0);
  // Ten bytes more than the file has: the reader meets the end early and must not return what it
  // got so far.
  st.st_size += 10;
  std::string path = dir / "plain.info";
  EXPECT_FALSE(filesys_read_info_file(path.c_str(), st, nullptr));
  EXPECT_NE(filesys_error_number, 0);
  EXPECT_TRUE(
      filesys_error_string(path.c_str(), filesys_error_number).value().starts_with(path + ": "));

  // Empty file.
  write_file(dir / "empty.info", "");
  // An empty document is a success with an empty text, not a failed read.
  got = read_info(dir / "empty.info");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->contents, "");
}

TEST(FilesysRead, OnlyRegularFilesOpenAndNothingWaitsForAWriter) {
  temp_dir dir;
  write_file(dir / "doc.info", "text");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "fifo.info.gz").c_str(), 0600), 0);
  mkdir((dir / "folder").c_str(), 0755);

  int fd = filesys_open_regular((dir / "doc.info").c_str());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0); // later reads block as usual
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);

  struct {
    std::string path;
    int error;
  } refused[] = {{dir / "fifo", filesys_error_not_regular},
                 {dir / "fifo.info.gz", filesys_error_not_regular},
                 {"/dev/null", filesys_error_not_regular},
                 {dir / "folder", EISDIR},
                 {dir / "missing", ENOENT}};
  for (const auto &c : refused) {
    SCOPED_TRACE(c.path);
    errno = 0;
    EXPECT_EQ(filesys_open_regular(c.path.c_str()), -1);
    EXPECT_EQ(errno, c.error);
    // Reading it as a document fails the same way, with the usual message.
    struct stat st {};
    stat(c.path.c_str(), &st);
    EXPECT_FALSE(filesys_read_info_file(c.path.c_str(), st, nullptr));
    EXPECT_EQ(filesys_error_number, c.error);
    EXPECT_EQ(filesys_error_string(c.path.c_str(), filesys_error_number),
              c.path + ": " + std::strerror(c.error));
  }
}

TEST(FilesysRead, FixtureDocumentReadsAsStored) {
  std::string path = std::string(FIXTURES_DIR) + "/filesys/sample.info";
  std::optional<file_text> got = read_info(path);
  ASSERT_TRUE(got) << path;
  EXPECT_EQ(got->contents, read_file(path));
  EXPECT_EQ(filesys_error_number, 0);
}

// ---------------------------------------------------------------------------
// Plain files mapped instead of read.

// Turns the mapping of plain files on for the life of the object.
struct mapping_on {
  mapping_on() { filesys_map_plain_files = true; }
  ~mapping_on() { filesys_map_plain_files = false; }
};

TEST(FilesysMapped, SameTextAndOffsetsAsReading) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const std::string image = std::string("\0\b[image alt=pic\0\b]", 19);
  const std::string index = std::string("\0\b[index\0\b]", 11);
  const std::string large = sample_text(size_t{11} << 20, 9);
  struct {
    const char *what;
    std::string text;
    bool stays_mapped; // the text is the file's own bytes
  } cases[] = {
      {"plain", sample_text(300000, 3), true},
      {"a whole number of pages", sample_text(3 * page, 4), true},
      {"one byte", "x", true},
      {"tags without a handler", "a\n" + index + "\nb\x1f\n" + index, true},
      {"image tags", "a\n" + image + "\nb" + image, false},
      {"CR LF line ends", "a\r\nb\r\n\x1f\r\nc", false},
      {"CR LF and an image tag", "a\r\n" + image + "\r\nb", false},
      {"empty", "", false},
      // Large texts are looked at in parts side by side: the first CR or NUL may lie in
      // any of them.
      {"large, a tag in a late part", large + index + large, true},
      {"large, CR LF in a late part", large + large + "a\r\nb", false},
      {"large, CR before a NUL", large + "\r\n" + large + image, false},
      {"a form feed", "a\n\x1f\nb\f\nc", true},
      {"large, a form feed in a late part", large + large + "\f", true},
      {"large, a form feed after a CR", large + "\r\n" + large + "\f", false},
  };
  temp_dir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / "doc.info";
    write_file(path, c.text);
    std::optional<file_text> read = read_info(path);
    ASSERT_TRUE(read);
    mapping_on on;
    std::optional<file_text> mapped = read_info(path);
    ASSERT_TRUE(mapped) << filesys_error_number;
    EXPECT_EQ(mapped->mapped(), c.stays_mapped);
    EXPECT_EQ(std::string_view(mapped->data(), mapped->size()), read->contents);
    EXPECT_EQ(mapped->data()[mapped->size()], '\0');
    // Whether a node may end at a form feed is known for every text read.
    const bool feeds = c.text.find('\f') != std::string::npos;
    EXPECT_EQ(read->form_feeds, feeds);
    EXPECT_EQ(mapped->form_feeds, feeds);
    ASSERT_EQ(mapped->removals.size(), read->removals.size());
    for (size_t i = 0; i < read->removals.size(); i++) {
      EXPECT_EQ(mapped->removals[i].offset, read->removals[i].offset);
      EXPECT_EQ(mapped->removals[i].removed, read->removals[i].removed);
    }
    // A copy holds the bytes of its own.
    file_text copy = *mapped;
    EXPECT_FALSE(copy.mapped());
    EXPECT_EQ(copy.contents, read->contents);
  }
}

TEST(FilesysMapped, ErrorsAreThoseOfReading) {
  temp_dir dir;
  std::string path = dir / "doc.info";
  write_file(path, sample_text(10000, 5));
  mapping_on on;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  st.st_size += 10; // the file is shorter than its status says
  EXPECT_FALSE(filesys_read_info_file(path.c_str(), st, nullptr));
  EXPECT_EQ(filesys_error_number, EIO);
  std::string missing = dir / "missing.info";
  EXPECT_FALSE(filesys_read_info_file(missing.c_str(), st, nullptr));
  EXPECT_EQ(filesys_error_number, ENOENT);
  ASSERT_EQ(mkfifo((dir / "fifo.info").c_str(), 0600), 0);
  std::string fifo = dir / "fifo.info";
  ASSERT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_FALSE(filesys_read_info_file(fifo.c_str(), st, nullptr));
  EXPECT_EQ(filesys_error_number, filesys_error_not_regular);
}

// Another program cutting or lengthening a file while its mapped text is in
// use: the text never ends the reader, and a cut is reported.
TEST(FilesysMapped, FileChangedUnderItsText) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  temp_dir dir;
  std::string path = dir / "doc.info";
  std::string text = sample_text(5 * page + 100, 6);
  write_file(path, text);
  mapping_on on;
  {
    std::optional<file_text> got = read_info(path);
    ASSERT_TRUE(got && got->mapped());
    EXPECT_FALSE(filesys_damaged_text_path());
    // Bytes appended to the file do not show after the text's end.
    std::ofstream(path, std::ios::app) << "appended";
    EXPECT_EQ(got->data()[got->size()], '\0');
    EXPECT_FALSE(filesys_damaged_text_path());

    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(page)), 0);
    const volatile char *bytes = got->data();
    EXPECT_EQ(bytes[page - 1], text[page - 1]);
    EXPECT_EQ(bytes[3 * page + 7], '\0');
    EXPECT_EQ(bytes[got->size() - 1], '\0');
    EXPECT_EQ(filesys_damaged_text_path().value_or(""), path);
  }
  EXPECT_FALSE(filesys_damaged_text_path()) << "the text is gone";
}

// ---------------------------------------------------------------------------
// Reading compressed files.

struct compressor {
  const char *suffix;
  // Not always the program that reads the file back: the .z file is made by gzip but read by
  // gunzip.
  const char *program; // must exist to make the file
  const char *command; // reads standard input, writes standard output
  bool required;       // the build's dependencies install it
  // False for .Z, which the test with cut and damaged files therefore skips.
  bool checks_truncation;
};

// Keep gzip first: tests that need a single compressed file use compressors[0]. A missing required
// program fails the test, while a missing optional one skips its row.
const compressor compressors[] = {
    {".gz", "gzip", "gzip -c", true, true},
    {".lz", "lzip", "lzip -c", true, true},
    {".xz", "xz", "xz -c", true, true},
    {".bz2", "bzip2", "bzip2 -c", true, true},
    {".z", "gzip", "gzip -c", true, true},
    {".lzma", "xz", "xz --format=lzma -c", false, true},
    {".Z", "compress", "compress -c", false, false},
};

// Makes NAME + suffix from NAME in the folder; false when the compressor is missing.
bool make_compressed(const temp_dir &dir, const std::string &name, const compressor &c) {
  if (!have_program(c.program)) return false;
  // The cd affects just the shell that runs the command. Working through standard input and output
  // leaves the plain file in place, which is needed for the next compressor.
  std::string cmd =
      "cd '" + dir.path() + "' && " + c.command + " < '" + name + "' > '" + name + c.suffix + "'";
  return std::system(cmd.c_str()) == 0;
}

TEST(FilesysCompressed, EveryDecompressorGivesTheSameBytesAsThePlainFile) {
  temp_dir dir;
  // Several pipe reads' worth, with CR LF line ends and an image tag, so that
  // the conversions after decompression are exercised too.
  std::string text = sample_text(300000, 2);
  text += "line\r\nend\r\n";
  // The length is given because the text holds NUL bytes, which would end a plain C string.
  text += std::string("\0\b[image alt=pic\0\b]\n", 20);
  text += sample_text(1000, 3);
  write_file(dir / "doc.info", text);
  std::optional<file_text> plain = read_info(dir / "doc.info");
  ASSERT_TRUE(plain);
  // Shows that the conversions had work to do: two CRs go, and the 19-byte tag shrinks to "pic",
  // 18 bytes less in all.
  ASSERT_LT(plain->contents.size(), text.size());

  for (const compressor &c : compressors) {
    // An optional compressor that is missing skips its row, so one machine may test fewer formats
    // than another.
    if (!make_compressed(dir, "doc.info", c)) {
      EXPECT_FALSE(c.required) << c.program << " is missing";
      continue;
    }
    bool compressed = false;
    std::string path = dir / ("doc.info" + std::string(c.suffix));
    std::optional<file_text> got = read_info(path, &compressed);
    ASSERT_TRUE(got) << c.suffix << ": "
                     << filesys_error_string(path.c_str(), filesys_error_number).value_or("");
    EXPECT_TRUE(compressed) << c.suffix;
    EXPECT_TRUE(got->contents == plain->contents) << c.suffix;
    EXPECT_EQ(got->contents.size(), plain->contents.size()) << c.suffix;
    EXPECT_EQ(got->removals.size(), plain->removals.size()) << c.suffix;

    // This function decompresses without converting, so its bytes must equal the stored text with
    // CRs and tag still in it.
    std::optional<std::string> raw = filesys_read_compressed(path.c_str());
    ASSERT_TRUE(raw) << c.suffix;
    EXPECT_TRUE(*raw == text) << c.suffix << ": unconverted bytes";
  }
}

TEST(FilesysCompressed, TruncatedOrCorruptDataIsAnErrorNotAShorterText) {
  temp_dir dir;
  write_file(dir / "doc.info", sample_text(150000, 4));
  for (const compressor &c : compressors) {
    if (!c.checks_truncation || !make_compressed(dir, "doc.info", c)) continue;
    std::string whole = read_file(dir / ("doc.info" + std::string(c.suffix)));
    // Keeps both kinds of damage inside the data: the corrupted part begins at a third of the file
    // and is 16 bytes long.
    ASSERT_GT(whole.size(), 100u);

    std::string truncated = dir / ("cut.info" + std::string(c.suffix));
    // The decompressor can have written a good part of the text before it meets the early end.
    // That part has to be thrown away.
    write_file(truncated, whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(read_info(truncated)) << c.suffix << " truncated";
    EXPECT_EQ(filesys_error_number, filesys_error_decompress_failed) << c.suffix;

    std::string corrupt_bytes = whole;
    for (size_t i = whole.size() / 3; i < whole.size() / 3 + 16; i++)
      corrupt_bytes[i] ^= 0x5a;
    std::string corrupt = dir / ("bad.info" + std::string(c.suffix));
    write_file(corrupt, corrupt_bytes);
    EXPECT_FALSE(read_info(corrupt)) << c.suffix << " corrupt";
    // Any error number will do here, whereas the truncated file must give the decompression error.
    EXPECT_NE(filesys_error_number, 0) << c.suffix;
  }
}

// The size a trailer states sizes the first allocation only: files of several
// members or streams, whose last trailer counts only its own part, and files
// of several blocks give the whole text.
TEST(FilesysCompressed, WholeTextWhereTheTrailerCountsOnlyAPart) {
  temp_dir dir;
  const std::string first = sample_text(400000, 6), second = sample_text(90000, 7);
  write_file(dir / "a.info", first);
  write_file(dir / "b.info", second);
  write_file(dir / "ab.info", first + second);
  const struct {
    const char *program, *make, *file;
  } cases[] = {
      {"gzip", "gzip -c a.info > ab2.info.gz && gzip -c b.info >> ab2.info.gz", "ab2.info.gz"},
      {"xz", "xz -c a.info > ab2.info.xz && xz -c b.info >> ab2.info.xz", "ab2.info.xz"},
      {"xz", "xz -c --block-size=65536 ab.info > blocks.info.xz", "blocks.info.xz"},
      {"xz", "xz -c b.info > ba.info.xz && xz -c a.info >> ba.info.xz", "ba.info.xz"},
  };
  for (const auto &c : cases) {
    if (!have_program(c.program)) continue;
    ASSERT_EQ(std::system(("cd '" + dir.path() + "' && " + c.make).c_str()), 0) << c.make;
    std::optional<std::string> raw = filesys_read_compressed((dir / c.file).c_str());
    ASSERT_TRUE(raw) << c.file;
    const std::string want = std::string(c.file) == "ba.info.xz" ? second + first : first + second;
    EXPECT_EQ(raw->size(), want.size()) << c.file;
    EXPECT_TRUE(*raw == want) << c.file;
  }
}

TEST(FilesysCompressed, GzipWarningAboutTrailingGarbageStillReads) {
  temp_dir dir;
  std::string text = sample_text(5000, 5);
  write_file(dir / "doc.info", text);
  ASSERT_TRUE(make_compressed(dir, "doc.info", compressors[0]));
  // The 64 NUL bytes follow the end of the compressed data. They must neither make the read fail
  // nor show up in the text.
  std::string bytes = read_file(dir / "doc.info.gz") + std::string(64, '\0');
  write_file(dir / "padded.info.gz", bytes);
  std::optional<file_text> got = read_info(dir / "padded.info.gz");
  ASSERT_TRUE(got) << filesys_error_number;
  EXPECT_TRUE(got->contents == text);
}

// Fake decompressors in a folder of their own, put first on PATH.
class FakeDecompressor : public ::testing::Test {
protected:
  // Writes a shell script under a real decompressor's name. It needs the executable bit, because a
  // program without it is reported as one that cannot be run.
  void install(const std::string &name, const std::string &script) {
    std::string path = bin / name;
    write_file(path, "#!/bin/sh\n" + script);
    chmod(path.c_str(), 0755);
  }
  // Separate folders, so the one put on PATH holds just programs. Both are made anew for every
  // test.
  temp_dir bin, data;
};

TEST_F(FakeDecompressor, GetsTheFileOnStandardInputAndNoFileName) {
  // Prints its arguments, their count and then its standard input. The result "args=-d|count=1|"
  // followed by the file's bytes shows that no file name was passed.
  install("gzip", "printf 'args=%s|' \"$@\"; printf 'count=%s|' $#; cat\n");
  write_file(data / "doc.info.gz", "stdin bytes\n");
  // The system folders stay behind the fake ones because the scripts themselves need programs such
  // as cat.
  path_override over(bin.path() + ":/usr/bin:/bin");
  std::optional<std::string> got = filesys_read_compressed((data / "doc.info.gz").c_str());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "args=-d|count=1|stdin bytes\n");
}

TEST_F(FakeDecompressor, FailureStatusGivesNoText) {
  install("bunzip2", "printf 'partial text'; exit 2\n");
  install("unxz", "printf 'partial text'; exit 1\n");
  // Status 2 from gzip keeps the text, while the same status from bunzip2 above discards it.
  install("gzip", "printf 'whole text'; exit 2\n"); // gzip's warning status
  // The script kills itself, so it ends by a signal and has no exit status to look at.
  install("lzip", "printf 'partial'; kill -9 $$\n");
  write_file(data / "a.bz2", "x");
  write_file(data / "a.xz", "x");
  write_file(data / "a.gz", "x");
  write_file(data / "a.lz", "x");
  path_override over(bin.path() + ":/usr/bin:/bin");
  EXPECT_FALSE(filesys_read_compressed((data / "a.bz2").c_str()));
  EXPECT_EQ(filesys_error_number, filesys_error_decompress_failed);
  EXPECT_EQ(filesys_error_string("doc", filesys_error_number).value_or(""), "doc: bunzip2 failed");
  EXPECT_FALSE(filesys_read_compressed((data / "a.xz").c_str()));
  EXPECT_EQ(filesys_error_number, filesys_error_decompress_failed);
  EXPECT_FALSE(filesys_read_compressed((data / "a.lz").c_str())) << "killed by a signal";
  EXPECT_EQ(filesys_error_number, filesys_error_decompress_failed);
  // The "-" fallback tells a missing result from an empty one.
  EXPECT_EQ(filesys_read_compressed((data / "a.gz").c_str()).value_or("-"), "whole text");
}

TEST_F(FakeDecompressor, EmptyOutputIsAnEmptyText) {
  // Reads all its input and writes nothing. No output with status 0 is a valid empty document.
  install("gzip", "cat >/dev/null\n");
  write_file(data / "e.gz", "x");
  path_override over(bin.path() + ":/usr/bin:/bin");
  std::optional<std::string> got = filesys_read_compressed((data / "e.gz").c_str());
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, "");
}

TEST_F(FakeDecompressor, MissingOrUnusableProgramIsReported) {
  write_file(data / "doc.info.gz", "x");
  write_file(data / "doc.info.Y", "x");
  write_file(bin / "bunzip2", "not executable");
  write_file(data / "doc.info.bz2", "x");
  // Without the system folders on PATH an installed gzip cannot be found, and the file named
  // bunzip2 exists but cannot be executed. Both must give the same error number.
  path_override over(bin.path());
  for (const char *name : {"doc.info.gz", "doc.info.Y", "doc.info.bz2"}) {
    std::string path = data / name;
    EXPECT_FALSE(read_info(path)) << name;
    EXPECT_EQ(filesys_error_number, filesys_error_no_decompressor) << name;
  }
  // The message names a program although the call passes just a name and a number: it is the
  // program of the latest failure, here that of the last file in the loop.
  EXPECT_EQ(filesys_error_string("doc", filesys_error_number).value_or(""),
            "doc: cannot run bunzip2");
  // Fails once more so that unyabba becomes the program of the latest failure.
  EXPECT_FALSE(read_info(data / "doc.info.Y"));
  EXPECT_EQ(filesys_error_string((data / "doc.info.Y").c_str(), filesys_error_number).value_or(""),
            data / "doc.info.Y: cannot run unyabba");
}

TEST_F(FakeDecompressor, UnreadableCompressedFile) {
  std::string path = data / "absent.gz";
  EXPECT_FALSE(filesys_read_compressed(path.c_str()));
  // The reason is that the file cannot be opened, so the number is the system's and not the one
  // for failed decompression.
  EXPECT_EQ(filesys_error_number, ENOENT);
  // This name has no compression suffix, so there is nothing to run. The number goes back to 0,
  // although the call before left ENOENT and this file is absent too.
  EXPECT_FALSE(filesys_read_compressed((data / "plain.info").c_str()));
  EXPECT_EQ(filesys_error_number, 0) << "no decompressor for the name";
}

// ---------------------------------------------------------------------------
// gzip data: whole members are inflated by the reader itself, everything else
// is read by the program.

// What `gzip -c` makes of `text` (with the file's name in the header when `named`).
std::string gzip_of(const temp_dir &dir, const std::string &text, bool named = false) {
  write_file(dir / "member", text);
  std::string out = dir / "member.gz";
  std::string cmd =
      "cd '" + dir.path() + "' && gzip -c " + (named ? "member" : "< member") + " > '" + out + "'";
  if (std::system(cmd.c_str()) != 0) return "";
  return read_file(out);
}

struct gzip_case {
  const char *what;
  std::string bytes;
  bool inflated_here; // whole members, nothing else: the text is certain
  std::string text;   // the text where it is
};

std::vector<gzip_case> gzip_cases(const temp_dir &dir) {
  const std::string a = sample_text(300000, 11), b = sample_text(7000, 12);
  // Several times the reader's pieces, behind a last member that states a tiny size.
  const std::string large = sample_text(3000000, 13), tiny = "tail\n";
  const std::string ga = gzip_of(dir, a), gb = gzip_of(dir, b), empty = gzip_of(dir, "");
  std::string bad_check = ga, bad_size = ga, bad_flags = ga, not_deflate = ga;
  bad_check[bad_check.size() - 6] ^= 0x01;
  bad_size[bad_size.size() - 3] ^= 0x01;
  bad_flags[3] |= 0x20;
  not_deflate[2] = 7;
  return {
      {"one member", ga, true, a},
      {"one member with its name", gzip_of(dir, a, true), true, a},
      {"two members", ga + gb, true, a + b},
      {"an empty member", empty, true, ""},
      {"empty members around one", empty + gb + empty, true, b},
      {"a large member behind a last that states a tiny size",
       gzip_of(dir, large) + gzip_of(dir, tiny), true, large + tiny},
      {"zero padding", ga + std::string(100, '\0'), false, ""},
      {"trailing garbage", ga + "garbage\n", false, ""},
      {"the first byte of another member", ga + "\x1f", false, ""},
      {"a truncated member", ga.substr(0, ga.size() / 2), false, ""},
      {"a header alone", ga.substr(0, 10), false, ""},
      {"a truncated second member", ga + gb.substr(0, gb.size() - 4), false, ""},
      {"a bad check", bad_check, false, ""},
      {"a size that is not the text's", bad_size, false, ""},
      {"unknown header flags", bad_flags, false, ""},
      {"a method other than deflate", not_deflate, false, ""},
      {"no gzip data at all", "plain text\n", false, ""},
      {"an empty file", "", false, ""},
  };
}

// A gzip first on PATH that writes something else shows which way the text
// came: the reader's own for whole members, the program's, from the first byte
// of the file, for everything else.
TEST_F(FakeDecompressor, WholeGzipMembersAreInflatedHereAllElseGoesToTheProgram) {
  ASSERT_TRUE(have_program("gzip"));
  install("gzip", "printf 'program read '; wc -c\n");
  install("gunzip", "printf 'program read '; wc -c\n");
  std::vector<gzip_case> cases = gzip_cases(data);
  path_override over(bin.path() + ":/usr/bin:/bin");
  for (const char *suffix : {".gz", ".z"}) {
    for (const gzip_case &c : cases) {
      std::string path = data / ("doc.info" + std::string(suffix));
      write_file(path, c.bytes);
      std::optional<std::string> got = filesys_read_compressed(path.c_str());
      ASSERT_TRUE(got) << c.what << suffix;
      std::string want =
          c.inflated_here ? c.text : "program read " + std::to_string(c.bytes.size()) + "\n";
      EXPECT_EQ(got->size(), want.size()) << c.what << suffix;
      EXPECT_TRUE(*got == want) << c.what << suffix;
    }
  }
}

// With the real program on PATH every outcome is the program's own: its text
// where it ends with success or its warning, a failure otherwise.
TEST(FilesysCompressed, GzipOutcomesAreThoseOfTheProgram) {
  temp_dir dir;
  ASSERT_TRUE(have_program("gzip"));
  for (const gzip_case &c : gzip_cases(dir)) {
    std::string path = dir / "doc.info.gz";
    write_file(path, c.bytes);
    int status =
        std::system(("gzip -d < '" + path + "' > '" + (dir / "out") + "' 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.what;
    bool succeeds = WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2;
    std::optional<std::string> got = filesys_read_compressed(path.c_str());
    ASSERT_EQ(got.has_value(), succeeds) << c.what;
    if (succeeds) {
      std::string want = read_file(dir / "out");
      EXPECT_TRUE(*got == want) << c.what;
      if (c.inflated_here) {
        EXPECT_TRUE(*got == c.text) << c.what;
      }
    } else {
      EXPECT_EQ(filesys_error_number, filesys_error_decompress_failed) << c.what;
    }
  }
}

// Good gzip data is read only where the program would be started: where it
// cannot be, the failure is the one of a program that cannot be run.
TEST_F(FakeDecompressor, GzipDataIsReadOnlyWhereTheProgramWouldStart) {
  ASSERT_TRUE(have_program("gzip"));
  const std::string text = sample_text(20000, 14);
  write_file(data / "doc.info.gz", gzip_of(data, text));
  temp_dir other, script, binary, folder, missing_interpreter;
  write_file(other / "gzip", "#!/bin/sh\ncat\n"); // no permission to execute
  write_file(script / "gzip", "cat\n");           // executable, but in no format that runs
  chmod((script / "gzip").c_str(), 0755);
  write_file(missing_interpreter / "gzip", "#!" + (data / "no-such-shell") + "\ncat\n");
  chmod((missing_interpreter / "gzip").c_str(), 0755);
  mkdir((folder / "gzip").c_str(), 0755);
  const std::string system_path = ":/usr/bin:/bin";
  const struct {
    std::optional<std::string> path; // none: PATH unset
    bool reads;
  } cases[] = {
      {bin.path(), false},
      {other.path(), false},
      {folder.path(), false},
      {script.path(), false},
      {missing_interpreter.path(), false},
      {other.path() + system_path, true},
      {folder.path() + system_path, true},
      {missing_interpreter.path() + system_path, true},
      {script.path() + system_path, false}, // the search ends at a program that cannot run
      {std::nullopt, true},                 // the system's default path
  };
  for (const auto &c : cases) {
    path_override over(c.path.value_or(""));
    if (!c.path) unsetenv("PATH");
    std::optional<file_text> got = read_info(data / "doc.info.gz");
    const std::string label = c.path.value_or("(unset)");
    EXPECT_EQ(got.has_value(), c.reads) << label;
    if (c.reads) {
      if (got) {
        EXPECT_TRUE(got->contents == text) << label;
      }
    } else {
      EXPECT_EQ(filesys_error_number, filesys_error_no_decompressor) << label;
      EXPECT_EQ(filesys_error_string("doc", filesys_error_number).value_or(""),
                "doc: cannot run gzip")
          << label;
    }
  }
}

TEST(FilesysCompressed, InheritedIgnoredSigchldDoesNotBreakTheWait) {
  temp_dir dir;
  std::string text = sample_text(80000, 6);
  write_file(dir / "doc.info", text);
  ASSERT_TRUE(make_compressed(dir, "doc.info", compressors[0]));
  struct sigaction ign {
  }, old;
  // With SIGCHLD ignored the system discards a child's exit status by itself, and waiting for that
  // child fails. The reader has to change the disposition while it waits, or good data would look
  // like a failure.
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGCHLD, &ign, &old);
  std::optional<file_text> got = read_info(dir / "doc.info.gz");
  struct sigaction after;
  // Looked up before the old disposition is restored, to see what the reader left behind.
  sigaction(SIGCHLD, nullptr, &after);
  // Comes ahead of the assertion, which could otherwise leave the signal ignored for the tests
  // that follow.
  sigaction(SIGCHLD, &old, nullptr);
  ASSERT_TRUE(got) << filesys_error_number;
  EXPECT_TRUE(got->contents == text);
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "the caller's disposition comes back";
}

TEST(FilesysCompressed, NoticeWhileTheDecompressorRuns) {
  // Static because the hooks are plain function pointers: their lambdas cannot capture a local
  // variable.
  static std::vector<std::string> events;
  events.clear();
  filesys_notice_hook = [](const char *notice) { events.push_back(notice); };
  filesys_notice_clear_hook = [] { events.push_back("<clear>"); };
  temp_dir dir;
  write_file(dir / "doc.info", "text\n");
  ASSERT_TRUE(make_compressed(dir, "doc.info", compressors[0]));
  EXPECT_TRUE(read_info(dir / "doc.info.gz"));
  // A file that cannot be read still gets a notice and its clearing, so a failure leaves no notice
  // standing.
  std::string missing = dir / "missing.gz";
  EXPECT_FALSE(filesys_read_compressed(missing.c_str()));
  // The hooks are global and are taken out again before later tests read compressed files.
  filesys_notice_hook = nullptr;
  filesys_notice_clear_hook = nullptr;
  EXPECT_EQ(events, (std::vector<std::string>{"gzip -d < " + dir / "doc.info.gz...", "<clear>",
                                              "gzip -d < " + missing + "...", "<clear>"}));
}

TEST(FilesysCompressed, DescriptorsDoNotLeak) {
  temp_dir dir;
  write_file(dir / "doc.info", "text\n");
  ASSERT_TRUE(make_compressed(dir, "doc.info", compressors[0]));
  // dup returns the lowest free descriptor. If a read left a pipe end or the file open, that
  // number would be taken and the second probe would come out higher.
  int probe_before = dup(0);
  close(probe_before);
  for (int i = 0; i < 20; i++)
    ASSERT_TRUE(read_info(dir / "doc.info.gz"));
  int probe_after = dup(0);
  close(probe_after);
  EXPECT_EQ(probe_before, probe_after);
}

// ---------------------------------------------------------------------------
// Line ends and the removal record.

TEST(FilesysConvert, CrLfBecomesLf) {
  // A CR goes away just when an LF follows directly, and the result is not looked at again:
  // "\r\r\n" becomes "\r\n" and not "\n".
  struct {
    std::string in, out;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"}, {"a\rb", "a\rb"},     {"end\r", "end\r"},
      {"\r\r\n", "\r\n"},       {"\r\n\r\n", "\n\n"}, {"", ""},
      {"no cr\n", "no cr\n"},   {"\n\r", "\n\r"},     {"x\r\r\r\ny", "x\r\r\ny"},
  };
  for (const auto &c : cases) {
    std::string text = c.in;
    removal_record record;
    // The conversion works in place and returns the new length; the string still has to be
    // shortened to it.
    text.resize(convert_eols(text.data(), text.size(), &record));
    EXPECT_EQ(text, c.out) << c.in;
    size_t removed = c.in.size() - c.out.size();
    // The removed counts add up along the record, so the last entry holds the total. An empty
    // record stands for no removal.
    EXPECT_EQ(record.empty() ? 0 : record.back().removed, removed) << c.in;
  }
}

TEST(FilesysConvert, StoredOffsetsOfCrLfTextTranslate) {
  std::string stored = "ab\r\ncd\r\n\x1f\r\nNode\r\n";
  std::string text = stored;
  removal_record record;
  text.resize(convert_eols(text.data(), text.size(), &record));
  ASSERT_EQ(text, "ab\ncd\n\x1f\nNode\n");
  // The separator is at 8 in the stored text. Two CRs before it are gone, so it is found at 6.
  size_t sep = stored.find('\x1f');
  EXPECT_EQ(text[translate_stored_offset(record, sep)], '\x1f');
  EXPECT_EQ(translate_stored_offset(record, 2), 2u) << "a removed CR: the LF after it";
  // The LF at 3 and the removed CR at 2 both map to 2, and the following "c" moves from 4 to 3.
  EXPECT_EQ(translate_stored_offset(record, 3), 2u);
  EXPECT_EQ(translate_stored_offset(record, 4), 3u);
  // The offset just past the end is valid too: 17 stored bytes with 4 CRs removed map to 13.
  EXPECT_EQ(translate_stored_offset(record, stored.size()), text.size());
}

// Builds stored texts from random pieces, reads them like a file, and checks
// that every stored byte that survives is found where the record says, and
// that the start of every removed run maps to the next byte kept.
TEST(FilesysConvert, RecordOfBothConversionsTranslatesEveryKeptByte) {
  // A fixed seed, so a failing round can be repeated.
  std::mt19937 rng(7);
  temp_dir dir;
  for (int round = 0; round < 200; round++) {
    std::string stored, expected;
    std::vector<std::pair<size_t, size_t>> kept; // stored offset -> converted offset
    std::vector<std::pair<size_t, size_t>> runs; // removed run start -> converted offset
    int pieces = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < pieces; i++) {
      switch (rng() % 6) {
      case 0: // ordinary text
      case 1: {
        int len = 1 + static_cast<int>(rng() % 5);
        for (int k = 0; k < len; k++) {
          kept.emplace_back(stored.size(), expected.size());
          char ch = static_cast<char>('a' + rng() % 26);
          stored += ch;
          expected += ch;
        }
        break;
      }
      case 2: // CR LF
        // The CR is a removed run of one byte. It maps to the same converted offset as the LF,
        // which is recorded as kept right after it.
        runs.emplace_back(stored.size(), expected.size());
        stored += '\r';
        kept.emplace_back(stored.size(), expected.size());
        stored += '\n';
        expected += '\n';
        break;
      case 3: { // image tag with alternative text
        std::string alt(1 + rng() % 4, 'X');
        std::string tag = std::string("\0\b[image alt=", 13) + alt + std::string("\0\b]", 3);
        // The run starts at the tag's first byte and maps to the first byte of the alternative
        // text. The bytes of that text are not listed as kept, so their own offsets are not
        // checked.
        runs.emplace_back(stored.size(), expected.size());
        stored += tag;
        expected += alt;
        break;
      }
      case 4: { // empty image tag
        // Nothing of this tag remains, so its start maps to whatever comes next, or to the end of
        // the text if it is the last piece.
        runs.emplace_back(stored.size(), expected.size());
        stored += std::string("\0\b[image src=s\0\b]", 17);
        break;
      }
      case 5: { // a tag without handler stays
        std::string tag = std::string("\0\b[index e\0\b]", 13);
        // Every byte is kept, NULs and brackets included: just the offsets shift by what was
        // removed earlier.
        for (size_t k = 0; k < tag.size(); k++)
          kept.emplace_back(stored.size() + k, expected.size() + k);
        stored += tag;
        expected += tag;
        break;
      }
      }
    }
    write_file(dir / "r.info", stored);
    // Reading through a file runs both conversions, so the record under test is the combined one,
    // which has to lead from stored offsets straight to final ones.
    std::optional<file_text> got = read_info(dir / "r.info");
    ASSERT_TRUE(got);
    ASSERT_EQ(got->contents, expected) << "round " << round;
    for (auto [s, c] : kept)
      ASSERT_EQ(translate_stored_offset(got->removals, s), c) << "round " << round << " kept " << s;
    for (auto [s, c] : runs)
      ASSERT_EQ(translate_stored_offset(got->removals, s), c) << "round " << round << " run " << s;
    // Holds even when the last piece was removed completely.
    ASSERT_EQ(translate_stored_offset(got->removals, stored.size()), expected.size());
  }
}

TEST(FilesysConvert, CrLfInsideAnImageTag) {
  // CR LF pairs stand before, inside and after the tag, so the tag removal works on offsets that
  // the first conversion has already shifted. The 31 stored bytes shrink to 8.
  std::string stored = std::string("a\r\n\0\b[image\r\n alt=\"x\r\ny\"\0\b]\r\nb\x1f", 31);
  temp_dir dir;
  write_file(dir / "t.info", stored);
  std::optional<file_text> got = read_info(dir / "t.info");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->contents, "a\nx\ny\nb\x1f");
  // The separator moves from 30 to 7, past both kinds of removal.
  EXPECT_EQ(got->contents[translate_stored_offset(got->removals, stored.find('\x1f'))], '\x1f');
  EXPECT_EQ(translate_stored_offset(got->removals, stored.find('b')), got->contents.find('b'));
}

TEST(FilesysConvert, ComposeAndAdd) {
  removal_record r;
  // Removing 0 bytes adds no entry.
  removal_record_add(r, 5, 0);
  EXPECT_TRUE(r.empty());
  removal_record_add(r, 5, 2);
  // A second removal at the same offset joins the first: 2 and 1 give one entry with 3. The entry
  // at 9 then holds 7, the total so far, and not its own 4.
  removal_record_add(r, 5, 1);
  removal_record_add(r, 9, 4);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].offset, 5u);
  EXPECT_EQ(r[0].removed, 3u);
  EXPECT_EQ(r[1].removed, 7u);
  // An empty record on either side means that this conversion removed nothing, so the other one
  // comes back with its entries.
  EXPECT_EQ(compose_removal_records({}, r).size(), 2u);
  EXPECT_EQ(compose_removal_records(r, {}).size(), 2u);
  EXPECT_EQ(translate_stored_offset({}, 42), 42u);
}

} // namespace

// Cached search matches are keyed by a text's address: a file text that goes
// away must change the generation they are checked against, or a text read
// later into the same memory would be given the old matches.
TEST(FileText, FreeingATextInvalidatesSearchCaches) {
  auto text = std::make_unique<file_text>();
  text->contents = "some text";
  // Taken after the text is built, so that just its destruction can account for a change.
  uint64_t before = search_text_generation();
  // Destroys the text, which has to advance the generation without any call from its owner.
  text.reset();
  EXPECT_NE(before, search_text_generation());
}
