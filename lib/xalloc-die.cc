// The single road out of the program when memory runs out.
#include "lib/xalloc-die.h"

#include <cstdio>
#include <cstdlib>
#include <libintl.h>
#include <new>

int exit_failure = 1;
const char *program_name = nullptr;
xalloc_die_report_fn xalloc_die_report = nullptr;

void xalloc_die() {
  // Nothing here may allocate: stderr is unbuffered and the message is constant.
  std::fflush(stdout);
  const char *message = dgettext(TEXT_DOMAIN, "memory exhausted");
  if (xalloc_die_report)
    xalloc_die_report(message);
  else if (program_name)
    std::fprintf(stderr, "%s: %s\n", program_name, message);
  else
    std::fprintf(stderr, "%s\n", message);
  std::exit(exit_failure);
}

namespace {
void new_handler() {
  xalloc_die();
}
} // namespace

void xalloc_set_new_handler() {
  std::set_new_handler(new_handler);
}
