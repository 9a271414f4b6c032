// Expansion of "~" and "~user".
#include "info/document/tilde.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

// Replaces tilde words in a string by home directories. tilde_expand alternates between copying
// the text before the next tilde and passing the word that starts there to tilde_expand_word, with
// the two lists below deciding where words begin and end. An unknown user goes to this hook, and
// if that gives nothing the word stays unchanged.
std::optional<std::string> (*tilde_expansion_failure_hook)(std::string_view user) = nullptr;

std::vector<std::string> tilde_additional_prefixes = {" ~", "\t~"};
std::vector<std::string> tilde_additional_suffixes = {" ", "\n"};

namespace {

// HOME, else the home of the real user's password entry, else "".
std::string home_directory() {
  if (const char *home = std::getenv("HOME")) return home;
  if (const passwd *entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "";
}

} // namespace

std::string tilde_expand_word(std::string_view word) {
  if (word.empty() || word[0] != '~') return std::string(word);

  if (word.size() == 1 || word[1] == '/') {
    std::string result = home_directory();
    // The slash stays with the rest: "~/info" with HOME set to "/home/u" gives "/home/u/info".
    result.append(word.substr(1));
    return result;
  }

  size_t end = word.find('/', 1);
  if (end == std::string_view::npos) end = word.size();
  // For "~user/x" `end` is 5, so the name is the 4 bytes after the tilde.
  std::string user(word.substr(1, end - 1));
  std::optional<std::string> home;
  if (const passwd *entry = getpwnam(user.c_str()); entry && entry->pw_dir)
    home = entry->pw_dir;
  else if (tilde_expansion_failure_hook)
    home = tilde_expansion_failure_hook(user);
  // `home` holds its own copy of the directory, so the password database can be closed here.
  endpwent();
  if (!home) return std::string(word);
  home->append(word.substr(end));
  return *home;
}

size_t tilde_find_prefix(std::string_view string, size_t *len) {
  *len = 0;
  if (!string.empty() && string[0] == '~') return 0;
  for (size_t i = 0; i < string.size(); i++) {
    // In "a ~b" the prefix " ~" matches at offset 1, and 1 + 2 - 1 = 2 is the tilde.
    for (const std::string &prefix : tilde_additional_prefixes) {
      if (!prefix.empty() && string.substr(i).starts_with(prefix)) {
        *len = prefix.size();
        // The prefix ends with the tilde itself; the word starts there.
        return i + prefix.size() - 1;
      }
    }
  }
  return string.size();
}

size_t tilde_find_suffix(std::string_view string) {
  for (size_t i = 0; i < string.size(); i++) {
    if (string[i] == '/') return i;
    for (const std::string &suffix : tilde_additional_suffixes)
      if (!suffix.empty() && string.substr(i).starts_with(suffix)) return i;
  }
  return string.size();
}

std::string tilde_expand(std::string_view string) {
  std::string result;
  while (!string.empty()) {
    size_t prefix_length;
    size_t start = tilde_find_prefix(string, &prefix_length);
    result.append(string.substr(0, start));
    string.remove_prefix(start);
    if (string.empty()) break;
    size_t end = tilde_find_suffix(string);
    // A word ending right after its "~" is still expanded ("~" alone).
    if (end == 0) end = 1;
    // At least one byte is consumed, so the loop ends. The "/dir" of "~/dir" is left for the next
    // round, which copies it.
    result.append(tilde_expand_word(string.substr(0, end)));
    string.remove_prefix(end);
  }
  return result;
}
