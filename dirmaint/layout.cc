// Entry completion and layout: names, descriptions and file parts filled in,
// then each entry laid out with its description at a column and wrapped.
#include "dirmaint/layout.h"

#include <algorithm>
#include <cctype>

namespace dirmaint {

namespace {

bool ends_in_newline(const std::string &s) {
  return !s.empty() && s.back() == '\n';
}

bool is_space(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

void add_missing_names(entry_list &entries, const std::string &name) {
  for (new_entry *e = entries.head; e; e = e->next) {
    if (!e->missing_name) continue;
    bool newline = !ends_in_newline(e->text);
    std::string text;
    if (!name.empty() && name[0] == '*')
      text = name;
    else
      text = "* " + name + ": (" + name + ").";
    text += e->text;
    if (newline) text += '\n';
    e->text = std::move(text);
    e->missing_name = 0;
    e->missing_basename = 0;
  }
}

void add_missing_descriptions(entry_list &entries, const std::string &description) {
  for (new_entry *e = entries.head; e; e = e->next) {
    if (!e->missing_description) continue;
    std::string text = e->text + description;
    if (!(description.size() > 1 && description.back() == '\n')) text += '\n';
    e->text = std::move(text);
  }
}

void add_missing_basenames(entry_list &entries, const std::string &base) {
  const std::string empty_part = ": (). ";
  for (new_entry *e = entries.head; e; e = e->next) {
    if (!e->missing_basename) continue;
    size_t pos = e->text.find(empty_part);
    // An entry without the empty file part is left alone; the others are
    // still completed.
    if (pos == std::string::npos) continue;
    e->text.replace(pos, empty_part.size(), ": (" + base + "). ");
    e->missing_name = 0;
    e->missing_basename = 0;
  }
}

void reformat_new_entries(entry_list &entries, int first_column, int continuation_column,
                          int width) {
  for (new_entry *e = entries.head; e; e = e->next) {
    split_text parts = split_entry(e->text);
    int c1 = first_column, c2 = continuation_column;
    if (c1 == -1 || c2 == -1) {
      if (entry_wants_section(*e, "Individual utilities")) {
        if (c1 == -1) c1 = 49;
        if (c2 == -1) c2 = 51;
      }
      if (c1 == -1) c1 = 33;
      if (c2 == -1) c2 = 35;
    }
    int w = width == -1 ? 79 : width;
    if (!parts.has_name || !parts.has_description) continue;
    e->text = format_entry(parts.name, parts.description, c1, c2, w);
  }
}

split_text split_entry(std::string_view text) {
  split_text result;
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i + 1 < text.size(); i++)
    if (text[i] == '.' && (text[i + 1] == ' ' || text[i + 1] == '\t' || text[i + 1] == '\n')) {
      dot = i;
      break;
    }
  if (dot == std::string_view::npos) {
    if (text.empty()) return result;
    result.has_name = true;
    result.name.assign(text);
    return result;
  }
  result.has_name = true;
  result.name.assign(text.substr(0, dot + 1));
  std::string_view rest = text.substr(dot + 1);
  std::string &d = result.description;
  size_t p = 0;
  while (p < rest.size()) {
    while (p < rest.size() && is_space(rest[p]))
      p++;
    if (p == rest.size()) break;
    size_t nl = rest.find('\n', p);
    size_t end = nl == std::string_view::npos ? rest.size() : nl;
    std::string_view piece = rest.substr(p, end - p);
    d += piece;
    // The piece is counted with the newline that ended it.
    if (nl != std::string_view::npos && piece.size() + 1 > 1 && nl + 1 < rest.size()) {
      if (piece.back() == '.')
        d += "  ";
      else if (!is_space(piece.back()))
        d += ' ';
    }
    p = nl == std::string_view::npos ? rest.size() : nl + 1;
  }
  d += '\n';
  result.has_description = true;
  return result;
}

long adjust_column(long column, char byte) {
  switch (byte) {
  case '\b':
    return column > 0 ? column - 1 : 0;
  case '\r':
    return 0;
  case '\t':
    return column + 8 - column % 8;
  default:
    return column + 1;
  }
}

std::string format_entry(std::string_view name, std::string_view description, int c1, int c2,
                         int width) {
  std::string out(name);
  long column = static_cast<long>(name.size());
  // Every line after the first starts with at least one blank, so that no
  // wrapped line can ever be read back as a section heading.
  const long first_indent = std::max<long>(static_cast<long>(c1) - 1, 1);
  const long indent = std::max<long>(static_cast<long>(c2) - 1, 1);
  const size_t dlen = description.size();
  if (static_cast<long>(name.size()) > static_cast<long>(c1) - 2) {
    if (dlen > 1) {
      out += '\n';
      out.append(static_cast<size_t>(first_indent), ' ');
      column = first_indent;
    }
  } else if (dlen > 2) {
    while (column < static_cast<long>(c1) - 1) {
      out += ' ';
      column++;
    }
  }
  if (dlen <= 2) {
    out += '\n';
    return out;
  }
  std::string pending;
  // Where the last blank of pending is: a long word must not be searched
  // again for every byte that it runs past the width.
  size_t last_blank = std::string::npos;
  for (char byte : description) {
    if (byte == '\n') {
      out += pending;
      out += '\n';
      pending.clear();
      last_blank = std::string::npos;
      column = 0;
      continue;
    }
    column = adjust_column(column, byte);
    while (column > width) {
      size_t blank = last_blank;
      if (blank == std::string::npos) {
        // A single word longer than the room stays whole on its line.
        break;
      }
      out.append(pending, 0, blank + 1);
      out += '\n';
      out.append(static_cast<size_t>(indent), ' ');
      pending.erase(0, blank + 1);
      last_blank = std::string::npos; // it was the last one
      column = indent;
      for (char c : pending)
        column = adjust_column(column, c);
      column = adjust_column(column, byte);
    }
    if (byte == ' ' || byte == '\t') last_blank = pending.size();
    pending += byte;
  }
  out += pending;
  out.shrink_to_fit();
  return out;
}

} // namespace dirmaint
