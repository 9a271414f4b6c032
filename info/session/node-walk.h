// The walk through the document structure (menus, Next, Up, Prev) that
// scrolling, cursor motion and reference motion fall back on when they run
// off an end of a node, and the user variables that choose its manner.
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
