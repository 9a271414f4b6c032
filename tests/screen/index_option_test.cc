// The start-up option --index-search when no entry matches: the reader ends
// before it prepares the terminal.  Its screens are in cases/index.cases.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using screen_test::pty_session;
using screen_test::temp_folder;

const std::string fixtures = std::string(FIXTURES_DIR) + "/index";

// No entry matches the string of --index-search: the message goes to
// standard error without the program name, the status is 1, and the
// terminal was never prepared (no alternate screen, nothing cleared).  With a
// compressed document the decompression notice has no echo area to go to
// yet, so there too nothing at all reaches the terminal before the message.
TEST(index_search_option, no_match_ends_before_the_terminal_is_prepared) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "plain");
    temp_folder home;
    std::string folder = fixtures;
    if (compressed) {
      folder = home.path() + "/docs";
      std::string copy =
          "cp -R '" + fixtures + "' '" + folder + "' && gzip '" + folder + "/alpha.info'";
      ASSERT_EQ(std::system(copy.c_str()), 0);
    }
    pty_session pty;
    ASSERT_TRUE(pty.start({NODEVIEW_BIN, "-d", folder, "--index-search", "zzz", "alpha"},
                          screen_test::reader_pty_options(home, 14, 80)));
    EXPECT_EQ(pty.wait_exit(), 1);
    pty.wait_idle();
    EXPECT_EQ(pty.output(), "no index entries found for `zzz'\r\n");
  }
}

} // namespace
