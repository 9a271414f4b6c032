// Bounded length of a string, counting its terminating NUL.
#pragma once

#include <cstddef>

// Length including the terminating NUL when a NUL lies in the first limit
// bytes, else limit. Reads no byte past the limit.
size_t strnlen1(const char *string, size_t limit);
