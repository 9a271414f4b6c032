// Inline-tag expansion and tag attribute parsing: the expanded text never
// grows, and its removal record stays sorted and inside the texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "info/document/filesys.h"
#include "info/document/tag.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view in(reinterpret_cast<const char *>(data), size);
  // Half the inputs start from a record left by an earlier CR LF conversion.
  std::string text(in);
  removal_record record;
  if (size && (data[0] & 1)) {
    size_t n = convert_eols(text.data(), text.size(), &record);
    text.resize(n);
  }
  size_t before = text.size();
  tags_expand(text, &record);
  if (text.size() > before) abort();
  size_t prev_off = 0, prev_removed = 0;
  for (size_t i = 0; i < record.size(); i++) {
    if (i && record[i].offset <= prev_off) abort();
    if (record[i].removed < prev_removed) abort();
    if (record[i].offset > text.size()) abort();
    if (record[i].offset + record[i].removed > size) abort();
    prev_off = record[i].offset;
    prev_removed = record[i].removed;
  }
  size_t last = 0;
  for (size_t stored = 0; stored <= size; stored += 1 + size / 64) {
    size_t t = translate_stored_offset(record, stored);
    if (t < last) abort();
    last = t;
  }
  std::string plain(in);
  tags_expand(plain);

  tag_attribute_list attrs = tag_parse_attributes(in);
  for (const tag_attribute &a : attrs)
    if (a.key.size() + a.value.size() > size) abort();
  if (!attrs.empty() && !info_tag_find(attrs, attrs.back().key)) abort();
  (void)find_tag_handler(in.data(), size);
  return 0;
}
