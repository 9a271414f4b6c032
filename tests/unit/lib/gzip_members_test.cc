// Gzip data inflated in the process: exactly the text of whole, good members,
// and nothing for anything else. Every text is held against the installed
// decompressor run on the same bytes.
#include "lib/gzip-members.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// One gzip member of text; with_fields gives its header an extra field, a
// name, a comment and a header check.
std::string member(const std::string &text, bool with_fields = false) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  unsigned char extra[] = {'a', 'b', 2, 0, 'x', 'y'};
  char name[] = "dir", comment[] = "a comment";
  gz_header header{};
  if (with_fields) {
    header.extra = extra;
    header.extra_len = sizeof extra;
    header.name = reinterpret_cast<Bytef *>(name);
    header.comment = reinterpret_cast<Bytef *>(comment);
    header.hcrc = 1;
    EXPECT_EQ(deflateSetHeader(&z, &header), Z_OK);
  }
  std::string out(deflateBound(&z, text.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// bytes with the byte at `at` (from the end where negative) changed by `mask`.
std::string flipped(std::string bytes, long at, unsigned char mask) {
  size_t i = at < 0 ? bytes.size() - static_cast<size_t>(-at) : static_cast<size_t>(at);
  bytes[i] = static_cast<char>(bytes[i] ^ mask);
  return bytes;
}

// What the decompressor makes of bytes: its text when it exits 0.
bool decompressor_accepts(const std::string &bytes, std::string &text) {
  char path[] = "/tmp/inflate-test.XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  std::string command = std::string("gzip -cd < ") + path + " 2>/dev/null";
  FILE *p = popen(command.c_str(), "r");
  EXPECT_NE(p, nullptr);
  text.clear();
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    text.append(buf, n);
  int status = pclose(p);
  unlink(path);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(GzipMembers, WholeMembersOnly) {
  const std::string text = "File: dir,\tNode: Top\n\n* Menu:\n\n* Foo: (foo).  A document.\n";
  std::string large;
  for (int i = 0; large.size() < 3000000; i++)
    large += "* Doc " + std::to_string(i) + ": (doc" + std::to_string(i * 7919 % 100003) + ").\n";
  const std::string one = member(text);
  struct row {
    const char *what;
    std::string bytes;
    std::optional<std::string> want; // none where the data must be refused
  } rows[] = {
      {"one member", one, text},
      {"header fields", member(text, true), text},
      {"two members", member("abc") + member(text), "abc" + text},
      {"empty member first", member("") + one, text},
      // The last member states a small size: the storage must grow past it.
      {"large, then small", member(large) + member("x"), large + "x"},
      {"last byte missing", one.substr(0, one.size() - 1), std::nullopt},
      {"header alone", one.substr(0, 10), std::nullopt},
      {"second member cut", one + member(text).substr(0, 20), std::nullopt},
      {"trailing bytes", one + "junk", std::nullopt},
      {"trailing zeros", one + std::string(8, '\0'), std::nullopt},
      {"bad check", flipped(one, -8, 1), std::nullopt},
      {"bad size", flipped(one, -1, 1), std::nullopt},
      {"not deflate", flipped(one, 2, 15), std::nullopt},
      {"reserved flag", flipped(one, 3, 0x20), std::nullopt},
      {"damaged data", flipped(one, 14, 0x55), std::nullopt},
  };
  for (const row &r : rows) {
    std::string got = "left over";
    bool ok = inflate_gzip_members(r.bytes, got);
    EXPECT_EQ(ok, r.want.has_value()) << r.what;
    if (ok && r.want) {
      EXPECT_TRUE(got == *r.want) << r.what;
    }
    // Never accepted where the decompressor refuses or gives another text.
    // What is refused here is left to the decompressor (which takes trailing
    // zeros, for one).
    if (ok) {
      std::string theirs;
      EXPECT_TRUE(decompressor_accepts(r.bytes, theirs)) << r.what;
      EXPECT_TRUE(got == theirs) << r.what;
    }
  }
}

// What a caller sees while the text grows: every stretch once, in order; storage from its
// own room maker; and a text longer than it takes refused.
TEST(GzipMembers, HooksSeeTheTextGrow) {
  std::string large;
  for (int i = 0; large.size() < 2000000; i++)
    large += "line " + std::to_string(i * 7919 % 100003) + "\n";
  const std::string data = member(large) + member("tail");
  std::string text;
  size_t next = 0, rooms = 0;
  gzip_text_hooks hooks;
  hooks.make_room = [&](std::string &t) {
    rooms++;
    t.reserve(t.capacity() + 4096);
  };
  hooks.inflated = [&](const std::string &t, size_t from, size_t to) {
    EXPECT_EQ(from, next);
    EXPECT_LT(from, to);
    EXPECT_LE(to, t.size());
    next = to;
  };
  ASSERT_TRUE(inflate_gzip_members(data, text, hooks));
  EXPECT_TRUE(text == large + "tail");
  EXPECT_EQ(next, text.size());
  EXPECT_GT(rooms, 0u) << "the text grew by its room maker";

  gzip_text_hooks small;
  small.most = large.size() + 3;
  EXPECT_FALSE(inflate_gzip_members(data, text, small));
  small.most = large.size() + 4;
  EXPECT_TRUE(inflate_gzip_members(data, text, small));
}

} // namespace
