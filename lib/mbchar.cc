// Character records: the basic set, widths, copies and case-folded comparison.
#include "lib/mbchar.h"

#include <algorithm>
#include <cstring>

// TAB VT FF; space and 0x21-0x7E except '$' (0x24), '@' (0x40), '`' (0x60).
const unsigned int is_basic_table[8] = {0x00001a00, 0xffffffef, 0xfffffffe, 0x7ffffffe, 0, 0, 0, 0};

int mb_width_aux(wint_t wc) {
  int w = wcwidth(static_cast<wchar_t>(wc));
  // wcwidth gives -1 for what it cannot print; TAB, for instance, then counts 0 columns as a
  // control character.
  if (w >= 0) return w;
  return iswcntrl(wc) ? 0 : 1;
}

void mb_copy(mbchar *new_mbc, const mbchar *old_mbc) {
  // Keeping the old pointer would tie the copy to the old record's lifetime, so ptr moves to the
  // new buffer; text outside the record stays shared.
  if (old_mbc->ptr == old_mbc->buffer) {
    std::memcpy(new_mbc->buffer, old_mbc->buffer, old_mbc->length);
    new_mbc->ptr = new_mbc->buffer;
  } else {
    new_mbc->ptr = old_mbc->ptr;
  }
  new_mbc->length = old_mbc->length;
  if ((new_mbc->valid = old_mbc->valid)) new_mbc->wc = old_mbc->wc;
}

int mb_casecmp(const mbchar &c1, const mbchar &c2) {
  if (c1.valid)
    return c2.valid ? static_cast<int>(towlower(static_cast<wint_t>(c1.wc))) -
                          static_cast<int>(towlower(static_cast<wint_t>(c2.wc)))
                    : -1;
  if (c2.valid) return 1;
  if (c1.length == c2.length) return std::memcmp(c1.ptr, c2.ptr, c1.length);
  // A tie over the shorter length sorts the shorter first: 0xC3 against 0xC3 0x28 gives memcmp 0,
  // hence -1, and 1 with the operands swapped.
  if (c1.length < c2.length) return std::memcmp(c1.ptr, c2.ptr, c1.length) > 0 ? 1 : -1;
  return std::memcmp(c1.ptr, c2.ptr, c2.length) >= 0 ? 1 : -1;
}
