// Runs the screen cases of tests/screen/cases: each file holds a group of
// cases of the reader in a pseudo-terminal, stated as data.
//
//   screen_cases FILE [CASE]    runs one case of FILE, or all of them
//   screen_cases --list FILE    prints the names of the cases of FILE
//
// A file is a list of lines; '#' starts a comment line.  The lines before the
// first "case" set what every case of the file starts from, and a case may
// set them again for itself:
//
//   size ROWS COLS      the terminal (default 24 80)
//   modes shell         line editing, echo and the signal keys on, as a shell
//                       leaves them (default: as the pseudo-terminal starts)
//   env NAME=VALUE      one more environment variable, or another value for
//                       one the reader has
//   file PATH           copies tests/fixtures/PATH into the temporary folder
//                       (the reader's HOME and working directory)
//   args WORD...        the reader's arguments (a case's come after the file's)
//   redraw cleared      after the last screen, C-l draws it again, with the
//                       echo area cleared; "redraw same": all of it the same;
//                       "redraw none" (the default): not tried
//   quit KEY...         keys that end the reader afterwards (default: \C-g q);
//                       it must end with status 0 and leave the terminal's
//                       modes as it found them; "quit none": it is killed
//
// A case is "case NAME" and then its steps, in order:
//
//   keys KEY...         each KEY sent in turn, and the reader waited for until
//                       it has read it and waits for the next one
//   resize ROWS COLS    the terminal's new size, and the reader waited for
//   wait-for TEXT       the reader waited for until some row shows TEXT (what
//                       it draws after a pause of its own)
//   screen              the whole screen, one line a row in the form of
//                       screen_test::format_screen ("#" inverse row, "~" partly
//                       inverse, ">" the cursor's row, then "|" and the text),
//                       and a last line "cursor ROW,COL"
//   output-has WORD     the reader wrote these bytes at some time
//   output-since-resize WORD...
//                       since the last resize the reader wrote each word, and
//                       first wrote each after the one before (the screen
//                       cleared before a prompt is drawn again, say)
//
// The reader waits for its first key before the steps.  In words,
// "@FIXTURES@" stands for tests/fixtures, and a backslash starts an escape:
// \e ESC, \r RET, \t TAB, \n LF, \d DEL, \s a blank, \\ a backslash, \xHH a
// byte, \C-c the control character of c.
//
// With the variable SCREEN_CASES_SHOW set, a screen that differs is also
// printed as a case would state it.

#include "tests/screen/screen_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <termios.h>

namespace {

using screen_test::format_screen;
using screen_test::pty_options;
using screen_test::pty_session;
using screen_test::screen_state;
using screen_test::temp_folder;

const std::string fixtures = FIXTURES_DIR;

// What a case starts from.
struct setup {
  int rows = 24;
  int cols = 80;
  bool shell_modes = false;
  std::vector<std::string> environment;
  std::vector<std::string> files;
  std::vector<std::string> args;
  std::string redraw = "none";
  std::vector<std::string> quit = {"\x07", "q"}; // empty: killed
};

struct step {
  enum kind { keys, resize, wait_for, screen, output_has, output_since_resize } what;
  std::vector<std::string> words; // keys, output_since_resize; wait_for, output_has: one
  int rows = 0, cols = 0;         // resize
  std::string text;               // screen
  int line = 0;                   // in the file, for messages
};

struct screen_case {
  std::string name;
  setup start;
  std::vector<step> steps;
};

struct parse_error {
  std::string message;
};

// Decodes the escapes of one word.
std::string decode(const std::string &word, int line) {
  std::string out;
  for (size_t i = 0; i < word.size(); i++) {
    char c = word[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= word.size()) throw parse_error{"line " + std::to_string(line) + ": lone \\"};
    static const std::map<char, char> simple = {{'e', '\x1b'}, {'r', '\r'},   {'t', '\t'},
                                                {'n', '\n'},   {'d', '\x7f'}, {'s', ' '},
                                                {'\\', '\\'}};
    if (auto it = simple.find(word[i]); it != simple.end()) {
      out += it->second;
      continue;
    }
    switch (word[i]) {
    case 'x':
      if (i + 2 >= word.size()) throw parse_error{"line " + std::to_string(line) + ": short \\x"};
      out += static_cast<char>(std::stoi(word.substr(i + 1, 2), nullptr, 16));
      i += 2;
      break;
    case 'C':
      if (i + 2 >= word.size() || word[i + 1] != '-')
        throw parse_error{"line " + std::to_string(line) + ": bad \\C-"};
      out += word[i + 2] == '?' ? '\x7f' : static_cast<char>(word[i + 2] & 0x1f);
      i += 2;
      break;
    default:
      throw parse_error{"line " + std::to_string(line) + ": unknown escape \\" + word[i]};
    }
  }
  size_t at;
  while ((at = out.find("@FIXTURES@")) != std::string::npos)
    out.replace(at, 10, fixtures);
  return out;
}

std::vector<std::string> words_of(const std::string &rest, int line) {
  std::istringstream in(rest);
  std::vector<std::string> words;
  std::string w;
  while (in >> w)
    words.push_back(decode(w, line));
  return words;
}

bool is_screen_row(const std::string &line) {
  return line.size() >= 3 && line[2] == '|';
}

std::vector<screen_case> read_cases(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw parse_error{path + ": cannot be read"};
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  setup common;
  std::vector<screen_case> cases;
  auto fail = [&](size_t i, const std::string &what) {
    return parse_error{path + ":" + std::to_string(i + 1) + ": " + what};
  };
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string &l = lines[i];
    if (l.empty() || l[0] == '#') continue;
    size_t blank = l.find(' ');
    std::string word = l.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : l.substr(blank + 1);
    int n = static_cast<int>(i + 1);
    setup &s = cases.empty() ? common : cases.back().start;
    if (word == "case") {
      if (rest.empty() ||
          rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                 "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") != std::string::npos)
        throw fail(i, "a case needs a name of letters, digits, '_' and '-'");
      for (const auto &c : cases)
        if (c.name == rest) throw fail(i, "a second case " + rest);
      cases.push_back({rest, common, {}});
    } else if (word == "size") {
      if (std::sscanf(rest.c_str(), "%d %d", &s.rows, &s.cols) != 2)
        throw fail(i, "size ROWS COLS");
    } else if (word == "modes") {
      if (rest != "shell" && rest != "default") throw fail(i, "modes shell or modes default");
      s.shell_modes = rest == "shell";
    } else if (word == "env") {
      s.environment.push_back(rest);
    } else if (word == "file") {
      s.files.push_back(rest);
    } else if (word == "args") {
      for (auto &a : words_of(rest, n))
        s.args.push_back(a);
    } else if (word == "redraw") {
      if (rest != "cleared" && rest != "same" && rest != "none")
        throw fail(i, "redraw cleared, same or none");
      s.redraw = rest;
    } else if (word == "quit") {
      s.quit = rest == "none" ? std::vector<std::string>{} : words_of(rest, n);
      if (s.quit.empty() && rest != "none") throw fail(i, "quit KEY... or quit none");
    } else if (cases.empty()) {
      throw fail(i, "\"" + word + "\" before the first case");
    } else if (word == "keys") {
      cases.back().steps.push_back({step::keys, words_of(rest, n), 0, 0, "", n});
    } else if (word == "resize") {
      step st{step::resize, {}, 0, 0, "", n};
      if (std::sscanf(rest.c_str(), "%d %d", &st.rows, &st.cols) != 2)
        throw fail(i, "resize ROWS COLS");
      cases.back().steps.push_back(st);
    } else if (word == "wait-for") {
      cases.back().steps.push_back({step::wait_for, {decode(rest, n)}, 0, 0, "", n});
    } else if (word == "output-since-resize") {
      cases.back().steps.push_back({step::output_since_resize, words_of(rest, n), 0, 0, "", n});
    } else if (word == "output-has") {
      cases.back().steps.push_back({step::output_has, {decode(rest, n)}, 0, 0, "", n});
    } else if (word == "screen") {
      step st{step::screen, {}, 0, 0, "", n};
      while (i + 1 < lines.size() && is_screen_row(lines[i + 1]))
        st.text += lines[++i] + "\n";
      if (i + 1 < lines.size() && lines[i + 1].rfind("cursor ", 0) == 0)
        st.text += lines[++i] + "\n";
      if (st.text.empty()) throw fail(i, "a screen without rows");
      cases.back().steps.push_back(st);
    } else {
      throw fail(i, "unknown \"" + word + "\"");
    }
  }
  return cases;
}

// The expected screen with an empty echo area (the row before "cursor").
std::string without_message(const std::string &screen) {
  size_t cursor = screen.rfind("cursor ");
  if (cursor == std::string::npos) cursor = screen.size();
  size_t row = screen.rfind('\n', cursor - 2);
  return screen.substr(0, row + 1) + "  |\n" + screen.substr(cursor);
}

std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && l.back() == ' ')
      l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

// The screen got and the one wanted, side by side, '!' marking the rows that
// differ.
std::string side_by_side(const screen_state &got, const std::string &wanted) {
  std::vector<std::string> have = split_lines(format_screen(got));
  std::vector<std::string> want = split_lines(wanted);
  bool cursor = !want.empty() && want.back().rfind("cursor ", 0) == 0;
  size_t width = 3 + static_cast<size_t>(got.cols);
  std::string out = "  got" + std::string(width - 1, ' ') + "wanted\n";
  for (size_t i = 0; i < std::max(have.size(), want.size()); i++) {
    std::string h = i < have.size() ? have[i] : "";
    std::string w = i < want.size() ? want[i] : "";
    std::string hc = h, wc = w;
    if (!cursor && hc.size() > 1) hc[1] = ' ';
    if (!cursor && wc.size() > 1) wc[1] = ' ';
    bool differs = hc != wc && !(i + 1 == have.size() && !cursor);
    out += differs ? "! " : "  ";
    out += h + std::string(h.size() < width ? width - h.size() : 0, ' ') + "  " + w + "\n";
  }
  return out;
}

// How long a step waits for the reader before it counts as failed.
constexpr int wait_ms = 30000;

class case_run {
public:
  explicit case_run(const screen_case &c) : c_(c) {}

  bool run() {
    for (const std::string &f : c_.start.files) {
      std::ifstream from(fixtures + "/" + f, std::ios::binary);
      if (!from) return failed(0, "no fixture " + f);
      std::string name = f.substr(f.rfind('/') + 1);
      std::ofstream(home_.path() + "/" + name, std::ios::binary) << from.rdbuf();
    }
    pty_options options = screen_test::reader_pty_options(
        home_, c_.start.rows, c_.start.cols, c_.start.shell_modes, c_.start.environment);
    std::vector<std::string> argv = {NODEVIEW_BIN};
    argv.insert(argv.end(), c_.start.args.begin(), c_.start.args.end());
    if (!pty_.start(argv, options)) return failed(0, "the reader did not start");
    if (!pty_.wait_idle(wait_ms)) return failed(0, "the reader never waited for a key");
    const step *last_screen = nullptr;
    size_t resized_at = std::string::npos; // in the output
    for (const step &st : c_.steps) {
      switch (st.what) {
      case step::keys:
        if (!pty_.send_each(st.words, wait_ms)) return failed(st.line, "the reader stayed busy");
        break;
      case step::resize:
        resized_at = pty_.output().size();
        pty_.resize(st.rows, st.cols);
        if (!pty_.wait_idle(wait_ms)) return failed(st.line, "the reader stayed busy");
        break;
      case step::wait_for: {
        auto shown = [&](const screen_state &s) {
          return std::any_of(s.lines.begin(), s.lines.end(), [&](const std::string &row) {
            return row.find(st.words[0]) != std::string::npos;
          });
        };
        if (!pty_.wait_for(shown, wait_ms))
          return failed(st.line, "the screen never showed \"" + st.words[0] + "\"");
        break;
      }
      case step::output_since_resize: {
        if (resized_at == std::string::npos) return failed(st.line, "no resize before");
        // Each word's first appearance since the resize follows the one
        // of the word before.
        size_t before = 0;
        for (size_t i = 0; i < st.words.size(); i++) {
          size_t at = pty_.output().find(st.words[i], resized_at);
          if (at == std::string::npos)
            return failed(st.line,
                          "since the resize the reader never wrote \"" + st.words[i] + "\"");
          if (i > 0 && at <= before)
            return failed(st.line, "since the resize the reader wrote \"" + st.words[i] +
                                       "\" before \"" + st.words[i - 1] + "\"");
          before = at;
        }
        break;
      }
      case step::output_has:
        if (pty_.output().find(st.words[0]) == std::string::npos)
          return failed(st.line, "the reader never wrote \"" + st.words[0] + "\"");
        break;
      case step::screen:
        if (!shows(st.text)) {
          if (std::getenv("SCREEN_CASES_SHOW"))
            std::cout << "screen\n" << format_screen(pty_.screen());
          return failed(st.line, "the screen differs", st.text);
        }
        last_screen = &st;
        break;
      }
    }
    if (c_.start.redraw != "none") {
      if (!last_screen) return failed(0, "redraw without a screen");
      std::string again =
          c_.start.redraw == "same" ? last_screen->text : without_message(last_screen->text);
      pty_.send("\x0c");
      if (!pty_.wait_idle(wait_ms)) return failed(0, "the reader stayed busy after C-l");
      if (!shows(again)) return failed(last_screen->line, "after C-l the screen differs", again);
    }
    if (!c_.start.quit.empty()) {
      if (!pty_.send_each(c_.start.quit, wait_ms))
        return failed(0, "the reader stayed busy while quitting");
      int status = pty_.wait_exit(wait_ms);
      if (status != 0) return failed(0, "the reader ended with status " + std::to_string(status));
      struct termios after;
      if (!pty_.modes(&after) || !screen_test::same_modes(pty_.modes_at_start(), after))
        return failed(0, "the terminal's modes were not given back");
    }
    return true;
  }

private:
  // Whether the screen is the one wanted; output still on its way gets a
  // moment to arrive.
  bool shows(const std::string &wanted) {
    auto matches = [&](const screen_state &s) {
      return bool(screen_test::screen_matches(s, wanted));
    };
    return pty_.wait_for(matches, 2000);
  }

  bool failed(int line, const std::string &what, const std::string &wanted = "") {
    std::cout << "case " << c_.name << (line ? " (line " + std::to_string(line) + ")" : "") << ": "
              << what << "\n";
    if (!wanted.empty())
      std::cout << side_by_side(pty_.screen(), wanted);
    else if (pty_.program_pid() > 0)
      std::cout << format_screen(pty_.screen());
    return false;
  }

  const screen_case &c_;
  temp_folder home_;
  pty_session pty_;
};

} // namespace

int main(int argc, char **argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--list") {
      for (const auto &c : read_cases(argv[2]))
        std::cout << c.name << "\n";
      return 0;
    }
    if (argc != 2 && argc != 3) {
      std::cerr << "usage: screen_cases FILE [CASE] | --list FILE\n";
      return 2;
    }
    std::vector<screen_case> cases = read_cases(argv[1]);
    int ran = 0, failures = 0;
    for (const auto &c : cases) {
      if (argc == 3 && c.name != argv[2]) continue;
      ran++;
      if (!case_run(c).run()) failures++;
    }
    if (ran == 0) {
      std::cerr << "no case " << (argc == 3 ? argv[2] : "") << " in " << argv[1] << "\n";
      return 2;
    }
    if (argc == 2) std::cout << ran - failures << " of " << ran << " cases passed\n";
    return failures ? 1 : 0;
  } catch (const parse_error &e) {
    std::cerr << e.message << "\n";
    return 2;
  } catch (const std::exception &e) {
    std::cerr << argv[1] << ": " << e.what() << "\n";
    return 2;
  }
}
