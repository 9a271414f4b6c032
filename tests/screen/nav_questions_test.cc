// Navigation, menu and cross-reference commands that ask in the echo area:
// goto-node, menu-item and xref-item with their defaults, menu-sequence,
// goto-invocation-node, kill-node and view-file.

#include "tests/screen/nav_pty.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nav_pty::nav_case;
using nav_pty::nav_file;
using nav_pty::nav_node;

// Checks the commands that prompt in the echo area by comparing whole screens of 60 columns, once
// after the keys and again after a full redraw. An entry of the table names the reader's
// arguments, the groups of keys and the expected block; the parameterised test passes it to
// run_case, which starts a fresh reader in a home folder of its own, so the entries share no
// state. Some entries answer the prompt and show where that leads, others stop while the question
// is open and show the prompt with its default.
class nav_questions : public ::testing::TestWithParam<nav_case> {};

// One test is made per entry of the table, with a full name such as
// keys/nav_questions.shows/goto_node. The fixture needs no set-up, because the session lives
// entirely inside run_case.
TEST_P(nav_questions, shows) {
  // The second comparison, after C-l, expects the message gone: for goto_node_not_found the first
  // screen ends in "Cannot find node `Nope'." and the second has a blank row there. Entries marked
  // as asking are compared with the same block twice, since an open prompt outlives the redraw.
  // When a screen is meant to change, setting NAV_SHOW in the environment prints what the reader
  // displayed after the keys of each case.
  nav_pty::run_case(GetParam());
}

// Opening a prompt and answering it are mostly separate key groups, with a pause for quiet output
// between them. The row above "cursor" must be the echo area, because without_message blanks
// exactly that row. In a prompt the cursor column counts the space after the colon: "Menu item
// (Two):" is 16 characters, so the cursor is at 17. Eight C-n lead from row 0 to row 8, the Two
// item; five stop at "* Menu:", which offers no default. A hex escape takes in any hex digits
// after it: "\x18k" works, but a letter from a to f would need a literal of its own.
const nav_case cases[] = {
    {"goto_node", nav_file, {"g", "Three\r"}, R"(
 >|File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
  |Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |
cursor 0,0
)"},
    {"goto_node_in_other_file", nav_file, {"g", "(other)Away\r"}, R"(
 >|File: other.info,  Node: Away,  Prev: Top,  Up: Top
  |
  |Far away node.
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (other.info)Away, 3 lines --All------------------
  |
cursor 0,0
)"},
    {"goto_node_completes", nav_file, {"g", "thr\t", "\r"}, R"(
 >|File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
  |Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |
cursor 0,0
)"},
    {"goto_node_not_found", nav_file, {"g", "Nope\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |Cannot find node `Nope'.
cursor 0,0
)"},
    {"goto_node_empty_answer", nav_file, {"g", "\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"goto_node_aborted", nav_file, {"g", "\x07"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |Quit
cursor 0,0
)"},
    {"menu_item_by_name_in_other_case", nav_file, {"m", "two\r"}, R"(
 >|File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
  |Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"menu_item_offers_the_item_on_point_line",
     nav_file,
     {"\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e", "m"},
     R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
 >|Menu item (Two):
cursor 11,17
)",
     true},
    {"menu_item_default_taken", nav_file, {"\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e", "m", "\r"}, R"(
 >|File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
  |Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 0,0
)"},
    {"menu_item_no_default_on_menu_line",
     nav_file,
     {"\x0e\x0e\x0e\x0e\x0e", "m"},
     R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
 >|Menu item:
cursor 11,11
)",
     true},
    {"xref_item_offers_the_nearest",
     nav_file,
     {"f"},
     R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
 >|Follow xref (Two):
cursor 11,19
)",
     true},
    {"xref_item_default_taken", nav_file, {"f", "\r"}, R"(
  |File: nav.info,  Node: Two,  Next: Three,  Previous: One,  \
  |Up: Top
  |
 >|Chapter two, back to *Note Top::.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Two, 4 lines --All---------------------
  |
cursor 3,8
)"},
    {"xref_item_into_other_file", nav_file, {"f", "far\r"}, R"(
  |File: other.info,  Node: Away,  Prev: Top,  Up: Top
  |
 >|Far away node.
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (other.info)Away, 3 lines --All------------------
  |
cursor 2,0
)"},
    {"menu_sequence", nav_file, {"G", "nav, thi\r"}, R"(
 >|File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
  |Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |
cursor 0,0
)"},
    {"menu_sequence_breaks_off", nav_file, {"G", "nav, nothing\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |No menu item `nothing' in node `(nav.info)Top'.
cursor 0,0
)"},
    {"menu_sequence_first_argument_names_a_file", nav_file, {"G", "invoke\r"}, R"(
 >|File: invoke.info,  Node: Top,  Up: (dir)
  |
  |Frob.
  |
  |* Menu:
  |
  |* Overview::        What frob is.
  |* Invoking frob::   How to run it.
  |
  |
# |-----Info: (invoke.info)Top, 8 lines --All------------------
  |
cursor 0,0
)"},
    {"menu_sequence_after_command_line_item", {"nav"}, {"G", "invoke\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |No menu item `invoke' in node `(dir)Top'.
cursor 0,0
)"},
    {"invocation_node", {"-f", "invoke.info"}, {"O", "frob\r"}, R"(
 >|File: invoke.info,  Node: Options for output,  Up: Invoking\
  | frob
  |
  |Output options.
  |
  |* Menu:
  |
  |* frob: Invoking frob.  Back up again.
  |
  |
# |-----Info: (invoke.info)Options for output, 8 lines --All---
  |
cursor 0,0
)"},
    {"invocation_node_prompt",
     {"-f", "invoke.info"},
     {"O"},
     R"(
  |File: invoke.info,  Node: Top,  Up: (dir)
  |
  |Frob.
  |
  |* Menu:
  |
  |* Overview::        What frob is.
  |* Invoking frob::   How to run it.
  |
  |
# |-----Info: (invoke.info)Top, 8 lines --All------------------
 >|Find Invocation node of [invoke]:
cursor 11,34
)",
     true},
    {"invocation_node_guessed_program", {"-f", "invoke.info"}, {"O", "\r"}, R"(
 >|File: invoke.info,  Node: Options for output,  Up: Invoking\
  | frob
  |
  |Output options.
  |
  |* Menu:
  |
  |* frob: Invoking frob.  Back up again.
  |
  |
# |-----Info: (invoke.info)Options for output, 8 lines --All---
  |
cursor 0,0
)"},
    {"kill_node", nav_file, {"n", "\x18k", "\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 0,0
)"},
    {"kill_node_prompt",
     nav_file,
     {"n", "\x18k"},
     R"(
  |File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
  |p
  |
  |Chapter one.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)One, 4 lines --All---------------------
 >|Kill node (One):
cursor 11,17
)",
     true},
    {"view_file", nav_file, {"\x18\x06", "other.info\r"}, R"(
 >|This is other.info.
  |
  |^_
  |File: other.info,  Node: Top,  Next: Away,  Up: (dir)
  |
  |Other top.
  |
  |* Menu:
  |
  |* Away::        Far away.
# |-----Info: (other.info)*, 14 lines --Top--------------------
  |
cursor 0,0
)"},
    {"view_file_not_found", nav_file, {"\x18\x06", "nothere\r"}, R"(
 >|File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |nothere: No such file or directory
cursor 0,0
)"},
    {"menu_item_shared_label_nearest_below",
     {"-f", "same.info"},
     {"\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e", "m", "same\r"},
     R"(
 >|File: same.info,  Node: Second,  Up: Top
  |
  |The second.
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (same.info)Second, 3 lines --All-----------------
  |
cursor 0,0
)"},
    {"menu_item_shared_label_nearest_above", {"-f", "same.info"}, {"\x0e\x0e", "m", "same\r"}, R"(
 >|File: same.info,  Node: First,  Up: Top
  |
  |The first.
  |
  |
  |
  |
  |
  |
  |
# |-----Info: (same.info)First, 3 lines --All------------------
  |
cursor 0,0
)"},
    {"goto_node_file_part_only", nav_file, {"g", "(other)\r"}, R"(
 >|File: other.info,  Node: Top,  Next: Away,  Up: (dir)
  |
  |Other top.
  |
  |* Menu:
  |
  |* Away::        Far away.
  |
  |
  |
# |-----Info: (other.info)Top, 7 lines --All-------------------
  |
cursor 0,0
)"},
};

// The table has to be declared above this point, as its name is used here; the test body can
// precede it because it sees only its parameter. Appending an entry is enough to add a test. An
// entry that leaves out its last member gets asking = false, so one that ends inside a question
// must set it to true, or the comparison after the redraw would expect an empty echo area where
// the prompt still stands.
INSTANTIATE_TEST_SUITE_P(keys, nav_questions, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<nav_case> &info) {
                           // Uses the entry's own name instead of an index, so a failure or a
                           // filter points at the case and inserting an entry does not rename the
                           // others. GoogleTest accepts only letters, digits and underscores here
                           // and refuses duplicates within the suite. The same name heads the
                           // screen that run_case prints when NAV_SHOW is set.
                           return std::string(info.param.name);
                         });

} // namespace
