// Case-insensitive comparison of at most n characters of two multibyte strings.
#pragma once

#include <cstddef>

// As mbscasecmp over at most n characters (bytes in a single-byte locale).
int mbsncasecmp(const char *s1, const char *s2, size_t n);
