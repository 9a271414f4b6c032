// Searching node text: literal and regular-expression search over a range of
// bytes, and the small scanners for blanks, lines, node separators and names.
// Everything here counts bytes; nothing knows about multibyte characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

// A range of text to search. `end` below `start` makes a search run backwards;
// a forward match lies wholly in [start, end), a backward one in [end, start).
struct search_binding {
  const char *text = nullptr; // not owned
  int64_t start = 0;
  int64_t end = 0;
  int flags = 0;
};

// search_binding flags.
constexpr int search_fold_case = 0x01;  // letters match in either case
constexpr int search_skip_match = 0x02; // the offset returned is the far side of the match

enum search_result : int {
  search_found = 0,
  search_not_found = 1,
  search_bad_pattern = 2, // regular expressions only: the pattern does not compile
};

// Node-name parse modes (skip_node_characters, info_parse_node, info_get_node).
constexpr int parse_node_default = 0;  // menu entries, node names typed by the user
constexpr int parse_node_newlines = 1; // cross references: a newline does not end the name
constexpr int parse_node_verbatim = 2; // man pages: the whole string is the name
constexpr int parse_node_header = 3;   // "Node:" of a header line: ". " does not end the name

// Heap copies of a binding; make_binding gives flags 0, copy_binding keeps them.
std::unique_ptr<search_binding> make_binding(const char *text, int64_t start, int64_t end);
std::unique_ptr<search_binding> copy_binding(const search_binding &binding);

// Literal search; direction from the binding (backward when end < start). On
// success the offset found is stored in *poff; nothing is stored otherwise.
// Without search_skip_match both directions report the side of the match
// nearer to the search's start, with it the far side.
search_result search(std::string_view string, const search_binding *binding, int64_t *poff);
search_result search_forward(std::string_view string, const search_binding *binding, int64_t *poff);
search_result search_backward(std::string_view string, const search_binding *binding,
                              int64_t *poff);

// Extended regular-expression search ("\n" and "\t" in the pattern stand for
// newline and tab). Matches are collected once per pattern, case flag, text,
// range and text generation, and later searches select from that list. When a
// match is selected and `match` is given, it receives the binding's text and
// flags and the match's start and end. A pattern that does not compile is
// reported through search_error_hook and gives search_bad_pattern.
search_result regexp_search(std::string_view pattern, const search_binding *binding, int64_t *poff,
                            search_binding *match);
// The same search, with the match chosen relative to FROM instead of the
// binding's start: forward the first collected match that begins at or after
// it, backward the last that begins at or before it. The matches are collected
// over the binding's whole range, so a backward match may reach past FROM.
search_result regexp_search_from(std::string_view pattern, const search_binding *binding,
                                 int64_t from, int64_t *poff, search_binding *match);

// Where a search may find a match, found much faster than by the search
// itself, so that a search of many ranges can pass over those that hold none.
// Made once for a pattern (literal, or a regular expression as regexp_search
// takes it) and the search_fold_case flag.
class search_prefilter {
public:
  search_prefilter(std::string_view pattern, bool regexp, int flags);
  ~search_prefilter();
  search_prefilter(const search_prefilter &) = delete;
  search_prefilter &operator=(const search_prefilter &) = delete;

  // An offset in [start, end) of text such that every match that search or
  // regexp_search finds in a part [lo, hi) of that range (a binding of the
  // same text, ending where the range ends or before a newline, a form feed
  // or a unit separator) begins at or after it; -1 when no part holds a
  // match. search_bad_pattern when the pattern does not compile (reported as
  // regexp_search reports it).
  search_result next(const char *text, int64_t start, int64_t end, int64_t *poff);

private:
  struct state;
  std::unique_ptr<state> s_;
};

// The reader's error report ("regexp error: %s"); installed by the session.
// While null the message goes to standard error.
extern void (*search_error_hook)(const char *format, ...);

// Node texts are identified by address in the regular-expression match cache.
// Whoever frees or moves a node text (collecting or re-reading a file buffer,
// forgetting it, rebuilding an internal node) calls this, so that a new text
// at an old address is never answered from stale matches.
void search_texts_changed();
// The current generation count (changes on every search_texts_changed).
uint64_t search_text_generation();

// Offset just past the first case-insensitive occurrence of `string` in the
// first line of `text` (up to its first newline or NUL), or -1.
long string_in_line(std::string_view string, const char *text);

// 1 when `search` finds the string and the offset it gives is the binding's start.
int looking_at(std::string_view string, const search_binding *binding);

// Counts of leading bytes; a null text gives 0.
long skip_whitespace(const char *text);              // spaces and tabs
long skip_whitespace_and_newlines(const char *text); // spaces, tabs and newlines
long skip_non_whitespace(const char *text);          // bytes before a NUL, space or tab
// Bytes up to the first newline or NUL, plus one when it stopped at a newline.
long skip_line(const char *text);

// Offset of the first node separator (optional form feed, 0x1F, optional form
// feed, newline) beginning in [start, end - 1), or -1. The binding is not changed.
int64_t find_node_separator(const search_binding *binding);
// Length (2, 3 or 4) of the separator at the start of `text`, or 0.
long skip_node_separator(const char *text);

// Length in bytes of the node name that begins `text` under `mode`. The name
// never runs past a NUL. The second form also stops at text + limit.
long skip_node_characters(const char *text, int mode);
long skip_node_characters(const char *text, size_t limit, int mode);

// Offset of the first separator in the range followed by "Tag Table:\n" (any
// case), or -1.
int64_t find_tags_table(const search_binding *binding);
// Offset of the separator of the first node in the range whose "Node:" names
// `nodename` exactly, or -1.
int64_t find_node_in_binding(std::string_view nodename, const search_binding *binding);
