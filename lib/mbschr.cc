// Search of a single-byte character that respects character boundaries.
#include "lib/mbschr.h"

#include <cstdlib>
#include <cstring>

#include "lib/mbuiter.h"

const char *mbschr(const char *string, int c) {
  unsigned char byte = static_cast<unsigned char>(c);
  // Bytes below 0x30 never occur inside a multibyte character of the
  // encodings in use, so a plain byte search is exact for them.
  if (MB_CUR_MAX == 1 || byte < 0x30) return std::strchr(string, byte);
  mbuiter_multi iter;
  for (mbuiter_multi_begin(iter, string); mbuiter_multi_more(iter); mbuiter_multi_step(iter))
    if (iter.cur.length == 1 && static_cast<unsigned char>(*iter.cur.ptr) == byte)
      return iter.cur.ptr;
  return nullptr;
}
