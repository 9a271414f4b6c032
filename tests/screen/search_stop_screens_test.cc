// C-g typed while a search or an incremental-search step walks through the
// nodes of a long split document, in a pseudo-terminal.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using screen_test::format_screen;
using screen_test::pty_session;
using screen_test::screen_state;
using screen_test::temp_folder;

const std::string RET = "\r", C_g = "\x07", C_s = "\x13";

// A split document of many nodes written into `folder`: Top in big.info-1,
// a long run of nodes without the word in big.info-2, and the only
// "farneedle" in the one node of big.info-3.
void write_big_split_document(const std::string &folder, int middle_nodes) {
  const std::string pre = "This is big.info, a long split document.\n\n";
  struct part {
    std::string name;
    std::string text;
  };
  std::vector<std::vector<part>> subfiles(3);
  subfiles[0].push_back({"Top", "Top of the long document.\n"});
  for (int i = 1; i <= middle_nodes; i++)
    subfiles[1].push_back({"N" + std::to_string(i), "x\n"});
  subfiles[2].push_back({"Last", "The farneedle is here.\n"});

  std::string indirect = "\x1f\nIndirect:\n";
  std::string tags = "\x1f\nTag Table:\n(Indirect)\n";
  long start = static_cast<long>(pre.size());
  for (size_t s = 0; s < subfiles.size(); s++) {
    const std::string sub = "big.info-" + std::to_string(s + 1);
    indirect += sub + ": " + std::to_string(start) + "\n";
    std::string data = pre;
    for (const part &p : subfiles[s]) {
      tags += "Node: " + p.name + "\x7f" +
              std::to_string(start + static_cast<long>(data.size() - pre.size())) + "\n";
      data += "\x1f\nFile: big.info,  Node: " + p.name + ",  Up: Top\n\n" + p.text;
    }
    std::ofstream(folder + "/" + sub, std::ios::binary) << data;
    start += static_cast<long>(data.size() - pre.size());
  }
  tags += "\x1f\nEnd Tag Table\n";
  std::ofstream(folder + "/big.info", std::ios::binary) << pre << indirect << tags;
}

// The reader as a shell starts it, in 12 rows, on Top of a big document of
// 200000 middle nodes written into home.
::testing::AssertionResult start_on_big_document(pty_session &pty, const temp_folder &home) {
  write_big_split_document(home.path(), 200000);
  return screen_test::start_reader(pty,
                                   {NODEVIEW_BIN, "-f", home.path() + "/big.info", "-n", "Top"},
                                   screen_test::reader_pty_options(home, 12, 80, true));
}

bool shows_subfile_notice(const screen_state &s) {
  return s.lines.size() == 12 && s.lines[11].find("Searching subfile big.info-2 ...") == 0;
}

// C-g typed while the search walks through the nodes stops it: the window
// stays, and abort-key runs after the failure.
TEST(search_screens_stop, cg_stops_a_search_through_many_nodes) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_on_big_document(pty, home));
  // Literal strings (R): sanitizer builds make each regular-expression call
  // measure the rest of the file, which would make the full search below slow.
  pty.send_each({"R", "s", "farneedle"});
  pty.send(RET);
  ASSERT_TRUE(pty.wait_for(shows_subfile_notice, 20000)) << format_screen(pty.screen());
  pty.send(C_g);
  pty.wait_for([](const screen_state &s) { return s.lines.size() == 12 && s.lines[11] == "Quit"; },
               20000);
  pty.wait_idle();
  screen_state s = pty.screen();
  EXPECT_EQ(s.lines[10].rfind("-----Info: (big.info)Top,", 0), 0u) << format_screen(s);
  EXPECT_EQ(s.lines[11], "Quit") << format_screen(s);
  EXPECT_NE(pty.output().find("Search failed."), std::string::npos);
  // Without C-g the same search finds the word in the last subfile.
  pty.send("}");
  ASSERT_TRUE(pty.wait_for(
      [](const screen_state &st) {
        return st.lines.size() == 12 && st.lines[10].rfind("-----Info: (big.info)Last,", 0) == 0;
      },
      60000))
      << format_screen(pty.screen());
}

// The same during an incremental search: the step fails, and the pending C-g
// takes the search back to its last matching state without ending it.
TEST(search_screens_stop, cg_stops_an_incremental_search_step) {
  temp_folder home;
  pty_session pty;
  ASSERT_TRUE(start_on_big_document(pty, home));
  pty.send_each({"R", C_s});
  pty.send("a"); // first found in the last node
  ASSERT_TRUE(pty.wait_for(shows_subfile_notice, 20000)) << format_screen(pty.screen());
  pty.send(C_g);
  pty.wait_for(
      [](const screen_state &s) { return s.lines.size() == 12 && s.lines[11] == "I-search:"; },
      20000);
  pty.wait_idle();
  screen_state s = pty.screen();
  EXPECT_EQ(s.lines[10].rfind("-----Info: (big.info)Top,", 0), 0u) << format_screen(s);
  EXPECT_EQ(s.lines[11], "I-search:") << format_screen(s);
  EXPECT_NE(pty.output().find("Failing I-search: a"), std::string::npos);
  pty.send(RET);
  pty.wait_idle();
  s = pty.screen();
  EXPECT_EQ(s.lines[11], "") << format_screen(s);
  EXPECT_EQ(s.lines[10].rfind("-----Info: (big.info)Top,", 0), 0u) << format_screen(s);
}

} // namespace
