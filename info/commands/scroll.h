// Which screen line of its node a window shows at the top, keeping point in
// view, the paging and line-scrolling commands, and the walk through the
// document structure (menus, Next, Up, Prev) that scrolling and cursor motion
// fall back on when they run off an end of a node.
#pragma once

struct window;
struct node;

// What a scrolling command does at the end of a node (user variables
// scroll-behaviour and scroll-behavior).
constexpr int scroll_behaviour_continuous = 0;
constexpr int scroll_behaviour_next_only = 1;
constexpr int scroll_behaviour_page_only = 2;
extern int info_scroll_behaviour;

// What the Continuous walk does at the last node of a document (user variable
// scroll-last-node).
constexpr int scroll_last_node_stop = 0;
constexpr int scroll_last_node_scroll = 1;
constexpr int scroll_last_node_top = 2;
extern int scroll_last_node;

// Whether cursor and cross-reference motion walk on into other nodes (user
// variable cursor-movement-scrolls).
extern int cursor_movement_scrolls_p;

// Page size set by the set-window scroll commands; 0 or less: unset.
extern int default_window_size;
// Half-screen scroll size set by a typed argument; 0 or less: unset.
extern int default_scroll_size;

// Makes screen line `desired` (kept within the node's lines) the window's top
// line, moving point onto it when point left the window, and scrolls the
// terminal rows that stay visible when that is worth it.
void set_window_pagetop(window *win, int desired);

// Brings point's line into view, draws the window at once when it is flagged
// and puts the terminal cursor at point.
void info_show_point(window *win);

// The next or previous node of the document structure in the given manner
// (scroll_behaviour_*). 0 when the window now shows another node; nonzero
// when it stays, after a message. A walk that comes back to a node it already
// passed stops: forward it is taken back (the window and its history as they
// were), backward the window keeps the node reached; both say "No more nodes
// within this document." and give nonzero.
int forward_move_node_structure(window *win, int behaviour);
int backward_move_node_structure(window *win, int behaviour);

// Held by a command that may walk many times (a count): while one is held,
// a walk that reaches a node which an earlier walk of the command reached, or
// the node the command started from, is taken back and stops the command, so
// that structures leading round in a circle end.
class walk_scope {
public:
  walk_scope();
  ~walk_scope();
  walk_scope(const walk_scope &) = delete;
  walk_scope &operator=(const walk_scope &) = delete;
};

// 1 when the node is the last of its document: no usable Next pointer, and an
// Up pointer that is missing, leads to a dir file, or names "Top".
int last_node_p(const node *n);

// The paging step of the scroll commands.
void _scroll_forward(window *win, int count, int key, int behaviour);
void _scroll_backward(window *win, int count, int key, int behaviour);
