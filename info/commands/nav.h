// The navigation commands (their routines are declared with every other
// command in commands.h; the node selection they use is the core's,
// node-select.h) and the killing of a window's node.
#pragma once

#include <optional>
#include <string>

struct window;

// Removes the window's current history entry when it shows the node NAME and
// shows the entry before it (or, for a window left with no entry, a node of
// the next window's history). No NAME: the question was aborted.
void kill_node(window *win, const char *name);

// Asks for the name of a node to kill, offering the nodes of every window and
// defaulting to the active window's node; none when the question was aborted.
std::optional<std::string> read_nodename_to_kill(window *win);
