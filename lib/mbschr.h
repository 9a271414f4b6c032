// Search of a single-byte character in a multibyte string; a byte inside a
// longer character never matches.
#pragma once

// First occurrence of the low byte of c, the terminating NUL when c is 0, or
// null.
const char *mbschr(const char *string, int c);
inline char *mbschr(char *string, int c) {
  return const_cast<char *>(mbschr(static_cast<const char *>(string), c));
}
