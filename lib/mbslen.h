// Number of characters in a multibyte string.
#pragma once

#include <cstddef>

// Characters before the terminating NUL; each invalid byte and a final
// incomplete sequence count as one character.
size_t mbslen(const char *string);
