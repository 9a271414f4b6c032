// Inline tags: expansion when a file is read, attribute parsing.
#include "info/document/tag.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "lib/mbiter.h"

namespace {

// Replaces the inline tags of a text by their handlers' output and parses tag attributes.
// tags_expand walks from one NUL byte to the next and hands the attribute text of a complete tag
// to the handler that this table gives for its name. The image handler turns that text into a
// list, gathering each attribute in a scratch buffer, and then looks up the value to print. The
// lookup takes the first entry that fits and stops at the null name, so that entry must stay last.
const tag_handler tagtab[] = {
    {"image", 5, tag_image},
    {nullptr, 0, nullptr},
};

bool is_white(const mbchar &c) {
  return c.valid && std::iswspace(static_cast<wint_t>(c.wc));
}
bool is_byte(const mbchar &c, char byte) {
  return c.length == 1 && *c.ptr == byte;
}

void append_char(text_buffer *buf, const mbchar &c) {
  text_buffer_add_string(buf, c.ptr, c.length);
}

} // namespace

const tag_handler *find_tag_handler(const char *name, size_t length) {
  // A name shorter than the entry's is refused before the comparison, so memcmp never reads beyond
  // `length`: "ima" (3 bytes) is not compared with "image" (5).
  for (const tag_handler *tp = tagtab; tp->name; tp++)
    if (tp->name_length <= length && std::memcmp(name, tp->name, tp->name_length) == 0) return tp;
  return nullptr;
}

tag_attribute tag_found_keyword(text_buffer *scratch, size_t key_start) {
  const char *data = scratch->data.get();
  size_t used = static_cast<size_t>(scratch->used);
  tag_attribute attr;
  const char *key = data + key_start;
  const char *key_end = static_cast<const char *>(std::memchr(key, '\0', used - key_start));
  if (!key_end) key_end = data + used;
  attr.key.assign(key, key_end);
  if (key_end < data + used) {
    const char *value = key_end + 1;
    // After key=a=b the scratch buffer holds key, NUL, a, NUL, b; stopping at the next NUL makes
    // the value "a".
    const char *value_end = static_cast<const char *>(
        std::memchr(value, '\0', static_cast<size_t>(data + used - value)));
    if (!value_end) value_end = data + used;
    attr.value.assign(value, value_end);
  }
  // Key and value have been copied into `attr`, so the next attribute may overwrite these bytes.
  scratch->used = 0;
  return attr;
}

// A state machine gathers key, NUL and value in `scratch` and stores an attribute when its value
// ends. With alt=x text="a b" the blank after x stores alt, and the closing quote stores text with
// the blank inside its value.
tag_attribute_list tag_parse_attributes(std::string_view attributes) {
  enum { state_key, state_value, state_quoted, state_between } state = state_key;
  tag_attribute_list list;
  text_buffer scratch;

  mbiter_multi it;
  mbiter_multi_begin(it, attributes.data(), attributes.size());
  while (mbiter_multi_more(it)) {
    const mbchar &c = it.cur;
    bool starts_value = false;
    switch (state) {
    case state_key:
    case state_between:
      // Blanks are skipped only after a finished attribute; before the first one they would join
      // the key. tags_expand has already removed the leading blanks.
      if (is_byte(c, '=')) {
        starts_value = true;
      } else if (state == state_between && is_white(c)) {
        // skipped
      } else {
        append_char(&scratch, c);
      }
      break;
    case state_value:
      if (is_white(c)) {
        list.push_back(tag_found_keyword(&scratch, 0));
        state = state_between;
      } else if (is_byte(c, '"')) {
        state = state_quoted;
      } else if (is_byte(c, '=')) {
        // A second "=" restarts the value; the attribute keeps the first one.
        starts_value = true;
      } else {
        append_char(&scratch, c);
      }
      break;
    case state_quoted:
      // The character after a backslash is taken literally, so an escaped quote does not close the
      // value. A backslash at the very end leaves the value unfinished, and it is dropped.
      if (is_byte(c, '\\')) {
        mbiter_multi_step(it);
        if (!mbiter_multi_more(it)) goto done;
        append_char(&scratch, it.cur);
      } else if (is_byte(c, '"')) {
        list.push_back(tag_found_keyword(&scratch, 0));
        state = state_between;
      } else {
        append_char(&scratch, c);
      }
      break;
    }
    if (starts_value) {
      text_buffer_add_char(&scratch, '\0');
      // The character after "=" is consumed here because it picks the state: a quote opens a
      // quoted value, anything else, even a blank, is the first character of an unquoted one.
      mbiter_multi_step(it);
      // "=" as the last character: nothing follows.
      if (!mbiter_multi_more(it)) goto done;
      if (is_byte(it.cur, '"')) {
        state = state_quoted;
      } else {
        append_char(&scratch, it.cur);
        state = state_value;
      }
    }
    mbiter_multi_step(it);
  }
done:
  // An unfinished unquoted value counts; an unfinished quoted value or a key
  // without "=" does not.
  if (state == state_value) list.push_back(tag_found_keyword(&scratch, 0));
  return list;
}

// The result points into the list and is valid only while the list is unchanged.
const tag_attribute *info_tag_find(const tag_attribute_list &list, std::string_view key) {
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->key == key) return &*it;
  return nullptr;
}

void info_tag_free(tag_attribute_list &list) {
  list.clear();
}

int tag_image(std::string_view attributes, text_buffer *output) {
  tag_attribute_list list = tag_parse_attributes(attributes);
  const tag_attribute *attr = info_tag_find(list, "text");
  // An empty "text" value still counts as found, so "alt" is not consulted then.
  if (!attr) attr = info_tag_find(list, "alt");
  if (attr) text_buffer_add_string(output, attr->value.data(), attr->value.size());
  return 0;
}

void handle_tag(const char *) {}

std::optional<std::string> tags_expanded(std::string_view text, removal_record *record,
                                         size_t from) {
  const char *start = text.data();
  const size_t n = text.size();
  text_buffer output;
  removal_record shifts;
  bool expanded = false;
  size_t copy_point = 0;

  size_t p = std::min(from, n);
  while (p < n) {
    const void *found = std::memchr(start + p, '\0', n - p);
    if (!found) break;
    p = static_cast<size_t>(static_cast<const char *>(found) - start);
    if (p + 2 >= n || start[p + 1] != '\b' || start[p + 2] != '[') {
      p++;
      continue;
    }
    size_t tag_text = p + 3;
    const void *close = std::memchr(start + tag_text, '\0', n - tag_text);
    if (!close) break;
    size_t q = static_cast<size_t>(static_cast<const char *>(close) - start);
    if (q + 2 >= n || start[q + 1] != '\b' || start[q + 2] != ']') {
      p = q; // that NUL may open a tag itself
      continue;
    }
    size_t name_end = tag_text;
    while (name_end < q && start[name_end] != ' ' && start[name_end] != '\t')
      name_end++;
    const tag_handler *handler = find_tag_handler(start + tag_text, name_end - tag_text);
    if (!handler) {
      p = q; // the closing marker's NUL opens nothing; the walk goes on after it
      continue;
    }
    size_t attr = name_end;
    while (attr < q && (start[attr] == ' ' || start[attr] == '\t'))
      attr++;

    if (!expanded) {
      // The output can only be shorter than the text: one allocation will do.
      text_buffer_alloc(&output, n);
      expanded = true;
    }
    text_buffer_add_string(&output, start + copy_point, p - copy_point);
    uint64_t before = output.used;
    handler->handler(std::string_view(start + attr, q - attr), &output);
    size_t produced = static_cast<size_t>(output.used - before);
    size_t tag_length = q + 3 - p;
    // The replacement stands for the first bytes of the tag; the rest is gone.
    if (produced < tag_length)
      removal_record_add(shifts, static_cast<size_t>(output.used), tag_length - produced);
    copy_point = q + 3;
    p = copy_point;
  }

  if (!expanded) return std::nullopt;
  text_buffer_add_string(&output, start + copy_point, n - copy_point);
  if (record) {
    if (record->empty())
      *record = std::move(shifts);
    else
      *record = compose_removal_records(*record, shifts);
  }
  return std::string(output.data.get(), static_cast<size_t>(output.used));
}

void tags_expand(std::string &text, removal_record *record, size_t from) {
  if (std::optional<std::string> expanded = tags_expanded(text, record, from))
    text = std::move(*expanded);
}
