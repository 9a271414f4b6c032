// Options, operands and the run order of the dir-file tool.
#include "dirmaint/options.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <libintl.h>
#include <regex.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "dirmaint/diag.h"
#include "dirmaint/dirfile.h"
#include "dirmaint/fileio.h"
#include "dirmaint/layout.h"

// Drives one run of the tool from the command line to the rewritten dir file. Old three-word
// section options are first rewritten into the current form; then the option loop gathers entries,
// target sections and flags, and leftover operands supply file names not given as options. After
// that the dir file is read and split into lines and nodes, the Info file is parsed for its own
// entries, and the run either completes, lays out and merges entries or marks old ones for
// deletion. Both ways work on the same line list, which is written out last unless test mode is
// on. Several flags are globals set by the option loop, so options must be parsed before any file
// work.
#define _(s) gettext(s)

namespace dirmaint {

namespace {

// Storage of a rewritten argument vector; lives for the run.
std::vector<std::string> munged_strings;
// Points into munged_strings, so those strings must not be resized or moved once this is filled:
// argv, optarg and the names kept from them refer to the same bytes.
std::vector<char *> munged_vector;

// Tests readability by really opening the file, so the answer reflects the rights of the running
// process. A name that can be opened read-only passes whatever its kind, a directory included.
bool readable_file(const char *name) {
  int fd;
  do
    fd = open(name, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// Names that share a letter are synonyms and end in the same case of the option loop. D, g, n, q,
// R, V and x are missing from the short option string, so those are reachable by their long names
// alone. The row of nulls ends the table for getopt_long.
const struct option longopts[] = {
    {"add-once", no_argument, nullptr, '1'},
    {"align", required_argument, nullptr, 'A'},
    {"append-new-sections", no_argument, nullptr, 'a'},
    {"calign", required_argument, nullptr, 'C'},
    {"debug", no_argument, nullptr, 'g'},
    {"delete", no_argument, nullptr, 'r'},
    {"dir-file", required_argument, nullptr, 'd'},
    {"entry", required_argument, nullptr, 'e'},
    {"name", required_argument, nullptr, 't'},
    {"menuentry", required_argument, nullptr, 't'},
    {"description", required_argument, nullptr, 'c'},
    {"help", no_argument, nullptr, 'h'},
    {"no-indent", no_argument, nullptr, 'I'},
    {"infodir", required_argument, nullptr, 'D'},
    {"info-dir", required_argument, nullptr, 'D'},
    {"info-file", required_argument, nullptr, 'i'},
    {"item", required_argument, nullptr, 'e'},
    {"keep-old", no_argument, nullptr, 'k'},
    {"maxwidth", required_argument, nullptr, 'W'},
    {"max-width", required_argument, nullptr, 'W'},
    {"quiet", no_argument, nullptr, 'q'},
    {"remove", no_argument, nullptr, 'r'},
    {"remove-exactly", no_argument, nullptr, 'x'},
    {"section", required_argument, nullptr, 's'},
    {"regex", required_argument, nullptr, 'R'},
    {"silent", no_argument, nullptr, 'q'},
    {"test", no_argument, nullptr, 'n'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// A column or width: a whole unsigned number (base from its prefix) that is
// above 0 and fits an int.
int column_value(const char *text) {
  if (*text == '\0') suggest_asking_for_help();
  // strtoull sets errno on overflow but does not clear it on success, so an old value would make a
  // good number look bad.
  errno = 0;
  char *end;
  // Base 0 reads "40" as 40, "0x20" as 32 and "010" as 8.
  unsigned long long v = std::strtoull(text, &end, 0);
  // The test on end refuses trailing text such as "40px". A value like "-5" is accepted by
  // strtoull but wraps to a huge number, which the INT_MAX limit then refuses.
  if (errno != 0 || *end != '\0' || v == 0 || v > static_cast<unsigned long long>(INT_MAX))
    suggest_asking_for_help();
  // The cast cannot change the value after the range test. Results start at 1, which leaves -1
  // free to mean "not given" in dirmaint_main.
  return static_cast<int>(v);
}

bool ends_in_newline(const std::string &s) {
  return !s.empty() && s.back() == '\n';
}

// Keeps the standard descriptors taken, so that no file or pipe of the run
// can become standard input, output or error.
void reserve_standard_descriptors() {
  // The order must run upward: open returns the lowest free descriptor, so with 0 already taken a
  // closed 1 is the next one filled.
  for (int fd = 0; fd <= 2; fd++)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      // A descriptor that landed elsewhere does not fill the gap and would just leak.
      if (got >= 0 && got != fd) close(got);
    }
}

void print_version() {
  std::printf("dirmaint (ZAV %s) %s\n", TEXT_DOMAIN, PACKAGE_VERSION);
  std::printf("\n");
}

} // namespace

// Rewrites "--section R SEC" as "--regex=R", "--section=SEC" and "--add-once", so that getopt_long
// can parse it. Returns 1 when the vector was replaced, 0 when nothing needed rewriting and -1
// when a --section has fewer than two arguments after it. For 0 and -1 the caller's argc and argv
// stay as they were.
int munge_old_style_brantel_options(int argc, char **argv, int *new_argc, char ***new_argv) {
  std::vector<std::string> out;
  bool rewritten = false;
  int i = 0;
  for (; i < argc; i++) {
    // Just the bare word matches; "--section=SEC" and "-s" are copied as they stand.
    if (std::strcmp(argv[i], "--section") != 0) {
      out.emplace_back(argv[i]);
      continue;
    }
    // Leaves before anything is stored, so rewrites already made in out are dropped as well.
    if (argc - i - 1 < 2) return -1;
    const char *pattern = argv[i + 1];
    const char *title = argv[i + 2];
    // A title that looks like an option or names a readable file means this
    // is the new kind of --section: stop rewriting here.
    if (title[0] == '-' || readable_file(title)) break;
    out.push_back(concat("--regex=", pattern, ""));
    out.push_back(concat("--section=", title, ""));
    out.emplace_back("--add-once");
    rewritten = true;
    // Together with the loop's own step this passes over three arguments: the option, the pattern
    // and the title.
    i += 2;
  }
  // After a break, i still stands on the new-style --section, so it and the rest are copied
  // unchanged. When the loop ran to its end, nothing is left to copy.
  for (; i < argc; i++)
    out.emplace_back(argv[i]);
  if (!rewritten) return 0;
  // The strings must reach their final place before pointers are taken, because a short string
  // keeps its bytes inside the object and moving it would change their address.
  munged_strings = std::move(out);
  munged_vector.clear();
  for (std::string &s : munged_strings)
    munged_vector.push_back(&s[0]);
  // An argument vector ends with a null pointer after its last argument, and that pointer is not
  // counted in argc.
  munged_vector.push_back(nullptr);
  *new_argc = static_cast<int>(munged_strings.size());
  *new_argv = munged_vector.data();
  return 1;
}

// Each translated block is the lookup key of its own translation. Changing even a blank in it
// makes gettext fall back to the untranslated text until the catalogs are changed too.
void print_help() {
  std::printf(_("Usage: %s [OPTION]... [INFO-FILE [DIR-FILE]]\n"), progname);
  std::puts("");
  std::puts(_("Add or remove entries in INFO-FILE from the Info directory DIR-FILE."));
  std::puts(_("INFO-FILE and DIR-FILE are required unless the --info-file\n"
              "or --dir-file (or --info-dir) options are given, respectively."));
  std::puts("");
  std::puts(_("Options:\n"
              " --add-once          add only to first matching section, not all.\n"
              " --align=COL         start description of new entries at column COL.\n"
              " --calign=COL        format second and subsequent description lines to\n"
              "                       start at column COL."));
  std::puts(_(" --debug             report what is being done.\n"
              " --delete            delete existing entries for INFO-FILE from DIR-FILE;\n"
              "                      don't insert any new entries.\n"
              " --description=TEXT  the description of the entry is TEXT; used with\n"
              "                      the --name option to become synonymous with the\n"
              "                      --entry option.\n"
              " --dir-file=NAME     specify file name of Info directory file;\n"
              "                      equivalent to using the DIR-FILE argument.\n"
              " --dry-run           same as --test."));
  std::puts(_(" --entry=TEXT        insert TEXT as an Info directory entry,\n"
              "                      overriding any corresponding entry from DIR-FILE.\n"
              "                      TEXT is written as an Info menu item line followed\n"
              "                       by zero or more extra lines starting with whitespace.\n"
              "                      If you specify more than one entry, all are added.\n"
              "                      If you don't specify any entries, they are determined\n"
              "                       from information in the Info file itself."));
  std::puts(_(" --help              display this help and exit.\n"
              " --info-dir=DIR      same as --dir-file=DIR/dir.\n"
              " --info-file=FILE    specify Info file to install in the directory;\n"
              "                      equivalent to using the INFO-FILE argument.\n"
              " --item=TEXT         same as --entry=TEXT.\n"
              " --keep-old          do not replace entries, or remove empty sections."));
  std::puts(_(" --maxwidth, --max-width=COL  wrap description at column COL.\n"
              " --menuentry=TEXT    same as --name=TEXT.\n"
              " --name=TEXT         the name of the entry is TEXT; used with --description\n"
              "                      to become synonymous with the --entry option.\n"
              " --no-indent         do not format new entries in the DIR file.\n"
              " --quiet             suppress warnings."));
  std::puts(_(" --regex=R           put this file's entries in all sections that match the\n"
              "                      regular expression R (ignoring case).\n"
              " --remove            same as --delete.\n"
              " --remove-exactly    only remove if the info file name matches exactly;\n"
              "                      suffixes such as .info and .gz are not ignored.\n"
              " --section=SEC       put entries in section SEC of the directory.\n"
              "                      If you specify more than one section, all the entries\n"
              "                       are added in each of the sections.\n"
              "                      If you don't specify any sections, they are determined\n"
              "                       from information in the Info file itself.\n"
              " --section R SEC     equivalent to --regex=R --section=SEC --add-once."));
  std::puts(_(" --silent            suppress warnings.\n"
              " --test              suppress updating of DIR-FILE.\n"
              " --version           display version information and exit."));
  std::puts("");
}

namespace {

int run(int argc, char **argv) {
  std::setlocale(LC_ALL, "");
  bindtextdomain(TEXT_DOMAIN, LOCALEDIR);
  textdomain(TEXT_DOMAIN);
  install_xalloc_report();
  // Children must be waited for by pid whatever the caller left ignored, and
  // a write beyond the file size limit or into a closed pipe must fail with
  // an error, not kill the tool halfway.
  std::signal(SIGCHLD, SIG_DFL);
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  install_cleanup_signals();

  munge_old_style_brantel_options(argc, argv, &argc, &argv);
  // getopt_long names the program from argv[0] in its own complaints.
  if (argc > 0) argv[0] = const_cast<char *>(progname);

  const char *input_name = nullptr;
  std::string dir_name;
  bool have_dir_name = false;
  int first_column = -1, continuation_column = -1, width = -1;
  int delete_flag = 0, quiet_flag = 0, debug_flag = 0;
  entry_list command_entries;
  target_list targets;
  regex_t psecreg;
  bool have_regex = false;

  for (;;) {
    int opt = getopt_long(argc, argv, "i:d:e:s:t:E:c:C:W:A:hHrk1Ia", longopts, nullptr);
    if (opt == -1) break;
    switch (opt) {
    case '1':
      add_entries_into_all_matching_sections = 0;
      break;
    case 'A':
      first_column = column_value(optarg);
      break;
    case 'a':
      order_new_sections_alphabetically_flag = 0;
      break;
    case 'C':
      continuation_column = column_value(optarg);
      break;
    case 'g':
      debug_flag = 1;
      break;
    case 'r':
      delete_flag = 1;
      break;
    case 'd':
    case 'D':
      if (have_dir_name) {
        std::fprintf(stderr, _("%s: already have dir file: %s\n"), progname, dir_name.c_str());
        suggest_asking_for_help();
      }
      dir_name = opt == 'd' ? std::string(optarg) : concat(optarg, "/dir", "");
      have_dir_name = true;
      break;
    case 'e': {
      std::string text = optarg;
      if (!ends_in_newline(text)) text += '\n';
      command_entries.push(std::move(text));
      break;
    }
    case 't': {
      new_entry *e;
      if (optarg[0] == '*') {
        e = command_entries.push(concat(optarg, " ", ""));
      } else {
        e = command_entries.push(concat("* ", optarg, ": (). "));
        e->missing_basename = 1;
      }
      e->missing_description = 1;
      break;
    }
    case 'c': {
      std::string description = optarg;
      if (!ends_in_newline(description)) description += '\n';
      if (!command_entries.head) {
        new_entry *e = command_entries.push(" " + description);
        e->missing_name = 1;
        e->missing_basename = 1;
      } else {
        new_entry *e = command_entries.head;
        size_t nl = e->text.rfind('\n');
        if (nl != std::string::npos) e->text.resize(nl);
        e->text += description;
        e->missing_description = 0;
      }
      break;
    }
    case 'h':
    case 'H':
      print_help();
      return 0;
    case 'I':
      indent_flag = 0;
      break;
    case 'i':
      if (input_name) {
        std::fprintf(stderr, _("%s: Specify the Info file only once.\n"), progname);
        suggest_asking_for_help();
      }
      input_name = optarg;
      break;
    case 'k':
      keep_old_flag = 1;
      break;
    case 'W':
      width = column_value(optarg);
      break;
    case 'q':
      quiet_flag = 1;
      break;
    case 'x':
      delete_flag = 1;
      remove_exactly = 1;
      break;
    case 's':
      targets.push(optarg, 1);
      break;
    case 'R':
      if (have_regex) {
        warning(_("Extra regular expression specified, ignoring `%s'"), optarg);
        break;
      }
      if (int rc = regcomp(&psecreg, optarg, REG_ICASE | REG_NOSUB)) {
        size_t len = regerror(rc, &psecreg, nullptr, 0);
        std::string text(len, '\0');
        regerror(rc, &psecreg, &text[0], len);
        text.resize(std::strlen(text.c_str()));
        fatal(_("Error in regular expression `%s': %s"), optarg, text.c_str());
      }
      have_regex = true;
      break;
    case 'n':
      chicken_flag = 1;
      break;
    case 'V':
      print_version();
      return 0;
    default:
      suggest_asking_for_help();
    }
  }

  for (int i = optind; i < argc; i++) {
    if (!input_name)
      input_name = argv[i];
    else if (!have_dir_name) {
      dir_name = argv[i];
      have_dir_name = true;
    } else
      error(_("excess command line argument `%s'"), argv[i]);
  }
  if (!input_name) fatal("%s", _("No input file specified; try --help for more information."));
  if (!have_dir_name) fatal("%s", _("No dir file specified; try --help for more information."));

  if (debug_flag) std::printf("debug: reading dir file %s\n", dir_name.c_str());
  // Runs on one dir file wait for each other from reading it to replacing
  // it, so that no run's entries are lost.
  if (!chicken_flag) lock_dir_folder(dir_name.c_str());
  file_text dir = readfile(dir_name.c_str(), ensure_dirfile_exists);
  dir_lines lines = findlines(dir.data(), dir.size());
  std::vector<dir_node> nodes = parse_dir_file(lines);

  if (!delete_flag && have_regex)
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node)
      for (const dir_section &section : node->sections)
        if (regexec(&psecreg, section.name.c_str(), 0, nullptr, 0) == 0)
          targets.push(section.name, 0);

  std::string base;
  if (!remove_exactly) {
    const char *slash = std::strrchr(input_name, '/');
    base = strip_info_suffix(slash ? slash + 1 : input_name);
  } else {
    base = input_name;
  }

  file_text info;
  dir_lines info_lines;
  if (!remove_exactly) {
    if (debug_flag) std::printf("debug: reading input file %s\n", input_name);
    info = readfile(input_name, nullptr);
    info_lines = findlines(info.data(), info.size());
  } else {
    info_lines = findlines("", 0);
  }

  entry_list info_entries;
  size_t found = parse_input(info_lines, targets, info_entries, delete_flag);

  entry_list *entries = &info_entries;
  int marked = 0;
  if (!delete_flag) {
    if (command_entries.count > 0) {
      entries = &command_entries;
      if (found == 0) {
        add_missing_names(command_entries, base);
      } else {
        split_text parts = split_entry(info_entries.head->text);
        if (parts.has_name)
          add_missing_names(command_entries, parts.name[0] == '*' ? parts.name : base);
        if (parts.has_description) add_missing_descriptions(command_entries, parts.description);
      }
    }
    add_missing_basenames(*entries, base);
    if (indent_flag && !std::getenv("DIRMAINT_NO_INDENT"))
      reformat_new_entries(*entries, first_column, continuation_column, width);
    // Each entry must end its last line, or the dir line after it would be
    // joined to it.
    for (new_entry *e = entries->head; e; e = e->next)
      if (!e->text.empty() && e->text.back() != '\n') e->text += '\n';
    if (!targets.head) targets.push("Miscellaneous", 1);
    if (entries->count == 0) {
      if (!quiet_flag) warning(_("no info dir entry in `%s'"), input_name);
      return 0;
    }
    if (entries->head->sections_first == nullptr)
      for (new_entry *e = entries->head; e; e = e->next) {
        e->sections_first = targets.head;
        e->sections_end = nullptr;
      }
    merge_new_entries(nodes, lines, *entries, targets);
    place_new_sections(nodes, lines, targets);
  } else {
    marked = mark_entry_for_deletion(lines, base.c_str());
    if (!marked && !remove_exactly)
      for (new_entry *e = command_entries.head; e; e = e->next)
        if (mark_entry_for_deletion(lines, e->text.c_str())) marked = 1;
    if (marked && !keep_old_flag) remove_empty_sections(nodes, lines);
    if (!marked && !quiet_flag)
      warning(_("no entries found for `%s'; nothing deleted"), input_name);
  }

  if (debug_flag) std::printf("debug: writing dir file %s\n", dir.opened_name.c_str());
  if (chicken_flag)
    std::printf("test mode, not updating dir file %s\n", dir.opened_name.c_str());
  else
    output_dirfile(dir.opened_name, lines, *entries, dir.compression_program, dir.missing);
  return 0;
}

// Standard output is written at last here; a failure to write it (a full
// disk, a closed pipe) turns the status into 1.
int finish_standard_output(int status) {
  int e = 0;
  errno = 0;
  if (std::fflush(stdout) != 0)
    e = errno ? errno : -1;
  else if (std::ferror(stdout))
    e = -1;
  if (close(STDOUT_FILENO) != 0 && errno != EBADF && e == 0) e = errno;
  if (e == 0) return status;
  // Not through error(): that flushes standard output first.
  if (e > 0)
    std::fprintf(stderr, "%s: %s: %s\n", progname, _("write error on standard output"),
                 std::strerror(e));
  else
    std::fprintf(stderr, "%s: %s\n", progname, _("write error on standard output"));
  return 1;
}

} // namespace

int dirmaint_main(int argc, char **argv) {
  reserve_standard_descriptors();
  return finish_standard_output(run(argc, argv));
}

} // namespace dirmaint
