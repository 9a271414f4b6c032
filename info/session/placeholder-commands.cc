// Stand-ins for the command routines that are not written yet, so that the
// command table links. Each rings the bell and says in the echo area (through
// command_not_available_hook) that its command is not available yet. Delete a
// line here when the real routine is written.
#include "info/session/commands.h"

void (*command_not_available_hook)(const char *name) = nullptr;

namespace {
[[maybe_unused]] void not_available(const char *name) {
  if (command_not_available_hook) command_not_available_hook(name);
}
} // namespace

#define PLACEHOLDER(routine, name)                                                                 \
  void routine(window *, int, int) {                                                               \
    not_available(name);                                                                           \
  }

// Cursor motion by lines, characters and words.

// Scrolling, the top line and the walk through the node structure.

// Windows.

// Node navigation.

// Menus and cross references.

// Searching.

// Incremental search.

// The echo-area line editor.

// Completion in the echo area.

// Help and key documentation.

// Commands by name, screen height and user variables.

// Indices and apropos.

// Footnotes and the visited-nodes menu.
