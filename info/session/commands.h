// Every reader command routine; the command table points at them. Each takes
// the window it acts on, the numeric argument with its sign, and the key
// (0-255) that invoked it. The routines live in info/commands; the core
// reaches them only through these declarations.
#pragma once

#include <span>

struct node;
// Gives the commands one shared signature, so a routine can sit in the table as a command_function
// and be called without knowing which one it is. Commands also call each other directly:
// ea_complete hands over to ea_possible_completions or ea_insert, passing the count and key on. A
// routine's address serves as its identity too, since the completion commands compare
// ea_last_executed_command with themselves to notice a repeated key. The groups here go by subject
// and not by table order, so a declaration's place says nothing about its action code.
struct window;

using command_function = void (*)(window *win, int count, int key);

// Cursor motion by lines, characters and words.
void info_next_line(window *win, int count, int key);
void info_prev_line(window *win, int count, int key);
void info_end_of_line(window *win, int count, int key);
void info_beginning_of_line(window *win, int count, int key);
void info_forward_char(window *win, int count, int key);
void info_backward_char(window *win, int count, int key);
void info_forward_word(window *win, int count, int key);
void info_backward_word(window *win, int count, int key);
void info_move_to_window_line(window *win, int count, int key);
// Declared beside the motion commands but stored in the table at index 68, right after
// info_move_to_window_line at 67. Moving a declaration here changes no action code; moving a table
// entry does.
void info_redraw_display(window *win, int count, int key);

// Scrolling, the top line and the walk through the node structure.
void info_global_next_node(window *win, int count, int key);
void info_global_prev_node(window *win, int count, int key);
// Acts on the window it is given, which need not be the active one: ea_scroll_completions_window
// passes the completions window while the echo area stays active.
void info_scroll_forward(window *win, int count, int key);
void info_scroll_forward_set_window(window *win, int count, int key);
void info_scroll_forward_page_only(window *win, int count, int key);
void info_scroll_forward_page_only_set_window(window *win, int count, int key);
void info_scroll_backward(window *win, int count, int key);
void info_scroll_backward_set_window(window *win, int count, int key);
void info_scroll_backward_page_only(window *win, int count, int key);
void info_scroll_backward_page_only_set_window(window *win, int count, int key);
void info_beginning_of_node(window *win, int count, int key);
void info_end_of_node(window *win, int count, int key);
void info_down_line(window *win, int count, int key);
void info_up_line(window *win, int count, int key);
void info_scroll_half_screen_down(window *win, int count, int key);
void info_scroll_half_screen_up(window *win, int count, int key);

// Windows.
void info_next_window(window *win, int count, int key);
void info_prev_window(window *win, int count, int key);
void info_split_window(window *win, int count, int key);
void info_delete_window(window *win, int count, int key);
void info_keep_one_window(window *win, int count, int key);
void info_scroll_other_window(window *win, int count, int key);
void info_scroll_other_window_backward(window *win, int count, int key);
void info_grow_window(window *win, int count, int key);
void info_tile_windows(window *win, int count, int key);
void info_toggle_wrap(window *win, int count, int key);
void info_toggle_regexp(window *win, int count, int key);

// Node navigation.
void info_next_node(window *win, int count, int key);
void info_prev_node(window *win, int count, int key);
void info_up_node(window *win, int count, int key);
void info_last_node(window *win, int count, int key);
void info_first_node(window *win, int count, int key);
void info_goto_node(window *win, int count, int key);
void info_menu_sequence(window *win, int count, int key);
void info_goto_invocation_node(window *win, int count, int key);
void info_man(window *win, int count, int key);
void info_top_node(window *win, int count, int key);
void info_dir_node(window *win, int count, int key);
void info_history_node(window *win, int count, int key);
void info_kill_node(window *win, int count, int key);
void info_view_file(window *win, int count, int key);

// Menus and cross references.
void info_last_menu_item(window *win, int count, int key);
void info_menu_digit(window *win, int count, int key);
void info_menu_item(window *win, int count, int key);
void info_xref_item(window *win, int count, int key);
void info_find_menu(window *win, int count, int key);
void info_visit_menu(window *win, int count, int key);
void info_move_to_prev_xref(window *win, int count, int key);
void info_move_to_next_xref(window *win, int count, int key);
void info_select_reference_this_line(window *win, int count, int key);

// Printing nodes.
void info_print_node(window *win, int count, int key);

// Searching.
void info_search_case_sensitively(window *win, int count, int key);
void info_search(window *win, int count, int key);
void info_search_backward(window *win, int count, int key);
void info_search_next(window *win, int count, int key);
void info_search_previous(window *win, int count, int key);

// Incremental search.
void isearch_forward(window *win, int count, int key);
// Has the same help text in the table as isearch_forward, so only the command names
// "isearch-forward" and "isearch-backward" tell the two apart for the user.
void isearch_backward(window *win, int count, int key);

// The command loop: abort, quit, numeric arguments, lower-case keys.
void info_abort_key(window *win, int count, int key);
void info_quit(window *win, int count, int key);
// Depends on the key argument to find what to run, so a caller that invokes it by hand must pass
// the real key and not a placeholder.
void info_do_lowercase_version(window *win, int count, int key);
void info_add_digit_to_numeric_arg(window *win, int count, int key);
void info_universal_argument(window *win, int count, int key);
// The table's help text calls this internal to universal-argument, yet it has its own entry at
// index 73 and so takes up an action code like the others.
void info_numeric_arg_digit_loop(window *win, int count, int key);

// The echo-area line editor.
void ea_forward(window *win, int count, int key);
void ea_backward(window *win, int count, int key);
void ea_beg_of_line(window *win, int count, int key);
void ea_end_of_line(window *win, int count, int key);
void ea_forward_word(window *win, int count, int key);
void ea_backward_word(window *win, int count, int key);
void ea_delete(window *win, int count, int key);
void ea_rubout(window *win, int count, int key);
// In a completing read an abort arrives as an answer without a value, which ends the read even
// when a match from the list is required.
void ea_abort(window *win, int count, int key);
// Ending the line does not settle a forced read: info_read_completing_internal checks the text
// afterwards and reads again if it names no single match.
void ea_newline(window *win, int count, int key);
void ea_quoted_insert(window *win, int count, int key);
// The key is the byte to insert. Completion inserts a whole label through this routine with count
// 1 for each byte, so a character of three bytes takes three calls. The completion commands also
// fall back to it when their key should stand for itself.
void ea_insert(window *win, int count, int key);
void ea_tab_insert(window *win, int count, int key);
void ea_transpose_chars(window *win, int count, int key);
void ea_yank(window *win, int count, int key);
void ea_yank_pop(window *win, int count, int key);
void ea_kill_line(window *win, int count, int key);
void ea_backward_kill_line(window *win, int count, int key);
void ea_kill_word(window *win, int count, int key);
void ea_backward_kill_word(window *win, int count, int key);

// Completion in the echo area.
void ea_possible_completions(window *win, int count, int key);
// Completes the typed text to the common prefix of its matches; invoked twice in a row it lists
// the matches instead, or for a space may insert the space. Without a completion list it inserts
// the key.
void ea_complete(window *win, int count, int key);
// Ignores its window argument. It scrolls the window showing "*Completions*", or the calling
// window if there is none, and does nothing when neither exists.
void ea_scroll_completions_window(window *win, int count, int key);

// Help and key documentation.
void info_get_help_window(window *win, int count, int key);
void info_get_info_help_node(window *win, int count, int key);
void describe_key(window *win, int count, int key);
void info_where_is(window *win, int count, int key);

// Commands by name, screen height and user variables.
void describe_command(window *win, int count, int key);
void info_execute_command(window *win, int count, int key);
void set_screen_height(window *win, int count, int key);
void describe_variable(window *win, int count, int key);
// Index 112, the last command in the table, although it is declared here before the index
// commands, which hold 104 to 107. New commands go after it in the table, wherever they are
// declared here.
void set_variable(window *win, int count, int key);

// Indices and apropos.
void info_index_search(window *win, int count, int key);
void info_next_index_match(window *win, int count, int key);
void info_index_apropos(window *win, int count, int key);
void info_virtual_index(window *win, int count, int key);

// Footnotes and the visited-nodes menu.
void list_visited_nodes(window *win, int count, int key);
void select_visited_node(window *win, int count, int key);
// Index 110 in the table, followed there only by the two variable commands at 111 and 112 and the
// null entry.
void info_show_footnotes(window *win, int count, int key);

// The entry points of command files that the program entry runs outside the
// command loop: writing nodes without a terminal (dump) and the index search
// of the command line (indices).

// Writes the nodes NODENAMES of FILENAME (none: the dir) to OUTPUT ("-" is
// standard output), each followed by its menu subnodes when SUBNODES is set.
// Returns the exit status: 1 when the output cannot be created or written.
int dump_nodes_to_file(const char *filename, std::span<const char *const> nodenames,
                       const char *output, int subnodes);
// The same for one node, looked up again by name in its main file. A dump ends
// with "Done." only when it succeeded; it fails (1) when a write fails or when
// it wrote no node because none could be found. SIGXFSZ is ignored while it
// writes, so that a file size limit is reported as a failed write.
int dump_node_to_file(const node *n, const char *output, int subnodes);
// The output road when the command line led to an error instead of a node:
// shows the error, writes nothing and returns the exit status 1.
int dump_error_node(const node *error_node);

// 1 when an entry of the window's file has a label equal to STRING or
// containing it in any case; 0 also for no string or no index.
int index_entry_exists(window *win, const char *string);
// Starts an index search for STRING, or (no or empty STRING) for what the
// user answers to "Index entry: ".
void do_info_index_search(window *win, int count, const char *string);
// --apropos: one line per match on standard output, or the error report.
void info_apropos(const char *string);
