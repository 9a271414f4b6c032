// Node navigation, menu and cross-reference commands in a pseudo-terminal:
// the header pointers, first and last node, Top and dir, going back, menu
// digits, moving between references and following them, into other files,
// and the messages for what is missing.

#include "tests/screen/nav_pty.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nav_pty::nav_case;
using nav_pty::nav_file;
using nav_pty::nav_node;

// Replays key sequences from a table and compares the screen they lead to with a drawn one. A
// nav_case holds the name of the test, the place to start from, the keys and the expected picture.
// It travels from the table at the end of this namespace through the suite instantiation to
// GetParam, and from there to nav_pty::run_case. The fixture has an empty body, so it carries
// nothing from one case to the next: whatever a case needs, such as an earlier node to go back to,
// has to be produced by its own start node and keys.
class nav_screens : public ::testing::TestWithParam<nav_case> {};

// The pictures use the notation that format_screen prints. The first column is # for a row wholly
// in reverse video, here the mode line, the second is > on the cursor's row, and the screen text
// follows the bar. The screens are 12 rows of 60 columns: ten rows of node text, the mode line and
// the message row. A header longer than 60 columns wraps, with a backslash in the last column. The
// header of One ends in "Up: To\" on row 0, and the remaining "p" stands alone on row 1, which
// pushes "Chapter one." down to row 3.
TEST_P(nav_screens, shows) {
  // The whole check is in run_case, so this body stays the same for every row of the table. A case
  // that starts from nav_file begins in Top, as history_last_node shows: its "l" finds nothing to
  // go back to and Top stays on the screen. nav_node begins in the named node instead, which keeps
  // the keys short and leaves no earlier node from walking there. Cases about going back therefore
  // press "n" or a menu digit first: "n", "n", "l" goes Top, One, Two and returns to One, and a
  // second "l" returns to Top.
  nav_pty::run_case(GetParam());
}

const nav_case cases[] = {
    {"next", nav_file, {"n"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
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
  |
cursor 0,0
)"},
    {"prev", nav_node("One"), {"p"}, R"(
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
    {"prev_follows_previous", nav_node("Two"), {"p"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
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
  |
cursor 0,0
)"},
    {"up", nav_node("Three"), {"u"}, R"(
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
    {"no_next", nav_node("Three"), {"n"}, R"(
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
  |No `Next' pointer for this node.
cursor 0,0
)"},
    {"no_prev", nav_node("Lonely"), {"p"}, R"(
 >|File: nav.info,  Node: Lonely
  |
  |A node without pointers.
  |The end is near.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Lonely, 4 lines --All------------------
  |No `Prev' pointer for this node.
cursor 0,0
)"},
    {"no_up", nav_node("Lonely"), {"u"}, R"(
 >|File: nav.info,  Node: Lonely
  |
  |A node without pointers.
  |The end is near.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Lonely, 4 lines --All------------------
  |No `Up' pointer for this node.
cursor 0,0
)"},
    {"next_names_a_file", nav_node("Lines"), {"n"}, R"(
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
    {"top", nav_node("Three"), {"t"}, R"(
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
    {"dir", nav_file, {"d"}, R"(
 >|File: dir,      Node: Top       This is the top of the INFO\
  | tree
  |
  |* Menu:
  |
  |Tests
  |* Nav: (nav).           The navigation fixture.
  |* Other: (other).       The other fixture.
  |
  |
# |-----Info: (dir)Top, 8 lines --All--------------------------
  |
cursor 0,0
)"},
    {"first_node", nav_node("Three"), {"<"}, R"(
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
    {"last_node", nav_file, {">"}, R"(
  |File: nav.info,  Node: Lonely
  |
  |A node without pointers.
 >|The end is near.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Lonely, 4 lines --All------------------
  |
cursor 3,0
)"},
    {"first_node_2",
     nav_file,
     {"\x1b"
      "2<"},
     R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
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
  |
cursor 0,0
)"},
    {"last_node_2",
     nav_file,
     {"\x1b"
      "2>"},
     R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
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
  |
cursor 0,0
)"},
    {"last_node_99",
     nav_file,
     {"\x1b"
      "99>"},
     R"(
 >|File: nav.info,  Node: Lonely
  |
  |A node without pointers.
  |The end is near.
  |
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Lonely, 4 lines --All------------------
  |
cursor 0,0
)"},
    {"history_back", nav_file, {"n", "n", "l"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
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
  |
cursor 0,0
)"},
    {"history_back_twice", nav_file, {"n", "n", "l", "l"}, R"(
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
    {"history_last_node", nav_file, {"l"}, R"(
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
  |Cannot kill the last node
cursor 0,0
)"},
    {"menu_1", nav_file, {"1"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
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
  |
cursor 0,0
)"},
    {"menu_3", nav_file, {"3"}, R"(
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
    {"menu_0", nav_file, {"0"}, R"(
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
    {"menu_9", nav_file, {"9"}, R"(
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
  |There aren't 9 items in this menu.
cursor 0,0
)"},
    {"menu_in_node_without_menu", nav_node("One"), {"1"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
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
  |No menu in this node.
cursor 0,0
)"},
    {"menu_line_number", nav_file, {"5"}, R"(
  |File: nav.info,  Node: Lines,  Next: (other),  Up: Top
  |
  |Line 1.
  |Line 2.
  |Line 3.
  |Line 4.
 >|Line 5.
  |Line 6.
  |Line 7.
  |Line 8.
# |-----Info: (nav.info)Lines, 14 lines --Top------------------
  |
cursor 6,0
)"},
    {"menu_other_file", nav_file, {"4"}, R"(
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
    {"menu_missing_node", nav_file, {"6"}, R"(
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
  |Gone: No such file or directory
cursor 0,0
)"},
    {"tab", nav_file, {"\t"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
 >|Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 2,18
)"},
    {"tab_twice", nav_file, {"\t", "\t"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
 >|*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 3,0
)"},
    {"tab_to_menu", nav_file, {"\t", "\t", "\t", "\t"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
 >|* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 7,0
)"},
    {"meta_tab", nav_file, {"\t", "\t", "\x1b\t"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
 >|Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
  |* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 2,18
)"},
    {"ret_on_xref", nav_file, {"\t", "\r"}, R"(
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
    {"ret_on_second_xref", nav_file, {"\t", "\t", "\r"}, R"(
  |File: nav.info,  Node: Three,  Prev: Two,  Up: Top
  |
  |Chapter three.
 >|Here the third is named.
  |The mark is here.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Three, 5 lines --All-------------------
  |
cursor 3,5
)"},
    {"ret_on_menu_item", nav_file, {"\t", "\t", "\t", "\t", "\t", "\r"}, R"(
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
    {"ret_on_plain_line", nav_node("One"), {"\r"}, R"(
 >|File: nav.info,  Node: One,  Next: Two,  Prev: Top,  Up: To\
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
  |No cross references in this node.
cursor 0,0
)"},
    {"menu_node_not_found", nav_file, {"7"}, R"(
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
  |Cannot find node `Nowhere'.
cursor 0,0
)"},
    {"history_back_from_other_file", nav_file, {"4", "l"}, R"(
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
    {"tab_walks_on_to_the_next_node", nav_node("One"), {"\t"}, R"(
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
cursor 3,21
)"},
    {"tab_at_the_end_of_the_document", nav_node("Three"), {"\t"}, R"(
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
  |No more nodes within this document.
cursor 0,0
)"},
    {"ret_on_the_menu_line_does_nothing", nav_file, {"\x0e\x0e\x0e\x0e\x0e", "\r"}, R"(
  |File: nav.info,  Node: Top,  Next: One,  Up: (dir)
  |
  |Nav fixture.  See *Note Two:: and
  |*note the third: Three, or *Note Far: (other)Away.
  |
 >|* Menu:
  |
  |* One::         The first.
  |* Two::         The second.
  |* Third: Three. The third.
# |-----Info: (nav.info)Top, 15 lines --Top--------------------
  |
cursor 5,0
)"},
    {"ret_takes_the_nearest_xref", nav_file, {"\x0e\x0e", "\r"}, R"(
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
    {"ret_on_menu_item_in_other_file",
     nav_file,
     {"\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e\x0e", "\r"},
     R"(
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
    {"dir_entry", nav_file, {"d", "\x0e\x0e\x0e\x0e\x0e\x0e", "\r"}, R"(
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
    {"meta_tab_walks_back", nav_node("Two"), {"\x1b\t"}, R"(
  |* Far: (other)Away.
  |* Lines: Lines. (line 7)
  |* Gone::        Not there.
 >|* Lost: Nowhere.
  |* other::       The other file.
  |
  |
  |
  |
  |
# |-----Info: (nav.info)Top, 15 lines --Bot--------------------
  |
cursor 3,0
)"},
};

// ValuesIn turns each element of the array into a test of its own, so a failing picture does not
// keep the later ones from running, and a new row in the table needs no other change. The first
// argument is the prefix of the test names and has to differ from that of any other instantiation
// of nav_screens. With the suite and test names it gives, for example,
// keys/nav_screens.shows/menu_3, which is the form to use in a test filter.
INSTANTIATE_TEST_SUITE_P(keys, nav_screens, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<nav_case> &info) {
                           // The name becomes the last part of the test name, in place of the
                           // running index that GoogleTest uses by default, so inserting a row
                           // does not rename the tests after it. GoogleTest accepts only letters,
                           // digits and underscores here and requires the names within one
                           // instantiation to be unique. That is why the rows are called menu_0 or
                           // first_node_2 and not after the keys themselves, such as "<" or a tab.
                           return std::string(info.param.name);
                         });

} // namespace
