// Texts of the nodes the reader builds itself (help, completions, footnotes,
// menus of visited nodes): a registry that keeps each text while some window
// history can still show it, and lets it go at the next registration after
// that.
#pragma once

#include <memory>

#include "info/document/filesys.h"

// The window histories belong to the session; it installs this once a history
// exists.  The walker calls visit(closure, text) with the text pointer of
// every node entry of every history.  While it is null no history exists and
// nothing is collected.
using gc_text_visitor = void (*)(void *closure, const char *text);
extern void (*gc_walk_history_texts_hook)(gc_text_visitor visit, void *closure);

// Collects (gc_pointers), then registers the block; the registry holds it from
// now on.  A node's text is "in" the block when it points at the block's first
// byte.  A null block or one already registered is not added again.
void add_gcable_pointer(std::shared_ptr<file_text> block);

// Drops every registered block that no history entry's text points at; the
// blocks in use stay registered.
void gc_pointers();

// Blocks registered now.
size_t gcable_pointer_count();
