// The whole-manual dump of a document: Top and every node its menus name, depth
// first, each written once.  The input is the document; what the dump writes
// must be the stored bytes of nodes of that document, so its size is bounded by
// the input's times the number of distinct nodes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "info/commands/dump.h"
#include "info/document/nodes.h"
#include "info/session/commands.h"
#include "info/session/info.h"
#include "info/session/node-select.h"

namespace {

const std::string &work_dir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/fuzz-dump-XXXXXX";
    const char *d = mkdtemp(tmpl);
    if (!d) abort();
    return std::string(d);
  }();
  return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool init = [] {
    init_messages();
    return true;
  }();
  (void)init;
  const std::string path = work_dir() + "/doc";
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
  info_loaded_files.clear();

  char *out = nullptr;
  size_t out_size = 0;
  FILE *stream = open_memstream(&out, &out_size);
  if (!stream) abort();
  initialize_dumping();
  dump_node_to_stream(path.c_str(), "Top", stream, 1);
  dump_node_to_stream(path.c_str(), "*", stream, 0);
  fclose(stream);
  // Every node is written once at most, and each is a piece of the document: at
  // most one piece per separator (plus the first and the whole file).
  size_t pieces = 3;
  for (size_t i = 0; i < size; i++)
    pieces += data[i] == 0x1f;
  if (out_size > size * pieces) abort();
  free(out);
  info_loaded_files.clear();
  return 0;
}
