#include "lib/format.h"

#include <cstdio>

std::string vformat_string(const char *format, va_list arguments) {
  // Most texts fit the first try; only longer ones are formatted twice.
  char first[512];
  va_list copy;
  va_copy(copy, arguments);
  int needed = std::vsnprintf(first, sizeof first, format, copy);
  va_end(copy);
  if (needed <= 0) return std::string();
  if (static_cast<size_t>(needed) < sizeof first)
    return std::string(first, static_cast<size_t>(needed));
  std::string text(static_cast<size_t>(needed), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

std::string format_string(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string text = vformat_string(format, arguments);
  va_end(arguments);
  return text;
}
