// printf-style formatting into an owned string.
#pragma once

#include <cstdarg>
#include <string>

// The text that vsnprintf would write for format and arguments; empty when
// the format gives nothing or fails.
std::string vformat_string(const char *format, va_list arguments)
    __attribute__((format(printf, 1, 0)));
std::string format_string(const char *format, ...) __attribute__((format(printf, 1, 2)));
