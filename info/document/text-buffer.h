// A growable byte accumulator for texts built piece by piece: the message
// buffer, the virtual index, the expansion of inline tags.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

struct text_buffer_storage_free {
  void operator()(char *p) const { std::free(p); }
};

// The record belongs to its user; the storage to the record. The bytes are not
// NUL-terminated in general: only text_buffer_printf and text_buffer_vprintf leave
// a NUL right after what they added (outside `used`). Setting `used` to 0 empties
// the buffer for reuse and keeps the storage.
struct text_buffer {
  std::unique_ptr<char, text_buffer_storage_free> data; // null until the first growth
  uint64_t capacity = 0;                                // bytes allocated for data
  uint64_t used = 0;                                    // bytes in use
};

// All fields zero, no storage.
void text_buffer_init(text_buffer *buf);
// Frees the storage; capacity and used stay as they are, so initialise the
// record again before reusing it.
void text_buffer_free(text_buffer *buf);
// Makes room for n more bytes: when used + n exceeds the capacity, the capacity
// becomes exactly used + n (at least 512).
void text_buffer_alloc(text_buffer *buf, size_t n);
// Appends n bytes; returns n.
size_t text_buffer_add_string(text_buffer *buf, const char *str, size_t n);
// Appends one byte.
void text_buffer_add_char(text_buffer *buf, int c);
// Appends n copies of the byte; returns n.
size_t text_buffer_fill(text_buffer *buf, int c, size_t n);
// Appends the formatted text followed by a NUL (not counted); returns the bytes
// added. The storage doubles until the text and its NUL fit.
size_t text_buffer_vprintf(text_buffer *buf, const char *format, va_list ap)
    __attribute__((format(printf, 2, 0)));
size_t text_buffer_printf(text_buffer *buf, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
