// The command table, the four built-in key tables and the binding rules:
// every row reaches its command, each command's key list follows the maps,
// upper-case letters fold, meta keys work as ESC prefixes, and the key table
// byte format (special-key escapes, incomplete records, unbinding).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "info/screen/terminal.h"
#include "info/session/commands.h"
#include "info/session/doc.h"
#include "info/session/info.h"
#include "info/session/infomap.h"

namespace {

using bytes = std::string;

// A char, not a string, so that bytes{esc, d} builds a two-byte string.
const char esc = '\x1b';

// Returns the entry in the table itself, never a copy, so tests can compare commands by address
// with what a keymap slot holds.
command *cmd(const char *name) {
  for (int i = 0; i < function_doc_count; i++)
    if (std::strcmp(function_doc_array[i].name, name) == 0) return &function_doc_array[i];
  ADD_FAILURE() << "no command " << name;
  return nullptr;
}

// The distance from the start of the table is the action byte that key sections store.
int action(const char *name) {
  return static_cast<int>(cmd(name) - function_doc_array);
}

// Terminal strings of the special keys for one test.
struct terminal_keys {
  const char *kr, *kl, *ku, *kd, *kP, *kN, *kh, *ke, *kx, *ki;
};

// Strings that clash with no literal sequence of any table.
const terminal_keys distinct_keys = {"\x1b[91~", "\x1b[92~", "\x1b[93~", "\x1b[94~", "\x1b[95~",
                                     "\x1b[96~", "\x1b[97~", "\x1b[98~", "\x1b[99~", "\x1b[90~"};
// What a common terminal sends (application cursor keys).
const terminal_keys xterm_keys = {"\x1bOC",  "\x1bOD", "\x1bOA", "\x1bOB",  "\x1b[5~",
                                  "\x1b[6~", "\x1bOH", "\x1bOF", "\x1b[3~", "\x1b[2~"};

// Call this before binding a table, since the strings are put into the key sequences at that
// moment. The values are globals, so a test that changes them goes back to distinct_keys at its
// end.
void use_terminal(const terminal_keys &k) {
  term_kr = k.kr;
  term_kl = k.kl;
  term_ku = k.ku;
  term_kd = k.kd;
  term_kP = k.kP;
  term_kN = k.kN;
  term_kh = k.kh;
  term_ke = k.ke;
  term_kx = k.kx;
  term_ki = k.ki;
}

// The table notation, decoded independently of the code under test.
bytes notation_key(std::string key, const terminal_keys &t) {
  // The meta bit is kept aside and applied last, because a special key may stand for several
  // bytes. The size check leaves a bare "M-" alone.
  unsigned char meta = 0;
  if (key.size() > 2 && key.compare(0, 2, "M-") == 0) {
    meta = 0x80;
    key = key.substr(2);
  }
  bytes b;
  if (key == "ESC")
    b = "\x1b";
  else if (key == "TAB")
    b = "\t";
  else if (key == "LFD")
    b = "\n";
  else if (key == "RET")
    b = "\r";
  else if (key == "SPC")
    b = " ";
  else if (key == "DEL")
    b = "\x7f";
  else if (key == "{Right}")
    b = t.kr;
  else if (key == "{Left}")
    b = t.kl;
  else if (key == "{Up}")
    b = t.ku;
  else if (key == "{Down}")
    b = t.kd;
  else if (key == "{PgUp}")
    b = t.kP;
  else if (key == "{PgDn}")
    b = t.kN;
  else if (key == "{Home}")
    b = t.kh;
  else if (key == "{End}")
    b = t.ke;
  else if (key == "{Delete}")
    b = t.kx;
  else if (key.size() == 3 && key.compare(0, 2, "C-") == 0)
    b = bytes(1, static_cast<char>(key[2] & 0x1f));
  else if (key.size() == 1)
    b = key;
  else
    ADD_FAILURE() << "unknown key " << key;
  // Each byte gets the bit, not just the first: M-f gives 0x66 | 0x80 = 0xe6, and a meta arrow key
  // has the bit in its whole string.
  for (char &c : b)
    c = static_cast<char>(static_cast<unsigned char>(c) | meta);
  return b;
}

std::vector<std::string> split(const std::string &s, const std::string &sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    // On the last part at is npos, so the count is far too large and substr stops at the end of
    // the string. An empty string gives one empty part. The separator must not be empty, or the
    // loop would not end.
    parts.push_back(s.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + sep.size();
  }
}

// "; " parts the sequences of a row and a single space parts the keys of one sequence, so "C-x o;
// q" gives the two byte strings "\x18o" and "q". A space as a key has to be written SPC. All
// strings a row names must be set in T, as they are copied without a null check.
std::vector<bytes> sequences_of(const builtin_key_row &row, const terminal_keys &t) {
  std::vector<bytes> out;
  for (const std::string &seq : split(row.keys, "; ")) {
    bytes b;
    for (const std::string &key : split(seq, " "))
      b += notation_key(key, t);
    out.push_back(b);
  }
  return out;
}

// The command a key sequence runs from ROOT, or null (unbound, or a prefix).
const command *resolve(keymap root, const bytes &seq) {
  keymap m = root;
  for (size_t i = 0; i < seq.size(); i++) {
    // Steps down one map per byte. The cast matters for meta keys, whose char value may be
    // negative.
    const keymap_entry &e = m[static_cast<unsigned char>(seq[i])];
    if (i + 1 == seq.size()) return e.kind == keymap_entry_command ? e.function : nullptr;
    if (e.kind != keymap_entry_keymap) return nullptr;
    m = e.map.get();
  }
  return nullptr;
}

// The sequences recorded for a command under ROOT, newest first.
std::vector<bytes> keys_of(const command *c, keymap root) {
  std::vector<bytes> out;
  for (const command_keyseq *k = c->keys.get(); k; k = k->next.get())
    if (k->root_map == root) out.push_back(k->keyseq);
  return out;
}

// A root map built like the session builds it, freed with its key records.
struct built_map {
  keymap_ptr owner = keymap_make_keymap();
  keymap get() { return owner.get(); }
  ~built_map() {
    // The root is fetched first because the discard leaves the owner null.
    keymap root = owner.get();
    keymap_discard_keymap(owner, root);
  }
};

void bind_section(keymap map, const std::string &s) {
  // The size is passed along since sections contain NUL bytes.
  section_to_keymaps(map, reinterpret_cast<const unsigned char *>(s.data()), s.size());
}

// Built-in tables take the same road as a user's key section: they are turned into its byte form
// and then bound from that.
void bind_table(keymap map, const builtin_key_table &table) {
  bind_section(map, builtin_key_section(table));
}

// Writes the slots directly, so these keys leave no records on echo-area-insert. It must run
// before the table is bound, which then takes over some printable keys such as SPC and ?.
// Upper-case letters are printable too, so here they insert and do not fold.
void make_echo_area(keymap map) {
  for (int c = 0; c < 256; c++)
    if (isprint(c)) map[c].function = cmd("echo-area-insert");
}

// The records field counts key sequences, not rows: a row with three sequences adds three.
struct table_case {
  const char *name;
  const builtin_key_table *table;
  size_t records;
  bool echo_area;
};

const table_case tables[] = {
    {"default Info", &default_vellum_like_info_keys, 151, false},
    {"default echo area", &default_vellum_like_ea_keys, 78, true},
    {"vi-like Info", &default_vi_like_info_keys, 180, false},
    {"vi-like echo area", &default_vi_like_ea_keys, 93, true},
};

// Key tables and key files store commands by index, so a command that moves changes what existing
// files do. The test pins the terminator, the block of echo-area commands at 74 to 96, and some
// indexes with name and function.
TEST(command_table, fixed_order_and_terminator) {
  EXPECT_EQ(function_doc_array[function_doc_count].function, nullptr);
  EXPECT_EQ(function_doc_array[function_doc_count].name, nullptr);
  std::set<std::string> names;
  for (int i = 0; i < function_doc_count; i++) {
    const command &c = function_doc_array[i];
    ASSERT_NE(c.function, nullptr) << i;
    ASSERT_NE(c.name, nullptr) << i;
    ASSERT_NE(c.documentation, nullptr) << i;
    // The second member of what insert returns is false when the name was there before.
    EXPECT_TRUE(names.insert(c.name).second) << "duplicate " << c.name;
    // The echo-area commands form one block.
    bool ea = std::strncmp(c.name, "echo-area-", 10) == 0;
    EXPECT_EQ(ea, i >= 74 && i <= 96) << c.name;
  }
  // Action codes are a file format: spot checks across the table.
  struct {
    int index;
    const char *name;
    command_function function;
  } fixed[] = {
      {0, "next-line", info_next_line},
      {10, "scroll-forward", info_scroll_forward},
      {35, "next-node", info_next_node},
      {61, "isearch-forward", isearch_forward},
      {66, "abort-key", info_abort_key},
      {69, "quit", info_quit},
      {70, "do-lowercase-version", info_do_lowercase_version},
      {85, "echo-area-insert", ea_insert},
      {96, "echo-area-scroll-completions-window", ea_scroll_completions_window},
      {104, "index-search", info_index_search},
      {112, "set-variable", set_variable},
  };
  for (const auto &f : fixed) {
    EXPECT_STREQ(function_doc_array[f.index].name, f.name);
    EXPECT_EQ(function_doc_array[f.index].function, f.function) << f.name;
  }
  EXPECT_STREQ(function_doc_array[73].documentation, "Internally used by \\[universal-argument]");
  EXPECT_STREQ(function_doc_array[50].documentation, "Select the node `Top' in this file");
}

TEST(key_tables, counts_names_and_sections) {
  for (const table_case &t : tables) {
    SCOPED_TRACE(t.name);
    size_t records = 0;
    for (size_t r = 0; r < t.table->row_count; r++) {
      const builtin_key_row &row = t.table->rows[r];
      int a = action(row.command_name);
      EXPECT_GE(a, 0);
      EXPECT_LT(a, function_doc_count);
      // Echo-area commands in Info tables only where a table says so.
      records += split(row.keys, "; ").size();
    }
    EXPECT_EQ(records, t.records);

    // The byte form holds exactly those records, each ending in a valid action.
    std::string s = builtin_key_section(*t.table);
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0], '\0');
    size_t found = 0;
    // After the flag byte, each record is a key sequence, a NUL and one action byte, so the next
    // starts at nul + 2. The action has to be stepped over and not searched, because action 0 is a
    // NUL byte as well. With a record at 1 holding just q, the NUL is at 2, the action at 3 and
    // the next record at 4.
    for (size_t i = 1; i < s.size();) {
      size_t nul = s.find('\0', i);
      ASSERT_NE(nul, std::string::npos);
      ASSERT_LT(nul + 1, s.size());
      // Also rules out padding NULs between records, which the parser would accept but the
      // built-in form does not use.
      EXPECT_GT(nul, i) << "empty key sequence";
      EXPECT_LT(static_cast<unsigned char>(s[nul + 1]), function_doc_count);
      found++;
      i = nul + 2;
    }
    EXPECT_EQ(found, t.records);
  }
}

// Within a table no sequence is bound twice, and none is a prefix of
// another (which would silently replace it).
TEST(key_tables, no_duplicate_or_shadowed_sequences) {
  for (const table_case &t : tables) {
    SCOPED_TRACE(t.name);
    std::vector<bytes> all;
    // The distinct strings are needed here: with those of a real terminal, a special key may send
    // the same bytes as a sequence the table spells out.
    for (size_t r = 0; r < t.table->row_count; r++)
      for (const bytes &b : sequences_of(t.table->rows[r], distinct_keys))
        all.push_back(b);
    ASSERT_EQ(all.size(), t.records);
    // Goes through ordered pairs, so one prefix test covers both directions: the pair "q" and "qx"
    // is caught when i is at the shorter one.
    for (size_t i = 0; i < all.size(); i++)
      for (size_t j = 0; j < all.size(); j++) {
        if (i == j) continue;
        EXPECT_NE(all[i], all[j]) << "sequence bound twice";
        EXPECT_FALSE(all[j].size() > all[i].size() && all[j].compare(0, all[i].size(), all[i]) == 0)
            << "a sequence is a prefix of another";
      }
  }
}

// Every row of every table reaches its command, and the command's key list
// holds the row's sequences, newest (last listed) first.
TEST(key_tables, every_row_resolves_to_its_command) {
  // Both terminals must reach the right command, but key lists are compared only with the distinct
  // strings. With xterm strings two sequences of a table may coincide, and then the later one
  // takes over the record.
  for (const terminal_keys *keys : {&distinct_keys, &xterm_keys}) {
    use_terminal(*keys);
    for (const table_case &t : tables) {
      SCOPED_TRACE(std::string(t.name) + (keys == &xterm_keys ? " (xterm keys)" : ""));
      built_map map;
      if (t.echo_area) make_echo_area(map.get());
      bind_table(map.get(), *t.table);
      for (size_t r = 0; r < t.table->row_count; r++) {
        const builtin_key_row &row = t.table->rows[r];
        const command *c = cmd(row.command_name);
        std::vector<bytes> seqs = sequences_of(row, *keys);
        for (const bytes &b : seqs)
          EXPECT_EQ(resolve(map.get(), b), c) << row.command_name << " " << row.keys;
        if (keys == &distinct_keys) {
          // Each binding puts its record at the front of the list, so the row is compared in
          // reverse. As the whole list must match, a command cannot have its keys spread over two
          // rows of one table.
          std::vector<bytes> want(seqs.rbegin(), seqs.rend());
          EXPECT_EQ(keys_of(c, map.get()), want) << row.command_name;
        }
      }
    }
  }
  use_terminal(distinct_keys);
}

TEST(key_tables, discarding_a_map_drops_its_key_records) {
  use_terminal(distinct_keys);
  keymap_ptr owner = keymap_make_keymap();
  keymap root = owner.get();
  bind_table(root, default_vellum_like_info_keys);
  EXPECT_FALSE(keys_of(cmd("next-line"), root).empty());
  keymap_discard_keymap(owner, root);
  EXPECT_EQ(owner, nullptr);
  // The map is gone by now, and root serves only as an address to look for.
  for (int i = 0; i < function_doc_count; i++)
    EXPECT_TRUE(keys_of(&function_doc_array[i], root).empty()) << function_doc_array[i].name;
}

TEST(keymaps, upper_case_letters_fold_to_lower_case_commands) {
  use_terminal(distinct_keys);
  for (bool vi : {false, true}) {
    SCOPED_TRACE(vi ? "vi-like" : "default");
    built_map info;
    bind_table(info.get(), vi ? default_vi_like_info_keys : default_vellum_like_info_keys);
    // Upper-case letters that begin a sequence of the table: bound or prefixes.
    std::set<int> bound_upper, prefix_upper;
    const builtin_key_table &t = vi ? default_vi_like_info_keys : default_vellum_like_info_keys;
    for (size_t r = 0; r < t.row_count; r++)
      for (const bytes &b : sequences_of(t.rows[r], distinct_keys))
        if (b[0] >= 'A' && b[0] <= 'Z') (b.size() == 1 ? bound_upper : prefix_upper).insert(b[0]);
    for (int c = 'A'; c <= 'Z'; c++) {
      const keymap_entry &e = info.get()[c];
      if (prefix_upper.count(c)) {
        EXPECT_EQ(e.kind, keymap_entry_keymap) << char(c);
      } else if (bound_upper.count(c)) {
        EXPECT_NE(e.function, cmd("do-lowercase-version")) << char(c);
        EXPECT_NE(e.function, nullptr) << char(c);
      } else {
        EXPECT_EQ(e.function, cmd("do-lowercase-version")) << char(c);
      }
    }
    // Meta upper-case letters no table binds fold as well.
    EXPECT_EQ(info.get()[0x80 | 'Q'].function, cmd("do-lowercase-version"));
    // Keys recorded for do-lowercase-version: none, whatever is bound.
    EXPECT_TRUE(keys_of(cmd("do-lowercase-version"), info.get()).empty());
  }
  // In the default set N folds to n, which is next-node.
  built_map info;
  bind_table(info.get(), default_vellum_like_info_keys);
  EXPECT_EQ(info.get()['N'].function, cmd("do-lowercase-version"));
  EXPECT_EQ(info.get()['n'].function, cmd("next-node"));
  EXPECT_EQ(info.get()['R'].function, cmd("toggle-regexp"));
  EXPECT_EQ(info.get()[0x80 | 'N'].function, cmd("do-lowercase-version"));
}

// A meta key can arrive as ESC plus the key or as one byte with the high bit set. Both must run
// the same command: ESC f and 0xe6 are each forward-word.
TEST(keymaps, meta_keys_as_esc_prefix) {
  use_terminal(distinct_keys);
  built_map info;
  bind_table(info.get(), default_vellum_like_info_keys);
  ASSERT_EQ(info.get()[0x1b].kind, keymap_entry_keymap);
  struct {
    const char *command;
    unsigned char key;
  } pairs[] = {{"forward-word", 'f'},         {"backward-word", 'b'},
               {"execute-command", 'x'},      {"scroll-backward-page-only", 'v'},
               {"scroll-other-window", 0x16}, {"abort-key", 0x07},
               {"move-to-prev-xref", '\t'},   {"add-digit-to-numeric-arg", '-'},
               {"beginning-of-node", '<'},    {"show-footnotes", 0x06}};
  for (const auto &p : pairs) {
    EXPECT_EQ(resolve(info.get(), bytes{esc, static_cast<char>(p.key)}), cmd(p.command))
        << p.command;
    EXPECT_EQ(resolve(info.get(), bytes(1, static_cast<char>(p.key | 0x80))), cmd(p.command))
        << p.command;
  }
  for (char d = '0'; d <= '9'; d++) {
    EXPECT_EQ(resolve(info.get(), bytes{esc, d}), cmd("add-digit-to-numeric-arg"));
    EXPECT_EQ(resolve(info.get(), bytes(1, static_cast<char>(d | 0x80))),
              cmd("add-digit-to-numeric-arg"));
  }
  // ESC ESC O B is a second-level prefix.
  EXPECT_EQ(resolve(info.get(), "\x1b\x1bOB"), cmd("next-line"));
  // Two ESC bytes alone only lead into the next map, and resolve gives null for a prefix.
  EXPECT_EQ(resolve(info.get(), "\x1b\x1b"), nullptr);
}

TEST(keymaps, session_start_builds_both_root_maps) {
  use_terminal(distinct_keys);
  vi_keys_p = 0;
  // The root maps are built once a process, so no other test here may call
  // initialize_info_keymaps; the others use built_map.
  ASSERT_EQ(info_keymap, nullptr);
  initialize_info_keymaps();
  ASSERT_NE(info_keymap, nullptr);
  ASSERT_NE(echo_area_keymap, nullptr);
  // In the echo area upper-case letters insert themselves.
  EXPECT_EQ(echo_area_keymap['N'].function, cmd("echo-area-insert"));
  EXPECT_EQ(echo_area_keymap['a'].function, cmd("echo-area-insert"));
  // The table is bound over the inserting keys, so SPC completes and does not insert a space.
  EXPECT_EQ(echo_area_keymap[' '].function, cmd("echo-area-complete"));
  EXPECT_EQ(echo_area_keymap['?'].function, cmd("echo-area-possible-completions"));
  EXPECT_EQ(echo_area_keymap['\t'].function, cmd("echo-area-complete"));
  EXPECT_EQ(echo_area_keymap[0x0b].function, cmd("echo-area-kill-line"));
  EXPECT_EQ(echo_area_keymap[0x7f].function, cmd("echo-area-rubout"));
  EXPECT_EQ(info_keymap['N'].function, cmd("do-lowercase-version"));
  EXPECT_EQ(info_keymap[' '].function, cmd("scroll-forward"));
  EXPECT_EQ(info_keymap[0x7f].function, cmd("scroll-backward"));
  EXPECT_EQ(resolve(info_keymap, "\x18o"), cmd("next-window"));
  EXPECT_EQ(resolve(echo_area_keymap, "\x18o"), cmd("next-window"));
  // echo-area-insert gets no key records; where-is of get-help-window says h.
  EXPECT_TRUE(keys_of(cmd("echo-area-insert"), echo_area_keymap).empty());
  // Has to be an ASSERT, since the next line indexes the first record. That one is the newest, the
  // last listed in the row.
  ASSERT_FALSE(keys_of(cmd("get-help-window"), info_keymap).empty());
  EXPECT_EQ(keys_of(cmd("get-help-window"), info_keymap)[0], "h");
}

TEST(keymaps, vi_like_echo_area) {
  use_terminal(distinct_keys);
  built_map ea;
  make_echo_area(ea.get());
  bind_table(ea.get(), default_vi_like_ea_keys);
  EXPECT_EQ(ea.get()['\t'].function, cmd("echo-area-complete"));
  // The literal is split because "\x1b1" would be read as a single hex escape.
  EXPECT_EQ(resolve(ea.get(), "\x1b"
                              "1"),
            cmd("add-digit-to-numeric-arg"));
  // Zero is the exception among the digits shown: ESC 0 goes to the beginning of the line, as does
  // its one-byte form 0x30 | 0x80 = 0xb0, while ESC 1 still starts a numeric argument.
  EXPECT_EQ(resolve(ea.get(), "\x1b"
                              "0"),
            cmd("echo-area-beg-of-line"));
  EXPECT_EQ(resolve(ea.get(), "\xb0"), cmd("echo-area-beg-of-line"));
  EXPECT_EQ(resolve(ea.get(), "\x1bh"), cmd("echo-area-forward"));
  EXPECT_EQ(resolve(ea.get(), "\x1bl"), cmd("echo-area-backward"));
  // 0xd8 is 'X' | 0x80. A capital with a binding of its own is not folded to lower case.
  EXPECT_EQ(resolve(ea.get(), "\xd8"), cmd("echo-area-kill-word")); // M-X
  EXPECT_EQ(ea.get()[0x15].function, cmd("echo-area-abort"));       // C-u
}

TEST(keymaps, terminal_without_a_delete_key) {
  terminal_keys keys = distinct_keys;
  // Without a string the {Delete} record must be dropped alone; the records around it in the same
  // row still have to be bound.
  keys.kx = nullptr;
  use_terminal(keys);
  built_map info;
  bind_table(info.get(), default_vellum_like_info_keys);
  EXPECT_EQ(info.get()[0x7f].function, cmd("scroll-backward"));
  // {PgUp} then DEL are the records left; {Delete} was skipped.
  EXPECT_EQ(keys_of(cmd("scroll-backward"), info.get()), (std::vector<bytes>{"\x7f", "\x1b[95~"}));
  // An empty string counts as no string.
  keys.kx = "";
  use_terminal(keys);
  built_map info2;
  bind_table(info2.get(), default_vellum_like_info_keys);
  EXPECT_EQ(keys_of(cmd("scroll-backward"), info2.get()).size(), 2u);
  use_terminal(distinct_keys);
}

// A null name binds an entry without a function, which unbinds the key. The sequence is handed
// over as a C string, so it cannot contain a NUL byte.
void bind(keymap map, const bytes &seq, const char *name) {
  keymap_entry e;
  e.function = name ? cmd(name) : nullptr;
  EXPECT_EQ(keymap_bind_keyseq(map, seq.c_str(), &e), 1);
}

TEST(binding, longer_sequence_turns_a_command_key_into_a_prefix) {
  use_terminal(distinct_keys);
  built_map info;
  bind_table(info.get(), default_vellum_like_info_keys);
  bind(info.get(), "qx", "redraw-display");
  EXPECT_EQ(info.get()['q'].kind, keymap_entry_keymap);
  EXPECT_EQ(resolve(info.get(), "qx"), cmd("redraw-display"));
  // Turning q into a prefix must drop its record from quit, or where-is would still name a key
  // that no longer runs it. C-x C-c is all that remains.
  EXPECT_EQ(keys_of(cmd("quit"), info.get()), (std::vector<bytes>{"\x18\x03"}));
  EXPECT_EQ(keys_of(cmd("redraw-display"), info.get())[0], "qx");
  // The new prefix map folds upper-case letters too.
  EXPECT_EQ(resolve(info.get(), "qN"), cmd("do-lowercase-version"));
}

TEST(binding, shorter_sequence_discards_the_map_below_it) {
  use_terminal(distinct_keys);
  built_map info;
  bind_table(info.get(), default_vellum_like_info_keys);
  ASSERT_EQ(keys_of(cmd("next-window"), info.get()), (std::vector<bytes>{"\x18o"}));
  // C-x was a prefix. Making it a command frees the map below it, and with it the records of every
  // command bound there: next-window and view-file end with none, and quit keeps only q.
  bind(info.get(), "\x18", "tile-windows");
  EXPECT_EQ(info.get()[0x18].kind, keymap_entry_command);
  EXPECT_EQ(info.get()[0x18].map, nullptr);
  EXPECT_TRUE(keys_of(cmd("next-window"), info.get()).empty());
  EXPECT_EQ(keys_of(cmd("quit"), info.get()), (std::vector<bytes>{"q"}));
  EXPECT_EQ(keys_of(cmd("view-file"), info.get()).size(), 0u);
  EXPECT_EQ(keys_of(cmd("tile-windows"), info.get()), (std::vector<bytes>{"\x18"}));
  // Keys outside C-x are untouched.
  EXPECT_EQ(keys_of(cmd("search-next"), info.get()), (std::vector<bytes>{"}"}));
}

TEST(binding, rebinding_removes_exactly_the_record_of_that_slot) {
  use_terminal(distinct_keys);
  built_map info;
  bind_table(info.get(), default_vi_like_info_keys);
  // quit is bound to q and to ": q", which end in the same byte.
  std::vector<bytes> before = keys_of(cmd("quit"), info.get());
  ASSERT_EQ(before[0], "q");
  bind(info.get(), ": q", nullptr);
  bind(info.get(), ":q", "redraw-display");
  // A record must be found by its whole sequence. If only the last byte were compared, removing a
  // longer sequence that ends in q could take away the record of plain q.
  std::vector<bytes> after = keys_of(cmd("quit"), info.get());
  EXPECT_EQ(std::count(after.begin(), after.end(), bytes("q")), 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), bytes(":q")), 0);
  EXPECT_EQ(after.size(), before.size() - 1);
  EXPECT_EQ(resolve(info.get(), "q"), cmd("quit"));
  // Rebinding the same key to the same command keeps one record.
  bind(info.get(), "q", "quit");
  // The old record goes before the new one is added, so binding a key to its present command does
  // not list it twice.
  EXPECT_EQ(keys_of(cmd("quit"), info.get()).size(), after.size());
  // Unbinding leaves nothing behind.
  bind(info.get(), "q", nullptr);
  EXPECT_EQ(resolve(info.get(), "q"), nullptr);
  EXPECT_EQ(keys_of(cmd("quit"), info.get()).size(), after.size() - 1);
  keymap_entry none;
  // An empty or null sequence names no slot, so nothing is bound and the result is 0.
  EXPECT_EQ(keymap_bind_keyseq(info.get(), "", &none), 0);
  EXPECT_EQ(keymap_bind_keyseq(info.get(), nullptr, &none), 0);
}

TEST(binding, copy_of_a_keymap) {
  use_terminal(distinct_keys);
  built_map info;
  bind_table(info.get(), default_vellum_like_info_keys);
  // The copy gets maps of its own for prefixes such as C-x, and its own records under the new
  // root. Discarding it must therefore leave the three records of the original untouched.
  keymap_ptr copy = keymap_copy_keymap(info.get(), info.get(), nullptr);
  keymap new_root = copy.get();
  EXPECT_EQ(resolve(new_root, "\x18o"), cmd("next-window"));
  EXPECT_NE(new_root[0x18].map.get(), info.get()[0x18].map.get());
  EXPECT_EQ(keys_of(cmd("get-help-window"), new_root).size(), 3u);
  keymap_discard_keymap(copy, new_root);
  EXPECT_TRUE(keys_of(cmd("get-help-window"), new_root).empty());
  EXPECT_EQ(keys_of(cmd("get-help-window"), info.get()).size(), 3u);
}

std::string decode(const bytes &src, size_t size = 256, int *ok = nullptr) {
  // One byte more than decode_keys is told about holds a marker, which shows a write past the
  // given size. When the result is 0 the buffer is not read, and an empty string comes back.
  std::vector<char> buf(size + 1, '#');
  int r = decode_keys(reinterpret_cast<const unsigned char *>(src.data()), src.size(), buf.data(),
                      size);
  if (ok) *ok = r;
  EXPECT_EQ(buf[size], '#') << "wrote past the buffer";
  return r ? std::string(buf.data()) : std::string();
}

TEST(key_format, special_key_escape) {
  use_terminal(xterm_keys);
  struct row {
    bytes source;
    bytes expected;
    int ok;
  } rows[] = {
      {"\x0b\x01", "\x1bOC", 1},         // Right
      {"\x1b\x0b\x04", "\x1b\x1bOB", 1}, // ESC Down
      {"\x0b\x09", "\x1b[3~", 1},        // Delete is "kD"
      {"\x0b\x0a", "\x1b[2~", 1},        // Insert
      {"\x8b\x02", "\x9b\xcf\xc4", 1},   // meta bit on every byte of Left
      {"\x0b\x28", "\x0b", 1},           // code 40: a literal C-k
      {"\x8b\x28", "\x8b", 1},           // with the meta bit
      {"\x0b\x0b", "\x0b", 1},           // any code outside 1-10
      {"\x18\x0b", "\x18\x0b", 1},       // C-k ending the sequence
      {"ab", "ab", 1},
  };
  for (const row &r : rows) {
    int ok = -1;
    std::string got = decode(r.source, 256, &ok);
    EXPECT_EQ(ok, r.ok);
    EXPECT_EQ(got, r.expected);
  }
  // A special key the terminal lacks skips the whole record.
  term_kx = nullptr;
  // The leading C-x decodes without trouble, yet the result is 0: a record is dropped whole, never
  // bound as a shorter sequence.
  int ok = -1;
  decode("\x18\x0b\x09", 256, &ok);
  EXPECT_EQ(ok, 0);
  use_terminal(distinct_keys);
}

TEST(key_format, long_sequences_are_cut_to_255_bytes) {
  std::string src(300, 'a');
  // The z at the end shows which part survives: the first 255 bytes are kept, as the 256th place
  // of the buffer goes to the closing NUL. By the same count, a size of 4 turns "abcdef" into
  // "abc".
  src[299] = 'z';
  std::string got = decode(src, 256);
  EXPECT_EQ(got, std::string(255, 'a'));
  EXPECT_EQ(decode("abcdef", 4), "abc");
  // A cut sequence is bound as cut.
  built_map map;
  // Built by hand as flag, 300 key bytes, NUL and action. The parser has to find the action behind
  // the full sequence even though only 255 bytes of it are bound.
  std::string section(1, '\0');
  section += src;
  section += '\0';
  section += static_cast<char>(action("quit"));
  bind_section(map.get(), section);
  EXPECT_EQ(resolve(map.get(), std::string(255, 'a')), cmd("quit"));
}

TEST(key_format, sections) {
  use_terminal(distinct_keys);
  struct row {
    const char *what;
    bytes section;
    int result;
    const char *message; // expected on standard error, or ""
  } rows[] = {
      {"empty", "", 1, ""},
      {"flag only", bytes(1, '\0'), 1, ""},
      {"suppress flag", bytes(1, '\1'), 0, ""},
      {"one record", bytes("\0q\0", 3) + char(action("redraw-display")), 1, ""},
      {"NULs between records", bytes("\0\0\0q\0", 5) + char(action("redraw-display")), 1, ""},
      {"cut in the key", bytes("\0q\0", 3) + char(action("redraw-display")) + "xy", 1,
       "info: Bad data in keyforge file -- some key bindings ignored\n"},
      {"cut before the action",
       bytes("\0q\0", 3) + char(action("redraw-display")) + bytes("x\0", 2), 1,
       "info: Bad data in keyforge file -- some key bindings ignored\n"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    built_map map;
    // No error hook is set in this file, so the message arrives on standard error with the "info:
    // " prefix.
    testing::internal::CaptureStderr();
    int result = section_to_keymaps(
        map.get(), reinterpret_cast<const unsigned char *>(r.section.data()), r.section.size());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(err, r.message);
    // Only sections with the complete record contain a q, so the expected binding can be read off
    // the bytes. The x of the cut rows must never be bound.
    bool has_record = r.section.find('q') != std::string::npos;
    EXPECT_EQ(map.get()['q'].function, has_record ? cmd("redraw-display") : nullptr);
    EXPECT_EQ(map.get()['x'].function, nullptr);
  }
  // An action of 113 or more unbinds the key; action 0 is next-line.
  built_map map;
  bind_table(map.get(), default_vellum_like_info_keys);
  // Three records after one flag byte: q with 0x71 = 113, C with action 0, and C-x o with 255. The
  // last NUL of "C\0\0" is that action and not padding, so C gets next-line in place of its
  // folding.
  bind_section(map.get(), bytes("\0q\0\x71", 4) + bytes("C\0\0", 3) + bytes("\x18o\0\xff", 4));
  EXPECT_EQ(map.get()['q'].function, nullptr);
  EXPECT_EQ(map.get()['C'].function, cmd("next-line"));
  EXPECT_EQ(resolve(map.get(), "\x18o"), nullptr);
  // Unbinding q takes away just that record; the other key of quit stays listed.
  EXPECT_EQ(keys_of(cmd("quit"), map.get()), (std::vector<bytes>{"\x18\x03"}));
  EXPECT_TRUE(keys_of(cmd("next-window"), map.get()).empty());
}

} // namespace
