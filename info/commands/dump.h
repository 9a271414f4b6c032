// Writing nodes without a terminal: the stored text of chosen nodes, and
// optionally of the nodes their menus name, to a file or standard output.
#pragma once

#include <csignal>
#include <cstdio>
#include <span>

struct node;
struct window;
struct file_buffer;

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
// Writes one node of FILENAME and, with SUBNODES, depth first the nodes its menu
// names in the same file; no node is written twice in one dump, and the menus
// of nodes whose name contains "index" (any case) are not followed.
void dump_node_to_stream(const char *filename, const char *nodename, FILE *stream, int subnodes);
// Starts a new dump: no node written yet.
void initialize_dumping();
// Writes the node's stored bytes; false (and the error remembered for the
// dump's end) when the write fails.
bool write_node_to_stream(const node *n, FILE *stream);

// Ignores a signal while the object lives, then gives the signal its previous
// action back: SIGXFSZ while nodes are written, so that a file size limit
// makes a failed write instead of ending the reader; SIGPIPE while a command
// that may stop reading is written to.
class ignored_signal {
public:
  explicit ignored_signal(int sig);
  ~ignored_signal();
  ignored_signal(const ignored_signal &) = delete;
  ignored_signal &operator=(const ignored_signal &) = delete;

private:
  int sig_;
  struct sigaction previous_ {};
};

// The file buffer of the node a window shows; none without node or file.
file_buffer *file_buffer_of_window(const window *win);
