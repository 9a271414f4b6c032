// Searching node text: literal and regular-expression search, and the byte
// scanners that find separators and measure node names.
#include "info/document/search.h"

#include <libintl.h>
#include <regex.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

void (*search_error_hook)(const char *format, ...) = nullptr;

namespace {

// The case-swapped form of a byte, as the locale classes it.
unsigned char swap_case(unsigned char c) {
  if (islower(c)) return static_cast<unsigned char>(toupper(c));
  if (isupper(c)) return static_cast<unsigned char>(tolower(c));
  return c;
}

std::string swapped_copy(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    c = static_cast<char>(swap_case(static_cast<unsigned char>(c)));
  return out;
}

void report_error(const char *format, const char *arg) {
  if (search_error_hook) {
    search_error_hook(format, arg);
    return;
  }
  std::fprintf(stderr, format, arg);
  std::fputc('\n', stderr);
}

// Regular-expression state, one set for the whole run.
struct regexp_state {
  bool compiled = false;
  std::string previous_regexp; // as the caller gave it, before unescaping
  int was_insensitive = 0;
  regex_t preg{};

  // The match list and what it was collected for.
  bool have_matches = false;
  const char *previous_content = nullptr;
  int64_t lo = 0, hi = 0;
  uint64_t generation = 0;
  struct match {
    int64_t start, end;
  };
  std::vector<match> matches;
};

regexp_state re;
uint64_t text_generation = 0;

// "\n" and "\t" stand for newline and tab; any other backslash stays as it is.
std::string unescape_pattern(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size() + 1);
  for (size_t i = 0; i < pattern.size(); i++) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      char next = pattern[i + 1];
      if (next == 'n') {
        out += '\n';
        i++;
        continue;
      }
      if (next == 't') {
        out += '\t';
        i++;
        continue;
      }
      out += '\\';
      out += next;
      i++;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

bool compile_pattern(std::string_view pattern, int fold) {
  re.have_matches = false;
  re.previous_content = nullptr;
  if (re.compiled) {
    regfree(&re.preg);
    re.compiled = false;
  }
  re.previous_regexp.clear();
  re.was_insensitive = fold;

  std::string unescaped = unescape_pattern(pattern);
  int cflags = REG_EXTENDED | REG_NEWLINE | (fold ? REG_ICASE : 0);
  int err = regcomp(&re.preg, unescaped.c_str(), cflags);
  if (err != 0) {
    size_t size = regerror(err, &re.preg, nullptr, 0);
    std::string message(size, '\0');
    regerror(err, &re.preg, message.data(), size);
    message.resize(std::strlen(message.c_str()));
    regfree(&re.preg);
    report_error(dgettext(TEXT_DOMAIN, "regexp error: %s"), message.c_str());
    return false;
  }
  re.compiled = true;
  re.previous_regexp.assign(pattern);
  return true;
}

// Collects every match in [lo, hi) of text. Each attempt sees the whole range
// (REG_STARTEND), so NUL bytes (inline tags) do not end the text, and is told
// whether its start and the range's end are line boundaries.
void collect_matches(const char *text, int64_t lo, int64_t hi) {
  re.matches.clear();
  if (re.matches.capacity() < 256) re.matches.reserve(256);
  re.have_matches = true;
  re.previous_content = text;
  re.lo = lo;
  re.hi = hi;
  re.generation = text_generation;
  // The engine's offsets are regoff_t; a larger range is searched as far as they reach.
  hi = std::min<int64_t>(hi, std::numeric_limits<regoff_t>::max());

  // The range ends a line when it stops before a newline or at the text's end.
  bool end_is_eol = text[hi] == '\n' || text[hi] == '\0';
  int64_t position = lo;
  while (position < hi) {
    regmatch_t m[1];
    m[0].rm_so = static_cast<regoff_t>(position);
    m[0].rm_eo = static_cast<regoff_t>(hi);
    int eflags = REG_STARTEND;
    if (position > 0 && text[position - 1] != '\n') eflags |= REG_NOTBOL;
    if (!end_is_eol) eflags |= REG_NOTEOL;
    if (regexec(&re.preg, text, 1, m, eflags) != 0) break;
    int64_t so = m[0].rm_so, eo = m[0].rm_eo;
    if (eo == position) {
      // An empty match right here: record nothing and step over one byte.
      position++;
      continue;
    }
    re.matches.push_back({so, eo});
    position = eo;
  }
}

} // namespace

void search_texts_changed() {
  text_generation++;
}

uint64_t search_text_generation() {
  return text_generation;
}

std::unique_ptr<search_binding> make_binding(const char *text, int64_t start, int64_t end) {
  auto b = std::make_unique<search_binding>();
  b->text = text;
  b->start = start;
  b->end = end;
  b->flags = 0;
  return b;
}

std::unique_ptr<search_binding> copy_binding(const search_binding &binding) {
  return std::make_unique<search_binding>(binding);
}

search_result search(std::string_view string, const search_binding *binding, int64_t *poff) {
  if (binding->end < binding->start) return search_backward(string, binding, poff);
  return search_forward(string, binding, poff);
}

search_result search_forward(std::string_view string, const search_binding *binding,
                             int64_t *poff) {
  const auto n = static_cast<int64_t>(string.size());
  const bool fold = binding->flags & search_fold_case;
  std::string swapped = fold ? swapped_copy(string) : std::string();
  const char *text = binding->text;
  if (n == 0 || binding->start + n > binding->end) {
    if (n != 0 || binding->start > binding->end) return search_not_found;
    *poff = binding->start;
    return search_found;
  }

  // Only bytes equal to the first byte (in either case) can begin a match:
  // memchr finds them, the next one of each form kept until it is passed.
  const char *limit = text + (binding->end - n + 1); // candidates begin before this
  auto next = [limit](char c, const char *from) {
    auto q = static_cast<const char *>(std::memchr(from, c, static_cast<size_t>(limit - from)));
    return q ? q : limit;
  };
  const char first = string[0], other = fold ? swapped[0] : string[0];
  const char *at_first = next(first, text + binding->start);
  const char *at_other = other == first ? limit : next(other, text + binding->start);
  for (;;) {
    const char *c = std::min(at_first, at_other);
    if (c >= limit) return search_not_found;
    int64_t i = 1;
    for (; i < n; i++) {
      char b = c[i];
      if (b != string[i] && !(fold && b == swapped[i])) break;
    }
    if (i == n) {
      int64_t p = c - text;
      *poff = (binding->flags & search_skip_match) ? p + n : p;
      return search_found;
    }
    if (at_first == c) at_first = next(first, c + 1);
    if (at_other == c) at_other = next(other, c + 1);
  }
}

search_result search_backward(std::string_view string, const search_binding *binding,
                              int64_t *poff) {
  const auto n = static_cast<int64_t>(string.size());
  const bool fold = binding->flags & search_fold_case;
  std::string reversed(string.rbegin(), string.rend());
  std::string swapped = fold ? swapped_copy(reversed) : std::string();
  const char *text = binding->text;

  // A candidate occupies [q - n + 1, q] and must begin at or after `end`.
  for (int64_t q = binding->start - 1; q - n + 1 >= binding->end; q--) {
    int64_t i = 0;
    for (; i < n; i++) {
      char c = text[q - i];
      if (c != reversed[i] && !(fold && c == swapped[i])) break;
    }
    if (i == n) {
      *poff = (binding->flags & search_skip_match) ? q - n + 1 : q + 1;
      return search_found;
    }
  }
  return search_not_found;
}

search_result regexp_search(std::string_view pattern, const search_binding *binding, int64_t *poff,
                            search_binding *match) {
  return regexp_search_from(pattern, binding, binding->start, poff, match);
}

search_result regexp_search_from(std::string_view pattern, const search_binding *binding,
                                 int64_t from, int64_t *poff, search_binding *match) {
  if (!binding->text) return search_not_found;
  const int fold = (binding->flags & search_fold_case) ? 1 : 0;
  if (!re.compiled || re.previous_regexp != pattern || re.was_insensitive != fold) {
    if (!compile_pattern(pattern, fold)) return search_bad_pattern;
  }

  const int64_t lo = std::min(binding->start, binding->end);
  const int64_t hi = std::max(binding->start, binding->end);
  if (!re.have_matches || re.previous_content != binding->text || re.lo != lo || re.hi != hi ||
      re.generation != text_generation)
    collect_matches(binding->text, lo, hi);

  const auto &ms = re.matches;
  const regexp_state::match *found = nullptr;
  if (binding->start > binding->end) {
    // The last match that begins at or before `from`.
    auto it = std::upper_bound(ms.begin(), ms.end(), from,
                               [](int64_t v, const regexp_state::match &m) { return v < m.start; });
    if (it != ms.begin()) found = &*(it - 1);
    if (found) *poff = found->start;
  } else {
    // The first match that begins at or after `from`.
    auto it = std::lower_bound(ms.begin(), ms.end(), from,
                               [](const regexp_state::match &m, int64_t v) { return m.start < v; });
    if (it != ms.end()) found = &*it;
    if (found) *poff = (binding->flags & search_skip_match) ? found->end : found->start;
  }
  if (!found) return search_not_found;
  if (match) {
    match->text = binding->text;
    match->flags = binding->flags;
    match->start = found->start;
    match->end = found->end;
  }
  return search_found;
}

long string_in_line(std::string_view string, const char *text) {
  // The line ends at a newline or at the terminating null byte.
  long line = strchrnul(text, '\n') - text;
  search_binding b;
  b.text = text;
  b.start = 0;
  b.end = line;
  b.flags = search_fold_case | search_skip_match;
  int64_t off;
  if (search_forward(string, &b, &off) == search_found) return static_cast<long>(off);
  return -1;
}

// The same answer as running `search` over the whole binding and comparing
// the offset with start, without scanning the rest of the range: only a match
// that touches start can report start.
int looking_at(std::string_view string, const search_binding *binding) {
  const auto n = static_cast<int64_t>(string.size());
  if (n == 0) return 1;
  if (binding->flags & search_skip_match) return 0;
  int64_t p;
  if (binding->end < binding->start) {
    p = binding->start - n;
    if (p < binding->end) return 0;
  } else {
    p = binding->start;
    if (p + n > binding->end) return 0;
  }
  const bool fold = binding->flags & search_fold_case;
  for (int64_t i = 0; i < n; i++) {
    auto c = static_cast<unsigned char>(binding->text[p + i]);
    auto s = static_cast<unsigned char>(string[static_cast<size_t>(i)]);
    if (c != s && !(fold && c == swap_case(s))) return 0;
  }
  return 1;
}

long skip_whitespace(const char *text) {
  if (!text) return 0;
  long i = 0;
  while (text[i] == ' ' || text[i] == '\t')
    i++;
  return i;
}

long skip_whitespace_and_newlines(const char *text) {
  if (!text) return 0;
  long i = 0;
  while (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')
    i++;
  return i;
}

long skip_non_whitespace(const char *text) {
  if (!text) return 0;
  long i = 0;
  while (text[i] && text[i] != ' ' && text[i] != '\t')
    i++;
  return i;
}

long skip_line(const char *text) {
  if (!text) return 0;
  long i = 0;
  while (text[i] && text[i] != '\n')
    i++;
  if (text[i] == '\n') i++;
  return i;
}

int64_t find_node_separator(const search_binding *binding) {
  const char *body = binding->text;
  for (int64_t i = binding->start; i < binding->end - 1; i++) {
    // Forms that begin with a form feed first, then those that begin with 0x1F.
    if (body[i] == '\f' && body[i + 1] == '\037' &&
        (body[i + 2] == '\n' || (body[i + 2] == '\f' && body[i + 3] == '\n')))
      return i;
    if (body[i] == '\037' && (body[i + 1] == '\n' || (body[i + 1] == '\f' && body[i + 2] == '\n')))
      return i;
  }
  return -1;
}

long skip_node_separator(const char *body) {
  if (!body) return 0;
  long i = 0;
  if (body[i] == '\f') i++;
  if (body[i] != '\037') return 0;
  i++;
  if (body[i] == '\f') i++;
  if (body[i] != '\n') return 0;
  return i + 1;
}

long skip_node_characters(const char *text, int mode) {
  return skip_node_characters(text, static_cast<size_t>(-1), mode);
}

long skip_node_characters(const char *text, size_t limit, int mode) {
  if (!text) return 0;
  auto at = [&](size_t i) -> char { return i < limit ? text[i] : '\0'; };
  if (mode == parse_node_verbatim) return static_cast<long>(strnlen(text, limit));
  if (at(0) == '.') return 0;

  size_t i = 0;
  const bool paren = at(0) == '(';
  if (paren) {
    int depth = 1;
    i = 1;
    while (depth > 0 && at(i)) {
      if (text[i] == '(')
        depth++;
      else if (text[i] == ')')
        depth--;
      i++;
    }
  }
  for (; at(i); i++) {
    char c = text[i];
    if (c == '\t' || c == ',' || c == '\177') break;
    if (c == '\n' && mode != parse_node_newlines) break;
    if (paren && i > 0 && text[i - 1] == ')' && (c == ' ' || c == '.')) break;
    if (c == '.' && mode != parse_node_header) {
      char next = at(i + 1);
      if (next == ' ' || next == '\t' || next == '\n' || next == ')') break;
    }
  }
  return static_cast<long>(i);
}

int64_t find_tags_table(const search_binding *binding) {
  search_binding tmp = *binding;
  tmp.flags |= search_fold_case;
  for (;;) {
    int64_t position = find_node_separator(&tmp);
    if (position == -1) return -1;
    tmp.start = position + skip_node_separator(tmp.text + position);
    if (looking_at("Tag Table:\n", &tmp)) return position;
  }
}

int64_t find_node_in_binding(std::string_view nodename, const search_binding *binding) {
  search_binding tmp = *binding;
  tmp.flags = 0;
  for (;;) {
    int64_t position = find_node_separator(&tmp);
    if (position == -1) return -1;
    tmp.start = position + skip_node_separator(tmp.text + position);
    long offset = string_in_line("Node:", tmp.text + tmp.start);
    if (offset == -1) continue;
    tmp.start += offset;
    tmp.start += skip_whitespace(tmp.text + tmp.start);
    long len = skip_node_characters(tmp.text + tmp.start, parse_node_default);
    if (static_cast<size_t>(len) == nodename.size() &&
        std::memcmp(tmp.text + tmp.start, nodename.data(), nodename.size()) == 0)
      return position;
  }
}
