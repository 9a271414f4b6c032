// The command table: every command a key can be bound to, with its name and
// one-line documentation. A command's index in function_doc_array is its action
// code, stored in key tables and user key files; the order never changes.
#pragma once

#include <memory>
#include <string>

#include "info/session/commands.h"

struct keymap_entry;

// One key sequence bound to a command.
struct command_keyseq {
  std::unique_ptr<command_keyseq> next; // next record of the same command
  keymap_entry *root_map = nullptr;     // root keymap the sequence is bound under; not owned
  std::string keyseq; // full key bytes from the root map, special keys already expanded
};

struct command {
  command_function function; // null ends the table
  const char *name;
  // Key sequences currently bound to the command, newest first; kept up to
  // date by the keymap binding code.
  std::unique_ptr<command_keyseq> keys;
  const char *documentation; // untranslated; escapes like \[name] expanded when shown
};

// Number of commands; function_doc_array has one more, all-null, entry.
constexpr int function_doc_count = 113;
extern command function_doc_array[function_doc_count + 1];
