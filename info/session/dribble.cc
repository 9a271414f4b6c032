// The keystroke recording file: written unbuffered, one byte per key.
#include "info/session/dribble.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int info_dribble_file = -1;

} // namespace

void open_dribble_file(const char *filename) {
  close_dribble_file();
  if (!filename) return;
  int fd;
  do
    fd = open(filename, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  info_dribble_file = fd;
}

void close_dribble_file() {
  if (info_dribble_file < 0) return;
  close(info_dribble_file);
  info_dribble_file = -1;
}

void dribble(unsigned char key) {
  if (info_dribble_file < 0) return;
  for (;;) {
    ssize_t n = write(info_dribble_file, &key, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    return; // a full disk or a closed pipe ends the recording of this key only
  }
}

bool dribble_file_open_p() {
  return info_dribble_file >= 0;
}
