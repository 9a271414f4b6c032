// Searching node text: literal and regular-expression search, and the byte
// scanners that find separators and measure node names.
#include "info/document/search.h"

#include <libintl.h>
#include <regex.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <limits>
#include <optional>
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

// A literal string each of whose positions accepts one byte or either of
// two, found by looking for its least common position first with memchr.
class literal_matcher {
public:
  // pair(i) gives the two bytes position i accepts (the same byte twice for one).
  template <typename Pair> literal_matcher(size_t length, Pair pair) : pairs_(length) {
    int best = INT_MAX, best_two = INT_MAX, previous = 0;
    for (size_t i = 0; i < length; i++) {
      pairs_[i] = pair(i);
      int score = std::max(rarity(pairs_[i][0]), rarity(pairs_[i][1]));
      if (pairs_[i][0] != pairs_[i][1]) score += 100;
      if (score < best) {
        best = score;
        anchor_ = i;
      }
      if (i > 0 && previous + score < best_two) {
        best_two = previous + score;
        two_anchor_ = i - 1;
      }
      previous = score;
    }
  }

  // The last match lying in [start, end) of text, or -1.
  int64_t rfind(const char *text, int64_t start, int64_t end) const {
    const auto n = static_cast<int64_t>(pairs_.size());
    if (n == 0) return start <= end ? end : -1;
    int64_t begin = end - n; // the last place a match may begin
    // Long ranges are passed over many bytes at a time by two neighbouring positions of the
    // string, as rare as they come; only where both bytes fit is the string compared.
    if (n >= 2) {
      using bytes = unsigned char __attribute__((vector_size(16)));
      constexpr int64_t width = 16;
      const auto k = static_cast<int64_t>(two_anchor_);
      const std::array<unsigned char, 2> &one = pairs_[two_anchor_], &two = pairs_[two_anchor_ + 1];
      auto splat = [](unsigned char c) {
        bytes v = {};
        return v + c;
      };
      const bytes one0 = splat(one[0]), one1 = splat(one[1]), two0 = splat(two[0]),
                  two1 = splat(two[1]);
      // Blocks of match beginnings [block, block + width), from the last one down.
      while (begin - width + 1 >= start) {
        const int64_t block = begin - width + 1;
        bytes x, y;
        std::memcpy(&x, text + block + k, width);
        std::memcpy(&y, text + block + k + 1, width);
        auto hits = ((x == one0) | (x == one1)) & ((y == two0) | (y == two1));
        uint64_t halves[2];
        std::memcpy(halves, &hits, sizeof halves);
        if (halves[0] | halves[1])
          for (int64_t b = begin; b >= block; b--)
            if (matches_at(text + b)) return b;
        begin = block - 1;
      }
    }
    for (; begin >= start; begin--)
      if (matches_at(text + begin)) return begin;
    return -1;
  }

  // The first match lying in [start, end) of text, or -1.
  int64_t find(const char *text, int64_t start, int64_t end) const {
    const auto n = static_cast<int64_t>(pairs_.size());
    if (n == 0) return start <= end ? start : -1;
    if (start + n > end) return -1;
    const auto a = static_cast<int64_t>(anchor_);
    // The anchor position of a match lies in [start + a, end - n + a].
    const char *limit = text + (end - n + a + 1);
    auto next = [limit](unsigned char c, const char *from) {
      auto q = static_cast<const char *>(std::memchr(from, c, static_cast<size_t>(limit - from)));
      return q ? q : limit;
    };
    const std::array<unsigned char, 2> &want = pairs_[anchor_];
    const char *at0 = next(want[0], text + start + a);
    const char *at1 = want[1] == want[0] ? limit : next(want[1], text + start + a);
    for (;;) {
      const char *c = std::min(at0, at1);
      if (c >= limit) return -1;
      const char *begin = c - a;
      int64_t i = 0;
      while (i < n && accepts(static_cast<size_t>(i), static_cast<unsigned char>(begin[i])))
        i++;
      if (i == n) return begin - text;
      if (at0 == c) at0 = next(want[0], c + 1);
      if (at1 == c) at1 = next(want[1], c + 1);
    }
  }

private:
  bool accepts(size_t i, unsigned char b) const { return b == pairs_[i][0] || b == pairs_[i][1]; }
  bool matches_at(const char *at) const {
    for (size_t i = 0; i < pairs_.size(); i++)
      if (!accepts(i, static_cast<unsigned char>(at[i]))) return false;
    return true;
  }

  // How often a byte is met in text, roughly: punctuation and high bytes
  // least, then digits, letters by their frequency in English, and spaces.
  static int rarity(unsigned char c) {
    static constexpr std::string_view letters = "zqjxkvbpygfwmucldrhsnioate";
    if (c == ' ') return 60;
    if (std::isdigit(c)) return 20;
    if (c < 128 && std::isalpha(c)) {
      size_t k = letters.find(static_cast<char>(std::tolower(c)));
      return 27 + static_cast<int>(k == std::string_view::npos ? 0 : k);
    }
    return 0;
  }

  std::vector<std::array<unsigned char, 2>> pairs_;
  size_t anchor_ = 0;
  size_t two_anchor_ = 0; // the first of the two positions rfind passes over long ranges by
};

// The matcher of a literal string, letters in either case when FOLD.
literal_matcher literal_of(std::string_view string, bool fold) {
  return literal_matcher(string.size(), [&](size_t i) {
    auto s = static_cast<unsigned char>(string[i]);
    return std::array<unsigned char, 2>{s, fold ? swap_case(s) : s};
  });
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
  if (n == 0 || binding->start + n > binding->end) {
    if (n != 0 || binding->start > binding->end) return search_not_found;
    *poff = binding->start;
    return search_found;
  }
  const literal_matcher m = literal_of(string, fold);
  int64_t p = m.find(binding->text, binding->start, binding->end);
  if (p < 0) return search_not_found;
  *poff = (binding->flags & search_skip_match) ? p + n : p;
  return search_found;
}

namespace {

// The bytes that every match of an extended regular expression (with "\n" and
// "\t" unescaped) begins with: those before its first operator, less the last
// character when a repetition follows it; nothing when it has alternatives.
std::string literal_prefix(std::string_view unescaped) {
  if (unescaped.find('|') != std::string_view::npos) return "";
  size_t n = unescaped.find_first_of(".[]()*+?{}^$\\");
  if (n == std::string_view::npos) return std::string(unescaped);
  if (std::string_view("*+?{").find(unescaped[n]) != std::string_view::npos && n > 0) {
    // The repeated character may be a multibyte one: its bytes, and any
    // other non-ASCII bytes before them, go too.
    n--;
    while (n > 0 && static_cast<unsigned char>(unescaped[n - 1]) >= 0x80)
      n--;
  }
  return std::string(unescaped.substr(0, n));
}

// For each ASCII character, whether a regular expression searched ignoring case
// matches it in the current multibyte locale only in its ASCII forms: no other
// character has the same upper- or lower-case form.  Worked out once for each
// locale.
const std::array<bool, 128> &ascii_folds_within_ascii() {
  static std::string locale;
  static std::array<bool, 128> closed{};
  const char *now = setlocale(LC_CTYPE, nullptr);
  if (now && locale == now) return closed;
  locale = now ? now : "";
  std::array<wint_t, 128> upper{}, lower{};
  for (unsigned c = 0; c < 128; c++) {
    upper[c] = towupper(c);
    lower[c] = towlower(c);
    closed[c] = upper[c] < 128 && lower[c] < 128;
  }
  // Case pairs of characters beyond the ASCII range all lie below U+20000.
  for (wint_t wc = 0x80; wc < 0x20000; wc++) {
    wint_t u = towupper(wc), l = towlower(wc);
    if (u == wc && l == wc) continue;
    for (unsigned c = 0; c < 128; c++)
      if (closed[c] && (u == upper[c] || l == lower[c] || wc == upper[c] || wc == lower[c]))
        closed[c] = false;
  }
  return closed;
}

} // namespace

struct search_prefilter::state {
  enum kind_t { literal, regexp, anywhere } kind = anywhere;
  std::optional<literal_matcher> matcher;
  int64_t lead = 0;    // bytes a match may begin before a match of `matcher`
  std::string pattern; // as regexp_search takes it
  int fold = 0;
};

search_prefilter::search_prefilter(std::string_view pattern, bool regexp, int flags)
    : s_(std::make_unique<state>()) {
  s_->pattern.assign(pattern);
  s_->fold = (flags & search_fold_case) ? 1 : 0;
  const bool fold = s_->fold;
  if (!regexp) {
    s_->kind = state::literal;
    s_->matcher.emplace(pattern.size(), [&](size_t i) {
      auto c = static_cast<unsigned char>(pattern[i]);
      return std::array<unsigned char, 2>{c, fold ? swap_case(c) : c};
    });
    return;
  }
  const std::string unescaped = unescape_pattern(pattern);
  // The text's own start and end anchors match where a searched part begins
  // or ends, which a scan of a longer range cannot tell.
  if (unescaped.find("\\`") != std::string::npos || unescaped.find("\\'") != std::string::npos)
    return;
  s_->kind = state::regexp;
  // Every match begins with the bytes of the literal part of the pattern.
  const std::string literal = literal_prefix(unescaped);
  if (literal.empty()) return;

  // The bytes each character of the literal part may match, where that is
  // one byte or either of two.  Case folding may match some
  // characters with other ones, of other lengths; then the longest run of
  // characters that it does not is looked for, and a match may begin as many
  // bytes before the run as the characters before it can take.
  std::vector<std::optional<std::array<unsigned char, 2>>> pairs;
  for (char ch : literal) {
    auto c = static_cast<unsigned char>(ch);
    std::optional<std::array<unsigned char, 2>> pair = std::array<unsigned char, 2>{c, c};
    if (fold && MB_CUR_MAX == 1) {
      // Every byte with the same upper- or lower-case form.
      int count = 0;
      for (unsigned b = 0; b < 256; b++) {
        if (b != c && toupper(static_cast<int>(b)) != toupper(c) &&
            tolower(static_cast<int>(b)) != tolower(c))
          continue;
        count++;
        if (b != c) (*pair)[1] = static_cast<unsigned char>(b);
      }
      if (count > 2) pair.reset();
    } else if (fold) {
      if (c >= 128 || !ascii_folds_within_ascii()[c])
        pair.reset();
      else
        (*pair)[1] = static_cast<unsigned char>(towupper(c) == c ? towlower(c) : towupper(c));
    }
    pairs.push_back(pair);
  }
  size_t best = 0, best_length = 0;
  for (size_t i = 0; i < pairs.size();) {
    size_t j = i;
    while (j < pairs.size() && pairs[j])
      j++;
    if (j - i > best_length) {
      best = i;
      best_length = j - i;
    }
    i = j + 1;
  }
  if (best_length == 0) return;
  for (size_t i = 0; i < best; i++)
    s_->lead += pairs[i] ? 1 : static_cast<int64_t>(MB_CUR_MAX);
  s_->kind = state::literal;
  s_->matcher.emplace(best_length, [&](size_t i) { return *pairs[best + i]; });
}

search_prefilter::~search_prefilter() = default;

search_result search_prefilter::next(const char *text, int64_t start, int64_t end, int64_t *poff) {
  if (start >= end) {
    *poff = -1;
    return search_found;
  }
  switch (s_->kind) {
  case state::anywhere:
    *poff = start;
    return search_found;
  case state::literal: {
    int64_t p = s_->matcher->find(text, start, end);
    *poff = p < 0 ? -1 : std::max(start, p - s_->lead);
    return search_found;
  }
  case state::regexp:
    break;
  }
  if (!re.compiled || re.previous_regexp != s_->pattern || re.was_insensitive != s_->fold) {
    if (!compile_pattern(s_->pattern, s_->fold)) return search_bad_pattern;
  }
  if (end > std::numeric_limits<regoff_t>::max()) {
    *poff = start;
    return search_found;
  }
  // The leftmost match of the whole range begins no later than any match of a
  // part of it: the part's line starts and ends are the range's (see
  // collect_matches).
  regmatch_t m[1];
  m[0].rm_so = static_cast<regoff_t>(start);
  m[0].rm_eo = static_cast<regoff_t>(end);
  int eflags = REG_STARTEND;
  if (start > 0 && text[start - 1] != '\n') eflags |= REG_NOTBOL;
  if (text[end] != '\n' && text[end] != '\0') eflags |= REG_NOTEOL;
  *poff = regexec(&re.preg, text, 1, m, eflags) == 0 ? m[0].rm_so : -1;
  return search_found;
}

search_result search_backward(std::string_view string, const search_binding *binding,
                              int64_t *poff) {
  const auto n = static_cast<int64_t>(string.size());
  const bool fold = binding->flags & search_fold_case;
  // A match lies in [end, start); the one that ends last is found.
  if (binding->start < binding->end || binding->start - binding->end < n) return search_not_found;
  const literal_matcher m = literal_of(string, fold);
  int64_t p = m.rfind(binding->text, binding->end, binding->start);
  if (p < 0) return search_not_found;
  *poff = (binding->flags & search_skip_match) ? p : p + n;
  return search_found;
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
  // The bytes that any test below looks at: most names have none but spaces.
  static constexpr auto looked_at = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {'\0', '\t', ',', '\177', '\n', '.', ' '})
      table[c] = true;
    return table;
  }();
  for (; i < limit; i++) {
    char c = text[i];
    if (!looked_at[static_cast<unsigned char>(c)]) continue;
    if (c == '\0' || c == '\t' || c == ',' || c == '\177') break;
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
