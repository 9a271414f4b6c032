// The merged dir node: the first time the dir file is asked for, the menus of every other
// "dir" and "localdir" file in the directories of the search path are appended to its menu.
#pragma once

#include <sys/stat.h>

#include <cstddef>

#include "info/document/nodes.h"
#include "info/document/search.h"

// Names merged from each directory of the search path, in this order.
extern const char *const dirs_to_add[]; // "dir", "localdir", null

// Merges the dir files of the search path into the buffer of `dirname`, once per buffer.
void maybe_build_dir_node(const char *dirname);
// 1 (and the file is recorded) when its {device, inode} pair was not seen before, else 0.
// A pair with inode 0 never matches.
int new_dir_file_p(const struct stat *info);
// Appends the menu items of a dir file's text to the menu of the merged buffer.
void add_menu_to_file_buffer(const char *contents, size_t size, file_buffer *fb);
// Inserts `count` bytes into the buffer's text at binding->start.
void insert_text_into_fb_at_binding(file_buffer *fb, const search_binding *binding,
                                    const char *text, size_t count);
