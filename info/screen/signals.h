// Suspend, interrupt, quit, end and resize signals of the interactive session.
// The handler only records a signal; the terminal work runs at the next safe
// point, when the key reader calls signals_process_pending().
#pragma once

// Installs the handler for SIGTSTP, SIGTTOU, SIGTTIN, SIGWINCH, SIGQUIT, SIGINT,
// SIGUSR1, SIGTERM and SIGHUP, remembering each signal's previous action, and
// creates the wake-up pipe.  Called once by the session set-up.
void initialize_info_signal_handler();

// The handler: records the signal in the pending mask and writes one byte to
// the wake-up pipe.  Safe in a signal handler; does nothing else.
void info_signal_proc(int sig);

// Read end of the wake-up pipe (non-blocking), to poll beside the keyboard;
// -1 before the handler is installed.
int signals_wakeup_fd();

// Nonzero while a recorded signal waits for signals_process_pending().
int info_signal_pending_p();

// Does the work of every recorded signal, with the handled signals blocked.
// Suspend, interrupt, quit, SIGTERM and SIGHUP: restores the terminal, lets
// the signal take its previous effect (stop, end, core dump...) and prepares
// the terminal again.  SIGWINCH and SIGUSR1 are passed on only to a previous
// handler.  Then the screen is laid out anew; any number of pending signals
// make one relayout.  Returns nonzero when something was processed.
int signals_process_pending();

// Reads the screen size again, rebuilds the screen model and window sizes
// (signals_new_screen_size_hook) and redraws everything.
void reset_info_window_sizes();

// Clears the screen and redraws every window (signals_redisplay_hook).
void redisplay_after_signal();

// Installed by the upper layers.  The first rebuilds the screen model and the
// window geometry for a new size; the second forgets the screen model, marks
// every window for update, redraws and puts the cursor at point.
extern void (*signals_new_screen_size_hook)(int width, int height);
extern void (*signals_redisplay_hook)();
