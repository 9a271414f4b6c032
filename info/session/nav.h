// Following menus from node to node: the path of menu items that the command line
// (and menu-sequence) names, the menu entry for a label, and the "(file)node"
// form of a node that messages show.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "info/document/info-utils.h"

struct node;

// "(file)node" with the last path component of the node's main file (its
// split_parent, else its source_path); the bare name for a node without a file.
std::string node_printed_rep(const node *n);

// Follows each of NAMES as a menu item, one after the other, from INITIAL.
// Returns the last node reached: on failure the node in which the failing name
// was looked up, with *ERROR_NODE (when given) set to a message node saying
// why; *ERROR_NODE is reset first. The first name ever followed in the run may
// also name a file (its Top node) or, once man pages exist, a man page.
std::unique_ptr<node> info_follow_menus(std::unique_ptr<node> initial,
                                        std::span<const char *const> names,
                                        std::unique_ptr<node> *error_node);

// The menu entry for LABEL: an exact label; else, unless EXACT, the first label
// equal to it in any case, else the LAST label that begins with it in any case.
reference *entry_in_menu(const char *label, const reference_list &menu, int exact);
