// Case-insensitive string comparison, by bytes or by characters.
#include "lib/mbscasecmp.h"

#include <cctype>
#include <cstdlib>

#include "lib/mbuiter.h"

namespace {
// The parameter is unsigned because isupper and tolower are undefined for negative values other
// than EOF.
unsigned char fold(unsigned char c) {
  return isupper(c) ? static_cast<unsigned char>(tolower(c)) : c;
}
} // namespace

int mbscasecmp(const char *s1, const char *s2) {
  if (s1 == s2) return 0;
  if (MB_CUR_MAX == 1) {
    const unsigned char *p1 = reinterpret_cast<const unsigned char *>(s1);
    const unsigned char *p2 = reinterpret_cast<const unsigned char *>(s2);
    unsigned char c1, c2;
    for (;; p1++, p2++) {
      c1 = fold(*p1);
      c2 = fold(*p2);
      // Testing c1 alone for NUL is enough, since a NUL only in s2 is a difference: "Ab" against
      // "abc" stops at 0 and 'c', giving -99.
      if (c1 == '\0' || c1 != c2) break;
    }
    return static_cast<int>(c1) - static_cast<int>(c2);
  }
  mbuiter_multi i1, i2;
  mbuiter_multi_begin(i1, s1);
  mbuiter_multi_begin(i2, s2);
  while (mbuiter_multi_more(i1) && mbuiter_multi_more(i2)) {
    int cmp = mb_casecmp(i1.cur, i2.cur);
    if (cmp != 0) return cmp;
    mbuiter_multi_step(i1);
    mbuiter_multi_step(i2);
  }
  // At most one string has characters left here, and the longer one sorts last. Asking again is
  // harmless because the decoded character is kept.
  if (mbuiter_multi_more(i1)) return 1;
  if (mbuiter_multi_more(i2)) return -1;
  return 0;
}
