// Reading and checking the user key file, and applying its variable section.
#include "info/session/keyfile.h"

#include <libintl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "info/document/filesys.h"
#include "info/session/info.h"
#include "info/session/variables.h"

// Turns the user's key file into pointers and lengths that are read in place. fetch_user_maps
// drops the old records, loads the file in one piece, checks size, magic numbers and version, then
// walks the sections between version and trailer. The records borrow from keyfile_bytes, so they
// hold only until the next fetch. section_to_vars stands apart: it is handed a section and passes
// its names and values on to the variable table.
#define _(text) gettext(text)

const unsigned char *user_info_keys = nullptr;
unsigned user_info_keys_len = 0;
const unsigned char *user_ea_keys = nullptr;
unsigned user_ea_keys_len = 0;
const unsigned char *user_vars = nullptr;
unsigned user_vars_len = 0;

namespace {

// The file's bytes; the section records point into them for the rest of the
// run.
std::vector<unsigned char> keyfile_bytes;

constexpr unsigned char leading_magic[4] = {0x01, 'I', 'n', 'f'};
constexpr unsigned char trailing_magic[4] = {'A', 'l', 'f', 'n'};
// Room for both magic numbers, a version of one character and its NUL: 4 + 1 + 1 + 4. The magic
// checks rely on this minimum to stay inside the buffer.
constexpr off_t keyfile_min_size = 10;

// Has to run before keyfile_bytes is cleared or replaced, or the records would point at bytes no
// longer there.
void forget_sections() {
  user_info_keys = user_ea_keys = user_vars = nullptr;
  user_info_keys_len = user_ea_keys_len = user_vars_len = 0;
}

std::optional<std::string> keyfile_path() {
  // KEYFORGE names the file itself and wins over HOME, which only gives the directory.
  if (const char *name = std::getenv("KEYFORGE")) return std::string(name);
  if (const char *home = std::getenv("HOME")) return std::string(home) + "/.info";
  return std::nullopt;
}

// Reads up to COUNT bytes; the number read.
size_t read_fully(int fd, unsigned char *buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // End of file and a real error both stop the loop; the caller notices either by the short
    // count.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

} // namespace

off_t filesize(int fd) {
  off_t here = lseek(fd, 0, SEEK_CUR);
  if (here < 0) return 0;
  off_t end = lseek(fd, 0, SEEK_END);
  if (end < 0) return 0;
  // Going back matters: fetch_user_maps reads from the same descriptor next and expects the first
  // byte.
  if (lseek(fd, here, SEEK_SET) < 0) return 0;
  return end;
}

int getint(const unsigned char **position) {
  const unsigned char *p = *position;
  // Both digits are below 64, so bytes 5 and 2 give 5 + 64 * 2 = 133, and the largest length is 63
  // + 64 * 63 = 4095.
  if (p[0] >= 64 || p[1] >= 64) return -1;
  *position = p + 2;
  return p[0] + 64 * p[1];
}

int fetch_user_maps() {
  forget_sections();
  keyfile_bytes.clear();

  std::optional<std::string> path = keyfile_path();
  if (!path) return 0;
  const char *name = path->c_str();

  int fd = filesys_open_regular(name);
  if (fd < 0) {
    int error = errno;
    // Only a regular file can be a key file: a FIFO, a device or a directory
    // at the path counts as no key file, like a missing one.
    if (error == ENOENT || error == EISDIR || error == filesys_error_not_regular) return 0;
    std::optional<std::string> message = filesys_error_string(name, error);
    info_error("%s", message ? message->c_str() : name);
    return 0;
  }

  off_t size = filesize(fd);
  if (size < keyfile_min_size) {
    close(fd);
    info_error(_("Ignoring invalid keyforge file `%s' - too small"), name);
    return 0;
  }
  if (size > keyfile_max_size) {
    close(fd);
    info_error(_("Ignoring invalid keyforge file `%s' - too big"), name);
    return 0;
  }

  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  size_t got = read_fully(fd, bytes.data(), bytes.size());
  close(fd);
  if (got < bytes.size()) {
    info_error(_("Error reading keyforge file `%s' - short read"), name);
    return 0;
  }

  size_t n = bytes.size();
  if (std::memcmp(bytes.data(), leading_magic, 4) != 0 ||
      std::memcmp(bytes.data() + n - 4, trailing_magic, 4) != 0) {
    info_error(_("Invalid keyforge file `%s' (bad magic numbers) -- run keyforge to update it"),
               name);
    return 0;
  }

  const size_t version_length = std::strlen(PACKAGE_VERSION);
  // The version and its NUL must fit between the magic numbers; memcmp over
  // V + 1 bytes then also finds a longer string in the file unequal.
  if (n < version_length + 9 ||
      std::memcmp(bytes.data() + 4, PACKAGE_VERSION, version_length + 1) != 0) {
    info_error(_("Your keyforge file `%s' is out of date -- run keyforge to update it"), name);
    return 0;
  }

  keyfile_bytes = std::move(bytes);
  const unsigned char *start = keyfile_bytes.data();
  const unsigned char *p = start + 4 + version_length + 1;
  const unsigned char *trailer = start + n - 4;
  while (p < trailer) {
    unsigned char code = *p++;
    int length = getint(&p);
    if (length < 0 || length > trailer - p) {
      info_error(_("Invalid keyforge file `%s' (bad section length) -- run keyforge to update it"),
                 name);
      return 0;
    }
    unsigned len = static_cast<unsigned>(length);
    switch (code) {
    case 'i':
      user_info_keys = p;
      user_info_keys_len = len;
      break;
    case 'e':
      user_ea_keys = p;
      user_ea_keys_len = len;
      break;
    case 'v':
      user_vars = p;
      user_vars_len = len;
      break;
    default:
      info_error(_("Invalid keyforge file `%s' (bad section code) -- run keyforge to update it"),
                 name);
      return 0;
    }
    p += len;
  }
  return 1;
}

// Reads NUL-terminated strings as alternating names and values. Extra NULs between strings are
// skipped, so an empty value cannot be written: in a, NUL, NUL, b, NUL the value of a is b.
void section_to_vars(const unsigned char *section, unsigned length) {
  enum { expect_name, in_name, expect_value, in_value } state = expect_name;
  std::string name, value;
  for (unsigned i = 0; i < length; i++) {
    unsigned char b = section[i];
    switch (state) {
    case expect_name:
      if (b) {
        name.assign(1, static_cast<char>(b));
        state = in_name;
      }
      break;
    case in_name:
      if (b)
        name += static_cast<char>(b);
      else
        state = expect_value;
      break;
    case expect_value:
      if (b) {
        value.assign(1, static_cast<char>(b));
        state = in_value;
      }
      break;
    case in_value:
      if (b) {
        value += static_cast<char>(b);
      } else {
        set_variable_to_value(name.c_str(), value.c_str());
        state = expect_name;
      }
      break;
    }
  }
  // The section ended inside a pair; the pairs completed before it have already been set.
  if (state != expect_name)
    info_error("%s", _("Bad data in keyforge file -- some var settings ignored"));
}
