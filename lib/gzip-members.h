// Gzip data inflated in the process, in the one case whose text is certain: whole members,
// each with a good check and size, from the first byte of the data to its last. Everything
// else (a damaged or cut member, bytes after the last one, another method) is refused, and
// left by the callers to the decompressor program, which says what it always says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Whether a gzip member of deflated data begins DATA.
bool gzip_member_begins(std::string_view data);

// What a caller may do while the text grows.
struct gzip_text_hooks {
  // Gives TEXT more storage when its capacity is used up (by default it doubles).
  std::function<void(std::string &text)> make_room;
  // Told of every stretch [from, to) of TEXT just inflated.
  std::function<void(const std::string &text, size_t from, size_t to)> inflated;
  // Texts longer than this are refused.
  size_t most = SIZE_MAX;
};

// Inflates DATA into TEXT (replacing what it held, keeping its reserved storage) where DATA
// is whole gzip members; false otherwise, TEXT then holding no meaning.
bool inflate_gzip_members(std::string_view data, std::string &text,
                          const gzip_text_hooks &hooks = {});
