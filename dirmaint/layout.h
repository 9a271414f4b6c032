// Completion of new entries given in pieces (name, description, file part)
// and their layout in the dir file's description columns.
#pragma once

#include <string>
#include <string_view>

#include "dirmaint/dirfile.h"

namespace dirmaint {

void add_missing_names(entry_list &entries, const std::string &name);
void add_missing_descriptions(entry_list &entries, const std::string &description);
void add_missing_basenames(entry_list &entries, const std::string &base);

// Columns and width of -1 were not given and take their defaults.
void reformat_new_entries(entry_list &entries, int first_column, int continuation_column,
                          int width);

struct split_text {
  bool has_name = false;
  std::string name;
  bool has_description = false;
  // One line, ended by a newline.
  std::string description;
};
split_text split_entry(std::string_view text);

std::string format_entry(std::string_view name, std::string_view description, int c1, int c2,
                         int width);

// The column after byte, counting columns already used from 0.
long adjust_column(long column, char byte);

} // namespace dirmaint
