// Printing the node of a window: its stored bytes piped to the print command
// the user chose (INFO_PRINT_COMMAND, else lpr), or written to a file when the
// command is ">FILE".
#pragma once

struct node;

// Sends the node's stored bytes to the print command; reports through
// info_error what happens.
void print_node(const node *n);
