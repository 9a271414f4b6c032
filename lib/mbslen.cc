// Character count of a multibyte string.
#include "lib/mbslen.h"

#include <cstdlib>
#include <cstring>

#include "lib/mbuiter.h"

size_t mbslen(const char *string) {
  // Each byte is one character in a single-byte locale, so strlen gives the count without any
  // decoding.
  if (MB_CUR_MAX == 1) return std::strlen(string);
  size_t count = 0;
  mbuiter_multi iter;
  for (mbuiter_multi_begin(iter, string); mbuiter_multi_more(iter); mbuiter_multi_step(iter))
    count++;
  return count;
}
