// Program entry of the reader.
#include "info/session/info.h"

int main(int argc, char **argv) {
  info_main(argc, argv);
}
