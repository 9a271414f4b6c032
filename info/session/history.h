// Window histories: for every window that has shown a node, the nodes it
// showed in order with the top line and cursor of each, and which one it shows
// now.  info_set_node_of_window is the one way commands show a node in a
// window and record it.
#pragma once

#include <memory>
#include <vector>

struct node;
struct window;

// One record per window that has shown a node.  A node record may stand in
// several histories (and several times in one); it lives as long as some
// entry refers to it.
struct window_history {
  window *win = nullptr;                    // not owned
  std::vector<std::shared_ptr<node>> nodes; // in the order shown
  std::vector<int> pagetops;                // parallel to nodes
  std::vector<long> points;                 // parallel to nodes
  int current = 0;                          // entry shown now
  int nodes_index = 0;                      // entries in use (nodes.size())
};

// Every record, in order of creation.
extern std::vector<std::unique_ptr<window_history>> info_windows;

// The record of the window, or null.
window_history *get_info_window_of_window(const window *win);

// Adds an entry for N (which the window already shows) with the window's
// present top line and point, creating the window's record when it has none.
// Nothing is added when the current entry already shows the same node text at
// the same position.
void remember_window_and_node(window *win, std::shared_ptr<node> n);

// Stores the window's top line and point into its current entry when that
// entry is the node the window shows.
void set_remembered_pagetop_and_point(window *win);

// Shows N in the window and records it; with REMEMBER the position of the
// node being left is saved first.
void info_set_node_of_window(int remember, window *win, std::shared_ptr<node> n);

// Removes the window's record; its node records go when nothing else refers
// to them.  Checks afterwards that every record still has its window.
void forget_window_and_nodes(window *win);

// Aborts the program when a record's window is not in the window list.
void consistency_check_info_windows();

// The shared record of the node the window shows (its current history entry),
// or null when the window has no record or shows another node.
std::shared_ptr<node> window_shared_node(const window *win);
