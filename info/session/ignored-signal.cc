// A signal ignored for a scope.
#include "info/session/ignored-signal.h"

ignored_signal::ignored_signal(int sig) : sig_(sig) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(sig_, &ignore, &previous_);
}

ignored_signal::~ignored_signal() {
  sigaction(sig_, &previous_, nullptr);
}
