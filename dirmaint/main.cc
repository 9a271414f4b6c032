// Program entry of the dir-file tool.
#include "dirmaint/options.h"

int main(int argc, char **argv) {
  return dirmaint::dirmaint_main(argc, argv);
}
