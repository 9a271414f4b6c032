// The command loop's key input and dispatch without a terminal: keys come from
// a file as with --restore, commands of a test keymap record what they got.

#include "info/session/session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "info/commands/print.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/window.h"
#include "info/session/dribble.h"
#include "info/session/info.h"
#include "info/session/infomap.h"
#include <csignal>

namespace {

// State shared between record and the tests below. SetUp resets these before each test; -1 lies
// outside the range of an unsigned char key, so it shows that no command ran.
int recorded_count = 0;
int recorded_key = -1;
int recorded_calls = 0;

// Takes the place of a real command in the test keymap. Count and key hold just the last call,
// while the calls add up, so a test that runs two commands can still check that both arrived.
void record(window *, int count, int key) {
  recorded_count = count;
  recorded_key = key;
  recorded_calls++;
}

// The keymaps store the address of this object, so it has to outlive every fixture. Tests compare
// info_last_executed_command with record itself, not with this entry.
command recorder = {record, "record", nullptr, ""};

std::string errors;

// Messages are joined with newlines, so one comparison checks their text, number and order
// together.
bool capture_error(const char *message) {
  errors += message;
  errors += '\n';
  return true;
}

// Returns null for a name missing from the table. SetUp stores the result unchecked, so a misspelt
// name there would leave its key without a command.
command *named(const char *name) {
  for (int i = 0; i < function_doc_count; i++)
    if (std::strcmp(function_doc_array[i].name, name) == 0) return &function_doc_array[i];
  return nullptr;
}

// The process id keeps test processes that run at the same time apart. Within one process the same
// stem gives the same path again.
std::string temp_path(const char *stem) {
  return std::string(::testing::TempDir()) + stem + std::to_string(getpid());
}

// Binary mode keeps control bytes as given. The stream closes on return, so the file is complete
// before another function opens it.
void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class session_keys : public ::testing::Test {
protected:
  // The windows are built once for the suite, and SetUp then only points active_window back at the
  // first of them.
  static void SetUpTestSuite() {
    window_initialize_windows(80, 24);
    display_initialize_display(80, 24);
  }

  void SetUp() override {
    // The fixture owns the map and the window gets only a raw pointer to it, so each SetUp must
    // install the new map before a key is dispatched.
    map_ = keymap_make_keymap();
    map_['a'].function = &recorder;
    map_[0x15].function = named("universal-argument");
    map_['q'].function = named("quit");
    map_[0x07].function = named("abort-key");
    map_[0xe1].function = &recorder; // M-a
    // An ESC entry is a prefix only when both the kind and the nested table are set;
    // every_key_value_stays_inside_the_tables covers the kind alone.
    map_[0x1b].kind = keymap_entry_keymap;
    map_[0x1b].map = keymap_make_keymap();
    for (int d = '0'; d <= '9'; d++)
      map_[0x1b].map[d].function = named("add-digit-to-numeric-arg");
    map_[0x1b].map['-'].function = named("add-digit-to-numeric-arg");
    map_['5'].function = named("do-lowercase-version");
    map_['b'].function = named("do-lowercase-version");
    active_window = windows;
    active_window->keymap = map_.get();
    recorded_count = 0;
    recorded_key = -1;
    recorded_calls = 0;
    errors.clear();
    info_windows_initialized_p = 1;
    info_error_display_hook = capture_error;
    info_error_rings_bell_p = 1;
    // Keys left over from an earlier test would be read before those of the new file. The loop
    // ends when the ring returns 0 for empty.
    info_clear_pending_input();
    unsigned char drop;
    while (info_get_key_from_typeahead(&drop)) {
    }
    input_ = temp_path("keys");
  }

  void TearDown() override {
    std::remove(input_.c_str());
    info_error_display_hook = nullptr;
    info_windows_initialized_p = 0;
  }

  // Writes the file before installing it as input. Keys that include a zero byte need a
  // std::string built with its length, since a plain literal ends there.
  void keys(const std::string &bytes) {
    write_file(input_, bytes);
    info_set_input_from_file(input_.c_str());
  }

  // One turn of the command loop.
  void one_command() {
    // Argument and key sequence start afresh, so nothing carries over from the previous command.
    // Argument commands read further keys inside the dispatch: C-u 1 2 a is four keys but one
    // call.
    info_initialize_numeric_arg();
    initialize_keyseq();
    unsigned char key = info_get_input_char();
    info_dispatch_on_key(key, active_window->keymap);
  }

  keymap_ptr map_;
  std::string input_;
};

struct numeric_case {
  const char *keys;
  int count;
};

// Each bare C-u multiplies by 4, so two give 16, and ESC 4 C-u gives 4 * 4 = 16. Typed digits
// replace the 4. The size is capped before the sign applies, hence -INT_MAX and not INT_MIN; 4 to
// the 16th is already 2 to the 32nd, so the long run of C-u is capped too.
TEST_F(session_keys, numeric_arguments_reach_the_command_as_its_count) {
  // Literals are split after a hex escape when the next character is itself a hex digit: "\x15a"
  // would be read as one escape.
  const numeric_case cases[] = {
      {"a", 1},
      {"\x15"
       "a",
       4},
      {"\x15\x15"
       "a",
       16},
      {"\x15"
       "5a",
       5},
      {"\x15"
       "12a",
       12},
      {"\x15-a", -1},
      {"\x15--a", -1},
      {"\x1b-3a", -3},
      {"\x1b"
       "42a",
       42},
      {"\x1b"
       "4\x15"
       "a",
       16},
      {"\x15\xb5"
       "a",
       5}, // a meta digit counts as a digit
      // Saturated instead of overflowing.
      {"\x15"
       "99999999999999999999a",
       INT_MAX},
      {"\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15\x15"
       "a",
       INT_MAX},
      {"\x1b-99999999999999999999a", -INT_MAX},
  };
  for (const numeric_case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    recorded_calls = 0;
    keys(c.keys);
    one_command();
    EXPECT_EQ(recorded_calls, 1);
    EXPECT_EQ(recorded_count, c.count);
    EXPECT_EQ(recorded_key, 'a');
    // The command that read the further keys is the one recorded.
    EXPECT_NE(info_last_executed_command, nullptr);
  }
  EXPECT_EQ(errors, "");
}

// A minus is a sign only before the first digit. After C-u 3 it is looked up as a key, and being
// unbound it is reported with the whole sequence.
TEST_F(session_keys, a_digit_after_digits_then_minus_ends_the_argument) {
  keys("\x15"
       "3-");
  one_command();
  EXPECT_EQ(recorded_calls, 0);
  EXPECT_EQ(errors, "Unknown command (C-u 3 -).\n");
}

TEST_F(session_keys, the_dispatcher_records_the_command_run) {
  keys("aq");
  one_command();
  EXPECT_EQ(info_last_executed_command, record);
  one_command();
  EXPECT_EQ(info_last_executed_command, info_quit);
}

// 0xc1 is A with the meta bit 0x80 and 0xe1 is a with it, so folding must look below that bit. The
// command receives the folded key, not the typed one.
TEST_F(session_keys, upper_case_keys_run_their_lower_case_command) {
  keys("A\xc1");
  one_command();
  EXPECT_EQ(recorded_key, 'a');
  one_command();
  EXPECT_EQ(recorded_key, 0xe1);
  EXPECT_EQ(recorded_calls, 2);
  EXPECT_EQ(errors, "");
}

// For 5 and b folding leads back to the same key, so dispatching again without noticing this would
// never end. Z is reported as z because the folded key is the one that failed.
TEST_F(session_keys, lower_case_version_without_another_form_is_undefined) {
  // '5' and 'b' are bound to do-lowercase-version; neither has another
  // lower-case form.  Z's lower case z is not bound.
  keys("5bZ");
  one_command();
  one_command();
  one_command();
  EXPECT_EQ(recorded_calls, 0);
  EXPECT_EQ(errors, "Unknown command (5).\nUnknown command (b).\nUnknown command (z).\n");
}

TEST_F(session_keys, undefined_keys_and_prefixes_are_reported) {
  // The explicit length 5 covers j, ESC, z, ESC, ESC; the zero key is appended separately.
  keys(std::string("j\x1bz\x1b\x1b", 5) + std::string(1, '\0'));
  one_command();
  one_command();
  EXPECT_EQ(errors, "Unknown command (j).\nUnknown command (ESC z).\n");
  errors.clear();
  // ESC ESC: a prefix followed by an unbound key; then key 0, unbound.
  one_command();
  one_command();
  EXPECT_EQ(recorded_calls, 0);
  // The first message is 27 characters long with its newline. The search from there asks only for
  // a second report and leaves open how key 0 is spelled.
  EXPECT_EQ(errors.substr(0, 27), "Unknown command (ESC ESC).\n");
  EXPECT_NE(errors.find("Unknown command (", 27), std::string::npos);
}

TEST_F(session_keys, every_key_value_stays_inside_the_tables) {
  // A map with nothing bound and a nested map without its table.
  keymap_ptr empty = keymap_make_keymap();
  empty[0x1b].kind = keymap_entry_keymap;
  // The x is a sentinel: if any of the 256 dispatches read a key, it would be gone afterwards.
  keys("x");
  for (int k = 0; k < 256; k++) {
    initialize_keyseq();
    info_dispatch_on_key(static_cast<unsigned char>(k), empty.get());
  }
  // The ESC entry has no table: it reports at once and reads no further key.
  EXPECT_EQ(info_get_input_char(), 'x');
  EXPECT_EQ(recorded_calls, 0);
  info_dispatch_on_key(0, nullptr);
}

struct sequence_case {
  const char *keys; // followed by 'x' each
  const char *errors;
  int calls;
};

TEST_F(session_keys, an_undefined_control_sequence_is_one_key) {
  // ESC [ A and ESC O B are bound, as a terminal's arrows are.
  keymap_entry &esc = map_[0x1b];
  for (unsigned char intro : {'[', 'O'}) {
    esc.map[intro].kind = keymap_entry_keymap;
    esc.map[intro].map = keymap_make_keymap();
  }
  esc.map['['].map['A'].function = &recorder;
  esc.map['O'].map['B'].function = &recorder;
  const sequence_case cases[] = {
      {"\x1b[A", "", 1},
      {"\x1bOB", "", 1},
      {"\x1b[15~", "Unknown command (ESC [ 1 5 ~).\n", 0},
      {"\x1b[1;5A", "Unknown command (ESC [ 1 ; 5 A).\n", 0},
      {"\x1b[ !p", "Unknown command (ESC [ SPC ! p).\n", 0},
      // The final letter is named as sent, not as its unbound lower case.
      {"\x1bOP", "Unknown command (ESC O P).\n", 0},
      {"\x1b[Z", "Unknown command (ESC [ Z).\n", 0},
      // A parameter after an intermediate byte, or a byte outside the
      // sequence's ranges, ends it and is the next key (M-a runs).
      {"\x1b[1 5", "Unknown command (ESC [ 1 SPC).\nUnknown command (5).\n", 0},
      {"\x1b[1\xe1", "Unknown command (ESC [ 1).\n", 1},
      {"\x1b?", "Unknown command (ESC ?).\n", 0},
  };
  std::string record_path = temp_path("dribble");
  for (const sequence_case &c : cases) {
    errors.clear();
    recorded_calls = 0;
    keys(std::string(c.keys) + "x");
    open_dribble_file(record_path.c_str());
    one_command();
    while (info_input_pending_p())
      one_command();
    EXPECT_EQ(errors, c.errors) << c.keys;
    EXPECT_EQ(recorded_calls, c.calls) << c.keys;
    EXPECT_EQ(info_get_input_char(), 'x') << c.keys;
    close_dribble_file();
    // A key given back to the reader is recorded once.
    EXPECT_EQ(read_file(record_path), std::string(c.keys) + "x") << c.keys;
  }
  std::remove(record_path.c_str());
}

// C-u is still collecting its argument when C-g arrives, so the abort must also undo the 4 already
// pending.
TEST_F(session_keys, abort_key_reports_quit_and_resets_the_argument) {
  info_error_rings_bell_p = 1;
  keys("\x15\x07");
  one_command();
  EXPECT_EQ(errors, "Quit\n");
  EXPECT_EQ(info_numeric_arg, 1);
  EXPECT_EQ(info_numeric_arg_sign, 1);
  EXPECT_EQ(info_input_pending_p(), 0);
}

// Of 600 keys 511 fit, and the other 89 have to stay in the file until the ring is emptied.
// Comparing the whole string shows that the order survives the change of source.
TEST_F(session_keys, typeahead_holds_511_keys_and_loses_none) {
  std::string bytes;
  for (int i = 0; i < 600; i++)
    bytes += static_cast<char>('a' + i % 26);
  keys(bytes);
  info_gather_typeahead();
  EXPECT_EQ(info_input_buffer_space_available(), 0);
  std::string got;
  for (int i = 0; i < 600; i++)
    got += static_cast<char>(info_get_input_char());
  EXPECT_EQ(got, bytes);
}

TEST_F(session_keys, a_c_g_in_the_typeahead_drops_what_came_before_and_is_read_next) {
  keys("abc\x07"
       "de");
  info_gather_typeahead();
  // The pending check returns the waiting key itself rather than a plain 1.
  EXPECT_EQ(info_input_pending_p(), 0x07);
  EXPECT_EQ(info_get_input_char(), 0x07);
  EXPECT_EQ(info_get_input_char(), 'd');
  EXPECT_EQ(info_get_input_char(), 'e');
}

// Three rounds of 400 send 1200 keys through a ring that holds 511, so its positions must wrap.
// Pushing 600 without taking any keeps the first 511 and drops 89.
TEST_F(session_keys, the_ring_primitives_wrap_around) {
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 400; i++)
      info_push_typeahead('a' + i % 20);
    for (int i = 0; i < 400; i++) {
      unsigned char k = 0;
      ASSERT_EQ(info_get_key_from_typeahead(&k), 1);
      EXPECT_EQ(k, 'a' + i % 20);
    }
    unsigned char k;
    EXPECT_EQ(info_get_key_from_typeahead(&k), 0);
  }
  for (int i = 0; i < 600; i++)
    info_push_typeahead('x');
  EXPECT_EQ(info_input_buffer_space_available(), 0);
  int n = 0;
  unsigned char k;
  while (info_get_key_from_typeahead(&k))
    n++;
  EXPECT_EQ(n, 511);
}

// The three commands take C-u 7 a, then ESC 1 j, then a. The unbound j is in the file as well,
// because keys are recorded when read, not when a command runs. Closing comes before reading so
// that buffered keys reach the disk.
TEST_F(session_keys, the_dribble_file_holds_the_keys_in_the_order_taken) {
  std::string record_path = temp_path("dribble");
  open_dribble_file(record_path.c_str());
  keys("\x15"
       "7a\x1b"
       "1ja");
  one_command();
  one_command();
  one_command();
  close_dribble_file();
  EXPECT_EQ(read_file(record_path), "\x15"
                                    "7a\x1b"
                                    "1ja");
  // A file that cannot be created records nothing and says nothing.
  open_dribble_file("/nonexistent/folder/keys");
  EXPECT_FALSE(dribble_file_open_p());
  std::remove(record_path.c_str());
}

TEST_F(session_keys, a_key_given_back_is_read_again_and_recorded_once) {
  // Incremental search gives back the key that ended it; a replay of the
  // dribble file must then see that key once, as the user typed it.
  std::string record_path = temp_path("dribble");
  open_dribble_file(record_path.c_str());
  keys("ab");
  EXPECT_EQ(info_get_input_char(), 'a');
  info_give_back_input('a');
  EXPECT_EQ(info_input_pending_p(), 'a');
  EXPECT_EQ(info_get_input_char(), 'a');
  // A key set pending otherwise is recorded when it is read.
  info_set_pending_input('c');
  EXPECT_EQ(info_get_input_char(), 'c');
  EXPECT_EQ(info_get_input_char(), 'b');
  close_dribble_file();
  EXPECT_EQ(read_file(record_path), "acb");
  std::remove(record_path.c_str());
}

// The block runs in a child process, so replacing descriptor 0 does not affect the other tests.
// Status 3 would mean that the read returned instead of ending the program.
TEST_F(session_keys, end_of_input_on_the_keyboard_ends_the_program_with_status_0) {
  EXPECT_EXIT(
      {
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        keys(""); // the replay ends at once and the keyboard is read next
        info_get_input_char();
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// For 200 ms the pipe is open but empty, so a read fails with EAGAIN, which must not pass for end
// of input. Status 42 means the key arrived, 0 would mean the program took the wait for the end,
// and 2 that no pipe could be made.
TEST_F(session_keys, a_non_blocking_keyboard_is_waited_for) {
  EXPECT_EXIT(
      {
        int p[2];
        if (pipe(p) != 0) std::_Exit(2);
        fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
        dup2(p[0], 0);
        pid_t writer = fork();
        if (writer == 0) {
          usleep(200 * 1000);
          ssize_t w = write(p[1], "k", 1);
          // _exit keeps the forked writer from running the exit handlers it inherited from the
          // test program.
          _exit(w == 1 ? 0 : 1);
        }
        close(p[1]);
        keys("");
        unsigned char key = info_get_input_char();
        int status;
        waitpid(writer, &status, 0);
        std::_Exit(key == 'k' ? 42 : 1);
      },
      ::testing::ExitedWithCode(42), "");
}

TEST(session_names, key_sequences_are_named_for_messages) {
  // 0xe6 is f with the meta bit, hence M-f. The byte 0x80 has no key below that bit to name and is
  // passed through as it is.
  EXPECT_STREQ(pretty_keyseq("\x18o"), "C-x o");
  EXPECT_STREQ(pretty_keyseq("\x1b\x09 \x7f\r\n"), "ESC TAB SPC DEL RET LFD");
  EXPECT_STREQ(pretty_keyseq("\xe6\x80"), "M-f \x80");
  EXPECT_STREQ(pretty_keyseq(""), "");
}

// print-node: the node's stored bytes to the print command or a file.
class print_command : public ::testing::Test {
protected:
  // The node borrows the bytes of text_, so the string must not change while the node is in use.
  // The directories in source_path are there to show that messages give only the last part,
  // p.info.
  void SetUp() override {
    errors.clear();
    info_windows_initialized_p = 1;
    info_error_display_hook = capture_error;
    text_ = "File: p.info,  Node: Printed\n\nThe body.\n";
    n_.name = "Printed";
    n_.source_path = "/some/where/p.info";
    n_.text = text_.data();
    n_.length = static_cast<long>(text_.size());
    out_ = temp_path("printed");
  }
  void TearDown() override {
    unsetenv("INFO_PRINT_COMMAND");
    info_error_display_hook = nullptr;
    info_windows_initialized_p = 0;
    std::remove(out_.c_str());
  }
  std::string text_;
  node n_;
  std::string out_;
};

TEST_F(print_command, a_leading_greater_than_names_a_file) {
  setenv("INFO_PRINT_COMMAND", (">" + out_).c_str(), 1);
  print_node(&n_);
  EXPECT_EQ(read_file(out_), text_);
  EXPECT_EQ(errors, "Printing node (p.info)Printed...\nDone.\n");
}

// The file can be compared right after print_node returns only because print_node waits for the
// command to finish. The quotes protect the path from the shell.
TEST_F(print_command, any_other_command_reads_the_node_on_its_standard_input) {
  setenv("INFO_PRINT_COMMAND", ("cat > '" + out_ + "'").c_str(), 1);
  print_node(&n_);
  EXPECT_EQ(read_file(out_), text_);
  EXPECT_EQ(errors, "Printing node (p.info)Printed...\nDone.\n");
}

// No "Printing node" line appears, so the destination is opened before printing is announced.
TEST_F(print_command, a_command_that_cannot_be_started_or_a_file_not_created_is_reported) {
  std::string command = ">/nonexistent/folder/out";
  setenv("INFO_PRINT_COMMAND", command.c_str(), 1);
  print_node(&n_);
  EXPECT_EQ(errors, "Cannot open pipe to `>/nonexistent/folder/out'.\n");
}

// Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. print_node
// must survive that and then put the old handler back; the two sigaction calls with a null action
// only query it.
TEST_F(print_command, a_command_that_ends_early_does_not_end_the_reader) {
  // More than a pipe holds, to a command that reads nothing.
  std::string big(1 << 20, 'x');
  n_.text = big.data();
  n_.length = static_cast<long>(big.size());
  struct sigaction before {};
  sigaction(SIGPIPE, nullptr, &before);
  setenv("INFO_PRINT_COMMAND", "exit 0", 1);
  print_node(&n_);
  EXPECT_EQ(errors, "Printing node (p.info)Printed...\nDone.\n");
  struct sigaction after {};
  sigaction(SIGPIPE, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
