// A small program for the terminal tests: prepares the terminal, installs the
// signal handler and draws its own state, so that a test in a pseudo-terminal
// can watch suspend, interrupt and resize.  Keys: q ends, anything else is
// shown on the third row.  With --ignore-int, SIGINT is ignored beforehand.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "info/screen/signals.h"
#include "info/screen/terminal.h"

namespace {

int relayouts = 0;
int redraws = 0;

void new_size(int, int) {
  relayouts++;
}

void draw() {
  redraws++;
  char line[128];
  snprintf(line, sizeof line, "size %dx%d relayouts %d redraws %d", screenwidth, screenheight,
           relayouts, redraws);
  terminal_goto_xy(0, 0);
  terminal_put_text(line);
  terminal_goto_xy(0, screenheight - 1);
  terminal_begin_inverse();
  std::string bar(static_cast<size_t>(screenwidth), '-');
  terminal_put_text(bar.c_str());
  terminal_end_inverse();
  terminal_goto_xy(0, 1);
  fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && strcmp(argv[1], "--ignore-int") == 0) signal(SIGINT, SIG_IGN);
  terminal_initialize_terminal(nullptr);
  if (terminal_is_dumb_p) {
    fprintf(stderr, "dumb terminal\n");
    return 1;
  }
  terminal_prep_terminal();
  terminal_clear_screen();
  initialize_info_signal_handler();
  signals_new_screen_size_hook = new_size;
  signals_redisplay_hook = draw;
  draw();

  for (;;) {
    struct pollfd p[2] = {};
    p[0].fd = 0;
    p[0].events = POLLIN;
    p[1].fd = signals_wakeup_fd();
    p[1].events = POLLIN;
    if (info_signal_pending_p()) {
      signals_process_pending();
      continue;
    }
    int r = poll(p, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[0].revents & POLLIN) {
      unsigned char key;
      ssize_t n = read(0, &key, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (key == 'q') break;
      char text[32];
      snprintf(text, sizeof text, "key %d", key);
      terminal_goto_xy(0, 2);
      terminal_put_text(text);
      terminal_clear_to_eol();
      terminal_goto_xy(0, 1);
      fflush(stdout);
    } else if (p[0].revents & (POLLHUP | POLLERR)) {
      break;
    }
  }
  terminal_goto_xy(0, screenheight - 1);
  terminal_clear_to_eol();
  fflush(stdout);
  terminal_unprep_terminal();
  return 0;
}
