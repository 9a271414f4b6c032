// Line layout, line starts and the column map of point's screen line.
#include "info/screen/layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/document/tag.h"
#include "info/screen/window.h"
#include "lib/mbiter.h"
#include "lib/mbuiter.h"

// Turns node text into screen lines and maps positions in the text to columns. classify decides
// how one character, escape or tag is shown and how wide it is; process_node_text builds lines
// from that, and window_scan_line walks a single line with the same rules. calculate_line_starts
// records where the screen lines begin, and the functions for point and the goal column rest on
// those arrays. They also share the window's line map, which is built on demand for the line
// holding point and marked out of date when the line starts are calculated again.
int show_malformed_multibyte_p = 0;
int raw_escapes_p = 1;

namespace {

constexpr unsigned char esc = 27;

bool is_c1(unsigned char c) {
  return c >= 0x80 && c <= 0x9f;
}

// One character of node text as the layout sees it.
struct item {
  enum kind_t { printable, line_end, escape, tag, other } kind = other;
  const char *piece = nullptr; // bytes to append
  size_t piece_bytes = 0;
  long width = 0;         // columns of the piece
  size_t length = 0;      // bytes of the text consumed
  bool is_tab = false;    // a break character
  bool splittable = true; // the piece may be broken across two screen lines
};

const char *node_end(const window *win) {
  return win->node->text + win->node->length;
}

size_t tag_length(const char *p, const char *end, int handle);

// Classifies the character at the iterator's position; column is where its
// printed form would start.
item classify(mbiter_multi &it, long column, long columns_left, int handle_tags) {
  item r;
  const mbchar &c = it.cur;
  r.length = c.length;
  // C1 controls are kept out even where the locale calls them printable, because a terminal may
  // act on them.
  if (c.valid && c.wc != 0 && std::iswprint(static_cast<wint_t>(c.wc)) &&
      !(c.wc >= 0x80 && c.wc <= 0x9f)) {
    r.kind = item::printable;
    r.piece = c.ptr;
    r.piece_bytes = c.length;
    r.width = c.length == 1 ? 1 : mb_width_aux(static_cast<wint_t>(c.wc));
    // Must not be cut in two: when it does not fit, it moves to the next line as a whole.
    r.splittable = false;
    return r;
  }
  if (c.length == 1) {
    unsigned char b = static_cast<unsigned char>(*c.ptr);
    if (b == '\r' || b == '\n') {
      r.kind = item::line_end;
      // Claims all the columns that are left, so the fit test in process_node_text fails and the
      // screen line ends here. window_scan_line passes 1 instead, which gives the line end one
      // column.
      r.width = columns_left;
      return r;
    }
    if (b == esc) {
      // A sequence that is not recognised gives 0 and falls through, so its ESC is shown like
      // another control byte.
      size_t n = ansi_escape_length(c.ptr, it.end);
      if (n) {
        r.kind = item::escape;
        r.piece = c.ptr;
        r.piece_bytes = r.length = n;
        return r;
      }
    }
    if (b == 0) {
      // A recognised tag has no piece and no width: its bytes are consumed and nothing is added to
      // the screen line.
      size_t n = tag_length(c.ptr, it.end, handle_tags);
      if (n) {
        r.kind = item::tag;
        r.length = n;
        return r;
      }
    }
    r.piece = printed_representation(c.ptr, 1, static_cast<size_t>(column), &r.piece_bytes);
    // The printed form takes one column for each byte, which lets process_node_text cut it at any
    // byte.
    r.width = static_cast<long>(r.piece_bytes);
    r.is_tab = b == '\t';
    return r;
  }
  bool has_c1 = false;
  for (size_t i = 0; i < c.length; i++)
    has_c1 |= is_c1(static_cast<unsigned char>(c.ptr[i]));
  // Valid but unprintable characters get a printed form, and so does a sequence with a byte from
  // 0x80 to 0x9f, which could act as a control. Other undecodable sequences pass through raw with
  // width 0, unless show_malformed_multibyte_p is set.
  if (c.valid || show_malformed_multibyte_p || has_c1) {
    r.piece = printed_representation(c.ptr, c.length, static_cast<size_t>(column), &r.piece_bytes);
    r.width = static_cast<long>(r.piece_bytes);
  } else {
    r.piece = c.ptr;
    r.piece_bytes = c.length;
    r.width = 0;
  }
  return r;
}

// Length of the inline tag at p (NUL BS "[" text NUL BS "]"), 0 when there is
// none.  With handle set its text goes to handle_tag.
size_t tag_length(const char *p, const char *end, int handle) {
  // Six bytes make the smallest tag, one with an empty text: three to open it and three to close
  // it.
  if (end - p < 6 || p[0] != '\0' || p[1] != '\b' || p[2] != '[') return 0;
  // The tag text holds no NUL, so the first NUL after it must start the
  // closing marker.
  const char *text = p + 3;
  const char *q =
      static_cast<const char *>(std::memchr(text, '\0', static_cast<size_t>(end - text)));
  if (!q || end - q < 3 || q[1] != '\b' || q[2] != ']') return 0;
  if (handle) {
    std::string copy(text, static_cast<size_t>(q - text));
    handle_tag(copy.c_str());
  }
  // Counts both markers: a text of 10 bytes gives 16, the distance to the first byte after the
  // tag.
  return static_cast<size_t>(q - text) + 6;
}

} // namespace

size_t ansi_escape_length(const char *p, const char *end) {
  if (!raw_escapes_p || end - p < 3 || static_cast<unsigned char>(p[0]) != esc || p[1] != '[')
    return 0;
  // At most 16 parameters of at most 3 digits each: nothing in a document can
  // make the recogniser run far ahead.
  int params = 1, digits = 0;
  // ESC "[1;31m" gives 7. Empty parameters are accepted; a fourth digit, a seventeenth parameter,
  // another byte or the end of the text before the "m" gives 0.
  for (const char *q = p + 2; q < end; q++) {
    if (*q == 'm') return static_cast<size_t>(q + 1 - p);
    if (*q == ';') {
      if (++params > 16) return 0;
      digits = 0;
    } else if (*q >= '0' && *q <= '9') {
      if (++digits > 3) return 0;
    } else {
      return 0;
    }
  }
  return 0;
}

// *plen is written only when a sequence is found.
int ansi_escape(const mbiter_multi &iter, size_t *plen) {
  size_t n = ansi_escape_length(iter.cur.ptr, iter.end);
  if (!n) return 0;
  *plen = n;
  return 1;
}

int info_tag(const mbiter_multi &iter, int handle, size_t *plen) {
  size_t n = tag_length(iter.cur.ptr, iter.end, handle);
  if (!n) return 0;
  *plen = n;
  return 1;
}

namespace {

// The printed text of the screen line being laid out.  The line starts need
// only its size and columns, so without keep_text the bytes are counted, not
// copied.
template <bool keep_text> class printed_line {
public:
  void reserve(size_t n) {
    if constexpr (keep_text) text_.reserve(n);
  }
  void append(const char *p, size_t n) {
    if constexpr (keep_text)
      text_.append(p, n);
    else
      bytes_ += n;
  }
  void push_back(char c) { append(&c, 1); }
  void assign(const char *p, size_t n) {
    clear();
    append(p, n);
  }
  void clear() {
    if constexpr (keep_text)
      text_.clear();
    else
      bytes_ = 0;
  }
  // Drops the first n bytes.
  void erase_front(size_t n) {
    if constexpr (keep_text)
      text_.erase(0, n);
    else
      bytes_ -= n;
  }
  size_t size() const {
    if constexpr (keep_text)
      return text_.size();
    else
      return bytes_;
  }
  bool empty() const { return size() == 0; }
  // NUL-terminated; empty without keep_text.
  const char *c_str() const {
    if constexpr (keep_text)
      return text_.c_str();
    else
      return "";
  }

private:
  std::string text_;
  size_t bytes_ = 0;
};

// Bytes below 0x80 that the layout shows as themselves in one column: a
// printable character of one byte in the current locale.  Worked out for every
// layout, since the locale may change between two of them.
struct plain_bytes {
  unsigned long long bits[2] = {0, 0};
  bool all_printable_ascii = true; // every byte from space to '~' is plain

  plain_bytes() {
    for (unsigned c = 0x20; c < 0x7f; c++) {
      char b = static_cast<char>(c);
      wchar_t wc = static_cast<wchar_t>(c);
      if (!is_basic(b)) {
        mbstate_t state{};
        if (std::mbrtowc(&wc, &b, 1, &state) != 1) wc = 0;
      }
      if (wc != 0 && std::iswprint(static_cast<wint_t>(wc)) && !(wc >= 0x80 && wc <= 0x9f))
        bits[c >> 6] |= 1ULL << (c & 63);
      else
        all_printable_ascii = false;
    }
  }
  bool has(unsigned char c) const { return c < 0x80 && ((bits[c >> 6] >> (c & 63)) & 1); }
  // Length of the run of plain bytes at [p, end).
  size_t run(const char *p, const char *end) const {
    const char *q = p;
    if (all_printable_ascii) {
      // Eight bytes at a time while none is below space or above '~'.
      constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
      while (end - q >= 8) {
        uint64_t w;
        std::memcpy(&w, q, 8);
        if (((w - ones * 0x20) & ~w & highs) | (((w + ones * 1) | w) & highs)) break;
        q += 8;
      }
    }
    while (q < end && has(static_cast<unsigned char>(*q)))
      q++;
    return static_cast<size_t>(q - p);
  }
};

template <bool keep_text>
size_t lay_out(window *win, const char *start, int handle_tags, line_callback fn, void *closure) {
  if (!win->node || !win->node->text) return 0;
  const char *end = node_end(win);
  if (start < win->node->text || start > end) return 0;

  const plain_bytes plain;
  printed_line<keep_text> printed;
  printed.reserve(static_cast<size_t>(win->width > 0 ? win->width : 0) + 1);
  long columns = 0;
  const char *line_start = start;
  size_t pl_num = 0, ll_num = 0;
  const long wrap_width = win->width;

  mbiter_multi it;
  mbiter_multi_begin(it, start, static_cast<size_t>(end - start));
  while (it.cur.ptr < end) {
    // Plain printable text outside a shift state: as many of its bytes as fit
    // on the line in one step, each one character of one column.
    if (!it.shifted && columns < wrap_width - 1) {
      const char *limit = it.cur.ptr + std::min<long>(wrap_width - 1 - columns, end - it.cur.ptr);
      size_t n = plain.run(it.cur.ptr, limit);
      if (n) {
        printed.append(it.cur.ptr, n);
        columns += static_cast<long>(n);
        const char *next = it.cur.ptr + n;
        mbiter_multi_begin(it, next, static_cast<size_t>(end - next));
        continue;
      }
    }
    mbiter_multi_next(it);
    item c = classify(it, columns, wrap_width - columns, handle_tags);
    if (columns + c.width < wrap_width) {
      printed.append(c.piece ? c.piece : "", c.piece_bytes);
      columns += c.width;
      if (c.length == it.cur.length) {
        mbiter_multi_step(it);
      } else {
        // An escape or a tag: several characters consumed as one item.
        const char *next = it.cur.ptr + c.length;
        mbiter_multi_begin(it, next, static_cast<size_t>(end - next));
      }
      continue;
    }

    // The screen line ends here.
    printed_line<keep_text> carried;
    long carried_columns = 0;
    const char *next_start;
    bool consumed = true;
    bool mark = true;
    if (c.kind == item::line_end || c.is_tab) {
      mark = false;
      next_start = it.cur.ptr + c.length;
    } else if (printed.empty() && columns == 0 &&
               (c.width == 1 || !c.splittable || wrap_width <= 1)) {
      // Nothing fits on an empty line (a window narrower than one
      // character): show the character anyway so that the layout moves on.
      printed.append(c.piece ? c.piece : "", c.piece_bytes);
      columns += c.width;
      mark = false;
      next_start = it.cur.ptr + c.length;
    } else if (c.width == 1 || !c.splittable || columns >= wrap_width - 1) {
      // Carried whole: it belongs to the next line and is laid out there.
      consumed = false;
      next_start = it.cur.ptr;
    } else {
      size_t fit = static_cast<size_t>(wrap_width - 1 - columns);
      printed.append(c.piece, fit);
      columns += static_cast<long>(fit);
      carried.assign(c.piece + fit, c.piece_bytes - fit);
      carried_columns = c.width - static_cast<long>(fit);
      next_start = it.cur.ptr + c.length;
    }
    const char mark_char = (win->flags & window_flag_no_wrap) ? '$' : '\\';
    if (mark && win->top_row + static_cast<long>(pl_num) + 1 < the_screen->height) {
      printed.push_back(mark_char);
      columns++;
    }
    int stop = fn(closure, pl_num, ll_num, line_start, printed.c_str(), printed.size(),
                  static_cast<size_t>(columns));
    pl_num++;
    if (c.kind == item::line_end) ll_num++;
    if (stop) return pl_num;

    printed = carried;
    columns = carried_columns;
    if ((win->flags & window_flag_no_wrap) && (!carried.empty() || !consumed)) {
      // Truncating: the rest of the newline-separated line is not shown.
      const char *from = consumed ? next_start : it.cur.ptr;
      const char *lf =
          static_cast<const char *>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
      next_start = lf ? lf + 1 : end;
      if (lf) ll_num++;
      printed.clear();
      columns = 0;
    }
    // A printed form wider than the window (a long octal form in a narrow
    // window) goes on over as many lines as it needs; each of its bytes
    // takes one column.
    while (columns >= wrap_width && wrap_width > 1) {
      size_t fit = static_cast<size_t>(wrap_width - 1);
      printed_line<keep_text> part;
      part.append(printed.c_str(), std::min(fit, printed.size()));
      if (win->top_row + static_cast<long>(pl_num) + 1 < the_screen->height)
        part.push_back(mark_char);
      stop = fn(closure, pl_num, ll_num, next_start, part.c_str(), part.size(),
                static_cast<size_t>(wrap_width - 1 + (part.size() > fit ? 1 : 0)));
      pl_num++;
      if (stop) return pl_num;
      printed.erase_front(fit);
      columns -= static_cast<long>(fit);
    }
    line_start = next_start;
    mbiter_multi_begin(it, next_start, static_cast<size_t>(end - next_start));
  }
  if (columns != 0) {
    fn(closure, pl_num, ll_num, line_start, printed.c_str(), printed.size(),
       static_cast<size_t>(columns));
    pl_num++;
  }
  return pl_num;
}

// Returns 0 so that the layout runs to the end of the node. Entries can be equal when one printed
// form is spread over several lines.
int _calc_line_starts(void *closure, size_t, size_t ll_num, const char *line_start, const char *,
                      size_t, size_t) {
  window *win = static_cast<window *>(closure);
  win->line_starts.push_back(line_start);
  win->logical_line_numbers.push_back(static_cast<long>(ll_num));
  win->line_start_count++;
  return 0;
}

} // namespace

size_t process_node_text(window *win, const char *start, int handle_tags, line_callback fn,
                         void *closure) {
  return lay_out<true>(win, start, handle_tags, fn, closure);
}

void calculate_line_starts(window *win) {
  win->line_starts.clear();
  win->logical_line_numbers.clear();
  win->line_start_count = 0;
  if (!win->node) return;
  // Laid out without the printed text of the lines: only where each starts.
  if (win->node->text) lay_out<false>(win, win->node->text, 0, _calc_line_starts, win);
  win->line_starts.push_back(nullptr);
  win->logical_line_numbers.push_back(0);
  window_line_map_init(win);
}

void recalculate_line_starts(window *win) {
  win->line_starts = {};
  win->logical_line_numbers = {};
  calculate_line_starts(win);
}

namespace {
// line must be below line_start_count, since the entry after the last line is null and has no
// offset.
long start_offset(const window *win, long line) {
  return static_cast<long>(win->line_starts[static_cast<size_t>(line)] - win->node->text);
}
} // namespace

int window_line_of_point(window *win) {
  if (!win->node || win->line_start_count <= 0) return 0;
  long i = 0;
  if (win->pagetop >= 0 && win->pagetop < win->line_start_count &&
      start_offset(win, win->pagetop) <= win->point)
    i = win->pagetop;
  while (i + 1 < win->line_start_count && start_offset(win, i + 1) <= win->point)
    i++;
  return static_cast<int>(i);
}

size_t window_log_to_phys_line(window *win, size_t ln) {
  size_t count = win->line_start_count > 0 ? static_cast<size_t>(win->line_start_count) : 0;
  if (ln > count) return 0;
  size_t i = ln;
  while (i < count && win->logical_line_numbers[i] < static_cast<long>(ln))
    i++;
  return i;
}

// Counts one more than the LFs, so "a" followed by LF gives 2.
int window_physical_lines(const struct node *n) {
  if (!n) return 0;
  int lines = 1;
  for (long i = 0; i < n->length; i++)
    if (n->text[i] == '\n') lines++;
  return lines;
}

void window_line_map_init(window *win) {
  win->line_map.used = 0;
}

void line_map_init(line_map *map, struct node *n, size_t line) {
  map->node = n;
  map->line_index = line;
  map->used = 0;
}

void line_map_add(line_map *map, long offset) {
  // The vector's size serves as capacity and grows by half: 80, 120, 180. Only the first used
  // entries mean anything.
  if (map->used == map->offsets.size())
    map->offsets.resize(map->offsets.empty() ? 80
                                             : map->offsets.size() + (map->offsets.size() + 1) / 2);
  map->offsets[map->used++] = offset;
}

// Walks one screen line or, with to_eol, on through its continuation lines to the line end,
// calling fn for each item. Returns the offset just after the last item walked. An invalid line
// gives 0, and fn may be null when only that offset is wanted.
long window_scan_line(window *win, int line, int to_eol, scan_function fn, void *closure) {
  if (!win->node || line < 0 || line >= win->line_start_count) return 0;
  const char *text = win->node->text;
  const char *end = node_end(win);
  const char *from = win->line_starts[static_cast<size_t>(line)];
  const char *stop = end;
  // The last line is followed only by the null entry, so it runs to the end of the node.
  if (!to_eol && line + 1 < win->line_start_count)
    stop = win->line_starts[static_cast<size_t>(line) + 1];

  long column = 0;
  mbiter_multi it;
  mbiter_multi_begin(it, from, static_cast<size_t>(end - from));
  while (it.cur.ptr < stop && mbiter_multi_more(it)) {
    item c = classify(it, column, 1, 0);
    long width = c.kind == item::escape || c.kind == item::tag ? 0 : c.width;
    if (fn) fn(closure, static_cast<long>(it.cur.ptr - text), static_cast<int>(width));
    column += width;
    const char *next = it.cur.ptr + c.length;
    if (c.kind == item::line_end) return static_cast<long>(next - text);
    if (c.length == it.cur.length)
      mbiter_multi_step(it);
    else
      mbiter_multi_begin(it, next, static_cast<size_t>(end - next));
  }
  return static_cast<long>(it.cur.ptr - text);
}

// A width of 3 at offset 7 adds 7, 7, 7. Escapes and tags have width 0 and get no entry, so no
// column leads to them.
void add_line_map(void *closure, long offset, int width) {
  window *win = static_cast<window *>(closure);
  for (int i = 0; i < width; i++)
    line_map_add(&win->line_map, offset);
}

void window_compute_line_map(window *win) {
  size_t line = static_cast<size_t>(window_line_of_point(win));
  line_map &map = win->line_map;
  // The same node, the same line and a filled map mean that it can be used again. A change of text
  // inside the same node is not noticed here; used has to be set to 0 for that.
  if (map.node == win->node && map.line_index == line && map.used) return;
  line_map_init(&map, win->node, line);
  if (win->node) window_scan_line(win, static_cast<int>(line), 0, add_line_map, win);
}

// Uses the map of point's line, whatever line offset is on. With the map 10, 11, 11, 11, 12,
// offset 11 gives column 1. An offset past the line gives the column of its last character.
long window_point_to_column(window *win, long offset, long *np) {
  window_compute_line_map(win);
  const line_map &map = win->line_map;
  // In this case *np is not written.
  if (map.used == 0 || offset < map.offsets[0]) return 0;
  size_t i = 0;
  while (i + 1 < map.used && map.offsets[i + 1] <= offset)
    i++;
  // A character of several columns: its first column.
  while (i > 0 && map.offsets[i - 1] == map.offsets[i])
    i--;
  // Gives the start of the character found, which lies before offset when offset falls inside a
  // character or on bytes without a column.
  if (np) *np = map.offsets[i];
  return static_cast<long>(i);
}

// Can move point: it is set back to the start of the character whose column is returned.
long window_get_cursor_column(window *win) {
  return window_point_to_column(win, win->point, &win->point);
}

long window_get_goal_column(window *win) {
  if (!win->node) return -1;
  // -1 means that no goal is set; the cursor's own column is used then, but not stored as the
  // goal.
  if (win->goal_column != -1) return win->goal_column;
  return window_get_cursor_column(win);
}

// Gives a distance from the first mapped offset, not a position in the node. With the map 10, 11,
// 11, 11, 12, goal 3 gives 1, and goal 9 is held to the last column and gives 2.
long window_chars_to_goal(window *win, long goal) {
  window_compute_line_map(win);
  const line_map &map = win->line_map;
  if (map.used == 0) return 0;
  if (goal < 0) goal = 0;
  if (static_cast<size_t>(goal) >= map.used) goal = static_cast<long>(map.used) - 1;
  return map.offsets[static_cast<size_t>(goal)] - map.offsets[0];
}

// The scan ends just after the line end, so one less is the offset of the line end itself, or of
// the node's last byte when no line end follows.
long window_end_of_line(window *win) {
  if (!win->node || win->line_start_count <= 0) return 0;
  return window_scan_line(win, window_line_of_point(win), 1, nullptr, nullptr) - 1;
}

int character_width(int character, int hpos) {
  unsigned char c = static_cast<unsigned char>(character);
  // Goes to the next multiple of 8: 5 columns from position 3, and a full 8 from position 8.
  if (c == '\t') return ((hpos + 8) & ~7) - hpos;
  if (c == '\r' || c == '\n') return static_cast<int>(the_screen ? the_screen->width : 80) - hpos;
  // High bytes as the layout shows them: octal unless ISO Latin is on, and
  // the C1 range always in octal.
  if (c >= 0x80) return (!ISO_Latin_p || is_c1(c)) ? 4 : 1;
  if (c < 0x20 || c == 0x7f) return 2;
  return 1;
}

int string_width(const char *string, int hpos) {
  int width = 0;
  const char *end = string + std::strlen(string);
  mbuiter_multi it;
  for (mbuiter_multi_begin(it, string); mbuiter_multi_more(it);) {
    // Colour sequences take no columns. With raw escapes off this gives 0, and their bytes are
    // counted as text.
    size_t n = ansi_escape_length(it.cur.ptr, end);
    if (n) {
      mbuiter_multi_begin(it, it.cur.ptr + n);
      continue;
    }
    if (it.cur.length > 1 && it.cur.valid && std::iswprint(static_cast<wint_t>(it.cur.wc)))
      width += mb_width_aux(static_cast<wint_t>(it.cur.wc));
    else
      for (size_t i = 0; i < it.cur.length; i++)
        width += character_width(static_cast<unsigned char>(it.cur.ptr[i]), hpos + width);
    mbuiter_multi_step(it);
  }
  return width;
}
