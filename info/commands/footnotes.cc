// The show-footnotes command: the footnotes window of the core
// (footnotes.h) on request, or removed with a negative count.
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/footnotes.h"
#include "info/session/info.h"
#include "info/session/window-view.h"

void info_show_footnotes(window *win, int count, int) {
  if (count < 0) {
    window *fw = find_footnotes_window();
    if (fw && windows->next) info_delete_window_internal(fw);
    return;
  }
  switch (info_get_or_remove_footnotes(win)) {
  case 1:
    info_error("%s", msg_no_foot_node);
    break;
  case 2:
    info_error("%s", msg_win_too_small);
    break;
  default:
    break;
  }
}
