// The whole user key file: read through KEYFORGE, checked, split into its
// sections, and each section applied (key sections bound over a fresh root
// map, the variable section set).  When the first byte is even, the magic
// numbers and the version are put around the rest, so that the sections are
// reached; otherwise the input is the file as it stands.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "info/screen/terminal.h"
#include "info/session/doc.h"
#include "info/session/infomap.h"
#include "info/session/keyfile.h"

namespace {

const std::string &key_path() {
  static std::string path = [] {
    char tmpl[] = "/tmp/fuzz-key-file-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) abort();
    close(fd);
    setenv("KEYFORGE", tmpl, 1);
    return std::string(tmpl);
  }();
  return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = key_path();
  std::string file;
  if (size && !(data[0] & 1)) {
    file.assign("\x01Inf", 4);
    file += PACKAGE_VERSION;
    file += '\0';
    file.append(reinterpret_cast<const char *>(data) + 1, size - 1);
    file += "Alfn";
  } else {
    file.assign(reinterpret_cast<const char *>(data), size);
  }
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (!file.empty() && fwrite(file.data(), 1, file.size(), f) != file.size()) abort();
  fclose(f);

  if (!fetch_user_maps()) return 0;
  // The sections point into the bytes read, which are exactly the file: the
  // sanitizer sees any reading past them.
  for (auto [p, len] :
       {std::pair{user_info_keys, user_info_keys_len}, std::pair{user_ea_keys, user_ea_keys_len}}) {
    if (!p) continue;
    keymap_ptr owner = keymap_make_keymap();
    keymap root = owner.get();
    section_to_keymaps(root, p, len);
    keymap_discard_keymap(owner, root);
  }
  if (user_vars) section_to_vars(user_vars, user_vars_len);
  return 0;
}
