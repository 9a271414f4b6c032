// The error report, its fixed messages and the search-path helper of the entry.
#include "info/session/info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "info/document/filesys.h"
#include "info/document/nodes.h"

namespace {

TEST(InitMessages, FixedTextsInTheCLocale) {
  init_messages();
  const struct {
    // Points at the message variable itself, so the loop reads what the variable holds at the time
    // of the check.
    const char *const *global;
    const char *text;
  } cases[] = {
      {&msg_cant_find_node, "Cannot find node `%s'."},
      {&msg_cant_file_node, "Cannot find node `(%s)%s'."},
      {&msg_cant_find_window, "Cannot find a window!"},
      {&msg_cant_find_point, "Point doesn't appear within this window's node!"},
      {&msg_cant_kill_last, "Cannot delete the last window."},
      {&msg_no_menu_node, "No menu in this node."},
      {&msg_no_foot_node, "No footnotes in this node."},
      {&msg_no_xref_node, "No cross references in this node."},
      {&msg_no_pointer, "No `%s' pointer for this node."},
      {&msg_unknown_command, "Unknown Info command `%c'; try `?' for help."},
      {&msg_term_too_dumb, "Terminal type `%s' is not smart enough to run Info."},
      {&msg_at_node_bottom, "You are already at the last page of this node."},
      {&msg_at_node_top, "You are already at the first page of this node."},
      {&msg_one_window, "Only one window."},
      {&msg_win_too_small, "Resulting window would be too small."},
      {&msg_cant_make_help, "Not enough room for a help window, please delete a window."},
  };
  for (const auto &c : cases) {
    // A message that is still null ends the whole test here, while a wrong text in the next check
    // is only recorded and the remaining entries are still compared. The expected text is printed
    // to tell which entry is missing.
    ASSERT_NE(*c.global, nullptr) << c.text;
    EXPECT_STREQ(*c.global, c.text);
  }
}

// Restores the error channel after each test.
class InfoError : public ::testing::Test {
protected:
  // The flag is cleared so that a 1 seen later comes from the test's own call. The name set here
  // is the `info: ` in front of the expected output.
  void SetUp() override {
    init_messages();
    program_name = "info";
    info_error_was_printed = 0;
  }
  // These are globals that outlive a test, and the tests below set them without undoing it. Left
  // set, a hook would swallow the output that a later test expects on standard error.
  void TearDown() override {
    info_windows_initialized_p = 0;
    info_error_display_hook = nullptr;
    error_node_display_hook = nullptr;
  }
};

// Holds the last message given to either hook. It is not reset between tests, so a test that
// expects the hook to stay unused clears it first.
std::string shown;
bool accept_message(const char *message) {
  shown = message;
  return true;
}
// Receives the message like accept_message, but the false result tells info_error that nothing was
// shown and that it must write the message itself.
bool decline_message(const char *message) {
  shown = message;
  return false;
}

TEST_F(InfoError, BeforeTheWindowsGoesToStandardErrorWithTheProgramName) {
  testing::internal::CaptureStderr();
  info_error(msg_cant_find_node, "Top");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "info: Cannot find node `Top'.\n");
  EXPECT_EQ(info_error_was_printed, 1);
}

TEST_F(InfoError, LongMessagesAreNotCut) {
  // With 5000 characters in the name, any shorter limit in the formatting would lose the closing
  // quote, full stop and newline, which the comparison of the whole output would reveal.
  std::string long_name(5000, 'x');
  testing::internal::CaptureStderr();
  info_error(msg_cant_file_node, "file", long_name.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "info: Cannot find node `(file)" + long_name + "'.\n");
}

// The test leaves info_windows_initialized_p at 0, so an installed hook alone is not enough to
// divert a message.
TEST_F(InfoError, AHookInstalledBeforeTheWindowsIsNotUsed) {
  info_error_display_hook = accept_message;
  shown.clear();
  testing::internal::CaptureStderr();
  info_error("%s", "early");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "info: early\n");
  EXPECT_EQ(shown, "");
}

TEST_F(InfoError, InASessionTheHookShowsTheMessage) {
  info_windows_initialized_p = 1;
  info_error_display_hook = accept_message;
  testing::internal::CaptureStderr();
  info_error("No `%s' pointer for this node.", "Next");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(shown, "No `Next' pointer for this node.");
  EXPECT_EQ(info_error_was_printed, 1);
}

TEST_F(InfoError, AHookThatDeclinesSendsTheMessageToStandardError) {
  // The session declines while keys are replayed with the display inhibited.
  info_windows_initialized_p = 1;
  info_error_display_hook = decline_message;
  testing::internal::CaptureStderr();
  info_error("%s", "replayed");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "info: replayed\n");
}

// A report made again and again with the same head writes what one report of the whole
// message writes, printable or not, and shows in the session as any report.
TEST_F(InfoError, RepeatedReportsWriteWhatSingleReportsWrite) {
  const struct {
    std::string head;
    std::vector<std::string> parts;
  } cases[] = {
      {"Writing node (a.info)", {"Top", "..."}},
      {"Writing node (a.info)", {"Tab\there", "..."}},
      {"Writing node (a.info)", {"\x1b[31mred", "..."}},
      {"Writing node (a.info)", {"caf\xc3\xa9", "..."}},
      {"Writing node (a.info)", {"", ""}},
      {"Writing node (\x01.info)", {"Top", "..."}},
      {"", {"Top"}},
  };
  for (bool windows : {false, true}) {
    info_windows_initialized_p = windows;
    info_error_display_hook = windows ? accept_message : nullptr;
    for (const auto &c : cases) {
      std::string whole = c.head;
      for (const std::string &part : c.parts)
        whole += part;
      testing::internal::CaptureStderr();
      shown.clear();
      info_error_message(std::string_view(whole));
      std::string want = testing::internal::GetCapturedStderr(), want_shown = shown;

      info_repeated_error report(c.head);
      for (int time = 0; time < 2; time++) {
        info_error_was_printed = 0;
        shown.clear();
        testing::internal::CaptureStderr();
        if (c.parts.size() == 2)
          report.report({c.parts[0], c.parts[1]});
        else
          report.report({c.parts[0]});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), want) << testing::PrintToString(whole);
        EXPECT_EQ(shown, want_shown) << testing::PrintToString(whole);
        EXPECT_EQ(info_error_was_printed, 1);
      }
    }
  }
}

TEST_F(InfoError, ShowErrorNodeWritesTheNodeTextAndLeavesTheFlag) {
  std::string text = "No menu item `x' in node `(dir)Top'.\n";
  node message;
  // The node points into the string's own buffer, so the string must stay alive and unchanged
  // until the node has been shown.
  message.text = text.data();
  message.length = static_cast<long>(text.size());
  testing::internal::CaptureStderr();
  show_error_node(&message);
  // The text already ends in a newline, and the exact comparison shows that only the prefix is
  // added.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "info: " + text);
  EXPECT_EQ(info_error_was_printed, 0);
}

TEST(AddFileDirectoryToPath, PutsTheDirectoryPartInFront) {
  const struct {
    const char *filename;
    const char *path;
  } cases[] = {
      {"doc.info", "base"},                 // no directory part: unchanged
      {"sub/dir/doc.info", "sub/dir:base"}, // the part before the last "/"
      {"./doc.info", ".:base"},             // the current directory
      {"/doc.info", ":base"},               // only "/" at the start: an empty element
      {"/a/b/", "/a/b:base"},               // a trailing "/" ends the directory
      {"~/info/doc.info", "~/info:base"},   // added as written
  };
  for (const auto &c : cases) {
    // Each case starts from a path holding only `base`. Without the reset, directories from
    // earlier cases would pile up in front and the exact comparison would fail.
    zap_infopath();
    info_add_path("base", 0);
    add_file_directory_to_path(c.filename);
    EXPECT_EQ(infopath, c.path) << c.filename;
  }
  zap_infopath();
}

} // namespace
