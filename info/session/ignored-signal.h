// A signal ignored for the life of an object, for the writes that must see a
// failure instead of being ended by it.
#pragma once

#include <csignal>

// Ignores a signal while the object lives, then gives the signal its previous
// action back: SIGXFSZ while nodes are written, so that a file size limit
// makes a failed write instead of ending the reader; SIGPIPE while a command
// that may stop reading is written to.
class ignored_signal {
public:
  explicit ignored_signal(int sig);
  ~ignored_signal();
  ignored_signal(const ignored_signal &) = delete;
  ignored_signal &operator=(const ignored_signal &) = delete;

private:
  int sig_;
  struct sigaction previous_ {};
};
