// Case-insensitive comparison of two NUL-terminated multibyte strings.
#pragma once

// Negative when s1 sorts first, 0 when equal ignoring case, positive otherwise.
// Works on bytes in a single-byte locale, on characters otherwise.
int mbscasecmp(const char *s1, const char *s2);
