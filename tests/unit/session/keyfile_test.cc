// The user key file: where it is found, its checks with every message, the
// section list, the variable section, and the bindings and settings it
// brings into a fresh set of keymaps.
#include "info/session/keyfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "info/commands/scroll.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/doc.h"
#include "info/session/info.h"
#include "info/session/infomap.h"
#include "info/session/node-walk.h"
#include "info/session/variables.h"
#include "info/session/window-view.h"

namespace {

using namespace std::string_literals;

// The capture hook appends here, so it holds all messages since the last clear. SetUp empties it;
// a test that checks several inputs clears it again in between.
std::string errors;

bool capture_error(const char *message) {
  errors += message;
  errors += '\n';
  return true;
}

// The parts of a key file, byte by byte.
std::string header(const std::string &version = "5.1") {
  // The NUL is added as a char, so it counts in the size. The default header is 4 + 3 + 1 = 8
  // bytes, and 12 with the trailer.
  return "\x01Inf"s + version + '\0';
}
const std::string trailer = "Alfn";

// The low length digit comes first: 133 bytes give 5 then 2, as 5 + 2 * 64 = 133. Data must not
// exceed 4095 bytes, since 4096 would need a digit of 64, which getint refuses.
std::string section(char code, const std::string &data) {
  size_t n = data.size();
  return std::string(1, code) + static_cast<char>(n % 64) + static_cast<char>(n / 64) + data;
}

// The action byte of a key table is the command's index in function_doc_array. An unknown name
// fails the test but still yields 0, which is a valid action too.
int action(const char *name) {
  for (int i = 0; i < function_doc_count; i++)
    if (std::strcmp(function_doc_array[i].name, name) == 0) return i;
  ADD_FAILURE() << "no command " << name;
  return 0;
}

// A key table: suppress flag, then key bytes, NUL, action for each binding.
std::string keys(char suppress, const std::vector<std::pair<std::string, const char *>> &bindings) {
  std::string s(1, suppress);
  for (const auto &[key, name] : bindings)
    s += key + '\0' + static_cast<char>(action(name));
  return s;
}

// Gives each test a fresh directory and points KEYFORGE at a path in it; no file exists there
// until the test calls write. The environment and the hook belong to the whole process, so
// TearDown undoes both.
class keyfile : public ::testing::Test {
protected:
  void SetUp() override {
    char name[] = "/tmp/keyfile-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    path_ = dir_ + "/keys";
    errors.clear();
    info_windows_initialized_p = 1;
    info_error_display_hook = capture_error;
    setenv("KEYFORGE", path_.c_str(), 1);
  }
  void TearDown() override {
    info_error_display_hook = nullptr;
    info_windows_initialized_p = 0;
    unsetenv("KEYFORGE");
    std::string command = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
    int ignored = std::system(command.c_str());
    (void)ignored;
  }

  void write(const std::string &bytes, const std::string &path = "") {
    // The stream closes on return, so the bytes are out before a test calls fetch_user_maps.
    // Binary mode and output by string size keep NUL bytes intact.
    std::ofstream out(path.empty() ? path_ : path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string dir_, path_;
};

struct rejection {
  const char *name;
  std::string bytes;
  const char *message; // %s is the path
};

TEST_F(keyfile, files_that_are_rejected_say_why) {
  const std::string valid = header() + trailer;
  // The rows run from whole-file checks to section checks. Nine bytes with both magic strings in
  // place are still "too small", while ten bytes get as far as the version check. In the length
  // case "v\x02\x00a", two data bytes are promised but only one stands before the trailer.
  const std::vector<rejection> cases = {
      {"nine bytes", "\x01InfAlfn\0"s, "Ignoring invalid keyforge file `%s' - too small"},
      {"empty", "", "Ignoring invalid keyforge file `%s' - too small"},
      {"one byte over the limit", header() + std::string(102401 - 12, '\0') + trailer,
       "Ignoring invalid keyforge file `%s' - too big"},
      {"bad leading magic", "\x02Inf5.1\0Alfn"s,
       "Invalid keyforge file `%s' (bad magic numbers) -- run keyforge to update it"},
      {"bad trailing magic", "\x01Inf5.1\0Alfm"s,
       "Invalid keyforge file `%s' (bad magic numbers) -- run keyforge to update it"},
      {"ten bytes, no room for the version", "\x01Inf5.Alfn",
       "Your keyforge file `%s' is out of date -- run keyforge to update it"},
      {"eleven bytes", "\x01Inf5.1Alfn",
       "Your keyforge file `%s' is out of date -- run keyforge to update it"},
      {"another version", header("5.2") + trailer,
       "Your keyforge file `%s' is out of date -- run keyforge to update it"},
      {"a longer version", header("5.10") + trailer,
       "Your keyforge file `%s' is out of date -- run keyforge to update it"},
      {"a shorter version", header("5.") + "\0"s + trailer,
       "Your keyforge file `%s' is out of date -- run keyforge to update it"},
      {"length digit of 64", header() + "i\x40\x00"s + trailer,
       "Invalid keyforge file `%s' (bad section length) -- run keyforge to update it"},
      {"length into the trailer", header() + "v\x02\x00"s + "a" + trailer,
       "Invalid keyforge file `%s' (bad section length) -- run keyforge to update it"},
      {"code byte right before the trailer", header() + "v" + trailer,
       "Invalid keyforge file `%s' (bad section length) -- run keyforge to update it"},
      {"unknown code", header() + section('x', "ab") + trailer,
       "Invalid keyforge file `%s' (bad section code) -- run keyforge to update it"},
  };
  for (const rejection &c : cases) {
    SCOPED_TRACE(c.name);
    write(c.bytes);
    errors.clear();
    EXPECT_EQ(fetch_user_maps(), 0);
    char expected[512];
    std::snprintf(expected, sizeof expected, c.message, path_.c_str());
    EXPECT_EQ(errors, std::string(expected) + "\n");
    // These lengths are globals that outlive a test, so fetch_user_maps has to clear what an
    // earlier file left, even when it rejects the new one.
    EXPECT_EQ(user_info_keys_len + user_ea_keys_len + user_vars_len, 0u);
  }
}

TEST_F(keyfile, accepted_files_record_their_sections) {
  write(header() + trailer);
  EXPECT_EQ(fetch_user_maps(), 1);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(user_info_keys_len + user_ea_keys_len + user_vars_len, 0u);

  const std::string info = keys(0, {{"q", "quit"}});
  const std::string ea = keys(1, {{"\x07", "echo-area-abort"}});
  const std::string vars = "scroll-step\0"s + "3\0"s;
  // Both v and i come twice. The second v must win over "old", and the empty i at the end must
  // bring the length back to 0 although the first one held a binding.
  write(header() + section('v', "old\0"s) + section('i', info) + section('e', ea) +
        section('v', vars) + section('i', "") + trailer);
  EXPECT_EQ(fetch_user_maps(), 1);
  EXPECT_EQ(errors, "");
  // A code that comes again replaces the earlier section, even an empty one.
  EXPECT_EQ(user_info_keys_len, 0u);
  ASSERT_EQ(user_ea_keys_len, ea.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(user_ea_keys), user_ea_keys_len), ea);
  ASSERT_EQ(user_vars_len, vars.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(user_vars), user_vars_len), vars);
}

TEST_F(keyfile, the_size_limit_is_a_hundred_kibibytes) {
  // 102400 bytes exactly: variable sections of NUL bytes fill the file.
  std::string body;
  // Room is 102400 - 8 - 4 = 102388 bytes. A full section takes 3 + 4095 = 4098, so 24 of them
  // leave 4036, and the last holds 4033. The unsigned room - 3 needs at least 3 bytes left in each
  // round, which these numbers give.
  size_t room = 102400 - header().size() - trailer.size();
  while (room > 0) {
    size_t data = std::min<size_t>(4095, room - 3);
    body += section('v', std::string(data, '\0'));
    room -= data + 3;
  }
  std::string bytes = header() + body + trailer;
  ASSERT_EQ(bytes.size(), 102400u);
  write(bytes);
  EXPECT_EQ(fetch_user_maps(), 1);
  EXPECT_EQ(errors, "");
}

TEST_F(keyfile, a_bad_section_keeps_the_sections_before_it) {
  const std::string info = keys(1, {{"q", "quit"}});
  // Reading stops at the x section: the i section before it stays recorded, and the v section
  // after it is never reached.
  write(header() + section('i', info) + section('x', "") + section('v', "a\0b\0"s) + trailer);
  EXPECT_EQ(fetch_user_maps(), 0);
  EXPECT_NE(errors.find("(bad section code)"), std::string::npos);
  EXPECT_EQ(user_info_keys_len, info.size());
  EXPECT_EQ(user_vars_len, 0u);
}

TEST_F(keyfile, a_missing_file_is_silent) {
  unsetenv("KEYFORGE");
  const char *home = std::getenv("HOME");
  // A copy is needed because the pointer from getenv may not survive the changes to HOME below.
  std::string saved_home = home ? home : "";
  unsetenv("HOME");
  EXPECT_EQ(fetch_user_maps(), 0);

  // The check of errors two lines down also covers the call made with neither variable set, as
  // nothing clears errors in between.
  setenv("KEYFORGE", (dir_ + "/none").c_str(), 1);
  EXPECT_EQ(fetch_user_maps(), 0);
  EXPECT_EQ(errors, "");

  // Without KEYFORGE the file is HOME/.info.
  unsetenv("KEYFORGE");
  setenv("HOME", dir_.c_str(), 1);
  EXPECT_EQ(fetch_user_maps(), 0);
  EXPECT_EQ(errors, "");
  write(header() + section('v', "x\0y\0"s) + trailer, dir_ + "/.info");
  EXPECT_EQ(fetch_user_maps(), 1);
  EXPECT_EQ(user_vars_len, 4u);
  // Later tests share this environment. The checks above are EXPECT, not ASSERT, so a failed one
  // does not return early and skip this step.
  if (home)
    setenv("HOME", saved_home.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST_F(keyfile, a_file_that_cannot_be_opened_is_reported_with_the_system_message) {
  write("plain");
  std::string through_file = path_ + "/below";
  setenv("KEYFORGE", through_file.c_str(), 1);
  EXPECT_EQ(fetch_user_maps(), 0);
  EXPECT_EQ(errors, through_file + ": " + std::strerror(ENOTDIR) + "\n");

  // A file without read permission.  Root may read anything, so the check
  // runs in a child that gives up root first for an unprivileged user.
  errors.clear();
  write(header() + trailer);
  chmod(path_.c_str(), 0);
  chmod(dir_.c_str(), 0755);
  setenv("KEYFORGE", path_.c_str(), 1);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    const gid_t nobody_group = 65534;
    const uid_t nobody = 65534;
    if (geteuid() == 0 &&
        (setgroups(1, &nobody_group) != 0 || setgid(nobody_group) != 0 || setuid(nobody) != 0))
      _exit(2);
    if (access(path_.c_str(), R_OK) == 0) _exit(3); // the check would show nothing
    std::string result = std::to_string(fetch_user_maps()) + "\n" + errors;
    _exit(::write(report[1], result.data(), result.size()) == static_cast<ssize_t>(result.size())
              ? 0
              : 4);
  }
  close(report[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = read(report[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) result.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(result, "0\n" + path_ + ": " + std::strerror(EACCES) + "\n");
}

// A plain TEST may not share a suite name with TEST_F, hence keyfile_parts instead of keyfile.
TEST(keyfile_parts, lengths_are_two_base64_digits) {
  const unsigned char max[] = {63, 63};
  const unsigned char *p = max;
  EXPECT_EQ(getint(&p), 4095);
  EXPECT_EQ(p, max + 2);
  const unsigned char mixed[] = {5, 2};
  p = mixed;
  EXPECT_EQ(getint(&p), 133);
  // A digit of 64 or more is refused in either place, and the pointer then stays where it was; on
  // success it moves on by two.
  for (auto bad : {std::vector<unsigned char>{64, 0}, std::vector<unsigned char>{0, 64},
                   std::vector<unsigned char>{255, 255}}) {
    p = bad.data();
    EXPECT_EQ(getint(&p), -1);
    EXPECT_EQ(p, bad.data());
  }
}

TEST(keyfile_parts, filesize_keeps_the_position) {
  char name[] = "/tmp/keyfile-size-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "0123456789", 10), 10);
  lseek(fd, 3, SEEK_SET);
  EXPECT_EQ(filesize(fd), 10);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3);
  close(fd);
  unlink(name);
  // A pipe has no size to seek for, and filesize answers 0 instead of an error value.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  EXPECT_EQ(filesize(p[0]), 0);
  close(p[0]);
  close(p[1]);
}

TEST_F(keyfile, the_variable_section_sets_variables) {
  window_scroll_step = 1;
  terminal_use_visible_bell_p = 0;
  // Extra NULs before a name, between name and value, and at the end are skipped. The literal is
  // split before the 3 because "\03" would be read as one octal escape.
  std::string s = "\0\0scroll-step\0\0"s + "3\0visible-bell\0On\0\0"s;
  section_to_vars(reinterpret_cast<const unsigned char *>(s.data()), s.size());
  EXPECT_EQ(window_scroll_step, 3);
  EXPECT_EQ(terminal_use_visible_bell_p, 1);
  EXPECT_EQ(errors, "");

  // Unknown names and choices change nothing, silently.
  s = "no-such-variable\0"s + "1\0visible-bell\0on\0"s;
  section_to_vars(reinterpret_cast<const unsigned char *>(s.data()), s.size());
  EXPECT_EQ(terminal_use_visible_bell_p, 1);
  EXPECT_EQ(errors, "");

  // In turn: a name without a value, a name without its NUL, and a value without its NUL. The last
  // shows that a value cut off by the end of the section is not applied.
  const std::vector<std::string> broken = {"scroll-step\0"s, "scroll-step"s,
                                           "scroll-step\0"
                                           "7"s};
  for (const std::string &b : broken) {
    errors.clear();
    window_scroll_step = 1;
    section_to_vars(reinterpret_cast<const unsigned char *>(b.data()), b.size());
    EXPECT_EQ(window_scroll_step, 1);
    EXPECT_EQ(errors, "Bad data in keyforge file -- some var settings ignored\n");
  }

  // The pairs before the broken end stay applied.
  errors.clear();
  s = "scroll-step\0"s + "5\0visible-bell"s;
  terminal_use_visible_bell_p = 0;
  section_to_vars(reinterpret_cast<const unsigned char *>(s.data()), s.size());
  EXPECT_EQ(window_scroll_step, 5);
  EXPECT_EQ(terminal_use_visible_bell_p, 0);
  EXPECT_EQ(errors, "Bad data in keyforge file -- some var settings ignored\n");
  // The children forked by later tests inherit this value, and one of them expects to find 1.
  window_scroll_step = 1;
}

// The keymaps are built once a process, so each of these runs in a child.
const keymap_entry &slot(keymap map, const std::string &keys) {
  keymap m = map;
  for (size_t i = 0; i + 1 < keys.size(); i++)
    m = m[static_cast<unsigned char>(keys[i])].map.get();
  return m[static_cast<unsigned char>(keys.back())];
}

const char *bound(keymap map, const std::string &keys) {
  const keymap_entry &e = slot(map, keys);
  return e.kind == keymap_entry_command && e.function ? e.function->name : "";
}

// Returns 1 on a mismatch so that a child can add up its failures and exit with the sum. The text
// on standard error then appears in the parent's failure report.
int expect_bound(keymap map, const std::string &keys, const char *name) {
  if (std::strcmp(bound(map, keys), name) == 0) return 0;
  std::fprintf(stderr, "`%s' runs `%s', not `%s'\n", keys.c_str(), bound(map, keys), name);
  return 1;
}

// The temporary stream is closed at the end of its statement, so the file is complete before
// initialize_info_keymaps reads it.
void build_maps_with(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  setenv("KEYFORGE", path.c_str(), 1);
  initialize_info_keymaps();
}

// With the suppress flag set, n is unbound and C-x is not even a prefix. N still folds, since that
// comes with a new map and not from a table, and the echo area keeps its keys because the file has
// no e section. The child leaves through _Exit, so only the parent runs TearDown.
TEST_F(keyfile, a_suppressing_info_section_replaces_the_builtin_info_keys) {
  EXPECT_EXIT(
      {
        build_maps_with(path_, header() + section('i', keys(1, {{"q", "quit"}})) + trailer);
        int bad = expect_bound(info_keymap, "q", "quit") + expect_bound(info_keymap, "n", "") +
                  expect_bound(info_keymap, "\x18", "") +
                  expect_bound(info_keymap, "N", "do-lowercase-version") +
                  expect_bound(echo_area_keymap, "\x07", "echo-area-abort") +
                  expect_bound(echo_area_keymap, "a", "echo-area-insert");
        std::_Exit(bad);
      },
      ::testing::ExitedWithCode(0), "");
}

// User bindings come last and win: n, normally next-node, becomes prev-node. C-x z joins the
// built-in C-x map, where C-x o still works. The byte replaced by 200 is the action of p, the last
// binding, so p ends up with no command. The v section is applied in the same start-up.
TEST_F(keyfile, user_sections_are_bound_after_the_builtin_tables) {
  EXPECT_EXIT(
      {
        std::string info = keys(0, {{"n", "prev-node"}, {"\x18z", "next-window"}, {"p", "quit"}});
        info.back() = static_cast<char>(200); // an action past the table unbinds
        std::string ea = keys(0, {{"\x01", "echo-area-end-of-line"}});
        build_maps_with(path_, header() + section('i', info) + section('e', ea) +
                                   section('v', "scroll-step\0"s + "4\0"s) + trailer);
        int bad = expect_bound(info_keymap, "n", "prev-node") +
                  expect_bound(info_keymap, "\x18z", "next-window") +
                  expect_bound(info_keymap, "\x18o", "next-window") +
                  expect_bound(info_keymap, "p", "") + expect_bound(info_keymap, "u", "up-node") +
                  expect_bound(echo_area_keymap, "\x01", "echo-area-end-of-line") +
                  expect_bound(echo_area_keymap, "\x05", "echo-area-end-of-line") +
                  (window_scroll_step == 4 ? 0 : 1);
        std::_Exit(bad);
      },
      ::testing::ExitedWithCode(0), "");
}

// The i section asks for suppression, but after a failed fetch that no longer counts: u keeps its
// built-in command. Its binding of n is still applied on top, while the v section behind the error
// is not.
TEST_F(keyfile, after_a_bad_section_the_builtin_tables_still_load) {
  EXPECT_EXIT(
      {
        build_maps_with(path_, header() + section('i', keys(1, {{"n", "prev-node"}})) +
                                   section('x', "") + section('v', "scroll-step\0"s + "9\0"s) +
                                   trailer);
        int bad = expect_bound(info_keymap, "n", "prev-node") +
                  expect_bound(info_keymap, "u", "up-node") + (window_scroll_step == 1 ? 0 : 1) +
                  (errors.find("(bad section code)") != std::string::npos ? 0 : 1);
        std::_Exit(bad);
      },
      ::testing::ExitedWithCode(0), "");
}

// The version check fails before sections are read, so neither the binding of n nor the suppress
// flag takes effect.
TEST_F(keyfile, a_rejected_file_leaves_the_builtin_keys) {
  EXPECT_EXIT(
      {
        build_maps_with(path_,
                        header("4.0") + section('i', keys(1, {{"n", "prev-node"}})) + trailer);
        int bad = expect_bound(info_keymap, "n", "next-node") +
                  (errors.find("out of date") != std::string::npos ? 0 : 1);
        std::_Exit(bad);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
