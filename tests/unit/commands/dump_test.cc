// Dumping nodes and the menu helpers it stands on: the printed form of a node,
// menu entries for a label, and following a path of menu items.
#include "info/commands/dump.h"
#include "info/session/commands.h"
#include "info/session/node-select.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "info/commands/nav.h"
#include "info/document/filesys.h"
#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/window.h"
#include "info/session/info.h"

namespace {

const std::string docs = std::string(FIXTURES_DIR) + "/docs";
const std::string tagged = docs + "/tagged.info";

std::string node_text(const node *n) {
  return std::string(n->text, static_cast<size_t>(n->length));
}

TEST(NodePrintedRep, UsesTheLastComponentOfTheMainFile) {
  node n;
  n.name = "Part B";
  n.source_path = "/docs/split.info-2";
  n.split_parent = "/docs/split.info";
  EXPECT_EQ(node_printed_rep(&n), "(split.info)Part B");
  n.split_parent.clear();
  EXPECT_EQ(node_printed_rep(&n), "(split.info-2)Part B");
  n.source_path = "dir";
  EXPECT_EQ(node_printed_rep(&n), "(dir)Part B");
  n.source_path.clear();
  EXPECT_EQ(node_printed_rep(&n), "Part B");
}

reference_list menu_of(std::vector<const char *> labels) {
  reference_list menu;
  for (const char *label : labels) {
    auto r = std::make_unique<reference>();
    r->label = label;
    r->target_node = std::string(label);
    menu.push_back(std::move(r));
  }
  return menu;
}

TEST(EntryInMenu, ExactThenAnyCaseThenTheLastPrefix) {
  const struct {
    std::vector<const char *> labels;
    const char *label;
    int exact;
    const char *want; // null: no entry
  } cases[] = {
      {{"Options summary", "Options", "OPTIONS"}, "Options", 0, "Options"},
      {{"Options summary", "OPTIONS", "options"}, "Options", 0, "OPTIONS"},
      {{"Options summary", "Invoking", "Options detail"}, "Options", 0, "Options detail"},
      {{"Options summary", "Invoking", "Options detail"}, "options", 0, "Options detail"},
      {{"Options summary", "Invoking"}, "Options", 1, nullptr},
      {{"Invoking", "Options"}, "Options", 1, "Options"},
      {{"Invoking", "Options"}, "Other", 0, nullptr},
      {{}, "Options", 0, nullptr},
  };
  for (const auto &c : cases) {
    reference_list menu = menu_of(c.labels);
    reference *entry = entry_in_menu(c.label, menu, c.exact);
    if (!c.want) {
      EXPECT_EQ(entry, nullptr) << c.label;
    } else {
      ASSERT_NE(entry, nullptr) << c.label;
      EXPECT_EQ(entry->label, c.want) << c.label;
    }
  }
}

std::unique_ptr<node> tagged_top() {
  std::unique_ptr<node> top = info_get_node(tagged.c_str(), "Top", parse_node_default);
  EXPECT_NE(top, nullptr);
  return top;
}

std::string follow(std::vector<const char *> names, std::string *error) {
  std::unique_ptr<node> error_node;
  std::unique_ptr<node> reached = info_follow_menus(tagged_top(), names, &error_node);
  *error = error_node ? node_text(error_node.get()) : "";
  return reached ? reached->name : "(none)";
}

// One test: only the first menu argument of the whole run may name a file.
TEST(InfoFollowMenus, PathsErrorsAndTheFirstArgumentFallback) {
  zap_infopath();
  info_add_path(docs.c_str(), 0);
  std::string error;

  // The first name of the run may name a file; its Top node is reached and its
  // directory goes in front of the search path.
  EXPECT_EQ(follow({"sub/other.info", "leaf"}, &error), "Leaf");
  EXPECT_EQ(error, "");
  EXPECT_EQ(infopath.rfind("sub:", 0), 0u) << infopath;

  // Later names and calls get no such fallback.
  EXPECT_EQ(follow({"sub/other.info"}, &error), "Top");
  EXPECT_EQ(error, "No menu item `sub/other.info' in node `(tagged.info)Top'.\n");

  // A leading space is skipped; labels match in any case; the first prefix wins
  // here (entry_in_menu would take the last).
  EXPECT_EQ(follow({" second", "section 2"}, &error), "Section 2.1");
  EXPECT_EQ(error, "");
  EXPECT_EQ(follow({"c"}, &error), "Chapter One");
  reference_list menu = info_menu_of_node(tagged_top().get());
  ASSERT_NE(entry_in_menu("c", menu, 0), nullptr);
  EXPECT_EQ(entry_in_menu("c", menu, 0)->label, "Concept index");

  // Failures stop at the node in which the name was looked up.
  EXPECT_EQ(follow({"Chapter One", "nosuch"}, &error), "Chapter One");
  EXPECT_EQ(error, "No menu item `nosuch' in node `(tagged.info)Chapter One'.\n");
  EXPECT_EQ(follow({"Chapter One", "Section 1.1", "more"}, &error), "Section 1.1");
  EXPECT_EQ(error, "No menu in node `(tagged.info)Section 1.1'.\n");
  EXPECT_EQ(follow({"Elsewhere"}, &error), "Top");
  EXPECT_EQ(error, "Unable to find node referenced by `Elsewhere' in `(tagged.info)Top'.\n");

  // No names: the initial node itself, no error.
  EXPECT_EQ(follow({}, &error), "Top");
  EXPECT_EQ(error, "");
  zap_infopath();
}

// Dumps into a temporary stream and gives what was written.
std::string dump_to_string(const char *filename, std::vector<const char *> names, int subnodes,
                           std::string *reports) {
  FILE *stream = std::tmpfile();
  EXPECT_NE(stream, nullptr);
  testing::internal::CaptureStderr();
  initialize_dumping();
  for (const char *name : names)
    dump_node_to_stream(filename, name, stream, subnodes);
  *reports = testing::internal::GetCapturedStderr();
  std::string out;
  std::rewind(stream);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
    out.append(buffer, n);
  std::fclose(stream);
  return out;
}

std::string texts_of(std::vector<const char *> names) {
  std::string out;
  for (const char *name : names)
    out += node_text(info_get_node(tagged.c_str(), name, parse_node_default).get());
  return out;
}

TEST(DumpNodeToStream, DepthFirstOnceEachSkippingIndexMenusAndOtherFiles) {
  init_messages();
  program_name = "info";
  std::string reports;
  std::string out = dump_to_string(tagged.c_str(), {"Top"}, 1, &reports);
  EXPECT_EQ(out, texts_of({"Top", "Chapter One", "Section 1.1", "Chapter Two", "Section 2.1",
                           "Concept index"}));
  EXPECT_EQ(reports, "info: Writing node (tagged.info)Top...\n"
                     "info: Writing node (tagged.info)Chapter One...\n"
                     "info: Writing node (tagged.info)Section 1.1...\n"
                     "info: Writing node (tagged.info)Chapter Two...\n"
                     "info: Writing node (tagged.info)Section 2.1...\n"
                     "info: Writing node (tagged.info)Concept index...\n");

  // Without subnodes only the node itself; a new dump forgets what the last
  // one wrote, while one dump writes a node once even when asked twice.
  out = dump_to_string(tagged.c_str(), {"Chapter One", "Chapter One", "Hidden"}, 0, &reports);
  EXPECT_EQ(out, texts_of({"Chapter One", "Hidden"}));
}

TEST(DumpNodeToStream, MissingNodesAreReportedAndTheDumpGoesOn) {
  zap_infopath();
  info_add_path(docs.c_str(), 0);
  init_messages();
  program_name = "info";
  std::string reports;
  std::string out = dump_to_string(tagged.c_str(), {"Nope", "(tagged)Gone", "Hidden"}, 0, &reports);
  EXPECT_EQ(out, texts_of({"Hidden"}));
  EXPECT_EQ(reports, "info: Cannot find node `(tagged.info)Nope'.\n"
                     "info: Cannot find node `(tagged)Gone'.\n"
                     "info: Writing node (tagged.info)Hidden...\n");
  zap_infopath();
}

// Writes TEXT to NAME in the temporary folder; gives the path ("" on failure).
std::string write_document(const std::string &name, const std::string &text) {
  std::string path = testing::TempDir() + name;
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return "";
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok ? path : "";
}

TEST(DumpNodeToStream, ALongChainOfMenusDoesNotExhaustTheStack) {
  // Every node's menu names the next one: 50000 levels deep, more than a
  // recursive walk could take on an ordinary stack.
  const int count = 50000;
  std::string text = "Chain document.\n";
  for (int i = 0; i < count; ++i) {
    text += "\x1f\nFile: chain,  Node: N" + std::to_string(i) + "\n\n";
    if (i + 1 < count) text += "* Menu:\n\n* N" + std::to_string(i + 1) + "::\n";
  }
  std::string path = write_document("chain.info", text);
  ASSERT_FALSE(path.empty());

  std::string reports;
  std::string out = dump_to_string(path.c_str(), {"N0"}, 1, &reports);
  EXPECT_EQ(out.size(), text.size() - std::string("Chain document.\n").size() - 2 * count);
  EXPECT_NE(out.find("Node: N49999\n"), std::string::npos);
  std::remove(path.c_str());
}

TEST(DumpToFile, CreationAndWriteFailuresGiveStatusOne) {
  init_messages();
  program_name = "info";
  const char *names[] = {"Hidden"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(dump_nodes_to_file(tagged.c_str(), names, "/nonexistent/folder/out", 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "info: Could not create output file `/nonexistent/folder/out'.\n");

  testing::internal::CaptureStderr();
  EXPECT_EQ(dump_nodes_to_file(tagged.c_str(), names, "/dev/full", 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "info: Writing node (tagged.info)Hidden...\n"
            "info: Could not write output file `/dev/full': No space left on device.\n");

  std::string path = testing::TempDir() + "dump-out.txt";
  std::unique_ptr<node> hidden = info_get_node(tagged.c_str(), "Hidden", parse_node_default);
  ASSERT_NE(hidden, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(dump_node_to_file(hidden.get(), path.c_str(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "info: Writing node (tagged.info)Hidden...\ninfo: Done.\n");
  FILE *f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string written(4096, '\0');
  written.resize(std::fread(written.data(), 1, written.size(), f));
  std::fclose(f);
  EXPECT_EQ(written, node_text(hidden.get()));
  std::remove(path.c_str());
}

TEST(DumpToFile, NoNodeWrittenBecauseNoneWasFoundGivesStatusOne) {
  init_messages();
  program_name = "info";
  // A record whose name its document does not hold (the document changed
  // since it was read, say): the lookup again finds nothing.
  node gone;
  gone.source_path = tagged;
  gone.name = "Gone";
  testing::internal::CaptureStderr();
  EXPECT_EQ(dump_node_to_file(&gone, "-", 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "info: Cannot find node `(tagged.info)Gone'.\n");

  // One node found of two: the dump succeeded.
  const char *names[] = {"Gone", "Hidden"};
  std::string path = testing::TempDir() + "dump-partial.txt";
  testing::internal::CaptureStderr();
  EXPECT_EQ(dump_nodes_to_file(tagged.c_str(), names, path.c_str(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "info: Cannot find node `(tagged.info)Gone'.\n"
            "info: Writing node (tagged.info)Hidden...\ninfo: Done.\n");
  std::remove(path.c_str());
}

// A document whose menus hold every kind of item a dump meets: names that a
// lookup parses further, anchors, items of other files, missing and misplaced
// nodes, repeats and indices. With TAGS a tag table ends it,
// one offset a little off and one far off.
std::string awkward_document(bool tags) {
  struct part {
    std::string name, body;
    bool anchor_inside;
  };
  const part parts[] = {
      {"Top",
       "* Menu:\n\n* First::\n* Second: Second.\n* Other: (elsewhere)Top.\n"
       "* Comma, after::\n* Spot::   An anchor.\n* Missing::\n* First::\n"
       "* Odd: ()(Second).\n* Top::\n* Far::\n* Topic Index::\n* Blank:  .\n"
       "* Spaced:   Third    Part.\n",
       false},
      {"First", "Text of the first.\n\n* Menu:\n\n* Near::\n* Second::\n", false},
      {"Second", "Text of the second.\n\n* menu:\n* First::\n* Third Part::\n", true},
      {"Comma", "Reached through a name cut at its comma.\n", false},
      {"Third Part", "The third.\n", false},
      {"Near", "Misplaced by a few bytes in the tag table.\n", false},
      {"Far", "Misplaced by far more than a lookup looks around.\n", false},
      {"Topic Index", "* Menu:\n\n* Hidden from the dump::\n", false},
      {"Hidden from the dump", "Never written: only an index names it.\n", false},
  };
  std::string text = "Preamble.\n";
  std::vector<std::pair<std::string, size_t>> offsets;
  for (const part &p : parts) {
    offsets.emplace_back("Node: " + p.name, text.size());
    text += "\x1f\nFile: awkward.info,  Node: " + p.name + ",  Up: Top\n\n" + p.body;
    if (p.anchor_inside) {
      offsets.emplace_back("Ref: Spot", text.size());
      text += "The anchored line.\n";
    }
    if (p.name == "Near") offsets.back().second -= 7;
    if (p.name == "Far") offsets.back().second += 5000;
  }
  if (tags) {
    text += "\x1f\nTag Table:\n";
    for (const auto &[entry, offset] : offsets)
      text += entry + "\x7f" + std::to_string(offset) + "\n";
    // A second tag of a name: a lookup takes the first.
    text += "Node: First\x7f" + std::to_string(offsets[2].second) + "\n";
    text += "\x1f\nEnd Tag Table\n";
  }
  return text;
}

std::string read_whole(const std::string &path) {
  std::string out;
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    out.append(buffer, n);
  std::fclose(f);
  return out;
}

// A whole dump to a file takes its nodes straight from the tag table; node by
// node lookups must give the same bytes and the same reports.
TEST(DumpToFile, WritesWhatLookupsOfEachNodeGive) {
  init_messages();
  program_name = "info";
  for (bool tags : {true, false}) {
    std::string path = write_document("awkward.info", awkward_document(tags));
    ASSERT_FALSE(path.empty());
    // "*", the whole file, meets the items of every menu.
    for (const char *start : {"Top", "Second", "*"}) {
      std::string looked_up_reports;
      std::string looked_up = dump_to_string(path.c_str(), {start, "First"}, 1, &looked_up_reports);
      forget_info_file(path.c_str());
      std::string out = testing::TempDir() + "awkward-out.txt";
      const char *names[] = {start, "First"};
      testing::internal::CaptureStderr();
      EXPECT_EQ(dump_nodes_to_file(path.c_str(), names, out.c_str(), 1), 0);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), looked_up_reports + "info: Done.\n")
          << "tags " << tags << " from " << start;
      EXPECT_EQ(read_whole(out), looked_up) << "tags " << tags << " from " << start;
      forget_info_file(path.c_str());
      std::remove(out.c_str());
    }
    // What the reports must hold: names cut at a comma found, misplaced nodes
    // found or reported, the index's menu not followed.
    std::string reports;
    dump_to_string(path.c_str(), {"Top"}, 1, &reports);
    EXPECT_NE(reports.find("Writing node (awkward.info)Comma..."), std::string::npos) << reports;
    EXPECT_NE(reports.find("Writing node (awkward.info)Near..."), std::string::npos) << reports;
    EXPECT_NE(reports.find("Cannot find node `(awkward.info)Missing'."), std::string::npos)
        << reports;
    EXPECT_EQ(reports.find("Hidden from the dump..."), std::string::npos) << reports;
    forget_info_file(path.c_str());
    std::remove(path.c_str());
  }
}

// Writes cut short by a file size limit: the file holds the dump's first bytes
// exactly, and the failure is reported.
TEST(DumpToFile, AFileSizeLimitLeavesTheFirstBytesOfTheDump) {
  init_messages();
  program_name = "info";
  std::string text = "Many nodes.\n";
  for (int i = 0; i < 200; ++i) {
    text += "\x1f\nFile: many,  Node: N" + std::to_string(i) + "\n\n";
    text += std::string(static_cast<size_t>(40 + i % 50), 'a' + static_cast<char>(i % 26)) + "\n";
    if (i + 1 < 200) text += "* Menu:\n\n* N" + std::to_string(i + 1) + "::\n";
  }
  std::string path = write_document("many.info", text);
  ASSERT_FALSE(path.empty());
  std::string reports;
  std::string whole = dump_to_string(path.c_str(), {"N0"}, 1, &reports);
  ASSERT_GT(whole.size(), 12000u);

  std::string out = testing::TempDir() + "many-out.txt";
  const char *names[] = {"N0"};
  struct rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit limit = old_limit;
  limit.rlim_cur = 10000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  testing::internal::CaptureStderr();
  int status = dump_nodes_to_file(path.c_str(), names, out.c_str(), 1);
  std::string errors = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(status, 1);
  EXPECT_NE(errors.find("Could not write output file `" + out + "': File too large."),
            std::string::npos)
      << errors;
  EXPECT_EQ(read_whole(out), whole.substr(0, 10000));
  forget_info_file(path.c_str());
  std::remove(out.c_str());
  std::remove(path.c_str());
}

TEST(DumpToFile, SplitDocumentsAsLookupsGiveThem) {
  init_messages();
  program_name = "info";
  const std::string split = docs + "/split.info";
  std::string looked_up_reports;
  std::string looked_up = dump_to_string(split.c_str(), {"Top"}, 1, &looked_up_reports);
  std::string out = testing::TempDir() + "split-out.txt";
  const char *names[] = {"Top"};
  testing::internal::CaptureStderr();
  EXPECT_EQ(dump_nodes_to_file(split.c_str(), names, out.c_str(), 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), looked_up_reports + "info: Done.\n");
  EXPECT_EQ(read_whole(out), looked_up);
  EXPECT_NE(looked_up_reports.find("(split.info)Part B"), std::string::npos) << looked_up_reports;
  std::remove(out.c_str());
}

} // namespace

TEST(FileBufferOfWindow, TheMainFileOfTheWindowsNode) {
  window win;
  EXPECT_EQ(file_buffer_of_window(&win), nullptr);
  std::unique_ptr<node> part_b =
      info_get_node((docs + "/split.info").c_str(), "Part B", parse_node_default);
  ASSERT_NE(part_b, nullptr);
  win.node = part_b.get();
  file_buffer *fb = file_buffer_of_window(&win);
  ASSERT_NE(fb, nullptr);
  EXPECT_EQ(fb->full_path, docs + "/split.info"); // the main file, not the subfile
  node built;
  win.node = &built;
  EXPECT_EQ(file_buffer_of_window(&win), nullptr);
}
