// Footnotes of a node gathered into the internal node "*Footnotes*", shown in
// a window of their own below the others, on request or after every change of
// node while automatic-footnotes is on.
#pragma once

#include <memory>

struct node;
struct window;

extern const char *footnote_nodename; // "*Footnotes*"
// User variable automatic-footnotes.
extern int auto_footnotes_p;

// The first window showing the internal footnotes node, or none.
window *find_footnotes_window();

// A new footnotes node for N (heading, then the footnote text), or none when
// N has no footnotes.
std::unique_ptr<node> make_footnotes_node(const node *n);

// Brings the footnotes window up to date for WIN's node: 0 footnotes shown
// (or WIN is the footnotes window), 1 the node has none (a footnotes window is
// removed), 2 no room for a footnotes window.
int info_get_or_remove_footnotes(window *win);
