// Character iterator over a NUL-terminated string in the locale's multibyte
// encoding; it ends at the terminating NUL. An invalid byte is a character of
// length 1 that is not valid; an incomplete sequence takes the rest of the
// string. Usual loop:
//   mbuiter_multi it; for (mbuiter_multi_begin(it, s); mbuiter_multi_more(it);
//   mbuiter_multi_step(it)) use it.cur;
#pragma once

#include <cstddef>
#include <cstring>
#include <cwchar>

#include "lib/mbchar.h"

struct mbuiter_multi {
  bool shifted;    // decoding goes through mbrtowc with a possibly non-initial state
  mbstate_t state; // conversion state, used only by this iterator
  bool decoded;    // cur describes the character at cur.ptr
  mbchar cur;      // current character; cur.ptr is the position
};

// Decodes the character at cur.ptr unless that was done already.
void mbuiter_multi_next(mbuiter_multi &iter);
// Moves the iterator along with text that moved by offset bytes.
void mbuiter_multi_reloc(mbuiter_multi &iter, ptrdiff_t offset);
void mbuiter_multi_copy(mbuiter_multi *new_iter, const mbuiter_multi *old_iter);

inline void mbuiter_multi_begin(mbuiter_multi &iter, const char *start) {
  iter.cur.ptr = start;
  iter.shifted = false;
  std::memset(&iter.state, 0, sizeof iter.state);
  iter.decoded = false;
}

// True unless the current character is the terminating NUL.
inline bool mbuiter_multi_more(mbuiter_multi &iter) {
  mbuiter_multi_next(iter);
  return !(iter.cur.valid && iter.cur.wc == 0);
}

inline void mbuiter_multi_step(mbuiter_multi &iter) {
  iter.cur.ptr += iter.cur.length;
  iter.decoded = false;
}
