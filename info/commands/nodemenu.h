// The menu of every node in every window history, the internal node
// "*Node Menu*", and the choice of one of those nodes by name.
#pragma once

#include <memory>
#include <string>

struct node;

extern const char *nodemenu_nodename; // "*Node Menu*"

// The column heading of the menu (translated).
const char *nodemenu_format_info();

// The menu line of one node: "* (file)node::", its line count, its size and
// the file that holds it, in fixed columns.
std::string format_node_info(const node *n);

// Line order of the menu: ignoring case.
int compare_strings(const void *a, const void *b);

// A new unnamed node holding the menu of visited nodes, or none when no
// window has a history. Nodes the predicate rejects are left out.
using visited_node_predicate = bool (*)(const node *n);
std::unique_ptr<node> get_visited_nodes(visited_node_predicate keep);
