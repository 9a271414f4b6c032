// Writing nodes without a terminal: the stored text of chosen nodes, and
// optionally of the nodes their menus name, to a file or standard output.
#pragma once

#include <cstdio>

struct node;

// Writes one node of FILENAME and, with SUBNODES, depth first the nodes its menu
// names in the same file; no node is written twice in one dump, and the menus
// of nodes whose name contains "index" (any case) are not followed.
void dump_node_to_stream(const char *filename, const char *nodename, FILE *stream, int subnodes);
// Starts a new dump: no node written yet.
void initialize_dumping();
// Writes the node's stored bytes; false (and the error remembered for the
// dump's end) when the write fails.
bool write_node_to_stream(const node *n, FILE *stream);
