// Decoding step of the iterator over NUL-terminated strings.
#include "lib/mbuiter.h"

#include <cstdio>
#include <cstdlib>

#include "lib/strnlen1.h"

namespace {
// The decoder depends on these properties of mbrtowc; a platform that breaks
// them stops the program here rather than yielding wrong characters.
void check(bool ok, const char *what) {
  if (!ok) {
    std::fprintf(stderr, "mbuiter: assertion failed: %s\n", what);
    std::abort();
  }
}
} // namespace

void mbuiter_multi_next(mbuiter_multi &iter) {
  if (iter.decoded) return;
  // NUL is not in the basic table, so the end of the string is found through mbrtowc below.
  if (!iter.shifted && is_basic(*iter.cur.ptr)) {
    iter.cur.length = 1;
    iter.cur.wc = static_cast<unsigned char>(*iter.cur.ptr);
    iter.cur.valid = true;
  } else {
    if (!iter.shifted) check(mbsinit(&iter.state), "mbsinit (&iter->state)");
    iter.shifted = true;
    // The length offered stops after the NUL or at MB_CUR_MAX bytes, so the conversion never reads
    // beyond the terminator: before "a" and its NUL, at most 2 bytes are offered.
    size_t n = mbrtowc(&iter.cur.wc, iter.cur.ptr, strnlen1(iter.cur.ptr, MB_CUR_MAX), &iter.state);
    if (n == static_cast<size_t>(-1)) {
      iter.cur.length = 1;
      iter.cur.valid = false;
    } else if (n == static_cast<size_t>(-2)) {
      // The rest of the string becomes one invalid character, so the next step lands exactly on
      // the NUL and ends the loop.
      iter.cur.length = std::strlen(iter.cur.ptr);
      iter.cur.valid = false;
    } else {
      if (n == 0) {
        iter.cur.length = 1;
        check(*iter.cur.ptr == '\0', "*iter->cur.ptr == '\\0'");
        check(iter.cur.wc == 0, "iter->cur.wc == 0");
      } else {
        iter.cur.length = n;
      }
      iter.cur.valid = true;
      // The flag is cleared only once the state is initial again; until then even basic bytes must
      // go through mbrtowc.
      if (mbsinit(&iter.state)) iter.shifted = false;
    }
  }
  iter.decoded = true;
}

// The end is found by its NUL, so the position is the only pointer to move.
void mbuiter_multi_reloc(mbuiter_multi &iter, ptrdiff_t offset) {
  iter.cur.ptr += offset;
}

void mbuiter_multi_copy(mbuiter_multi *new_iter, const mbuiter_multi *old_iter) {
  if ((new_iter->shifted = old_iter->shifted))
    std::memcpy(&new_iter->state, &old_iter->state, sizeof(mbstate_t));
  else
    std::memset(&new_iter->state, 0, sizeof(mbstate_t));
  new_iter->decoded = old_iter->decoded;
  // mb_copy keeps the position shared with the old iterator, so both walk the same text but
  // advance independently.
  mb_copy(&new_iter->cur, &old_iter->cur);
}
