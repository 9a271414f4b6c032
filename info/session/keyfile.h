// The user key file: found through KEYFORGE or HOME, read once while the
// keymaps are built, checked, and split into its sections (Info-window keys,
// echo-area keys, variable settings). fetch_user_maps, section_to_vars and
// the user_* section records are declared with the keymaps (infomap.h).
#pragma once

#include <sys/types.h>

#include "info/session/infomap.h"

// Largest key file accepted, in bytes.
constexpr off_t keyfile_max_size = 100 * 1024;

// The file's size, found by seeking to its end and back; 0 when seeking fails.
off_t filesize(int fd);

// Reads a two-byte base-64 length (low digit first) at *POSITION and advances
// past it; -1, position unchanged, when either byte is 64 or more.
int getint(const unsigned char **position);
