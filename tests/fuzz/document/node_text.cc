// "(file)node" texts (with "(line N)") in every parse mode, and the
// small scanners they are built on: every result must stay inside the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "info/document/info-utils.h"
#include "info/document/search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view in(reinterpret_cast<const char *>(data), size);
  std::string s(in); // NUL-terminated copy for the C-string forms
  for (int mode :
       {parse_node_default, parse_node_newlines, parse_node_verbatim, parse_node_header}) {
    info_parse_node(in, mode);
    size_t total = 0;
    if (info_parsed_filename) total += info_parsed_filename->size();
    if (info_parsed_nodename) total += info_parsed_nodename->size();
    // The parts come out of the input text, which ends at its first NUL.
    if (total > size) abort();
    if (info_parsed_nodename && info_parsed_nodename->find('\0') != std::string::npos) abort();
    info_parse_node(s.c_str(), mode);
    long len = skip_node_characters(s.c_str(), mode);
    if (len < 0 || static_cast<size_t>(len) > size) abort();
    long lim = skip_node_characters(s.c_str(), size / 2, mode);
    if (lim < 0 || static_cast<size_t>(lim) > size / 2) abort();
  }
  long w = skip_whitespace(s.c_str()) + skip_non_whitespace(s.c_str());
  if (w < 0 || static_cast<size_t>(w) > size) abort();
  if (static_cast<size_t>(skip_line(s.c_str())) > size) abort();
  std::string c = s;
  canonicalize_whitespace(c);
  if (c.size() > s.size()) abort();
  return 0;
}
