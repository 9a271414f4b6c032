// Keymaps, binding, the key table byte format and the built-in key tables.
#include "info/session/infomap.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <libintl.h>
#include <string_view>

#include "info/screen/terminal.h"
#include "info/session/info.h"

// Turns key sequences into walks through 256-slot tables and keeps, on each command, a list of the
// sequences that reach it. Readable built-in rows are first packed into the byte records a user
// key file also uses, so both pass through one parser that expands special keys and binds under a
// root map. Slots and key lists must change together: old records are looked up and dropped while
// the slot still leads to them. Records name their root by address, which keeps the two root maps
// apart. The last binding of a sequence wins, so start-up goes from self-inserting characters to
// built-in tables to the user's bindings.
#define _(text) gettext(text)

// Plain pointers into the arrays held by the two owners below. Their addresses also serve as the
// root identity stored in key records, so replacing a root array would orphan the records made
// under it.
keymap info_keymap = nullptr;
keymap echo_area_keymap = nullptr;

namespace {

// The root maps live for the whole run.
keymap_ptr info_keymap_owner;
keymap_ptr echo_area_keymap_owner;

// Both numbers are positions in function_doc_array and must follow it if its order changes; the
// code uses them without checking the command's name.
constexpr int action_do_lowercase_version = 70;
constexpr int action_echo_area_insert = 85;

// Commands whose keys are implicit and never recorded.
bool keys_are_implicit(const command *cmd) {
  // Commands are compared by address, so this works for pointers into function_doc_array itself
  // and not for a copy of an entry.
  return cmd == &function_doc_array[action_do_lowercase_version] ||
         cmd == &function_doc_array[action_echo_area_insert];
}

// Where char is signed, a meta byte would be a negative index: 0xC1 would read as -63. The cast
// gives slot 193 instead.
unsigned char byte_at(const char *s, size_t i) {
  return static_cast<unsigned char>(s[i]);
}

// Drops the records of every command bound in MAP or below, walking from ROOT
// while MAP is still attached to it.
void forget_bindings(keymap map, keymap root) {
  // One lookup per slot is enough for bindings made by keymap_bind_keyseq, which removes a slot's
  // old record before adding a new one. Slots whose command has implicit keys yield no record and
  // are passed over.
  for (int c = 0; c < keymap_size; c++) {
    keymap_entry &e = map[c];
    if (e.kind == keymap_entry_keymap) {
      if (e.map) forget_bindings(e.map.get(), root);
    } else if (e.function) {
      if (command_keyseq *k = find_function_keyseq(map, c, root)) {
        // The text is copied because the record that holds it is destroyed by the removal.
        std::string seq = k->keyseq;
        remove_function_keyseq(e.function, seq.c_str(), root);
      }
    }
  }
}

// Copies one level and recurses for prefix keys. ROOT is where the source records start, and the
// copied records go to NEW_ROOT or, failing that, to TOP_COPY. The source must still be reachable
// from ROOT, or its slots are copied without their key records.
keymap_ptr copy_map(keymap map, keymap root, keymap new_root, keymap top_copy) {
  keymap_ptr copy = std::make_unique<keymap_entry[]>(keymap_size);
  // Only the outermost call arrives with no TOP_COPY, so its array becomes the root for all
  // levels. A nested map that named itself as root would file "ESC a" under an array where the
  // walk from ESC leads nowhere.
  if (!top_copy) top_copy = copy.get();
  for (int c = 0; c < keymap_size; c++) {
    const keymap_entry &e = map[c];
    copy[c].kind = e.kind;
    if (e.kind == keymap_entry_keymap) {
      if (e.map) copy[c].map = copy_map(e.map.get(), root, new_root, top_copy);
    } else if (e.function) {
      copy[c].function = e.function;
      if (command_keyseq *k = find_function_keyseq(map, c, root)) {
        std::string seq = k->keyseq;
        // The full sequence from the root is recorded, not just the last byte, because
        // find_function_keyseq replays it from the root.
        add_function_keyseq(e.function, seq.c_str(), new_root ? new_root : top_copy);
      }
    }
  }
  return copy;
}

// The codes follow the order of the specials list in append_notation_key, where the code is the
// list index plus one: "{Up}" is index 2 and code 3 in both places. A change to one has to be made
// in the other. The strings are read at the time of the call, so the terminal's capabilities must
// be set before tables are bound.
const char *special_key_string(int code) {
  switch (code) {
  case 1:
    return term_kr;
  case 2:
    return term_kl;
  case 3:
    return term_ku;
  case 4:
    return term_kd;
  case 5:
    return term_kP;
  case 6:
    return term_kN;
  case 7:
    return term_kh;
  case 8:
    return term_ke;
  case 9:
    return term_kx;
  case 10:
    return term_ki;
  }
  return nullptr;
}

// One blank-separated key of the table notation, appended to OUT in the byte
// format. False for a key the notation does not know.
bool append_notation_key(std::string_view key, std::string &out) {
  unsigned char meta = 0;
  // The size test demands something after the prefix. "M--" therefore becomes meta plus "-", or
  // 0xAD, and "M-C-v" becomes meta plus "C-v", or 0x96.
  if (key.size() > 2 && key.substr(0, 2) == "M-") {
    meta = 0x80;
    key.remove_prefix(2);
  }
  static const struct {
    const char *name;
    unsigned char byte;
  } named[] = {{"ESC", 0x1b}, {"TAB", 0x09}, {"LFD", 0x0a},
               {"RET", 0x0d}, {"SPC", 0x20}, {"DEL", 0x7f}};
  for (const auto &n : named)
    if (key == n.name) {
      out += static_cast<char>(n.byte | meta);
      return true;
    }
  static const char *const specials[] = {"{Right}", "{Left}", "{Up}",  "{Down}",   "{PgUp}",
                                         "{PgDn}",  "{Home}", "{End}", "{Delete}", "{Insert}"};
  for (int i = 0; i < 10; i++)
    if (key == specials[i]) {
      // The meta bit is put on the escape byte alone; decode_keys later spreads it over the
      // terminal's string. "M-{Left}" gives 0x8B 0x02.
      out += static_cast<char>(special_key_escape | meta);
      out += static_cast<char>(i + 1);
      return true;
    }
  unsigned char byte;
  // Control notation takes a lower-case letter only: "C-x" is 'x' - 'a' + 1 = 24, or 0x18. "C-X"
  // or "C-^" fits neither this form nor the single-character one and is refused.
  if (key.size() == 3 && key.substr(0, 2) == "C-" &&
      std::islower(static_cast<unsigned char>(key[2])))
    byte = static_cast<unsigned char>(key[2] - 'a' + 1);
  else if (key.size() == 1 && key[0] > 0x20 && key[0] < 0x7f)
    byte = static_cast<unsigned char>(key[0]);
  else
    return false;
  out += static_cast<char>(byte | meta);
  // C-k is the escape byte; a code outside 1-10 makes it stand for itself.
  if (byte == special_key_escape) out += static_cast<char>(special_key_literal);
  return true;
}

// One "; "-separated sequence of the notation in the byte format; false when
// a key is unknown.
bool notation_to_bytes(std::string_view sequence, std::string &out) {
  // OUT is reused between sequences, so it starts empty. After a false return it may hold the keys
  // converted before the bad one and should not be used.
  out.clear();
  while (!sequence.empty()) {
    size_t blank = sequence.find(' ');
    std::string_view key = sequence.substr(0, blank);
    // Two blanks in a row give an empty key and reject the whole sequence, while one trailing
    // blank merely ends the loop.
    if (key.empty() || !append_notation_key(key, out)) return false;
    if (blank == std::string_view::npos) break;
    sequence.remove_prefix(blank + 1);
  }
  return !out.empty();
}

// The search is linear and returns the first match, or -1 for an unknown name. The index is later
// stored in a single byte, so commands named in the tables must sit below 256.
int action_of(const char *name) {
  for (int i = 0; i < function_doc_count; i++)
    if (std::strcmp(function_doc_array[i].name, name) == 0) return i;
  return -1;
}

// Arrow keys appear both as "{Down}" and as literal "ESC O B" and "ESC [ B", so they still work
// when the terminal gives no string for the key and that record is skipped. Upper-case letters
// without a row keep running do-lowercase-version; a row such as "R" replaces that.
const builtin_key_row default_vellum_like_info_keys_rows[] = {
    {"next-line", "C-n; ESC O B; ESC [ B; ESC {Down}; ESC ESC O B; ESC ESC [ B; {Down}"},
    {"prev-line", "C-p; ESC O A; ESC [ A; ESC {Up}; ESC ESC O A; ESC ESC [ A; {Up}"},
    {"end-of-line", "C-e"},
    {"beginning-of-line", "C-a"},
    {"forward-char", "C-f; {Right}; ESC O C; ESC [ C"},
    {"backward-char", "C-b; {Left}; ESC O D; ESC [ D"},
    {"forward-word", "ESC f; M-f; ESC {Right}; ESC ESC O C; ESC ESC [ C"},
    {"backward-word", "ESC b; M-b; ESC {Left}; ESC ESC O D; ESC ESC [ D"},
    {"global-next-node", "]"},
    {"global-prev-node", "["},
    {"scroll-forward", "{PgDn}; SPC"},
    {"scroll-forward-page-only", "C-v"},
    {"scroll-backward", "{PgUp}; {Delete}; DEL"},
    {"scroll-backward-page-only", "ESC v; M-v"},
    {"beginning-of-node", "b; ESC <; M-<; {Home}"},
    {"end-of-node", "e; ESC >; M->; {End}"},
    {"next-window", "C-x o"},
    {"split-window", "C-x 2"},
    {"delete-window", "C-x 0; x"},
    {"keep-one-window", "C-x 1"},
    {"scroll-other-window", "ESC C-v; M-C-v; ESC {PgDn}"},
    {"scroll-other-window-backward", "ESC {PgUp}"},
    {"grow-window", "C-x ^"},
    {"tile-windows", "C-x t"},
    {"toggle-wrap", "C-x w"},
    {"toggle-regexp", "R"},
    {"next-node", "n"},
    {"prev-node", "p"},
    {"up-node", "u"},
    {"last-node", ">"},
    {"first-node", "<"},
    {"last-menu-item", "0"},
    {"menu-digit", "1; 2; 3; 4; 5; 6; 7; 8; 9"},
    {"menu-item", "m"},
    {"xref-item", "f; r"},
    {"goto-node", "g"},
    {"menu-sequence", "G"},
    {"goto-invocation-node", "O"},
    {"top-node", "t"},
    {"dir-node", "d"},
    {"history-node", "l"},
    {"kill-node", "C-x k"},
    {"view-file", "C-x C-f; C-x C-v"},
    {"search-case-sensitively", "S"},
    {"search", "/; s"},
    {"search-next", "C-x n; }"},
    {"search-previous", "C-x N; {"},
    {"isearch-forward", "C-s"},
    {"isearch-backward", "C-r"},
    {"move-to-prev-xref", "ESC TAB; M-TAB"},
    {"move-to-next-xref", "TAB"},
    {"select-reference-this-line", "LFD; RET"},
    {"abort-key", "ESC C-g; M-C-g; C-x C-g; C-g"},
    {"move-to-window-line", "ESC r; M-r"},
    {"redraw-display", "C-l"},
    {"quit", "C-x C-c; q"},
    {"add-digit-to-numeric-arg",
     "ESC 0; ESC 1; ESC 2; ESC 3; ESC 4; ESC 5; ESC 6; ESC 7; ESC 8; ESC 9; ESC -; M-0; M-1; M-2; "
     "M-3; M-4; M-5; M-6; M-7; M-8; M-9; M--"},
    {"universal-argument", "C-u"},
    {"get-help-window", "C-h; ?; h"},
    {"get-info-help-node", "H"},
    {"execute-command", "ESC x; M-x"},
    {"index-search", "i"},
    {"next-index-match", ","},
    {"virtual-index", "I"},
    {"list-visited-nodes", "C-x C-b"},
    {"select-visited-node", "C-x b"},
    {"show-footnotes", "ESC C-f; M-C-f"},
};

// Some rows take over printable characters, such as "?" and SPC, which initialize_info_keymaps has
// already made self-inserting. Typing them literally then goes through echo-area-quoted-insert.
const builtin_key_row default_vellum_like_ea_keys_rows[] = {
    {"next-window", "C-x o"},
    {"redraw-display", "C-l"},
    {"add-digit-to-numeric-arg",
     "ESC 0; ESC 1; ESC 2; ESC 3; ESC 4; ESC 5; ESC 6; ESC 7; ESC 8; ESC 9; ESC -; M-0; M-1; M-2; "
     "M-3; M-4; M-5; M-6; M-7; M-8; M-9; M--"},
    {"universal-argument", "C-u"},
    {"echo-area-forward", "C-f; {Right}; ESC O C; ESC [ C"},
    {"echo-area-backward", "C-b; {Left}; ESC O D; ESC [ D"},
    {"echo-area-beg-of-line", "C-a; {Home}"},
    {"echo-area-end-of-line", "C-e; {End}"},
    {"echo-area-forward-word", "ESC f; M-f; ESC {Right}; ESC ESC O C; ESC ESC [ C"},
    {"echo-area-backward-word", "ESC b; M-b; ESC {Left}; ESC ESC O D; ESC ESC [ D"},
    {"echo-area-delete", "C-d"},
    {"echo-area-rubout", "C-h; DEL; {Delete}"},
    {"echo-area-abort", "ESC C-g; M-C-g; C-g"},
    {"echo-area-newline", "LFD; RET"},
    {"echo-area-quoted-insert", "C-q"},
    {"echo-area-tab-insert", "ESC TAB; M-TAB"},
    {"echo-area-transpose-chars", "C-t"},
    {"echo-area-yank", "C-y"},
    {"echo-area-yank-pop", "ESC y; M-y"},
    {"echo-area-kill-line", "C-k"},
    {"echo-area-backward-kill-line", "C-x DEL; C-x {Delete}"},
    {"echo-area-kill-word", "ESC d; M-d"},
    {"echo-area-backward-kill-word", "ESC DEL; M-DEL; ESC {Delete}"},
    {"echo-area-possible-completions", "ESC ?; M-?; ?"},
    {"echo-area-complete", "SPC; TAB"},
    {"echo-area-scroll-completions-window", "ESC C-v; M-C-v"},
};

// Bare digits build a numeric argument here, so menu items move to ESC and meta digits. Rows such
// as ": q" and "Z Z" turn ":" and "Z" into prefix keys; binding either one alone later would
// discard everything below it.
const builtin_key_row default_vi_like_info_keys_rows[] = {
    {"next-line", "j"},
    {"prev-line", "k"},
    {"beginning-of-line", "C-a"},
    {"global-next-node", "]"},
    {"global-prev-node", "["},
    {"scroll-forward", "{PgDn}; SPC"},
    {"scroll-forward-page-only", "C-f; C-v; f; F; ESC SPC; {Right}; ESC O C; ESC [ C"},
    {"scroll-forward-page-only-set-window", "z"},
    {"scroll-backward", "b; {PgUp}; DEL"},
    {"scroll-backward-page-only", "C-b; ESC v; {Left}; ESC O D; ESC [ D"},
    {"scroll-backward-page-only-set-window", "w"},
    {"beginning-of-node", "ESC <; ESC b; {Home}; ESC {Left}; ESC ESC O D; ESC ESC [ D"},
    {"end-of-node", "ESC >; ESC e; {End}"},
    {"down-line", "LFD; RET; C-e; C-n; e; ESC O B; ESC [ B; {Down}"},
    {"up-line", "C-k; C-p; C-y; y; ESC O A; ESC [ A; {Up}"},
    {"scroll-half-screen-down", "C-d; d"},
    {"scroll-half-screen-up", "C-u; u"},
    {"next-window", "C-x o"},
    {"split-window", "C-x 2"},
    {"delete-window", "C-x 0; x"},
    {"keep-one-window", "C-x 1"},
    {"scroll-other-window", "ESC C-v; ESC {PgDn}"},
    {"scroll-other-window-backward", "ESC DEL; ESC {PgUp}; ESC {Delete}"},
    {"grow-window", "C-x ^"},
    {"tile-windows", "C-x t"},
    {"toggle-wrap", "C-x w"},
    {"toggle-regexp", "R"},
    {"next-node", "C-x n; ESC {Down}; ESC ESC O B; ESC ESC [ B"},
    {"prev-node", "p; C-x p; ESC {Up}; ESC ESC O A; ESC ESC [ A"},
    {"up-node", "C-x u"},
    {"last-node", ">; G"},
    {"first-node", "<; g"},
    {"last-menu-item", "ESC 0; M-0"},
    {"menu-digit", "ESC 1; ESC 2; ESC 3; ESC 4; ESC 5; ESC 6; ESC 7; ESC 8; ESC 9; M-1; M-2; M-3; "
                   "M-4; M-5; M-6; M-7; M-8; M-9"},
    {"menu-item", "m; ESC m"},
    {"xref-item", "ESC f; C-x r; ESC {Right}; ESC ESC O C; ESC ESC [ C"},
    {"goto-node", "C-x g"},
    {"goto-invocation-node", "I; O; C-x I; C-x O"},
    {"top-node", "t; ESC t"},
    {"dir-node", "ESC d"},
    {"history-node", "'; l"},
    {"kill-node", "C-x k"},
    {"view-file", "E; : e; C-x C-f; C-x C-v"},
    {"search-case-sensitively", "S"},
    {"search", "/; s; ESC /; ESC n"},
    {"search-backward", "?; ESC ?; ESC N"},
    {"search-next", "n; }"},
    {"search-previous", "N; {"},
    {"isearch-forward", "C-s; ESC s"},
    {"isearch-backward", "ESC r"},
    {"move-to-prev-xref", "ESC TAB"},
    {"move-to-next-xref", "TAB"},
    {"select-reference-this-line", "ESC g; C-x LFD; C-x RET"},
    {"abort-key", "ESC C-g; C-x C-g; C-g"},
    {"redraw-display", "C-l; C-r; r"},
    {"quit", "Q; : q; : Q; Z Z; C-x C-c; q"},
    {"add-digit-to-numeric-arg", "0; 1; 2; 3; 4; 5; 6; 7; 8; 9; -"},
    {"echo-area-backward-kill-line", "C-x {Delete}"},
    {"get-help-window", "h; H"},
    {"get-info-help-node", "ESC h"},
    {"execute-command", "ESC x; M-x"},
    {"index-search", "i; C-x i"},
    {"next-index-match", ",; C-x ,"},
    {"virtual-index", "ESC I"},
    {"list-visited-nodes", "C-x C-b"},
    {"select-visited-node", "C-x b"},
    {"show-footnotes", "ESC C-f"},
};

// Zero is missing from the digit row because "ESC 0" and "M-0" go to the start of the line. Adding
// it there would have no effect, since the later row would bind over it.
const builtin_key_row default_vi_like_ea_keys_rows[] = {
    {"next-window", "C-x o"},
    {"redraw-display", "C-l"},
    {"add-digit-to-numeric-arg", "ESC 1; ESC 2; ESC 3; ESC 4; ESC 5; ESC 6; ESC 7; ESC 8; ESC 9; "
                                 "ESC -; M-1; M-2; M-3; M-4; M-5; M-6; M-7; M-8; M-9; M--"},
    {"echo-area-forward", "ESC h; M-h; C-f; {Right}; ESC O C; ESC [ C"},
    {"echo-area-backward", "ESC l; M-l; C-b; {Left}; ESC O D; ESC [ D"},
    {"echo-area-beg-of-line", "ESC 0; M-0; C-a; {Home}"},
    {"echo-area-end-of-line", "ESC $; M-$; C-e; {End}"},
    {"echo-area-forward-word", "ESC f; ESC w; M-f; M-w; ESC {Right}; ESC ESC O C; ESC ESC [ C"},
    {"echo-area-backward-word", "ESC b; M-b; ESC {Left}; ESC ESC O D; ESC ESC [ D"},
    {"echo-area-delete", "ESC x; M-x; C-d"},
    {"echo-area-rubout", "C-h; DEL; {Delete}"},
    {"echo-area-abort", "ESC C-g; M-C-g; C-g; C-u"},
    {"echo-area-newline", "LFD; RET"},
    {"echo-area-quoted-insert", "C-q; C-v"},
    {"echo-area-tab-insert", "ESC TAB; M-TAB"},
    {"echo-area-transpose-chars", "C-t"},
    {"echo-area-yank", "C-y"},
    {"echo-area-yank-pop", "ESC y; M-y"},
    {"echo-area-kill-line", "C-k"},
    {"echo-area-backward-kill-line", "C-x DEL; C-x {Delete}"},
    {"echo-area-kill-word", "ESC d; ESC X; ESC DEL; M-d; M-X; M-DEL; ESC {Delete}"},
    {"echo-area-backward-kill-word", "ESC C-h; M-C-h"},
    {"echo-area-possible-completions", "ESC ?; M-?; ?"},
    {"echo-area-complete", "SPC; TAB"},
    {"echo-area-scroll-completions-window", "ESC C-v; M-C-v"},
};
} // namespace

// The extern declarations in the header give these const objects external linkage; without them a
// const at this level would be private to the source file. std::size takes the row count from the
// array, so adding a row needs no other change.
const builtin_key_table default_vellum_like_info_keys = {
    default_vellum_like_info_keys_rows, std::size(default_vellum_like_info_keys_rows)};
const builtin_key_table default_vellum_like_ea_keys = {default_vellum_like_ea_keys_rows,
                                                       std::size(default_vellum_like_ea_keys_rows)};
const builtin_key_table default_vi_like_info_keys = {default_vi_like_info_keys_rows,
                                                     std::size(default_vi_like_info_keys_rows)};
const builtin_key_table default_vi_like_ea_keys = {default_vi_like_ea_keys_rows,
                                                   std::size(default_vi_like_ea_keys_rows)};

// make_unique value-initialises the array, so all slots start as unbound commands. The folding
// slots are written directly and leave no key records. Nested maps get them too, so "C-x K" can
// fold to "C-x k" unless it is bound itself.
keymap_ptr keymap_make_keymap() {
  keymap_ptr map = std::make_unique<keymap_entry[]>(keymap_size);
  command *lower = &function_doc_array[action_do_lowercase_version];
  for (int c = 'A'; c <= 'Z'; c++) {
    map[c].function = lower;
    // Setting the top bit gives the meta form: 'A' is 0x41 and its meta slot is 0xC1.
    map[c | 0x80].function = lower;
  }
  return map;
}

// Works backwards from a slot: it replays each of the command's recorded sequences from ROOT and
// accepts the one that ends at this slot. The slot must still hold the command, so callers look up
// before they overwrite it. The result belongs to the command and is gone once that record is
// removed.
command_keyseq *find_function_keyseq(keymap map, int key, keymap root) {
  if (key < 0 || key >= keymap_size) return nullptr;
  const keymap_entry &slot = map[key];
  if (slot.kind != keymap_entry_command || !slot.function) return nullptr;
  if (!root) root = map;
  for (command_keyseq *k = slot.function->keys.get(); k; k = k->next.get()) {
    if (k->root_map != root || k->keyseq.empty()) continue;
    const char *seq = k->keyseq.c_str();
    keymap m = root;
    size_t i = 0;
    // The walk stops before the last byte, which is left for the comparison below. For "ESC a" it
    // enters the ESC map and stops with i at 1, so a query for 'a' in that map matches, while the
    // record "a" stops in the root and does not.
    while (m[byte_at(seq, i)].kind == keymap_entry_keymap && seq[i + 1] != '\0' &&
           m[byte_at(seq, i)].map) {
      m = m[byte_at(seq, i)].map.get();
      i++;
    }
    // The sequence must end in this very map: a command bound to "a" and to
    // "ESC a" has two records ending in the byte 'a', one for each map.
    if (m == map && byte_at(seq, i) == key && seq[i + 1] == '\0') return k;
  }
  return nullptr;
}

// The command owns its list, and the newest record goes to the head. No check for duplicates is
// made; keymap_bind_keyseq avoids them by dropping the slot's previous record first.
void add_function_keyseq(command *cmd, const char *keyseq, keymap root) {
  if (!cmd || keys_are_implicit(cmd)) return;
  auto record = std::make_unique<command_keyseq>();
  record->root_map = root;
  record->keyseq = keyseq;
  record->next = std::move(cmd->keys);
  cmd->keys = std::move(record);
}

void remove_function_keyseq(command *cmd, const char *keyseq, keymap root) {
  if (!cmd || keys_are_implicit(cmd)) return;
  for (std::unique_ptr<command_keyseq> *link = &cmd->keys; *link; link = &(*link)->next) {
    if ((*link)->root_map == root && (*link)->keyseq == keyseq) {
      // LINK points at whichever pointer holds the match, the list head or a predecessor's next,
      // so both cases unlink alike. The record is freed only on return, after its tail has been
      // hooked back in.
      std::unique_ptr<command_keyseq> gone = std::move(*link);
      *link = std::move(gone->next);
      return;
    }
  }
}

// Records go first because finding them needs the maps still linked from ROOT; once the array is
// freed, the commands would keep listing keys that no longer work. OWNER is null afterwards.
void keymap_discard_keymap(keymap_ptr &owner, keymap root) {
  if (!owner) return;
  forget_bindings(owner.get(), root ? root : owner.get());
  owner.reset();
}

keymap_ptr keymap_copy_keymap(keymap map, keymap root, keymap new_root) {
  if (!map) return nullptr;
  return copy_map(map, root ? root : map, new_root, nullptr);
}

// MAP must be a root, since it is stored in the record and later walks start from it. A null ENTRY
// or command unbinds the key, but the prefixes on the way are still created, and a command bound
// to one of them is still displaced.
int keymap_bind_keyseq(keymap map, const char *keyseq, const keymap_entry *entry) {
  if (!keyseq || !*keyseq) return 0;
  command *cmd = entry ? entry->function : nullptr;
  keymap m = map;
  for (size_t i = 0; keyseq[i]; i++) {
    unsigned char c = byte_at(keyseq, i);
    bool last = keyseq[i + 1] == '\0';
    keymap_entry &slot = m[c];
    if (slot.kind == keymap_entry_command) {
      if (slot.function) {
        // This serves both rebinding the final key and turning a command into a prefix. It has to
        // run before slot.function changes, because the lookup reads the command from the slot.
        if (command_keyseq *k = find_function_keyseq(m, c, map)) {
          std::string seq = k->keyseq;
          remove_function_keyseq(slot.function, seq.c_str(), map);
        }
      }
      if (!last) {
        // Kind and map are set together, as the descent below relies on a prefix slot having a
        // map. With ESC bound to a command, binding "ESC a" drops the record for "ESC", makes ESC
        // a prefix, and binds 'a' in the fresh map.
        slot.kind = keymap_entry_keymap;
        slot.function = nullptr;
        slot.map = keymap_make_keymap();
      }
    } else if (last) {
      // The reverse case: binding "ESC" alone while "ESC a" exists removes the record of "ESC a"
      // and frees the nested map before the slot becomes a command.
      keymap_discard_keymap(slot.map, map);
      slot.kind = keymap_entry_command;
    }
    if (!last) {
      m = slot.map.get();
    } else {
      add_function_keyseq(cmd, keyseq, map);
      slot.function = cmd;
    }
  }
  return 1;
}

// On a 0 return the buffer has not been terminated, so callers must not read it. A SIZE of 0
// returns 1 with nothing written.
int decode_keys(const unsigned char *source, size_t length, char *buffer, size_t size) {
  if (size == 0) return 1;
  size_t out = 0;
  auto put = [&](unsigned char b) {
    // One byte is kept free for the closing NUL, so a 256-byte buffer takes at most 255 key bytes.
    if (out + 1 < size) buffer[out++] = static_cast<char>(b);
  };
  for (size_t i = 0; i < length; i++) {
    unsigned char b = source[i];
    if ((b & 0x7f) == special_key_escape && i + 1 < length) {
      // The code byte is consumed whatever its value. For 0x0B 0x28 the code 40 is outside 1-10,
      // so control falls through and only 0x0B is stored. With a left-arrow string of ESC [ D,
      // 0x8B 0x02 becomes 0x9B 0xDB 0xC4.
      unsigned char code = source[++i];
      if (code >= 1 && code <= 10) {
        const char *s = special_key_string(code);
        // An empty capability would bind the key's prefix instead of the key.
        if (!s || !*s) return 0;
        for (; *s; s++)
          put(static_cast<unsigned char>(*s) | (b & 0x80));
        continue;
      }
    }
    put(b);
  }
  buffer[out] = '\0';
  return 1;
}

// The states track position because a NUL has two meanings: it ends the key bytes, but it is also
// a valid action, index 0. In 00 0E 00 00 the first byte is the flag, 0E is C-n, the next 00 ends
// the key and the last is the action. An empty section binds nothing and returns 1.
int section_to_keymaps(keymap map, const unsigned char *section, size_t length) {
  unsigned char suppress = length ? section[0] : 0;
  enum { expect_key, in_key, expect_action } state = expect_key;
  size_t key_start = 0, key_end = 0;
  char buffer[256];
  for (size_t i = 1; i < length; i++) {
    unsigned char b = section[i];
    switch (state) {
    case expect_key:
      // Extra NULs between records are skipped, as a key cannot start with one.
      if (b) {
        key_start = i;
        state = in_key;
      }
      break;
    case in_key:
      if (!b) {
        key_end = i;
        state = expect_action;
      }
      break;
    case expect_action:
      if (decode_keys(section + key_start, key_end - key_start, buffer, sizeof buffer)) {
        keymap_entry entry;
        // An index past the end of the command list becomes a null command, which still goes
        // through keymap_bind_keyseq and so clears an earlier binding.
        entry.function = b < function_doc_count ? &function_doc_array[b] : nullptr;
        keymap_bind_keyseq(map, buffer, &entry);
      }
      state = expect_key;
      break;
    }
  }
  if (state != expect_key)
    info_error("%s", _("Bad data in keyforge file -- some key bindings ignored"));
  return suppress == 0;
}

// Special keys stay as escape codes here and are expanded when the section is bound. A row with an
// unknown command name, or a sequence with an unknown key, is left out silently while the rest is
// kept. "C-n; ESC O B" yields 0E 00 and the action, then 1B 4F 42 00 and the same action.
std::string builtin_key_section(const builtin_key_table &table) {
  std::string section(1, '\0');
  std::string bytes;
  for (size_t r = 0; r < table.row_count; r++) {
    int action = action_of(table.rows[r].command_name);
    if (action < 0) continue;
    std::string_view keys = table.rows[r].keys;
    while (!keys.empty()) {
      size_t sep = keys.find("; ");
      if (notation_to_bytes(keys.substr(0, sep), bytes)) {
        section += bytes;
        section += '\0';
        section += static_cast<char>(action);
      }
      if (sep == std::string_view::npos) break;
      keys.remove_prefix(sep + 2);
    }
  }
  return section;
}

// The terminal key strings and vi_keys_p must be settled before this call, since both are read
// while the tables are bound. The root maps are created once; another call binds onto the same
// arrays.
void initialize_info_keymaps() {
  if (!info_keymap) {
    info_keymap_owner = keymap_make_keymap();
    echo_area_keymap_owner = keymap_make_keymap();
    info_keymap = info_keymap_owner.get();
    echo_area_keymap = echo_area_keymap_owner.get();
  }

  // Printable bytes insert themselves in the echo area; set directly, so no
  // key records, and upper-case letters no longer fold there.
  for (int c = 0; c < keymap_size; c++)
    if (std::isprint(c)) {
      // This has to come before the tables are bound, or it would overwrite their printable keys,
      // such as SPC for completion.
      echo_area_keymap[c].kind = keymap_entry_command;
      echo_area_keymap[c].map.reset();
      echo_area_keymap[c].function = &function_doc_array[action_echo_area_insert];
    }

  bool suppress_info = false, suppress_ea = false;
  if (fetch_user_maps()) {
    // The length is tested first, so the flag byte is read only when the section exists. If
    // fetch_user_maps returns 0, both flags stay false and the built-in tables are used.
    suppress_info = user_info_keys_len && user_info_keys[0];
    suppress_ea = user_ea_keys_len && user_ea_keys[0];
  }

  if (!suppress_info) {
    std::string s =
        builtin_key_section(vi_keys_p ? default_vi_like_info_keys : default_vellum_like_info_keys);
    // The string is needed only during the call, because key records copy their sequences.
    section_to_keymaps(info_keymap, reinterpret_cast<const unsigned char *>(s.data()), s.size());
  }
  if (!suppress_ea) {
    std::string s =
        builtin_key_section(vi_keys_p ? default_vi_like_ea_keys : default_vellum_like_ea_keys);
    section_to_keymaps(echo_area_keymap, reinterpret_cast<const unsigned char *>(s.data()),
                       s.size());
  }

  // These go on top of the built-in bindings, so a user's sequence replaces an equal one, and may
  // also displace a prefix or everything below it. The returned flag is ignored because
  // suppression was decided above.
  if (user_info_keys_len) section_to_keymaps(info_keymap, user_info_keys, user_info_keys_len);
  if (user_ea_keys_len) section_to_keymaps(echo_area_keymap, user_ea_keys, user_ea_keys_len);
  if (user_vars_len) section_to_vars(user_vars, user_vars_len);
}
