// Growable byte accumulator.
#include "info/document/text-buffer.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "lib/xmalloc.h"

namespace {

// Grows a byte buffer and appends bytes or formatted text to it. The plain appenders get room from
// text_buffer_alloc and then write at `used`, while the formatter prints into the free space and
// doubles the storage until the result fits. Growth may move the storage, so a pointer into it
// must not be kept across an append.
void set_capacity(text_buffer *buf, uint64_t capacity) {
  if (capacity > std::numeric_limits<size_t>::max()) xalloc_die();
  // The old block is released first because xrealloc takes it over; otherwise reset would free it
  // again.
  buf->data.reset(static_cast<char *>(xrealloc(buf->data.release(), capacity)));
  buf->capacity = capacity;
}

} // namespace

void text_buffer_init(text_buffer *buf) {
  buf->data.reset();
  buf->capacity = 0;
  buf->used = 0;
}

void text_buffer_free(text_buffer *buf) {
  buf->data.reset();
}

void text_buffer_alloc(text_buffer *buf, size_t n) {
  if (n > std::numeric_limits<uint64_t>::max() - buf->used) xalloc_die();
  uint64_t needed = buf->used + n;
  if (needed > buf->capacity || !buf->data) {
    // This holds only when there is a capacity but no storage; the same capacity is then allocated
    // anew.
    if (needed <= buf->capacity) needed = buf->capacity;
    if (needed < 512) needed = 512;
    set_capacity(buf, needed);
  }
}

size_t text_buffer_add_string(text_buffer *buf, const char *str, size_t n) {
  if (n == 0) return 0;
  text_buffer_alloc(buf, n);
  std::memcpy(buf->data.get() + buf->used, str, n);
  buf->used += n;
  return n;
}

void text_buffer_add_char(text_buffer *buf, int c) {
  text_buffer_alloc(buf, 1);
  buf->data.get()[buf->used++] = static_cast<char>(c);
}

size_t text_buffer_fill(text_buffer *buf, int c, size_t n) {
  if (n == 0) return 0;
  text_buffer_alloc(buf, n);
  std::memset(buf->data.get() + buf->used, c, n);
  buf->used += n;
  return n;
}

size_t text_buffer_vprintf(text_buffer *buf, const char *format, va_list ap) {
  if (!buf->data) set_capacity(buf, buf->capacity == 0 ? 512 : buf->capacity);
  for (;;) {
    size_t free_space = buf->capacity - buf->used;
    char *at = buf->data.get() + buf->used;
    // vsnprintf uses up its argument list, so each round needs a fresh copy.
    va_list copy;
    va_copy(copy, ap);
    int length = std::vsnprintf(at, free_space, format, copy);
    va_end(copy);
    // A formatter error says nothing about the room needed; growing would not
    // help, so nothing is added.
    if (length < 0) {
      if (free_space > 0) *at = '\0';
      return 0;
    }
    // The length excludes the NUL: 10 characters do not fit in 10 free bytes.
    if (static_cast<uint64_t>(length) < free_space) {
      buf->used += static_cast<uint64_t>(length);
      return static_cast<size_t>(length);
    }
    if (buf->capacity > std::numeric_limits<uint64_t>::max() / 2) xalloc_die();
    set_capacity(buf, buf->capacity * 2);
  }
}

size_t text_buffer_printf(text_buffer *buf, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  size_t n = text_buffer_vprintf(buf, format, ap);
  va_end(ap);
  return n;
}
