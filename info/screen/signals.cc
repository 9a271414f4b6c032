// Suspend, interrupt, quit, end and resize signals.  The handler records; the
// terminal work happens in signals_process_pending(), called where no
// allocation or output is in progress.

#include "info/screen/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "info/screen/terminal.h"

void (*signals_new_screen_size_hook)(int width, int height) = nullptr;
void (*signals_redisplay_hook)() = nullptr;

namespace {

// The handled signals, in the order they are installed; a signal's index
// here is its bit in the pending mask.
constexpr int handled_signals[] = {SIGTSTP, SIGTTOU, SIGTTIN, SIGWINCH, SIGQUIT,
                                   SIGINT,  SIGUSR1, SIGTERM, SIGHUP};
constexpr int handled_count = sizeof handled_signals / sizeof handled_signals[0];

struct sigaction info_signal_handler;
// The action each signal had before ours, in the order of handled_signals
// (old_TSTP, old_TTOU, old_TTIN, old_WINCH, old_QUIT, old_INT, old_USR1,
// old_TERM, old_HUP).
struct sigaction old_actions[handled_count];

// Written only by the handler or with the handled signals blocked.
volatile sig_atomic_t pending_mask = 0;

int wakeup_pipe[2] = {-1, -1};

int signal_index(int sig) {
  for (int i = 0; i < handled_count; i++)
    if (handled_signals[i] == sig) return i;
  return -1;
}

void mask_termsig(sigset_t *set) {
  for (int sig : handled_signals)
    sigaddset(set, sig);
}

void set_termsig(int sig, struct sigaction *saved) {
  sigaction(sig, &info_signal_handler, saved);
}

void restore_termsig(int sig, const struct sigaction *saved) {
  sigaction(sig, saved, nullptr);
}

void drain_wakeup_pipe() {
  if (wakeup_pipe[0] < 0) return;
  char buffer[64];
  for (;;) {
    ssize_t n = read(wakeup_pipe[0], buffer, sizeof buffer);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break; // empty (EAGAIN) or closed
  }
}

bool is_size_signal(int sig) {
  return sig == SIGWINCH || sig == SIGUSR1;
}

// The action runs a function of the program's (not the default, not ignore).
bool is_handler(const struct sigaction &action) {
  if (action.sa_flags & SA_SIGINFO) return action.sa_sigaction != nullptr;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// Gives the signal its previous action and lets it through once, so that it
// has the effect it would have had without the reader: the process ends,
// dumps core or stops here, and goes on when continued.
void reraise_with_previous_action(int index) {
  int sig = handled_signals[index];
  restore_termsig(sig, &old_actions[index]);
  kill(getpid(), sig);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  sigprocmask(SIG_BLOCK, &just_this, nullptr);
}

void handle_stop_or_quit(int index) {
  terminal_goto_xy(0, screenheight - 1);
  terminal_clear_to_eol();
  fflush(stdout);
  terminal_unprep_terminal();
  reraise_with_previous_action(index);
  terminal_prep_terminal();
  set_termsig(handled_signals[index], nullptr);
}

// A size signal is passed on only to a handler that was there before: the
// default action of SIGUSR1 would end the reader, which should only lay the
// screen out again.
void handle_size_change(int index) {
  terminal_goto_xy(0, 0);
  fflush(stdout);
  terminal_unprep_terminal();
  if (is_handler(old_actions[index])) reraise_with_previous_action(index);
  set_termsig(handled_signals[index], nullptr);
  terminal_prep_terminal();
}

} // namespace

void info_signal_proc(int sig) {
  int saved_errno = errno;
  int index = signal_index(sig);
  if (index >= 0) {
    pending_mask = pending_mask | (1 << index);
    if (wakeup_pipe[1] >= 0) {
      char byte = static_cast<char>(sig);
      // A full pipe already wakes the reader; the mask holds the signal.
      ssize_t ignored = write(wakeup_pipe[1], &byte, 1);
      (void)ignored;
    }
  }
  errno = saved_errno;
}

void initialize_info_signal_handler() {
  if (wakeup_pipe[0] < 0) {
    if (pipe2(wakeup_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wakeup_pipe[0] = wakeup_pipe[1] = -1;
  }
  info_signal_handler = {};
  info_signal_handler.sa_handler = info_signal_proc;
  info_signal_handler.sa_flags = 0;
  sigemptyset(&info_signal_handler.sa_mask);
  mask_termsig(&info_signal_handler.sa_mask);
  for (int i = 0; i < handled_count; i++) {
    // Installing a second time must not take our own handler for the
    // previous action, which would make re-raising a signal record it again.
    struct sigaction current;
    sigaction(handled_signals[i], nullptr, &current);
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == info_signal_proc)
      set_termsig(handled_signals[i], nullptr);
    else
      set_termsig(handled_signals[i], &old_actions[i]);
  }
}

int signals_wakeup_fd() {
  return wakeup_pipe[0];
}

int info_signal_pending_p() {
  return pending_mask != 0;
}

int signals_process_pending() {
  if (pending_mask == 0) return 0;

  sigset_t handled, previous;
  sigemptyset(&handled);
  mask_termsig(&handled);
  sigprocmask(SIG_BLOCK, &handled, &previous);

  drain_wakeup_pipe();
  int mask = pending_mask;
  pending_mask = 0;

  // Suspend, interrupt, quit and end first: a resize recorded with them is then
  // covered by the one relayout at the end.
  for (int i = 0; i < handled_count; i++)
    if ((mask & (1 << i)) && !is_size_signal(handled_signals[i])) handle_stop_or_quit(i);
  for (int i = 0; i < handled_count; i++)
    if ((mask & (1 << i)) && is_size_signal(handled_signals[i])) handle_size_change(i);
  reset_info_window_sizes();

  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return 1;
}

void reset_info_window_sizes() {
  terminal_goto_xy(0, 0);
  fflush(stdout);
  terminal_unprep_terminal();
  terminal_get_screen_size();
  terminal_prep_terminal();
  if (signals_new_screen_size_hook) signals_new_screen_size_hook(screenwidth, screenheight);
  redisplay_after_signal();
}

void redisplay_after_signal() {
  terminal_clear_screen();
  if (signals_redisplay_hook) signals_redisplay_hook();
  fflush(stdout);
}
