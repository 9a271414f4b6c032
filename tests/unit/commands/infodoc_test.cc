// Key names, where-is, the documentation escapes, the key listing, the help
// node and the placing of its window, describe-key and where-is, with the
// default keys on a terminal that sends the common cursor-key strings.
#include "info/commands/infodoc.h"
#include "info/session/command-names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "info/document/filesys.h"
#include "info/screen/echo.h"
#include "info/screen/terminal.h"
#include "tests/unit/session/echo_test_support.h"

namespace {

using namespace std::string_literals;

std::string errors;

bool capture_error(const char *message) {
  errors += message;
  errors += '\n';
  return true;
}

void use_xterm_keys() {
  term_kr = "\x1bOC";
  term_kl = "\x1bOD";
  term_ku = "\x1bOA";
  term_kd = "\x1bOB";
  term_kP = "\x1b[5~";
  term_kN = "\x1b[6~";
  term_kh = "\x1bOH";
  term_ke = "\x1bOF";
  term_kx = "\x1b[3~";
  term_ki = "\x1b[2~";
}

std::string echo_text() {
  if (!echo_area_node || !echo_area_node->text) return "";
  std::string s(echo_area_node->text, static_cast<size_t>(echo_area_node->length));
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string node_text(const node *n) {
  return n && n->text ? std::string(n->text, static_cast<size_t>(n->length)) : "";
}

class infodoc : public echo_test::echo_fixture {
protected:
  void SetUp() override {
    use_xterm_keys();
    errors.clear();
    info_error_display_hook = capture_error;
    echo_fixture::SetUp();
    echo_area_node.reset();
  }
  void TearDown() override {
    echo_fixture::TearDown();
    info_error_display_hook = nullptr;
  }

  // Runs a command with the keys it will read queued.
  void run(command_function routine, const std::string &keys, int count = 1) {
    echo_test::queue_keys(keys);
    echo_test::reading = true;
    routine(active_window, count, 0);
    echo_test::reading = false;
  }
};

TEST(key_names, single_keys) {
  const std::vector<std::pair<int, const char *>> cases = {
      {0x00, "C-@"},   {0x01, "C-a"},   {0x09, "TAB"},   {0x0a, "LFD"}, {0x0d, "RET"},
      {0x1b, "ESC"},   {0x1f, "C-_"},   {0x20, "SPC"},   {'a', "a"},    {'~', "~"},
      {0x7f, "DEL"},   {0x80, "\x80"},  {0x81, "M-C-a"}, {0xe1, "M-a"}, {0xff, "M-DEL"},
      {0x9b, "M-ESC"}, {0xa0, "M-SPC"}, {0x89, "M-TAB"}, {0xc1, "M-A"},
  };
  for (const auto &[key, name] : cases)
    EXPECT_STREQ(pretty_keyname(key), name) << "key " << key;
}

TEST(key_names, sequences_name_the_special_keys) {
  use_xterm_keys();
  const std::vector<std::pair<std::string, const char *>> cases = {
      {"", ""},
      {"\x18o", "C-x o"},
      {"\x1b[6~", "PgDn"},
      {"\x1b[5~\x1b[6~", "PgUp PgDn"},
      {"\x1b\x1bOA", "ESC Up"},
      {"\x1b[3~", "DEL"},
      {"\x7f", "DEL"},
      {"\x1bO", "ESC O"},
      {"\x1bOH\x1bOF\x1b[2~", "Home End INS"},
      {"\x1bOB\x1bOD\x1bOC", "Down Left Right"},
      {"\xf8", "M-x"},
  };
  for (const auto &[keys, name] : cases)
    EXPECT_STREQ(pretty_keyseq(keys.c_str()), name);
  EXPECT_STREQ(pretty_keyseq(std::string_view("\x18\0", 2)), "C-x C-@");

  // A Delete key that sends 0x7F is DEL either way.
  term_kx = "\x7f";
  EXPECT_STREQ(pretty_keyseq("\x7f\x1b\x7f"), "DEL ESC DEL");

  // A key the terminal does not describe is named byte by byte.
  term_kN = "";
  EXPECT_STREQ(pretty_keyseq("\x1b[6~"), "ESC [ 6 ~");
  use_xterm_keys();
}

TEST_F(infodoc, commands_are_found_by_exact_name) {
  ASSERT_NE(named_function("next-line"), nullptr);
  EXPECT_STREQ(function_name(named_function("next-line")), "next-line");
  EXPECT_EQ(named_function("Next-line"), nullptr);
  EXPECT_EQ(named_function("next-lin"), nullptr);
  EXPECT_EQ(named_function(""), nullptr);
  EXPECT_STREQ(function_documentation(named_function("numeric-arg-digit-loop")),
               "Internally used by C-u");
}

TEST_F(infodoc, where_is_gives_the_newest_key_or_the_execute_command_form) {
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"list-visited-nodes", "C-x C-b"},    {"delete-window", "x"},     {"get-help-window", "h"},
      {"add-digit-to-numeric-arg", "M--"},  {"scroll-backward", "DEL"}, {"prev-line", "Up"},
      {"describe-key", "M-x describe-key"},
  };
  for (const auto &[name, keys] : cases)
    EXPECT_STREQ(where_is(info_keymap, named_function(name)), keys) << name;
  EXPECT_EQ(where_is_internal(info_keymap, named_function("describe-key")), nullptr);
  EXPECT_STREQ(where_is_internal(echo_area_keymap, named_function("echo-area-abort")), "C-g");
  EXPECT_STREQ(where_is(echo_area_keymap, named_function("describe-key")), "");
}

TEST_F(infodoc, escapes_are_replaced_by_key_names) {
  struct escape_case {
    const char *text;
    int only_window;
    const char *expanded;
  };
  const std::vector<escape_case> cases = {
      {"Type \\[get-help-window] for help, \\[menu-item] for menu item.", 0,
       "Type h for help, m for menu item."},
      {"\\[4scroll-forward]", 0, "M-4 SPC"},
      {"\\[-2scroll-forward]", 0, "M--2 SPC"},
      {"\\[0scroll-forward]", 0, "SPC"},
      {"\\[12describe-key]", 0, "M-12 M-x describe-key"},
      {"[\\%-10[quit]]", 0, "[q         ]"},
      {"[\\%6[quit]]", 0, "[     q]"},
      {"[\\%-3.1[describe-key]]", 0, "[M  ]"},
      {"[\\%1[describe-key]]", 0, "[M-x describe-key]"},
      {"\\%-[quit]", 0, "\\%-[quit]"},
      {"\\%[quit]", 0, "\\%[quit]"},
      {"\\%4quit", 0, "\\%4quit"},
      {"\\[quit-help]", 0, "x"},
      {"\\[quit-help]", 1, "l"},
      {"\\[quit", 0, "q"},
      {"a\\b\\", 0, "a\\b\\"},
      {"\\\\[quit]", 0, "\\q"},
      {"\\[describe-key]", 0, "M-x describe-key"},
      {"100%", 0, "100%"},
  };
  for (const escape_case &c : cases)
    EXPECT_STREQ(replace_in_documentation(c.text, c.only_window), c.expanded) << c.text;
}

TEST_F(infodoc, an_escape_naming_no_command_stops_the_program) {
  EXPECT_DEATH(replace_in_documentation("\\[no-such-command]", 0), "no-such-command");
}

TEST_F(infodoc, the_key_listing_collapses_runs_and_aligns_documentation) {
  keymap_ptr owner = keymap_make_keymap();
  keymap map = owner.get();
  keymap_entry quit_entry, next_entry, undocumented;
  quit_entry.function = named_function("quit");
  next_entry.function = named_function("next-line");
  command silent{info_quit, "silent", nullptr, ""};
  undocumented.function = &silent;
  keymap_bind_keyseq(map, "a", &next_entry);
  keymap_bind_keyseq(map, "b", &next_entry);
  keymap_bind_keyseq(map, "c", &next_entry);
  keymap_bind_keyseq(map, "e", &next_entry);
  keymap_bind_keyseq(map, "f", &undocumented);
  keymap_bind_keyseq(map, "q", &quit_entry);
  keymap_bind_keyseq(map, "\x18q", &quit_entry);

  the_screen->width = 120;
  initialize_message_buffer();
  dump_map_to_message_buffer("", map);
  std::string wide(message_buffer.data.get(), static_cast<size_t>(message_buffer.used));
  // A nested map is listed where its prefix key comes; past column 40 no tab
  // is added.
  EXPECT_EQ(wide, "C-x A .. C-x Z\t(do-lowercase-version)\tRun command bound to this key's "
                  "lowercase variant\n"
                  "C-x q\t(quit)\t\t\t\tQuit using Info\n"
                  "C-x M-A .. C-x M-Z\t(do-lowercase-version)Run command bound to this key's "
                  "lowercase variant\n"
                  "A .. Z\t(do-lowercase-version)\t\tRun command bound to this key's lowercase "
                  "variant\n"
                  "a .. c\t(next-line)\t\t\tMove down to the next line\n"
                  "e\t(next-line)\t\t\tMove down to the next line\n"
                  "q\t(quit)\t\t\t\tQuit using Info\n"
                  "M-A .. M-Z\t(do-lowercase-version)\tRun command bound to this key's lowercase "
                  "variant\n");

  // Documentation that would reach the screen's edge goes on a line of its own.
  the_screen->width = 66;
  initialize_message_buffer();
  dump_map_to_message_buffer("", map);
  std::string narrow(message_buffer.data.get(), static_cast<size_t>(message_buffer.used));
  EXPECT_NE(narrow.find("a .. c\t(next-line)\n     Move down to the next line\n"),
            std::string::npos)
      << narrow;
  EXPECT_NE(narrow.find("q\t(quit)\t\t\t\tQuit using Info\n"), std::string::npos) << narrow;
  keymap_discard_keymap(owner, nullptr);
}

const char *const default_guide = "Basic Info command keys\n"
                                  "\n"
                                  "x           Close this help window.\n"
                                  "q           Quit Info altogether.\n"
                                  "H           Invoke the Info tutorial.\n"
                                  "\n"
                                  "Up          Move up one line.\n"
                                  "Down        Move down one line.\n"
                                  "DEL         Scroll backward one screenful.\n"
                                  "SPC         Scroll forward one screenful.\n"
                                  "Home        Go to the beginning of this node.\n"
                                  "End         Go to the end of this node.\n"
                                  "\n"
                                  "TAB         Skip to the next hypertext link.\n"
                                  "RET         Follow the hypertext link under the cursor.\n"
                                  "l           Go back to the last node seen in this window.\n"
                                  "\n"
                                  "[           Go to the previous node in the document.\n"
                                  "]           Go to the next node in the document.\n"
                                  "p           Go to the previous node on this level.\n"
                                  "n           Go to the next node on this level.\n"
                                  "u           Go up one level.\n"
                                  "t           Go to the top node of this document.\n"
                                  "d           Go to the main `directory' node.\n"
                                  "\n"
                                  "1...9       Pick the first...ninth item in this node's menu.\n"
                                  "0           Pick the last item in this node's menu.\n"
                                  "m           Pick a menu item specified by name.\n"
                                  "r           Follow a cross reference specified by name.\n"
                                  "g           Go to a node specified by name.\n"
                                  "\n"
                                  "s           Search forward for a specified string.\n"
                                  "{           Search for previous occurrence.\n"
                                  "}           Search for next occurrence.\n"
                                  "i           Search for a specified string in the index, and\n"
                                  "              select the node referenced by the first entry "
                                  "found.\n"
                                  "I           Synthesize menu of matching index entries.\n"
                                  "\n"
                                  "C-g         Cancel the current operation.\n"
                                  "\n";

TEST_F(infodoc, the_help_node_holds_the_guide_the_path_and_every_key) {
  infopath = "/first/dir:/second/dir";
  create_internal_info_help_node(0);
  ASSERT_NE(internal_info_help_node, nullptr);
  const node *help = internal_info_help_node.get();
  EXPECT_EQ(help->name, "*Info Help*");
  EXPECT_EQ(help->flags & flag_internal, 0);
  EXPECT_EQ(internal_info_help_node_contents, help->text);
  std::string text = node_text(help);

  std::string head = std::string(default_guide) + "---------------------\n"
                                                  "The current search path is:\n"
                                                  "/first/dir:/second/dir\n"
                                                  "---------------------\n"
                                                  "\n"
                                                  "Commands available in Info windows:\n"
                                                  "\n";
  ASSERT_EQ(text.substr(0, head.size()), head);

  size_t echo_part = text.find("---------------------\n\nCommands available in the echo area:\n\n");
  ASSERT_NE(echo_part, std::string::npos);
  std::string info_listing = text.substr(head.size(), echo_part - head.size());
  EXPECT_NE(info_listing.find("\nA .. F\t(do-lowercase-version)\n     Run command bound to this "
                              "key's lowercase variant\n"),
            std::string::npos);
  EXPECT_NE(info_listing.find("\nC-x o\t(next-window)\t\t\tSelect the next window\n"),
            std::string::npos);
  EXPECT_NE(info_listing.find("\nPgDn\t(scroll-forward)\t\tScroll forward in this window\n"),
            std::string::npos);
  EXPECT_NE(info_listing.find("\nDEL\t(scroll-backward)\t\tScroll backward in this window\n"),
            std::string::npos);

  std::string echo_listing = text.substr(echo_part);
  EXPECT_NE(echo_listing.find("\nESC 0 .. ESC 9\t(add-digit-to-numeric-arg)\n     Add this digit "
                              "to the current numeric argument\n"),
            std::string::npos);
  EXPECT_NE(echo_listing.find("\nESC -\t(add-digit-to-numeric-arg)\n"), std::string::npos);
  EXPECT_NE(echo_listing.find("\nC-g\t(echo-area-abort)\t\tCancel or quit operation\n"),
            std::string::npos);

  const std::string tail_head =
      "---------------------\n\nThe following commands can only be invoked via M-x:\n\n";
  size_t tail = text.find(tail_head);
  ASSERT_NE(tail, std::string::npos);
  std::vector<std::string> unreachable;
  std::string rest = text.substr(tail + tail_head.size());
  while (rest.compare(0, 4, "M-x ") == 0) {
    size_t end = rest.find('\n');
    unreachable.push_back(rest.substr(4, end - 4));
    size_t doc_end = rest.find('\n', end + 1);
    EXPECT_EQ(rest.compare(end + 1, 5, "     "), 0);
    rest = rest.substr(doc_end + 1);
  }
  EXPECT_EQ(rest, "\n\n"); // the blank line after the list, and the node's own newline
  const std::vector<std::string> expected = {"scroll-forward-set-window",
                                             "scroll-forward-page-only-set-window",
                                             "scroll-backward-set-window",
                                             "scroll-backward-page-only-set-window",
                                             "down-line",
                                             "up-line",
                                             "scroll-half-screen-down",
                                             "scroll-half-screen-up",
                                             "prev-window",
                                             "find-menu",
                                             "visit-menu",
                                             "man",
                                             "print-node",
                                             "search-backward",
                                             "numeric-arg-digit-loop",
                                             "echo-area-insert",
                                             "describe-key",
                                             "where-is",
                                             "describe-command",
                                             "set-screen-height",
                                             "index-apropos",
                                             "describe-variable",
                                             "set-variable"};
  EXPECT_EQ(unreachable, expected);
  EXPECT_NE(text.find("M-x numeric-arg-digit-loop\n     Internally used by C-u\n"),
            std::string::npos);
  infopath.clear();
}

TEST_F(infodoc, a_short_screen_shows_help_in_the_active_window) {
  window *before = active_window;
  info_get_help_window(active_window, 1, 0);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(active_window, before);
  EXPECT_EQ(windows->next, nullptr);
  ASSERT_EQ(active_window->node, internal_info_help_node.get());
  EXPECT_NE(node_text(active_window->node).find("\nl           Close this help window.\n"),
            std::string::npos);
  window_history *h = get_info_window_of_window(active_window);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->nodes_index, 2);

  // Asked again, the same window gets a fresh node; it is the only window.
  const node *first_help = internal_info_help_node.get();
  info_get_help_window(active_window, 1, 0);
  EXPECT_NE(internal_info_help_node.get(), first_help);
  EXPECT_EQ(active_window->node, internal_info_help_node.get());
  EXPECT_EQ(windows->next, nullptr);
  EXPECT_NE(node_text(active_window->node).find("\nl           Close this help window.\n"),
            std::string::npos);
}

TEST_F(infodoc, a_tall_screen_splits_off_a_help_window) {
  start(30, 80); // one window of 28 lines
  window *first = active_window;
  info_get_help_window(active_window, 1, 0);
  EXPECT_EQ(errors, "");
  ASSERT_NE(windows->next, nullptr);
  EXPECT_NE(active_window, first);
  EXPECT_EQ(first->node, first_node.get());
  ASSERT_EQ(active_window->node, internal_info_help_node.get());
  EXPECT_NE(node_text(active_window->node).find("\nx           Close this help window.\n"),
            std::string::npos);

  // From the other window, the help window is found again and made active.
  window *help = active_window;
  active_window = first;
  info_get_help_window(active_window, 1, 0);
  EXPECT_EQ(active_window, help);
  EXPECT_EQ(help->node, internal_info_help_node.get());
  EXPECT_EQ(help->next, nullptr);
  EXPECT_EQ(windows->next, help);
}

TEST_F(infodoc, no_window_with_lines_means_no_help) {
  windows->height = 0;
  info_get_help_window(active_window, 1, 0);
  EXPECT_EQ(errors, "Not enough room for a help window, please delete a window.\n");
}

TEST_F(infodoc, describe_key_names_the_sequence_and_its_command) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x18o", "C-x o (next-window): Select the next window."},
      {"N", "N (do-lowercase-version): Run command bound to this key's lowercase variant."},
      {"J", "J is undefined."},
      {"\x18z", "C-x z is undefined."},
      {"\x7f", "DEL (scroll-backward): Scroll backward in this window."},
      {"\x1b[3~", "DEL (scroll-backward): Scroll backward in this window."},
      {"\x1bOA", "Up (prev-line): Move up to the previous line."},
      {"\xf8", "M-x (execute-command): Read a command name in the echo area and execute it."},
      {"\x1b\x1bOB", "ESC Down (next-line): Move down to the next line."},
  };
  for (const auto &[keys, message] : cases) {
    run(describe_key, keys);
    EXPECT_EQ(echo_text(), message);
  }
  EXPECT_EQ(errors, "");
}

TEST_F(infodoc, where_is_tells_the_keys_of_a_command) {
  run(info_where_is, "list-visited-nodes\r");
  EXPECT_EQ(echo_text(), "list-visited-nodes can be invoked via C-x C-b.");
  run(info_where_is, "describe-key\r");
  EXPECT_EQ(echo_text(), "describe-key can only be invoked via M-x describe-key.");
  run(info_where_is, "where\r"); // completed to the one name
  EXPECT_EQ(echo_text(), "where-is can only be invoked via M-x where-is.");
  EXPECT_EQ(errors, "");

  echo_area_node.reset();
  run(info_where_is, "\r");
  EXPECT_EQ(echo_text(), "");
  EXPECT_EQ(errors, "");
  run(info_where_is, "desc" + std::string(echo_test::abort_key) + echo_test::abort_key);
  EXPECT_EQ(errors, "Quit\n");
}

// The vi-like keys need keymaps of their own: a fresh process.
TEST(infodoc_vi, escapes_follow_the_vi_like_keys) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        use_xterm_keys();
        vi_keys_p = 1;
        initialize_info_keymaps();
        int bad = 0;
        auto expect = [&bad](const char *text, int flag, const char *wanted) {
          const char *got = replace_in_documentation(text, flag);
          if (std::strcmp(got, wanted) != 0) {
            std::fprintf(stderr, "`%s' gave `%s', not `%s'\n", text, got, wanted);
            bad++;
          }
        };
        expect("\\[get-help-window] \\[menu-item]", 0, "H ESC m");
        expect("\\[4scroll-forward]", 0, "4 SPC");
        expect("\\[-4scroll-forward]", 0, "-4 SPC");
        expect("\\[quit-help] \\[quit-help]", 0, "x x");
        expect("\\[quit-help]", 1, "l");
        expect("\\[describe-key]", 0, "M-x describe-key");
        std::_Exit(bad);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
