// Allocation that never returns null for a non-zero size: when the platform
// allocator fails, or a counted size overflows, the program ends through
// xalloc_die ("memory exhausted", status 1). Callers never test the results.
#pragma once

#include <cstddef>

#include "lib/xalloc-die.h"

// malloc(n); for n = 0 whatever the platform returns (possibly null).
void *xmalloc(size_t n);
// xmalloc(n) filled with zero bytes.
void *xzalloc(size_t n);
// calloc(n, s); n * s overflowing ends the program.
void *xcalloc(size_t n, size_t s);
// n = 0 with p not null frees p and returns null; else realloc(p, n).
void *xrealloc(void *p, size_t n);
// xmalloc(n * s) / xrealloc(p, n * s); overflow of n * s ends the program.
void *xnmalloc(size_t n, size_t s);
void *xnrealloc(void *p, size_t n, size_t s);
// Grows an array of *pn elements of s bytes: from null to 128 / s elements
// (at least 1) when *pn is 0, else by half again ((n + 1) / 2 more). The new
// count is stored in *pn.
void *x2nrealloc(void *p, size_t *pn, size_t s);
// x2nrealloc(p, pn, 1).
void *x2realloc(void *p, size_t *pn);
// xmalloc(n) for a byte array.
char *xcharalloc(size_t n);
// New block of s bytes holding a copy of p.
void *xmemdup(const void *p, size_t s);
// New copy of a NUL-terminated string, NUL included.
char *xstrdup(const char *s);
