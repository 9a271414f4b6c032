// The command table: every command a key can be bound to, in a fixed order.
// A command's index is its action code, stored in the built-in key tables and
// in user key files, so entries are only ever added at the end.
#include "info/session/doc.h"

#include "info/session/commands.h"

// Maps each action code to its command by position: entry 0 is next-line and entry 112 is
// set-variable, followed by an entry of nulls that marks the end. An entry joins a routine, the
// name the user types, a third field that starts as null, and a help text. Names can differ from
// routines, as ea_insert is "echo-area-insert". The index comments are written by hand and must
// match the real positions. Two help texts name other commands as \[universal-argument] and
// \[index-search], so renaming those means changing these texts too.
command function_doc_array[function_doc_count + 1] = {
    /* 0 */ {info_next_line, "next-line", nullptr, "Move down to the next line"},
    /* 1 */ {info_prev_line, "prev-line", nullptr, "Move up to the previous line"},
    /* 2 */ {info_end_of_line, "end-of-line", nullptr, "Move to the end of the line"},
    /* 3 */ {info_beginning_of_line, "beginning-of-line", nullptr, "Move to the start of the line"},
    /* 4 */ {info_forward_char, "forward-char", nullptr, "Move forward a character"},
    /* 5 */ {info_backward_char, "backward-char", nullptr, "Move backward a character"},
    /* 6 */ {info_forward_word, "forward-word", nullptr, "Move forward a word"},
    /* 7 */ {info_backward_word, "backward-word", nullptr, "Move backward a word"},
    /* 8 */
    {info_global_next_node, "global-next-node", nullptr,
     "Move forwards or down through node structure"},
    /* 9 */
    {info_global_prev_node, "global-prev-node", nullptr,
     "Move backwards or up through node structure"},
    /* 10 */ {info_scroll_forward, "scroll-forward", nullptr, "Scroll forward in this window"},
    /* 11 */
    {info_scroll_forward_set_window, "scroll-forward-set-window", nullptr,
     "Scroll forward in this window and set default window size"},
    /* 12 */
    {info_scroll_forward_page_only, "scroll-forward-page-only", nullptr,
     "Scroll forward in this window staying within node"},
    /* 13 */
    {info_scroll_forward_page_only_set_window, "scroll-forward-page-only-set-window", nullptr,
     "Scroll forward in this window staying within node and set default window size"},
    /* 14 */ {info_scroll_backward, "scroll-backward", nullptr, "Scroll backward in this window"},
    /* 15 */
    {info_scroll_backward_set_window, "scroll-backward-set-window", nullptr,
     "Scroll backward in this window and set default window size"},
    /* 16 */
    {info_scroll_backward_page_only, "scroll-backward-page-only", nullptr,
     "Scroll backward in this window staying within node"},
    /* 17 */
    {info_scroll_backward_page_only_set_window, "scroll-backward-page-only-set-window", nullptr,
     "Scroll backward in this window staying within node and set default window size"},
    /* 18 */
    {info_beginning_of_node, "beginning-of-node", nullptr, "Move to the start of this node"},
    /* 19 */ {info_end_of_node, "end-of-node", nullptr, "Move to the end of this node"},
    /* 20 */ {info_down_line, "down-line", nullptr, "Scroll down by lines"},
    /* 21 */ {info_up_line, "up-line", nullptr, "Scroll up by lines"},
    /* 22 */
    {info_scroll_half_screen_down, "scroll-half-screen-down", nullptr,
     "Scroll down by half screen size"},
    /* 23 */
    {info_scroll_half_screen_up, "scroll-half-screen-up", nullptr, "Scroll up by half screen size"},
    /* 24 */ {info_next_window, "next-window", nullptr, "Select the next window"},
    /* 25 */ {info_prev_window, "prev-window", nullptr, "Select the previous window"},
    /* 26 */ {info_split_window, "split-window", nullptr, "Split the current window"},
    /* 27 */ {info_delete_window, "delete-window", nullptr, "Delete the current window"},
    /* 28 */ {info_keep_one_window, "keep-one-window", nullptr, "Delete all other windows"},
    /* 29 */ {info_scroll_other_window, "scroll-other-window", nullptr, "Scroll the other window"},
    /* 30 */
    {info_scroll_other_window_backward, "scroll-other-window-backward", nullptr,
     "Scroll the other window backward"},
    /* 31 */ {info_grow_window, "grow-window", nullptr, "Grow (or shrink) this window"},
    /* 32 */
    {info_tile_windows, "tile-windows", nullptr,
     "Divide the available screen space among the visible windows"},
    /* 33 */
    {info_toggle_wrap, "toggle-wrap", nullptr,
     "Toggle the state of line wrapping in the current window"},
    /* 34 */
    {info_toggle_regexp, "toggle-regexp", nullptr,
     "Toggle the usage of regular expressions in searches"},
    /* 35 */ {info_next_node, "next-node", nullptr, "Select the Next node"},
    /* 36 */ {info_prev_node, "prev-node", nullptr, "Select the Prev node"},
    /* 37 */ {info_up_node, "up-node", nullptr, "Select the Up node"},
    /* 38 */ {info_last_node, "last-node", nullptr, "Select the last node in this file"},
    /* 39 */ {info_first_node, "first-node", nullptr, "Select the first node in this file"},
    /* 40 */
    {info_last_menu_item, "last-menu-item", nullptr, "Select the last item in this node's menu"},
    /* 41 */ {info_menu_digit, "menu-digit", nullptr, "Select this menu item"},
    /* 42 */ {info_menu_item, "menu-item", nullptr, "Read a menu item and select its node"},
    /* 43 */
    {info_xref_item, "xref-item", nullptr,
     "Read a footnote or cross reference and select its node"},
    /* 44 */ {info_find_menu, "find-menu", nullptr, "Move to the start of this node's menu"},
    /* 45 */
    {info_visit_menu, "visit-menu", nullptr, "Visit as many menu items at once as possible"},
    /* 46 */ {info_goto_node, "goto-node", nullptr, "Read a node name and select it"},
    /* 47 */
    {info_menu_sequence, "menu-sequence", nullptr,
     "Read a list of menus starting from dir and follow them"},
    /* 48 */
    {info_goto_invocation_node, "goto-invocation-node", nullptr,
     "Find the node describing program invocation"},
    /* 49 */ {info_man, "man", nullptr, "Read a manpage reference and select it"},
    /* 50 */ {info_top_node, "top-node", nullptr, "Select the node `Top' in this file"},
    /* 51 */ {info_dir_node, "dir-node", nullptr, "Select the node `(dir)'"},
    /* 52 */ {info_history_node, "history-node", nullptr, "Select the most recently selected node"},
    /* 53 */ {info_kill_node, "kill-node", nullptr, "Kill this node"},
    /* 54 */ {info_view_file, "view-file", nullptr, "Read the name of a file and select it"},
    /* 55 */
    {info_print_node, "print-node", nullptr,
     "Pipe the contents of this node through INFO_PRINT_COMMAND"},
    /* 56 */
    {info_search_case_sensitively, "search-case-sensitively", nullptr,
     "Read a string and search for it case-sensitively"},
    /* 57 */ {info_search, "search", nullptr, "Read a string and search for it"},
    /* 58 */
    {info_search_backward, "search-backward", nullptr, "Read a string and search backward for it"},
    /* 59 */ {info_search_next, "search-next", nullptr, "Repeat last search in the same direction"},
    /* 60 */
    {info_search_previous, "search-previous", nullptr,
     "Repeat last search in the reverse direction"},
    /* 61 */
    {isearch_forward, "isearch-forward", nullptr,
     "Search interactively for a string as you type it"},
    /* 62 */
    {isearch_backward, "isearch-backward", nullptr,
     "Search interactively for a string as you type it"},
    /* 63 */
    {info_move_to_prev_xref, "move-to-prev-xref", nullptr, "Move to the previous cross reference"},
    /* 64 */
    {info_move_to_next_xref, "move-to-next-xref", nullptr, "Move to the next cross reference"},
    /* 65 */
    {info_select_reference_this_line, "select-reference-this-line", nullptr,
     "Select reference or menu item appearing on this line"},
    /* 66 */ {info_abort_key, "abort-key", nullptr, "Cancel current operation"},
    /* 67 */
    {info_move_to_window_line, "move-to-window-line", nullptr,
     "Move the cursor to a specific line of the window"},
    /* 68 */ {info_redraw_display, "redraw-display", nullptr, "Redraw the display"},
    /* 69 */ {info_quit, "quit", nullptr, "Quit using Info"},
    /* 70 */
    {info_do_lowercase_version, "do-lowercase-version", nullptr,
     "Run command bound to this key's lowercase variant"},
    /* 71 */
    {info_add_digit_to_numeric_arg, "add-digit-to-numeric-arg", nullptr,
     "Add this digit to the current numeric argument"},
    /* 72 */
    {info_universal_argument, "universal-argument", nullptr,
     "Start (or multiply by 4) the current numeric argument"},
    /* 73 */
    {info_numeric_arg_digit_loop, "numeric-arg-digit-loop", nullptr,
     "Internally used by \\[universal-argument]"},
    /* 74 */ {ea_forward, "echo-area-forward", nullptr, "Move forward a character"},
    /* 75 */ {ea_backward, "echo-area-backward", nullptr, "Move backward a character"},
    /* 76 */ {ea_beg_of_line, "echo-area-beg-of-line", nullptr, "Move to the start of this line"},
    /* 77 */ {ea_end_of_line, "echo-area-end-of-line", nullptr, "Move to the end of this line"},
    /* 78 */ {ea_forward_word, "echo-area-forward-word", nullptr, "Move forward a word"},
    /* 79 */ {ea_backward_word, "echo-area-backward-word", nullptr, "Move backward a word"},
    /* 80 */ {ea_delete, "echo-area-delete", nullptr, "Delete the character under the cursor"},
    /* 81 */ {ea_rubout, "echo-area-rubout", nullptr, "Delete the character behind the cursor"},
    /* 82 */ {ea_abort, "echo-area-abort", nullptr, "Cancel or quit operation"},
    /* 83 */
    {ea_newline, "echo-area-newline", nullptr, "Accept (or force completion of) this line"},
    /* 84 */
    {ea_quoted_insert, "echo-area-quoted-insert", nullptr, "Insert next character verbatim"},
    /* 85 */ {ea_insert, "echo-area-insert", nullptr, "Insert this character"},
    /* 86 */ {ea_tab_insert, "echo-area-tab-insert", nullptr, "Insert a TAB character"},
    /* 87 */
    {ea_transpose_chars, "echo-area-transpose-chars", nullptr, "Transpose characters at point"},
    /* 88 */ {ea_yank, "echo-area-yank", nullptr, "Yank back the contents of the last kill"},
    /* 89 */ {ea_yank_pop, "echo-area-yank-pop", nullptr, "Yank back a previous kill"},
    /* 90 */ {ea_kill_line, "echo-area-kill-line", nullptr, "Kill to the end of the line"},
    /* 91 */
    {ea_backward_kill_line, "echo-area-backward-kill-line", nullptr,
     "Kill to the beginning of the line"},
    /* 92 */ {ea_kill_word, "echo-area-kill-word", nullptr, "Kill the word following the cursor"},
    /* 93 */
    {ea_backward_kill_word, "echo-area-backward-kill-word", nullptr,
     "Kill the word preceding the cursor"},
    /* 94 */
    {ea_possible_completions, "echo-area-possible-completions", nullptr,
     "List possible completions"},
    /* 95 */ {ea_complete, "echo-area-complete", nullptr, "Insert completion"},
    /* 96 */
    {ea_scroll_completions_window, "echo-area-scroll-completions-window", nullptr,
     "Scroll the completions window"},
    /* 97 */ {info_get_help_window, "get-help-window", nullptr, "Display help message"},
    /* 98 */
    {info_get_info_help_node, "get-info-help-node", nullptr, "Visit Info node `(info)Help'"},
    /* 99 */ {describe_key, "describe-key", nullptr, "Print documentation for KEY"},
    /* 100 */ {info_where_is, "where-is", nullptr, "Show what to type to execute a given command"},
    /* 101 */
    {describe_command, "describe-command", nullptr,
     "Read the name of an Info command and describe it"},
    /* 102 */
    {info_execute_command, "execute-command", nullptr,
     "Read a command name in the echo area and execute it"},
    /* 103 */
    {set_screen_height, "set-screen-height", nullptr, "Set the height of the displayed window"},
    /* 104 */
    {info_index_search, "index-search", nullptr, "Look up a string in the index for this file"},
    /* 105 */
    {info_next_index_match, "next-index-match", nullptr,
     "Go to the next matching index item from the last `\\[index-search]' command"},
    /* 106 */
    {info_index_apropos, "index-apropos", nullptr,
     "Grovel all known info file's indices for a string and build a menu"},
    /* 107 */
    {info_virtual_index, "virtual-index", nullptr, "List all matches of a string in the index"},
    /* 108 */
    {list_visited_nodes, "list-visited-nodes", nullptr,
     "Make a window containing a menu of all of the currently visited nodes"},
    /* 109 */
    {select_visited_node, "select-visited-node", nullptr,
     "Select a node which has been previously visited in a visible window"},
    /* 110 */
    {info_show_footnotes, "show-footnotes", nullptr,
     "Show the footnotes associated with this node in another window"},
    /* 111 */ {describe_variable, "describe-variable", nullptr, "Explain the use of a variable"},
    /* 112 */ {set_variable, "set-variable", nullptr, "Set the value of an Info variable"},
    {nullptr, nullptr, nullptr, nullptr},
};
