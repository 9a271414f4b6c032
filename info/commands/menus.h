// The menu items and cross references of the node in a window: selecting one
// by its digit, by name or from point's line, moving point to the menu, one
// window per menu item, and moving point from reference to reference (on into
// other nodes of the document when the node has no more). The commands
// themselves are declared with every other command in commands.h.
#pragma once

#include "info/document/info-utils.h"

struct node;
struct window;

// A one-element list holding a copy of the reference of LIST nearest to
// OFFSET (one that holds the offset, else the least distance from the start
// of its "*Note" or from the end of its label, a later one on a tie); empty
// for an empty list.
reference_list nearest_xref(const reference_list &list, long offset);

// Builds the menu items or the cross references of a node.
using reference_list_builder = reference_list (*)(const node *n);

// Selects a menu item (BUILDER info_menu_of_node) or a cross reference
// (info_xrefs_of_node) of the window's node: the one on point's line without
// ASK, else the one named in the echo area, offering that one as default.
void info_menu_or_ref_item(window *win, int count, int key, reference_list_builder builder,
                           int ask);

// Moves point to the next (DIR 1) or previous (DIR -1) menu item or cross
// reference of the node, wrapping round while cursor-movement-scrolls is off.
// 0 when point moved, or when the node has none and cursor-movement-scrolls
// is off (after a message); 1 when the caller should go on in the next or
// previous node.
int info_move_to_xref(window *win, int count, int key, int dir);
