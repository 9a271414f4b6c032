// Character iterator over a byte range of known length in the locale's
// multibyte encoding. NUL bytes inside the range are characters like any
// other; an incomplete sequence at the end is one invalid character made of
// the remaining bytes. Usual loop:
//   mbiter_multi it; for (mbiter_multi_begin(it, p, n); mbiter_multi_more(it);
//   mbiter_multi_step(it)) use it.cur;
#pragma once

#include <cstddef>
#include <cstring>
#include <cwchar>

#include "lib/mbchar.h"

struct mbiter_multi {
  const char *end; // one past the last byte of the range
  bool shifted;    // decoding goes through mbrtowc with a possibly non-initial state
  mbstate_t state; // conversion state, used only by this iterator
  bool decoded;    // cur describes the character at cur.ptr
  mbchar cur;      // current character; cur.ptr is the position
};

// Decodes the character at cur.ptr unless that was done already.
void mbiter_multi_next(mbiter_multi &iter);
// Moves the iterator along with text that moved by offset bytes.
void mbiter_multi_reloc(mbiter_multi &iter, ptrdiff_t offset);
void mbiter_multi_copy(mbiter_multi *new_iter, const mbiter_multi *old_iter);

inline void mbiter_multi_begin(mbiter_multi &iter, const char *start, size_t length) {
  iter.cur.ptr = start;
  iter.end = start + length;
  iter.shifted = false;
  std::memset(&iter.state, 0, sizeof iter.state);
  iter.decoded = false;
}

inline bool mbiter_multi_more(mbiter_multi &iter) {
  if (iter.cur.ptr >= iter.end) return false;
  mbiter_multi_next(iter);
  return true;
}

inline void mbiter_multi_step(mbiter_multi &iter) {
  iter.cur.ptr += iter.cur.length;
  iter.decoded = false;
}
