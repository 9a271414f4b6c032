// Expansion of "~" and "~user" at the start of file names and path elements.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Consulted when "~user" names no known user: an expansion for the tilde and the
// user name, or none. Null by default; nothing in the reader sets it.
extern std::optional<std::string> (*tilde_expansion_failure_hook)(std::string_view user);

// Where tilde_expand also starts a tilde word (besides the start of the string)
// and where such a word ends (besides "/" and the end).
extern std::vector<std::string> tilde_additional_prefixes; // " ~", "\t~"
extern std::vector<std::string> tilde_additional_suffixes; // " ", "\n"

// The word with a leading "~" (alone or before "/": HOME, else the home of the
// real user's password entry, else "") or "~user" (that user's home, else the
// failure hook's answer) replaced; otherwise an unchanged copy.
std::string tilde_expand_word(std::string_view word);

// Every tilde word of the string expanded.
std::string tilde_expand(std::string_view string);
// Offset of the "~" of the first tilde word in `string` (string.size() when
// there is none); `*len` gets the length of the prefix that introduced it (0 at
// the start of the string).
size_t tilde_find_prefix(std::string_view string, size_t *len);
// Offset where the tilde word at the start of `string` ends: the first "/", one
// of tilde_additional_suffixes, or the end.
size_t tilde_find_suffix(std::string_view string);
