// Inflating gzip data of whole members.
#include "lib/gzip-members.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

bool gzip_member_begins(std::string_view data) {
  return data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0x1f &&
         static_cast<unsigned char>(data[1]) == 0x8b && data[2] == Z_DEFLATED;
}

bool inflate_gzip_members(std::string_view data, std::string &text, const gzip_text_hooks &hooks) {
  text.clear();
  if (!gzip_member_begins(data)) return false;
  z_stream stream{};
  constexpr int gzip_only = 16 + MAX_WBITS; // with its check and size
  if (inflateInit2(&stream, gzip_only) != Z_OK) return false;
  std::unique_ptr<z_stream, int (*)(z_stream *)> end_stream(&stream, inflateEnd);

  // The inflater takes at most this much input or output a call.
  constexpr size_t most_a_call = size_t{1} << 30;
  // The text's size runs a piece ahead of the bytes inflated: the piece is cleared and
  // then written while it is in the cache.
  constexpr size_t piece = size_t{1} << 18;
  size_t taken = 0; // of the data, by the inflater
  size_t produced = 0;
  for (;;) {
    if (stream.avail_in == 0 && taken < data.size()) {
      size_t count = std::min(data.size() - taken, most_a_call);
      stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + taken));
      stream.avail_in = static_cast<uInt>(count);
      taken += count;
    }
    if (produced == text.size()) {
      if (produced == text.capacity()) {
        if (hooks.make_room)
          hooks.make_room(text);
        else
          text.reserve(std::max(text.capacity() * 2, piece));
      }
      text.resize(produced + std::min(text.capacity() - produced, piece));
    }
    size_t room = std::min(text.size() - produced, most_a_call);
    stream.next_out = reinterpret_cast<Bytef *>(text.data() + produced);
    stream.avail_out = static_cast<uInt>(room);
    int status = inflate(&stream, Z_NO_FLUSH);
    size_t end = produced + (room - stream.avail_out);
    if (end > hooks.most) return false;
    if (hooks.inflated && end > produced) hooks.inflated(text, produced, end);
    produced = end;
    if (status == Z_STREAM_END) {
      size_t next = taken - stream.avail_in;
      if (next == data.size()) break;
      // Another member must follow at once.
      if (!gzip_member_begins(data.substr(next)) || inflateReset(&stream) != Z_OK) return false;
    } else if (status == Z_BUF_ERROR) {
      // No progress: a member cut short at the end of the data, unless the text needs more
      // room or the inflater more of the data.
      if (stream.avail_out != 0 && (stream.avail_in != 0 || taken == data.size())) return false;
    } else if (status != Z_OK) {
      return false;
    }
  }
  text.resize(produced);
  return true;
}
