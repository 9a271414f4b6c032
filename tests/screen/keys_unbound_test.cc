// Keys in a pseudo-terminal: function keys and modified arrows that no
// binding names are one undefined key each, in a node and in a question,
// whatever bytes their control sequence holds; bound sequences and the keys
// that follow a sequence keep their own meaning.

#include "tests/screen/keys_pty.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using keys_pty::alpha;
using keys_pty::key_case;
using keys_pty::run_key_case;
using keys_pty::send;
using keys_pty::top_with;

class keys_unbound : public ::testing::TestWithParam<key_case> {};

TEST_P(keys_unbound, shows) {
  run_key_case(GetParam());
}

// Function keys and modified arrows as xterm sends them; none is bound.
struct unbound_key {
  const char *name;
  const char *bytes;
  const char *shown;
};
const unbound_key unbound_keys[] = {
    {"F5", "\x1b[15~", "ESC [ 1 5 ~"},        {"F12", "\x1b[24~", "ESC [ 2 4 ~"},
    {"C_Up", "\x1b[1;5A", "ESC [ 1 ; 5 A"},   {"S_Right", "\x1b[1;2C", "ESC [ 1 ; 2 C"},
    {"C_Left", "\x1b[1;5D", "ESC [ 1 ; 5 D"},
};

std::vector<key_case> all_cases() {
  std::vector<key_case> cases;
  for (const unbound_key &k : unbound_keys) {
    // In a node: one message names the whole sequence; point and node stay.
    cases.push_back({std::string(k.name) + "_in_a_node",
                     {send(k.bytes)},
                     top_with(std::string("Unknown command (") + k.shown + ").")});
    // In a question: nothing is inserted, and the answer is still read.
    cases.push_back({std::string(k.name) + "_in_a_question",
                     {send("m"), send("Al"), send(k.bytes), send("\r")},
                     alpha,
                     std::string("[`") + k.shown + "' is invalid]"});
  }

  cases.push_back(
      {"final_letter_named_as_sent", {send("\x1bOP")}, top_with("Unknown command (ESC O P).")});
  cases.push_back({"key_after_a_sequence_is_its_own", {send("\x1b[15~n")}, alpha});
  // A byte that cannot belong to the sequence ends it and is the next key.
  // A byte that cannot belong to the sequence ends it and is the next key.
  cases.push_back({"sequence_broken_by_a_key",
                   {send("\x1b[1\x0e")},
                   top_with("", 1),
                   "Unknown command (ESC [ 1)."});
  cases.push_back({"bound_sequence_unchanged", {send("\x1b[B\x1b[B")}, top_with("", 2)});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(cases, keys_unbound, ::testing::ValuesIn(all_cases()),
                         [](const auto &info) { return info.param.name; });

} // namespace
