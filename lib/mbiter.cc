// Decoding step of the bounded character iterator.
#include "lib/mbiter.h"

#include <cstdio>
#include <cstdlib>

namespace {
// The decoder depends on these properties of mbrtowc; a platform that breaks
// them stops the program here rather than yielding wrong characters.
void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "mbiter: assertion failed: %s\n", what);
    std::abort();
  }
}
} // namespace

void mbiter_multi_next(mbiter_multi &iter) {
  // Decoding the same bytes twice would advance the conversion state twice, so repeated calls
  // before a step return here.
  if (iter.decoded) return;
  // The caller must ensure cur.ptr is before end. The shortcut leaves the state untouched, and
  // inside a shift sequence the same byte could mean another character.
  if (!iter.shifted && is_basic(*iter.cur.ptr)) {
    iter.cur.length = 1;
    iter.cur.wc = static_cast<unsigned char>(*iter.cur.ptr);
    iter.cur.valid = true;
  } else {
    if (!iter.shifted) check(mbsinit(&iter.state), "mbsinit (&iter->state)");
    iter.shifted = true;
    size_t n = mbrtowc(&iter.cur.wc, iter.cur.ptr, static_cast<size_t>(iter.end - iter.cur.ptr),
                       &iter.state);
    if (n == static_cast<size_t>(-1)) {
      iter.cur.length = 1;
      iter.cur.valid = false;
    } else if (n == static_cast<size_t>(-2)) {
      // Taking all remaining bytes makes the next step land on end: with 0xE2 0x82 left in UTF-8,
      // length is 2 and the loop stops.
      iter.cur.length = static_cast<size_t>(iter.end - iter.cur.ptr);
      iter.cur.valid = false;
    } else {
      // mbrtowc reports a NUL as 0, not as a byte count; without the explicit length 1 a step
      // would never advance.
      if (n == 0) {
        iter.cur.length = 1;
        check(*iter.cur.ptr == '\0', "*iter->cur.ptr == '\\0'");
        check(iter.cur.wc == 0, "iter->cur.wc == 0");
      } else {
        iter.cur.length = n;
      }
      iter.cur.valid = true;
      if (mbsinit(&iter.state)) iter.shifted = false;
    }
  }
  iter.decoded = true;
}

// Only the two pointers depend on the address, so a decoded character and the conversion state
// remain usable after the move.
void mbiter_multi_reloc(mbiter_multi &iter, ptrdiff_t offset) {
  iter.cur.ptr += offset;
  iter.end += offset;
}

void mbiter_multi_copy(mbiter_multi *new_iter, const mbiter_multi *old_iter) {
  new_iter->end = old_iter->end;
  // Outside a shift the state is initial, which all zero bytes also represent.
  if ((new_iter->shifted = old_iter->shifted))
    std::memcpy(&new_iter->state, &old_iter->state, sizeof(mbstate_t));
  else
    std::memset(&new_iter->state, 0, sizeof(mbstate_t));
  new_iter->decoded = old_iter->decoded;
  mb_copy(&new_iter->cur, &old_iter->cur);
}
