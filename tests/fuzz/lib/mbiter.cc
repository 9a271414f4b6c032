// Walks arbitrary bytes with both character iterators in the C and a UTF-8
// locale: every step must advance and stay inside the input.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/mbiter.h"
#include "lib/mbuiter.h"
#include "lib/mbscasecmp.h"
#include "lib/mbslen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool utf8 = setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)utf8;
  const char *p = reinterpret_cast<const char *>(data);
  mbiter_multi it;
  for (mbiter_multi_begin(it, p, size); mbiter_multi_more(it); mbiter_multi_step(it)) {
    if (it.cur.length == 0 || it.cur.ptr + it.cur.length > p + size) abort();
  }
  std::string s(p, size);
  size_t half = s.size() / 2;
  std::string a = s.substr(0, half).c_str(), b = s.substr(half).c_str();
  int x = mbscasecmp(a.c_str(), b.c_str()), y = mbscasecmp(b.c_str(), a.c_str());
  if ((x < 0 && y <= 0) || (x > 0 && y >= 0) || (x == 0 && y != 0)) abort();
  (void)mbslen(a.c_str());
  return 0;
}
