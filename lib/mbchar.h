// One character inside a multibyte string, as the iterators hand it out, and
// the small character operations the string functions share. A byte that
// forms no character is a character of length 1 that is not valid.
#pragma once

#include <cstddef>
#include <cwchar>
#include <cwctype>

struct mbchar {
  const char *ptr; // first byte: inside the string, or inside buffer for a copy
  size_t length;   // bytes of the character
  bool valid;      // wc holds the decoded character
  wchar_t wc;      // the character; 0 for the NUL; meaningless unless valid
  char buffer[24]; // private copy of the bytes, filled only by mb_copy
};

// Bytes that are always one whole character with wide code equal to the byte
// (outside a shift sequence): TAB, VT, FF, space and printable ASCII except
// '$', '@' and '`'. Bit (c % 32) of word (c / 32).
extern const unsigned int is_basic_table[8];

inline bool is_basic(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (is_basic_table[u >> 5] >> (u & 31)) & 1;
}

// Screen columns of a wide character: wcwidth when that is 0 or more, else 0
// for a control character and 1 for anything else.
int mb_width_aux(wint_t wc);

// Copies a character record; a record holding its own bytes is copied into
// the destination's buffer.
void mb_copy(mbchar *new_mbc, const mbchar *old_mbc);

// Compares two characters ignoring case: valid characters by their lower-case
// wide codes, every valid character before every invalid sequence, invalid
// sequences by their bytes with a prefix first.
int mb_casecmp(const mbchar &c1, const mbchar &c2);
