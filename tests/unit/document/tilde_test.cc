// Expansion of "~" and "~user".
#include "info/document/tilde.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Pins HOME to a known value for each test, then restores the environment and clears the global
// hook so that no test affects the next.
class Tilde : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char *h = std::getenv("HOME")) saved_home = h;
    setenv("HOME", "/tmp/tilde-home", 1);
  }
  void TearDown() override {
    if (saved_home)
      setenv("HOME", saved_home->c_str(), 1);
    else
      unsetenv("HOME");
    tilde_expansion_failure_hook = nullptr;
  }
  // Empty optional means HOME was unset, which teardown must tell apart from HOME set to an empty
  // string.
  std::optional<std::string> saved_home;
};

// Returns an empty string when there is no root entry; the table test asserts against that before
// relying on it.
std::string root_home() {
  const passwd *pw = getpwnam("root");
  return pw ? pw->pw_dir : "";
}

TEST_F(Tilde, ExpandsLeadingTildeWords) {
  ASSERT_NE(root_home(), "") << "the machine has a root entry";
  // Only a tilde that opens the word expands, and the text from the first slash on is kept. An
  // unknown user leaves the whole word unchanged.
  struct {
    const char *word;
    std::string expected;
  } cases[] = {
      {"~", "/tmp/tilde-home"},
      {"~/", "/tmp/tilde-home/"},
      {"~/info/doc", "/tmp/tilde-home/info/doc"},
      {"~root", root_home()},
      {"~root/share/info", root_home() + "/share/info"},
      {"~no-such-user-xq7/doc", "~no-such-user-xq7/doc"},
      {"~no-such-user-xq7", "~no-such-user-xq7"},
      {"doc", "doc"},
      {"/abs/~/x", "/abs/~/x"},
      {"", ""},
      {"a~b", "a~b"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(tilde_expand_word(c.word), c.expected) << c.word;
}

TEST_F(Tilde, LoneTildeWithoutHomeUsesThePasswordEntry) {
  unsetenv("HOME");
  const passwd *pw = getpwuid(getuid());
  // Without a password entry the home part is empty, so the expected result becomes "/x".
  std::string expected = pw && pw->pw_dir ? pw->pw_dir : "";
  EXPECT_EQ(tilde_expand_word("~/x"), expected + "/x");
}

TEST_F(Tilde, EmptyHomeGivesTheRestOnly) {
  // An empty HOME counts as set: it is used as it stands, with no fallback to the password entry.
  setenv("HOME", "", 1);
  EXPECT_EQ(tilde_expand_word("~/x"), "/x");
}

TEST_F(Tilde, FailureHookAnswersForUnknownUsers) {
  // The hook receives the bare user name, without tilde or path. Returning nullopt keeps the word
  // as written.
  tilde_expansion_failure_hook = [](std::string_view user) -> std::optional<std::string> {
    if (user == "ghost") return std::string("/haunted");
    return std::nullopt;
  };
  EXPECT_EQ(tilde_expand_word("~ghost/doc"), "/haunted/doc");
  EXPECT_EQ(tilde_expand_word("~other/doc"), "~other/doc");
  // Known users never reach the hook.
  EXPECT_EQ(tilde_expand_word("~root"), root_home());
}

TEST_F(Tilde, WholeStringExpansion) {
  // Here a tilde also counts after a space or tab, but not inside a word, so "x~/a" stays as it
  // is.
  struct {
    const char *string;
    const char *expected;
  } cases[] = {
      {"~/a ~/b", "/tmp/tilde-home/a /tmp/tilde-home/b"},
      {"x ~", "x /tmp/tilde-home"},
      {"a\t~/b\nc", "a\t/tmp/tilde-home/b\nc"},
      {"x~/a", "x~/a"},
      {"~no-such-user-xq7 ~", "~no-such-user-xq7 /tmp/tilde-home"},
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(tilde_expand(c.string), c.expected) << c.string;

  size_t len;
  // The result is the index of the tilde, or the string length if none is found. Both "ab ~c" and
  // "abc" give 3, so the index alone does not prove a match.
  EXPECT_EQ(tilde_find_prefix("ab ~c", &len), 3u);
  EXPECT_EQ(len, 2u);
  EXPECT_EQ(tilde_find_prefix("~c", &len), 0u);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(tilde_find_prefix("abc", &len), 3u);
  // The user name ends at a slash, at whitespace or at the end of the string, each at index 5
  // here.
  EXPECT_EQ(tilde_find_suffix("~user/x"), 5u);
  EXPECT_EQ(tilde_find_suffix("~user x"), 5u);
  EXPECT_EQ(tilde_find_suffix("~user"), 5u);
}

} // namespace
