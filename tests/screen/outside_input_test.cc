// The interactive reader against what sits at a path and what documents and
// users hand to the man formatter: a FIFO as the user key file does not hold
// up the first screen, and page names read as options never reach the
// formatter, whether typed to the man command or followed as references.

#include "tests/screen/screen_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using screen_test::format_screen;
using screen_test::last_row_is;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::read_file;
using screen_test::screen_state;
using screen_test::start_reader;
using screen_test::temp_folder;

const char document[] = "\037\nFile: doc.info,  Node: Top,  Up: (dir)\n\n"
                        "Plain text of the top node.\n"
                        "See *note (*manpages*)foo(--pager=x)::.\n"
                        "And *note (*manpages*)-Hfoo::.\n";

// As a shell leaves the terminal, of 10 rows and 60 columns, the formatter
// the one of write_formatter.
pty_options reader_options(const temp_folder &home, std::vector<std::string> extra_env = {}) {
  extra_env.push_back("INFO_MAN_COMMAND=" + home.path() + "/formatter");
  return screen_test::reader_pty_options(home, 10, 60, true, extra_env);
}

// A formatter that logs its arguments, one run a line, and prints a page whose
// SEE ALSO section holds a reference with a section read as an option.
void write_formatter(const temp_folder &home) {
  home.write("formatter", "#!/bin/sh\n"
                          "printf '<%s><%s>\\n' \"$1\" \"$2\" >> \"$HOME/formatter.log\"\n"
                          "printf 'NAME\\n       %s - a page\\n\\nSEE ALSO\\n"
                          "       ls(-Pcmd), cat(1)\\n' \"$2\"\n");
  chmod((home.path() + "/formatter").c_str(), 0755);
}

std::string formatter_log(const temp_folder &home) {
  return read_file(home.path() + "/formatter.log");
}

const std::string top_node_mode_line = "-----Info: (doc.info)Top,";

// A FIFO where the key file is looked for counts as no key file: the first
// screen comes at once with no message about it, and the built-in keys work.
struct fifo_case {
  const char *name;
  const char *fifo;    // made in the home folder
  bool keyforge_names; // KEYFORGE names the FIFO (else the default path is used)
};

class fifo_key_file : public ::testing::TestWithParam<fifo_case> {};

TEST_P(fifo_key_file, is_taken_as_missing) {
  const fifo_case &c = GetParam();
  temp_folder home;
  write_formatter(home);
  home.write("doc.info", document);
  std::string fifo = home.path() + "/" + c.fifo;
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> env;
  if (c.keyforge_names) env.push_back("KEYFORGE=" + fifo);
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, {NODEVIEW_BIN, "-f", "./doc.info"}, reader_options(home, env),
                           top_node_mode_line));
  EXPECT_EQ(pty.screen().lines.back().rfind("Welcome to Info", 0), 0u)
      << format_screen(pty.screen());
  EXPECT_EQ(pty.output().find(fifo), std::string::npos) << "a message named the key file";
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(paths, fifo_key_file,
                         ::testing::Values(fifo_case{"keyforge", "keys", true},
                                           fifo_case{"home", ".info", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Typed to the man command or followed as a reference, a name the formatter
// would read as an option is no page: the reader says what it says for a page
// that does not exist, and the formatter is never started for it.
struct hostile_case {
  const char *name;
  std::vector<std::string> keys; // sent one group at a time
  const char *message;           // the echo area afterwards
};

class hostile_page_name : public ::testing::TestWithParam<hostile_case> {};

TEST_P(hostile_page_name, never_reaches_the_formatter) {
  const hostile_case &c = GetParam();
  temp_folder home;
  write_formatter(home);
  home.write("doc.info", document);
  pty_session pty;
  ASSERT_TRUE(start_reader(pty, {NODEVIEW_BIN, "-f", "./doc.info"}, reader_options(home),
                           top_node_mode_line));
  ASSERT_TRUE(pty.send_each(c.keys)) << format_screen(pty.screen());
  EXPECT_TRUE(pty.wait_for(last_row_is(c.message))) << format_screen(pty.screen());
  pty.send("q");
  EXPECT_EQ(pty.wait_exit(), 0);
  // Only the plain page asked for on the way ran the formatter.
  bool via_page = c.keys.front().find("good") != std::string::npos;
  EXPECT_EQ(formatter_log(home), via_page ? "<-a><good>\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    routes, hostile_page_name,
    ::testing::Values(
        hostile_case{"man_command_name", {"\033xman\r", "-Hfoo\r"}, "Cannot find node `-Hfoo'."},
        hostile_case{
            "man_command_section", {"\033xman\r", "ls(-Pcmd)\r"}, "Cannot find node `ls(-Pcmd)'."},
        hostile_case{"document_reference_section",
                     {"\t", "\r"},
                     "(*manpages*)foo(--pager=x): No such file or directory"},
        hostile_case{"document_reference_name",
                     {"\t\t", "\r"},
                     "(*manpages*)-Hfoo: No such file or directory"},
        hostile_case{"page_reference",
                     {"\033xman\rgood\r", "\t", "\r"},
                     "ls(-Pcmd): No such file or directory"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
