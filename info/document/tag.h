// Inline tags embedded in Info text (NUL BS "[" TEXT NUL BS "]"): expansion of the
// tags that have a handler (image becomes its alternative text) when a file is
// read, and the parsing of tag attributes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "info/document/filesys.h"
#include "info/document/text-buffer.h"

// One entry of the handler table: a tag name and what it turns into.
struct tag_handler {
  const char *name;
  size_t name_length;
  // Appends the tag's replacement for the attribute text to the output; 0 when
  // the tag was handled.
  int (*handler)(std::string_view attributes, text_buffer *output);
};

// One parsed attribute of a tag.
struct tag_attribute {
  std::string key;
  std::string value;
};
// Attributes in text order; lookups find the last occurrence of a key first.
using tag_attribute_list = std::vector<tag_attribute>;

// Replaces, within the first `text.size()` bytes, every tag that has a handler
// by its handler's output. The text is left as it is when nothing was expanded.
// When `record` is not null it keeps describing the whole way from the stored
// file: on entry it maps the stored text to `text` (empty when nothing was
// removed yet), on return the stored text to the expanded text.
// No NUL, and so no tag, lies before `from`.
void tags_expand(std::string &text, removal_record *record = nullptr, size_t from = 0);
// The same for a text that is not to be changed in place: the expanded text, or
// none when nothing was expanded (and `record` is left as it was).
std::optional<std::string> tags_expanded(std::string_view text, removal_record *record = nullptr,
                                         size_t from = 0);

// The first handler whose name is no longer than `length` and equals the first
// name_length bytes of `name` (so "imagemap" is handled as "image"), or null.
const tag_handler *find_tag_handler(const char *name, size_t length);

// The image handler: appends the value of the "text" attribute, else of "alt",
// else nothing. Returns 0.
int tag_image(std::string_view attributes, text_buffer *output);

// Parses attribute text (key=value, key="quoted \" value", ...) into a list.
tag_attribute_list tag_parse_attributes(std::string_view attributes);

// Makes an attribute from the scratch buffer, which holds a key, a NUL and a
// value (read up to its first NUL); the key starts at `key_start`. The scratch
// buffer is emptied.
tag_attribute tag_found_keyword(text_buffer *scratch, size_t key_start);

// The attribute of the last occurrence of `key` (exact comparison), or null.
const tag_attribute *info_tag_find(const tag_attribute_list &list, std::string_view key);
// Drops every attribute of the list.
void info_tag_free(tag_attribute_list &list);

// Called by the line layout with the text (name and attributes) of every tag it
// meets while drawing. Does nothing.
void handle_tag(const char *tag_text);
