// The command print-node.
#include "info/commands/print.h"

#include <libintl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/signals.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/ignored-signal.h"
#include "info/session/info.h"
#include "info/session/node-select.h"

#define _(text) gettext(text)

void print_node(const node *n) {
  if (!n) return;
  const char *env = std::getenv("INFO_PRINT_COMMAND");
  std::string command = env && *env ? env : "lpr";

  // ">FILE" names a file; anything else is a command line that the user
  // configured, so it goes to the command interpreter as it stands.
  bool to_file = command[0] == '>';
  FILE *stream = to_file ? std::fopen(command.c_str() + 1, "we") : popen(command.c_str(), "we");
  if (!stream) {
    info_error(_("Cannot open pipe to `%s'."), command.c_str());
    return;
  }

  info_error(_("Printing node %s..."), node_printed_rep(n).c_str());
  {
    // A command that ends before reading everything, or a file size limit
    // passed while the file is written, must not end the reader with the
    // terminal left in its reading mode.
    std::optional<ignored_signal> no_pipe_signal;
    if (!to_file) no_pipe_signal.emplace(SIGPIPE);
    ignored_signal no_size_signal(SIGXFSZ);
    if (n->text && n->length > 0) std::fwrite(n->text, 1, static_cast<size_t>(n->length), stream);
    if (to_file)
      std::fclose(stream);
    else
      pclose(stream);
  }
  // Whatever the command wrote to the terminal (a complaint on standard
  // error, say) is not in the screen model: the whole screen is drawn anew.
  if (!to_file && !display_inhibited) redisplay_after_signal();
  info_error("%s", _("Done."));
}

void info_print_node(window *win, int, int) {
  if (!win) return;
  print_node(win->node);
}
