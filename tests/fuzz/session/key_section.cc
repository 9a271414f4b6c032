// A key table section of the user key file bound over a root map (empty or
// holding a built-in table): afterwards every command's key list must lead to
// that command through the maps, and discarding the map must leave no record
// of it in any command.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "info/screen/terminal.h"
#include "info/session/doc.h"
#include "info/session/infomap.h"

namespace {

// The command bound at the end of `seq` under `root`, or null.
const command *resolve(keymap root, const std::string &seq) {
  keymap map = root;
  for (size_t i = 0; i < seq.size(); i++) {
    keymap_entry &e = map[static_cast<unsigned char>(seq[i])];
    if (i + 1 == seq.size()) return e.kind == keymap_entry_command ? e.function : nullptr;
    if (e.kind != keymap_entry_keymap || !e.map) return nullptr;
    map = e.map.get();
  }
  return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool init = [] {
    // Distinct strings for the special keys, so the escapes of the format expand.
    term_kr = "\x1b[91~";
    term_kl = "\x1b[92~";
    term_ku = "\x1b[93~";
    term_kd = "\x1b[94~";
    term_kP = "\x1b[95~";
    term_kN = "\x1b[96~";
    term_kh = "\x1b[97~";
    term_ke = "\x1b[98~";
    term_kx = "";
    term_ki = nullptr;
    return true;
  }();
  (void)init;
  keymap_ptr owner = keymap_make_keymap();
  keymap root = owner.get();
  if (size && (data[0] & 0x80)) {
    std::string s = builtin_key_section(default_vellum_like_info_keys);
    section_to_keymaps(root, reinterpret_cast<const unsigned char *>(s.data()), s.size());
  }
  section_to_keymaps(root, data, size);
  for (int i = 0; i < function_doc_count; i++) {
    for (const command_keyseq *k = function_doc_array[i].keys.get(); k; k = k->next.get()) {
      if (k->root_map != root) continue;
      if (resolve(root, k->keyseq) != &function_doc_array[i]) abort();
    }
  }
  keymap_discard_keymap(owner, root);
  for (int i = 0; i < function_doc_count; i++)
    for (const command_keyseq *k = function_doc_array[i].keys.get(); k; k = k->next.get())
      if (k->root_map == root) abort();
  return 0;
}
