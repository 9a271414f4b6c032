// Bounded NUL search used by the string iterator to size each conversion.
#include "lib/strnlen1.h"

#include <cstring>

size_t strnlen1(const char *string, size_t limit) {
  const void *end = std::memchr(string, '\0', limit);
  if (end) return static_cast<size_t>(static_cast<const char *>(end) - string) + 1;
  return limit;
}
