// Allocation functions that end the program instead of returning null.
#include "lib/xmalloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Whether n elements of s bytes do not fit in a size_t.
bool count_overflows(size_t n, size_t s) {
  return s != 0 && n > SIZE_MAX / s;
}
} // namespace

void *xmalloc(size_t n) {
  void *p = std::malloc(n);
  if (!p && n != 0) xalloc_die();
  return p;
}

void *xzalloc(size_t n) {
  void *p = xmalloc(n);
  if (p) std::memset(p, 0, n);
  return p;
}

void *xcalloc(size_t n, size_t s) {
  if (count_overflows(n, s)) xalloc_die();
  void *p = std::calloc(n, s);
  if (!p && n != 0 && s != 0) xalloc_die();
  return p;
}

void *xrealloc(void *p, size_t n) {
  if (n == 0 && p) {
    std::free(p);
    return nullptr;
  }
  void *r = std::realloc(p, n);
  if (!r && n != 0) xalloc_die();
  return r;
}

void *xnmalloc(size_t n, size_t s) {
  if (count_overflows(n, s)) xalloc_die();
  return xmalloc(n * s);
}

void *xnrealloc(void *p, size_t n, size_t s) {
  if (count_overflows(n, s)) xalloc_die();
  return xrealloc(p, n * s);
}

void *x2nrealloc(void *p, size_t *pn, size_t s) {
  size_t n = *pn;
  // An element size of 0 would divide by zero below; such arrays hold no bytes.
  size_t size = s ? s : 1;
  if (!p) {
    if (n == 0) {
      n = 128 / size;
      if (n == 0) n = 1;
    }
  } else {
    if (n >= ((SIZE_MAX / 3) * 2) / size) xalloc_die();
    n += (n + 1) / 2;
  }
  *pn = n;
  return xrealloc(p, n * s);
}

void *x2realloc(void *p, size_t *pn) {
  return x2nrealloc(p, pn, 1);
}

char *xcharalloc(size_t n) {
  return static_cast<char *>(xmalloc(n));
}

void *xmemdup(const void *p, size_t s) {
  void *r = xmalloc(s);
  if (s != 0) std::memcpy(r, p, s);
  return r;
}

char *xstrdup(const char *s) {
  return static_cast<char *>(xmemdup(s, std::strlen(s) + 1));
}
