// Keymaps: dense 256-entry arrays indexed by one key byte, each entry a command
// or a nested map for a prefix key; the two root maps (Info windows and echo
// area), the binding rules that keep each command's key list in step, the key
// table byte format and the built-in key tables.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "info/session/doc.h"

constexpr unsigned char keymap_entry_command = 0;
constexpr unsigned char keymap_entry_keymap = 1;
constexpr int keymap_size = 256;

// One slot of a keymap. Meta keys are the bytes 0x80-0xFF of the same map;
// special keys are bound as the byte strings the terminal sends for them.
struct keymap_entry {
  unsigned char kind = keymap_entry_command;
  command *function = nullptr;         // keymap_entry_command: the command, or null (unbound)
  std::unique_ptr<keymap_entry[]> map; // keymap_entry_keymap: the nested map (256 entries), owned
};

// A keymap is an array of keymap_size entries; windows point at its first one.
using keymap = keymap_entry *;
using keymap_ptr = std::unique_ptr<keymap_entry[]>;

// The root maps, built once by initialize_info_keymaps; null before that.
extern keymap info_keymap;
extern keymap echo_area_keymap;

// A new map with nothing bound except 'A'-'Z' and their meta forms, which run
// do-lowercase-version.
keymap_ptr keymap_make_keymap();

// Binds the NUL-terminated KEYSEQ under the root MAP to ENTRY's command (or to
// none). A longer sequence replaces a command bound to one of its prefixes, a
// shorter one discards every binding below it; the key lists of the commands
// concerned follow. Returns 0 (and does nothing) for a null or empty KEYSEQ.
int keymap_bind_keyseq(keymap map, const char *keyseq, const keymap_entry *entry);

// Frees the map OWNER holds and every map nested in it, first removing each
// bound command's record of the sequence that leads to its slot (under ROOT,
// or under the map itself when ROOT is null). Nothing happens for a null map.
void keymap_discard_keymap(keymap_ptr &owner, keymap root);

// The record, under ROOT, of the sequence that ends at MAP[KEY] for the command
// bound there; null when the slot holds no command or no record leads there.
command_keyseq *find_function_keyseq(keymap map, int key, keymap root);

// Adds a record (copy of KEYSEQ, ROOT) in front of CMD's key list / removes the
// first record equal to both. Neither touches no command, do-lowercase-version
// or echo-area-insert, whose keys are implicit.
void add_function_keyseq(command *cmd, const char *keyseq, keymap root);
void remove_function_keyseq(command *cmd, const char *keyseq, keymap root);

// Deep copy of MAP: nested maps copied, commands shared, and each copied slot's
// key record duplicated under NEW_ROOT (under the new map when NEW_ROOT is null).
keymap_ptr keymap_copy_keymap(keymap map, keymap root, keymap new_root);

// Key table byte format: byte 0 a suppress flag, then records of key bytes
// (nonzero), a NUL and an action byte (an index of function_doc_array; 113 or
// more unbinds the key). A byte whose low seven bits are 0x0B (C-k) followed by
// a code 1-10 stands for the terminal's string of a special key (meta bit
// carried onto every byte); any other code, or a 0x0B at the end, is a literal
// C-k.
constexpr unsigned char special_key_escape = 0x0B;
constexpr unsigned char special_key_literal = 40; // code that stands for C-k itself

// Expands one key sequence of LENGTH bytes into BUFFER (SIZE bytes, NUL
// included; bytes that do not fit are dropped). Returns 0 when it names a
// special key the terminal has no string for, else 1.
int decode_keys(const unsigned char *source, size_t length, char *buffer, size_t size);

// Binds every record of a key table into MAP. An incomplete last record is
// reported through info_error; the records before it stay bound. Returns 1
// when the suppress flag is 0, else 0.
int section_to_keymaps(keymap map, const unsigned char *section, size_t length);

// Builds both root maps: printable bytes insert themselves in the echo area,
// then the user key file is read, the built-in tables (default or vi-like, as
// vi_keys_p says) are bound unless the file suppresses them, then the file's
// own bindings and variable settings are applied.
void initialize_info_keymaps();

// The built-in key tables, kept readable: one row per command, its sequences
// separated by "; ", the keys of a sequence by blanks, in the notation of the
// key documentation (C-a, M-x, ESC, TAB, LFD, RET, SPC, DEL, {Right}, {Left},
// {Up}, {Down}, {PgUp}, {PgDn}, {Home}, {End}, {Delete}, {Insert}, or a
// printable character for itself). Each command's sequences are bound in the
// order given, so the last one is the first its key list shows.
struct builtin_key_row {
  const char *command_name;
  const char *keys;
};
struct builtin_key_table {
  const builtin_key_row *rows;
  size_t row_count;
};
extern const builtin_key_table default_vellum_like_info_keys;
extern const builtin_key_table default_vellum_like_ea_keys;
extern const builtin_key_table default_vi_like_info_keys;
extern const builtin_key_table default_vi_like_ea_keys;

// The table in the key table byte format, suppress flag 0.
std::string builtin_key_section(const builtin_key_table &table);

// Provided by the user key file reader: fetch_user_maps reads and checks the
// file and records its sections (a length of 0 when absent); section_to_vars
// applies the variable section.
extern const unsigned char *user_info_keys;
extern unsigned user_info_keys_len;
extern const unsigned char *user_ea_keys;
extern unsigned user_ea_keys_len;
extern const unsigned char *user_vars;
extern unsigned user_vars_len;
int fetch_user_maps();
void section_to_vars(const unsigned char *section, unsigned length);
