// "(file)node" texts, header pointers, menus and cross references, and the
// screen form of control and high bytes.
#include "info/document/info-utils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <iterator>

#include "info/document/nodes.h"
#include "lib/mbiter.h"

std::optional<std::string> info_parsed_filename;
std::optional<std::string> info_parsed_nodename;
int info_parsed_line_number = 0;

int ISO_Latin_p = 1;

window *(*info_find_window_hook)(info_window_test test, const void *closure) = nullptr;
reference_list (*info_manpage_xrefs_hook)(const node *n) = nullptr;

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// The end of the node that `text + from` lies in: the next unit separator,
// form feed or NUL. Node lengths stop at the first two, buffers end with the
// third, so a scan bounded here never leaves the node.
size_t node_limit(const char *text, size_t from) {
  size_t i = from;
  while (text[i] != '\0' && text[i] != '\037' && text[i] != '\f')
    i++;
  return i;
}

// Reads the number of a "(line N)" part (after "(line "), with the usual base
// prefixes, up to the closing parenthesis or the end of the view.
int parse_line_number(std::string_view digits) {
  // No number is longer than this; the rest of the view is not looked at.
  constexpr size_t longest = 64;
  std::string copy;
  for (size_t i = 0; i < digits.size() && i < longest; i++) {
    if (digits[i] == ')' || digits[i] == '\0') break;
    copy += digits[i];
  }
  errno = 0;
  long value = std::strtol(copy.c_str(), nullptr, 0);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// canonicalize_whitespace of the bytes of `string` from `begin` on.
void collapse_whitespace_after(std::string &string, size_t begin) {
  auto blank_or_newline = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  // Most names have nothing to collapse: single spaces between words. Those bytes stay.
  const size_t size = string.size();
  size_t r = begin;
  for (; r < size; r++) {
    char c = string[r];
    if (c == '\t' || c == '\n') break;
    if (c == ' ' && (r == begin || r + 1 == size || blank_or_newline(string[r + 1]))) break;
  }
  if (r == size) return;
  // In place from there: what is kept never runs ahead of what has been read. What is
  // kept so far ends with a byte that is no whitespace, or is nothing.
  size_t w = r;
  bool pending = false;
  for (; r < size; r++) {
    char c = string[r];
    if (c == ' ' || c == '\t' || c == '\n') {
      pending = w != begin;
      continue;
    }
    if (pending) string[w++] = ' ';
    pending = false;
    string[w++] = c;
  }
  string.resize(w);
}

// Calls item(label_start, colon, limit) for every menu item (marker "\n* ")
// or cross reference ("*Note") whose marker lies in the binding's range and
// whose label ends with a colon; `limit` is the end of the node.
template <typename item_function>
void scan_references(bool menu, const search_binding *binding, item_function item) {
  const char *text = binding->text;
  if (!text) return;
  // No byte of the markers has a case that depends on the locale.
  static const folded_string menu_marker("\n* "), note_marker("*Note");
  const folded_string &marker = menu ? menu_marker : note_marker;
  const int64_t marker_length = menu ? 3 : 5;
  const int64_t lo = std::min(binding->start, binding->end);
  const int64_t hi = std::max(binding->start, binding->end);
  // Labels and targets may run past the range, but not past the node.
  const auto limit = static_cast<int64_t>(node_limit(text, static_cast<size_t>(hi)));

  int64_t from = lo;
  for (;;) {
    int64_t at = marker.find(text, from, hi);
    if (at < 0) break;
    int64_t p = at + marker_length;
    while (p < limit && is_blank(text[p]))
      p++;
    const int64_t label_start = p;
    from = label_start; // the next search starts at this label

    // The colon that ends the label: in this line, or for a cross reference
    // in the line after it.
    auto find_colon = [&](int64_t start, int64_t *stop) -> int64_t {
      int64_t i = start;
      while (i < limit && text[i] != '\n' && text[i] != '\0') {
        if (text[i] == ':') return i;
        i++;
      }
      *stop = i;
      return -1;
    };
    int64_t stop = 0;
    int64_t colon = find_colon(label_start, &stop);
    if (colon < 0 && !menu && stop < limit && text[stop] == '\n')
      colon = find_colon(stop + 1, &stop);
    if (colon < 0) continue;
    item(label_start, colon, limit);
  }
}

// The first byte of an item's target after its label's colon.
int64_t target_start(const char *text, int64_t colon, int64_t limit) {
  int64_t q = colon + 1;
  while (q < limit && (is_blank(text[q]) || text[q] == '\n'))
    q++;
  return q;
}

// Common parser of menu items and cross references.
reference_list info_references_internal(bool menu, const search_binding *binding) {
  reference_list list;
  const char *text = binding->text;
  scan_references(menu, binding, [&](int64_t label_start, int64_t colon, int64_t limit) {
    auto ref = std::make_unique<reference>();
    ref->label.assign(text + label_start, static_cast<size_t>(colon - label_start));
    canonicalize_whitespace(ref->label);
    ref->start = static_cast<long>(label_start);
    ref->end = static_cast<long>(colon + 1);
    ref->target_line = 0;

    if (colon + 1 < limit && text[colon + 1] == ':') {
      ref->target_node = ref->label;
    } else {
      int64_t q = target_start(text, colon, limit);
      info_parse_node(std::string_view(text + q, static_cast<size_t>(limit - q)),
                      menu ? parse_node_default : parse_node_newlines);
      ref->target_file = info_parsed_filename;
      ref->target_node = info_parsed_nodename;
      ref->target_line = info_parsed_line_number;
    }
    list.push_back(std::move(ref));
  });
  return list;
}

// Where the items of a node's menu begin: the newline that ends its "* Menu:"
// line (so that an item on the very next line is found), or -1.
int64_t menu_start(const char *text, long length) {
  static const folded_string menu_label("\n* Menu:");
  int64_t at = menu_label.find(text, 0, length);
  if (at < 0) return -1;
  int64_t nl = at + 1;
  while (nl < length && text[nl] != '\n')
    nl++;
  return nl;
}

bool test_internal_named(const node *n, const void *closure) {
  return n && (n->flags & flag_internal) && n->name == static_cast<const char *>(closure);
}

bool test_same_node(const node *n, const void *closure) {
  return n && n == static_cast<const node *>(closure);
}

std::string the_rep;

} // namespace

namespace {

// The parts of a "(file)node" text, as views into it.
struct node_text_parts {
  std::optional<std::string_view> file; // none for an absent or empty "()"
  std::string_view name;                // before whitespace is collapsed
  size_t after_name = 0;                // offset just past the name
};

node_text_parts split_node_text(std::string_view node_text, int mode) {
  node_text_parts parts;
  // The text ends at the end of the view or at its first NUL, as a C string
  // would; every scan below stops at either, so that parsing the references of
  // a large node does not measure the rest of the node each time.
  size_t i = 0;
  const size_t n = node_text.size();
  while (i < n && is_blank(node_text[i]))
    i++;

  if (i < n && node_text[i] == '(') {
    size_t begin = i + 1;
    size_t j = begin;
    int depth = 0;
    size_t first_inner_close = std::string_view::npos;
    size_t close = std::string_view::npos;
    for (; j < n && node_text[j] != '\0'; j++) {
      if (node_text[j] == '(') {
        depth++;
      } else if (node_text[j] == ')') {
        if (depth == 0) {
          close = j;
          break;
        }
        depth--;
        if (first_inner_close == std::string_view::npos) first_inner_close = j;
      }
    }
    if (close == std::string_view::npos) close = first_inner_close;
    size_t file_end = close == std::string_view::npos ? j : close;
    // An empty "()" names no file.
    if (file_end > begin) parts.file = node_text.substr(begin, file_end - begin);
    i = close == std::string_view::npos ? j : close + 1;
  }

  const long name_len = skip_node_characters(node_text.data() + i, n - i, mode);
  parts.name = node_text.substr(i, static_cast<size_t>(name_len));
  parts.after_name = i + static_cast<size_t>(name_len);
  return parts;
}

} // namespace

folded_string::folded_string(std::string_view string)
    : plain_(string), swapped_(string),
      one_line_(!string.empty() &&
                string.find_first_of(std::string_view("\n\0", 2)) == std::string_view::npos) {
  for (char &c : swapped_) {
    auto b = static_cast<unsigned char>(c);
    if (islower(b))
      b = static_cast<unsigned char>(toupper(b));
    else if (isupper(b))
      b = static_cast<unsigned char>(tolower(b));
    c = static_cast<char>(b);
  }
  if (one_line_)
    for (char c : {plain_[0], swapped_[0], '\n', '\0'})
      line_stops_[static_cast<unsigned char>(c)] = true;
}

bool folded_string::matches_at(const char *at) const {
  for (size_t i = 1; i < plain_.size(); i++)
    if (at[i] != plain_[i] && at[i] != swapped_[i]) return false;
  return true;
}

int64_t folded_string::find(const char *text, int64_t from, int64_t to) const {
  const auto n = static_cast<int64_t>(plain_.size());
  if (n == 0 || from + n > to) return -1;
  const char *limit = text + (to - n + 1); // matches begin before this
  const char *c = text + from;
  if (n > 1 && plain_[0] == '\n' && plain_[1] == swapped_[1]) {
    // A match is a line that begins with the second byte: the lines are found by that
    // byte, which is rarer than a newline, and a line where it is not first is passed by.
    const char second = plain_[1];
    while (c < limit) {
      auto b = static_cast<const char *>(std::memchr(c + 1, second, limit - c));
      if (!b) return -1;
      if (b[-1] == '\n' && matches_at(b - 1)) return b - 1 - text;
      auto nl = static_cast<const char *>(std::memchr(b, '\n', limit - b));
      if (!nl) return -1;
      c = nl;
    }
    return -1;
  }
  const char first = plain_[0], other = swapped_[0];
  for (; c < limit; c++) {
    // The next byte that can begin a match, in either case.
    auto a = static_cast<const char *>(std::memchr(c, first, limit - c));
    if (other != first) {
      auto b = static_cast<const char *>(std::memchr(c, other, (a ? a : limit) - c));
      if (b) a = b;
    }
    if (!a) return -1;
    c = a;
    if (matches_at(c)) return c - text;
  }
  return -1;
}

long folded_string::in_line(const char *text) const {
  if (!one_line_) {
    int64_t at = find(text, 0, strchrnul(text, '\n') - text);
    return at < 0 ? -1 : static_cast<long>(at + static_cast<int64_t>(plain_.size()));
  }
  // Lines are short, and labels stand early in them: one walk finds the match or the end
  // of the line. No byte of the string ends a line, so a match never runs past it.
  for (const char *c = text;; c++) {
    if (!line_stops_[static_cast<unsigned char>(*c)]) continue;
    if (*c == '\n' || *c == '\0') return -1;
    if (matches_at(c)) return static_cast<long>(c - text) + static_cast<long>(plain_.size());
  }
}

void info_parse_node(std::string_view node_text, int mode) {
  info_parsed_filename.reset();
  info_parsed_nodename.reset();
  info_parsed_line_number = 0;

  if (node_text.empty()) return;
  const node_text_parts parts = split_node_text(node_text, mode);
  if (parts.file) info_parsed_filename.emplace(*parts.file);
  std::string name(parts.name);
  canonicalize_whitespace(name);
  if (!name.empty()) info_parsed_nodename = std::move(name);

  // A "(line N)" part may follow, after the byte that ended the name, blanks
  // and at most one newline.
  size_t i = parts.after_name;
  const size_t n = node_text.size();
  if (i < n && node_text[i] != '\0') i++;
  while (i < n && is_blank(node_text[i]))
    i++;
  if (i < n && node_text[i] == '\n') {
    i++;
    while (i < n && is_blank(node_text[i]))
      i++;
  }
  constexpr std::string_view line_key = "(line ";
  if (node_text.substr(i, line_key.size()) == line_key)
    info_parsed_line_number = parse_line_number(node_text.substr(i + line_key.size()));
}

void info_parse_node(const char *node_text, int mode) {
  info_parse_node(node_text ? std::string_view(node_text) : std::string_view(), mode);
}

void info_parse_label(const char *label, const node *n) {
  info_parsed_filename.reset();
  info_parsed_nodename.reset();
  info_parsed_line_number = 0;
  if (!n || !n->text) return;
  // The first line of the node, never past its end.
  const char *text = n->text;
  long line = 0;
  while (line < n->length && text[line] != '\n' && text[line] != '\0')
    line++;
  search_binding b;
  b.text = text;
  b.start = 0;
  b.end = line;
  b.flags = search_fold_case | search_skip_match;
  int64_t off;
  if (search_forward(label, &b, &off) != search_found) return;
  while (off < n->length && is_blank(text[off]))
    off++;
  info_parse_node(std::string_view(text + off, static_cast<size_t>(n->length - off)),
                  parse_node_default);
}

reference_list info_menu_of_node(const node *n) {
  if (!n || !n->text) return {};
  int64_t start = menu_start(n->text, n->length);
  if (start < 0) return {};
  search_binding b{n->text, start, n->length, 0};
  return info_menu_items(&b);
}

void info_menu_targets(const char *text, long length, std::string &names,
                       std::vector<size_t> &ends) {
  if (!text) return;
  int64_t start = menu_start(text, length);
  if (start < 0) return;
  search_binding b{text, start, length, 0};
  scan_references(true, &b, [&](int64_t label_start, int64_t colon, int64_t limit) {
    size_t begin = names.size();
    if (colon + 1 < limit && text[colon + 1] == ':') {
      names.append(text + label_start, static_cast<size_t>(colon - label_start));
    } else {
      int64_t q = target_start(text, colon, limit);
      node_text_parts parts = split_node_text(
          std::string_view(text + q, static_cast<size_t>(limit - q)), parse_node_default);
      if (parts.file) return;
      names.append(parts.name);
    }
    collapse_whitespace_after(names, begin);
    ends.push_back(names.size());
  });
}

reference_list info_xrefs_of_node(const node *n) {
  if (!n) return {};
  if (n->flags & flag_man_page)
    return info_manpage_xrefs_hook ? info_manpage_xrefs_hook(n) : reference_list();
  if (!n->text) return {};
  search_binding b;
  b.text = n->text;
  b.start = 0;
  b.end = n->length;
  b.flags = 0;
  return info_xrefs(&b);
}

reference_list info_menu_items(const search_binding *binding) {
  return info_references_internal(true, binding);
}

reference_list info_xrefs(const search_binding *binding) {
  return info_references_internal(false, binding);
}

reference *info_get_labeled_reference(std::string_view label, const reference_list &list) {
  for (const auto &r : list)
    if (r && r->label == label) return r.get();
  return nullptr;
}

reference_list info_concatenate_references(reference_list a, reference_list b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
  return a;
}

std::unique_ptr<reference> info_copy_reference(const reference &r) {
  return std::make_unique<reference>(r);
}

void info_free_references(reference_list &list) {
  list.clear();
  list.shrink_to_fit();
}

void canonicalize_whitespace(std::string &string) {
  collapse_whitespace_after(string, 0);
}

void canonicalize_whitespace(char *string) {
  if (!string) return;
  std::string copy(string);
  canonicalize_whitespace(copy);
  std::memcpy(string, copy.c_str(), copy.size() + 1);
}

const char *printed_representation(const char *bytes, size_t count, size_t column, size_t *length) {
  the_rep.clear();
  for (size_t i = 0; i < count; i++) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\t') {
      the_rep.append(8 - column % 8, ' ');
    } else if (c == '\n' || c == '\r') {
      the_rep += static_cast<char>(c);
    } else if (c < 0x20) {
      // ESC too: only colour sequences reach the terminal raw, and the
      // layout recognises those before asking here.
      the_rep += '^';
      the_rep += static_cast<char>(c | 0x40);
    } else if (c == 0x7f) {
      the_rep += "^?";
    } else if (c >= 0x80) {
      // 0x80-0x9F are control codes to many terminals, and the high bytes of
      // an unprintable or malformed character of several bytes could be put
      // together by the terminal into one; all of those show in octal.
      if (ISO_Latin_p && c >= 0xa0 && count == 1) {
        the_rep += static_cast<char>(c);
      } else {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%o", c);
        the_rep += octal;
      }
    } else {
      the_rep += static_cast<char>(c);
    }
  }
  if (length) *length = the_rep.size();
  return the_rep.c_str();
}

std::string printed_form(std::string_view text) {
  std::string out;
  append_printed_form(out, text);
  return out;
}

void append_printed_form(std::string &out, std::string_view text) {
  // Most names are printable ASCII: those are taken as they are without
  // looking at characters.
  if (printable_ascii_p(text)) {
    out.append(text);
    return;
  }

  const size_t start = out.size();
  mbiter_multi it;
  for (mbiter_multi_begin(it, text.data(), text.size()); mbiter_multi_more(it);
       mbiter_multi_step(it)) {
    const mbchar &c = it.cur;
    if (c.valid && c.wc != 0 && std::iswprint(static_cast<wint_t>(c.wc)) &&
        !(c.wc >= 0x80 && c.wc <= 0x9f)) {
      out.append(c.ptr, c.length);
      continue;
    }
    auto first = static_cast<unsigned char>(*c.ptr);
    if (c.length == 1 && (first == '\t' || first == '\n' || first == '\r')) {
      // The screen form of these is spacing or a line end; here they show
      // like the other control bytes.
      out += '^';
      out += static_cast<char>(first | 0x40);
      continue;
    }
    size_t n;
    const char *rep = printed_representation(c.ptr, c.length, out.size() - start, &n);
    out.append(rep, n);
  }
}

bool printable_ascii_p(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(static_cast<unsigned char>(c) - 0x20) >= 0x5f) return false;
  return true;
}

const char *filename_non_directory(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

int internal_info_node_p(const node *n) {
  return n && (n->flags & flag_internal) ? 1 : 0;
}

node *name_internal_node(node *n, const char *name) {
  if (!n) return nullptr;
  n->source_path.clear();
  n->split_parent.clear();
  n->name = name ? name : "";
  n->flags |= flag_internal;
  return n;
}

window *get_internal_info_window(const char *name) {
  if (!info_find_window_hook || !name) return nullptr;
  return info_find_window_hook(test_internal_named, name);
}

window *get_window_of_node(const node *n) {
  if (!info_find_window_hook || !n) return nullptr;
  return info_find_window_hook(test_same_node, n);
}
