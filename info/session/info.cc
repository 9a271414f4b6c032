// Program entry of the reader: locale and message set-up, the options, the search
// path, the first node, and the start-up mode that ends the process; also the
// error report that every module of the reader uses.
#include "info/session/info.h"

#include <getopt.h>
#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "info/document/filesys.h"
#include "info/document/info-utils.h"
#include "info/document/man.h"
#include "info/document/nodes.h"
#include "info/document/search.h"
#include "info/screen/display.h"
#include "info/screen/layout.h"
#include "info/screen/terminal.h"
#include "info/screen/window.h"
#include "info/session/commands.h"
#include "info/session/dribble.h"
#include "info/session/history.h"
#include "info/session/node-select.h"
#include "info/session/session.h"
#include "lib/mbscasecmp.h"
#include "lib/xalloc-die.h"

#define _(text) gettext(text)
#define N_(text) text

int dump_subnodes = 0;
int vi_keys_p = 0;

int info_error_was_printed = 0;
int info_error_rings_bell_p = 1;
int info_windows_initialized_p = 0;

info_error_display_fn info_error_display_hook = nullptr;
error_node_display_fn error_node_display_hook = nullptr;

const char *msg_cant_find_node;
const char *msg_cant_file_node;
const char *msg_cant_find_window;
const char *msg_cant_find_point;
const char *msg_cant_kill_last;
const char *msg_no_menu_node;
const char *msg_no_foot_node;
const char *msg_no_xref_node;
const char *msg_no_pointer;
const char *msg_unknown_command;
const char *msg_term_too_dumb;
const char *msg_at_node_bottom;
const char *msg_at_node_top;
const char *msg_one_window;
const char *msg_win_too_small;
const char *msg_cant_make_help;

void init_messages() {
  msg_cant_find_node = _("Cannot find node `%s'.");
  msg_cant_file_node = _("Cannot find node `(%s)%s'.");
  msg_cant_find_window = _("Cannot find a window!");
  msg_cant_find_point = _("Point doesn't appear within this window's node!");
  msg_cant_kill_last = _("Cannot delete the last window.");
  msg_no_menu_node = _("No menu in this node.");
  msg_no_foot_node = _("No footnotes in this node.");
  msg_no_xref_node = _("No cross references in this node.");
  msg_no_pointer = _("No `%s' pointer for this node.");
  msg_unknown_command = _("Unknown Info command `%c'; try `?' for help.");
  msg_term_too_dumb = _("Terminal type `%s' is not smart enough to run Info.");
  msg_at_node_bottom = _("You are already at the last page of this node.");
  msg_at_node_top = _("You are already at the first page of this node.");
  msg_one_window = _("Only one window.");
  msg_win_too_small = _("Resulting window would be too small.");
  msg_cant_make_help = _("Not enough room for a help window, please delete a window.");
}

namespace {} // namespace

bool info_error_flush_held = false;

void vinfo_error(const char *format, va_list arguments) {
  std::string message = vformat_string(format, arguments);
  info_error_message(message.c_str());
}

void info_error_message(const char *message) {
  // The message up to its first null byte.
  info_error_message(std::string_view(message));
}

namespace {

// A report line begins with the program's name.
void begin_error_line(std::string &line) {
  line.assign(program_name ? program_name : "info");
  line += ": ";
}

// Writes a whole report line in one write.
void write_error_line(const std::string &line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  if (!info_error_flush_held) std::fflush(stderr);
}

} // namespace

void info_error_message(std::string_view message) {
  info_error_was_printed = 1;
  // The node and file names in the message in their printed form: wherever it is shown, no
  // byte of a document becomes a control sequence of the terminal.
  if (info_windows_initialized_p && info_error_display_hook &&
      info_error_display_hook(printed_form(message).c_str()))
    return;
  // "%s: %s\n" in one write. The line's storage is kept for the next report.
  static std::string line;
  begin_error_line(line);
  append_printed_form(line, message);
  line += '\n';
  write_error_line(line);
}

info_repeated_error::info_repeated_error(std::string head)
    : head_(std::move(head)), head_printable_(printable_ascii_p(head_)) {}

void info_repeated_error::report(std::initializer_list<std::string_view> parts) {
  if (!(info_windows_initialized_p && info_error_display_hook) && head_printable_) {
    if (line_head_ == 0) {
      begin_error_line(line_);
      line_ += head_;
      line_head_ = line_.size();
    }
    line_.resize(line_head_);
    for (std::string_view part : parts)
      line_ += part;
    // Printable text is its own printed form.
    if (printable_ascii_p(std::string_view(line_).substr(line_head_))) {
      info_error_was_printed = 1;
      line_ += '\n';
      write_error_line(line_);
      return;
    }
  }
  std::string message = head_;
  for (std::string_view part : parts)
    message += part;
  info_error_message(std::string_view(message));
}

void info_error(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vinfo_error(format, arguments);
  va_end(arguments);
}

void show_error_node(const node *message_node) {
  if (!message_node) return;
  if (info_windows_initialized_p && error_node_display_hook &&
      error_node_display_hook(message_node))
    return;
  // The message in its printed form, then the newline that ends it.
  std::string_view text;
  if (message_node->text && message_node->length > 0)
    text = std::string_view(message_node->text, static_cast<size_t>(message_node->length));
  bool ends_line = !text.empty() && text.back() == '\n';
  if (ends_line) text.remove_suffix(1);
  std::string line = program_name ? program_name : "info";
  line += ": ";
  line += printed_form(text);
  if (ends_line) line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  if (!info_error_flush_held) std::fflush(stderr);
}

void add_file_directory_to_path(const char *filename) {
  std::string directory(filename);
  const char *base = filename_non_directory(directory.c_str());
  if (base == directory.c_str()) return;
  directory.resize(directory.rfind('/'));
  info_add_path(directory.c_str(), 0);
}

void info_short_help() {
  std::printf(_("Usage: %s [OPTION]... [MENU-ITEM...]\n\nRead documentation in Info format.\n"),
              program_name);
  std::puts("");
  static const char *const blocks[] = {
      N_("Options:\n"
         "  -k, --apropos=STRING         look up STRING in all indices of all manuals.\n"
         "  -d, --directory=DIR          add DIR to INFOPATH.\n"
         "      --dribble=FILENAME       remember user keystrokes in FILENAME.\n"
         "  -f, --file=FILENAME          specify Info file to visit."),
      N_("  -h, --help                   display this help and exit.\n"
         "      --index-search=STRING    go to node pointed by index entry STRING.\n"
         "  -n, --node=NODENAME          specify nodes in first visited Info file.\n"
         "  -o, --output=FILENAME        output selected nodes to FILENAME."),
      N_("  -R, --raw-escapes            output \"raw\" ANSI escapes (default).\n"
         "      --no-raw-escapes         output escapes as literal text.\n"
         "      --restore=FILENAME       read initial keystrokes from FILENAME.\n"
         "  -O, --show-options, --usage  go to command-line options node."),
      N_("      --strict-node-location   (for debugging) use Info file pointers as-is.\n"
         "      --subnodes               recursively output menu items.\n"
         "      --vi-keys                use vi-like and less-like key bindings.\n"
         "      --version                display version information and exit.\n"
         "  -w, --where, --location      print physical location of Info file."),
      N_("\nThe first non-option argument, if present, is the menu entry to start from;\n"
         "it is searched for in all `dir' files along INFOPATH.\n"
         "If it is not present, info merges all `dir' files and shows the result.\n"
         "Any remaining arguments are treated as the names of menu\n"
         "items relative to the initial node visited."),
      N_("\nFor a summary of key bindings, type h within Info."),
      N_("\nExamples:\n"
         "  info                       show top-level dir menu\n"
         "  info info                  show the general manual for Info readers\n"
         "  info viewguide             show the manual specific to this Info program\n"
         "  info vellum                 start at vellum node from top-level dir\n"
         "  info vellum buffers         start at buffers node within vellum manual\n"
         "  info --show-options vellum  start at node with vellum' command line options\n"
         "  info --subnodes -o out.txt vellum  dump entire manual to out.txt\n"
         "  info -f ./foo.info         show file ./foo.info, not searching dir"),
  };
  for (const char *block : blocks)
    std::puts(_(block));
  std::exit(0);
}

namespace {

// Build settings.
constexpr const char *version_string = PACKAGE_VERSION;
constexpr const char *package_name = TEXT_DOMAIN;
// The installation's info directory and a second configured one; equal in this
// build, but a build may configure them apart.
constexpr const char *configured_infodir = INFODIR;
constexpr const char *configured_infodir_2 = INFODIR;

// Start-up state, filled while the options are read.
std::optional<std::string> user_filename;
std::vector<const char *> user_nodenames; // the argument strings themselves
std::optional<std::string> user_output_filename;
int print_version_p = 0;
int print_help_p = 0;
int print_where_p = 0;
int goto_invocation_p = 0;
int apropos_p = 0;
std::optional<std::string> apropos_search_string;
int index_search_p = 0;
std::optional<std::string> index_search_string;
int directory_given_p = 0;

// Values of the long options without a short form.
enum : int {
  option_dribble = 256,
  option_index_search,
  option_restore,
};

const struct option long_options[] = {
    {"apropos", required_argument, nullptr, 'k'},
    {"directory", required_argument, nullptr, 'd'},
    {"dribble", required_argument, nullptr, option_dribble},
    {"file", required_argument, nullptr, 'f'},
    {"help", no_argument, &print_help_p, 1},
    {"index-search", required_argument, nullptr, option_index_search},
    {"location", no_argument, &print_where_p, 1},
    {"node", required_argument, nullptr, 'n'},
    {"output", required_argument, nullptr, 'o'},
    {"raw-escapes", no_argument, &raw_escapes_p, 1},
    {"no-raw-escapes", no_argument, &raw_escapes_p, 0},
    {"show-malformed-multibytes", no_argument, &show_malformed_multibyte_p, 1},
    {"no-show-malformed-multibytes", no_argument, &show_malformed_multibyte_p, 0},
    {"restore", required_argument, nullptr, option_restore},
    {"show-options", no_argument, &goto_invocation_p, 1},
    {"strict-node-location", no_argument, &strict_node_location_p, 1},
    {"subnodes", no_argument, &dump_subnodes, 1},
    {"usage", no_argument, &goto_invocation_p, 1},
    {"version", no_argument, &print_version_p, 1},
    {"vi-keys", no_argument, &vi_keys_p, 1},
    {"where", no_argument, &print_where_p, 1},
    {nullptr, 0, nullptr, 0},
};
constexpr const char short_options[] = "k:d:n:f:ho:ORws";

// Keystroke recording and replay belong to the command loop; the options are
// taken here in command-line order.
void handle_dribble_option(const char *filename) {
  close_dribble_file();
  open_dribble_file(filename);
}
void handle_restore_option(const char *filename) {
  info_set_input_from_file(filename);
}
void close_dribble_file_at_exit() {
  close_dribble_file();
}

[[noreturn]] void finish(int status) {
  close_dribble_file_at_exit();
  std::exit(status);
}

[[noreturn]] void try_help() {
  std::fputs(_("Try --help for more information.\n"), stderr);
  std::exit(1);
}

void parse_options(int argc, char **argv) {
  for (;;) {
    int c = getopt_long(argc, argv, short_options, long_options, nullptr);
    if (c == -1) break;
    switch (c) {
    case 0: // a flag option; the parser stored its value
      break;
    case 'k':
      apropos_p = 1;
      apropos_search_string = optarg;
      break;
    case 'd':
      info_add_path(optarg, 0);
      directory_given_p = 1;
      break;
    case option_dribble:
      handle_dribble_option(optarg);
      break;
    case 'f':
      user_filename = optarg;
      break;
    case 'h':
      print_help_p = 1;
      break;
    case option_index_search:
      index_search_p = 1;
      index_search_string = optarg;
      break;
    case 'n':
      user_nodenames.push_back(optarg);
      break;
    case 'o':
      user_output_filename = optarg;
      break;
    case 'R':
      raw_escapes_p = 1;
      break;
    case option_restore:
      handle_restore_option(optarg);
      break;
    case 'O':
      goto_invocation_p = 1;
      break;
    case 's':
      dump_subnodes = 1;
      break;
    case 'w':
      print_where_p = 1;
      break;
    default: // the parser has already said what was wrong
      try_help();
    }
  }
}

// The search path when no --directory was given: INFOPATH (with a trailing
// colon asking for the default path after it) or the default path, and the
// configured info directory.
void build_search_path() {
  const char *env = std::getenv("INFOPATH");
  if (env) {
    std::string value(env);
    if (!value.empty() && value.back() == ':') {
      value.pop_back();
      info_add_path(default_infopath, 0);
    }
    info_add_path(configured_infodir, 0);
    info_add_path(value.c_str(), 0);
  } else {
    info_add_path(default_infopath, 0);
    info_add_path(configured_infodir, 0);
    if (std::strcmp(configured_infodir, configured_infodir_2) != 0)
      info_add_path(configured_infodir_2, 0);
  }
}

const char *c_str_or_null(const std::optional<std::string> &s) {
  return s ? s->c_str() : nullptr;
}

// The interactive roads of start-up: one window on FIRST (with ERROR_NODE
// shown as an error when there is one), or one window per --node of FILENAME.
// Returns the exit status.
int begin_reading_session(std::unique_ptr<node> first, const node *error_node, const char *filename,
                          const std::vector<const char *> &nodenames) {
  if (nodenames.size() > 1) {
    begin_multiple_window_info_session(filename, nodenames);
  } else if (error_node) {
    initialize_info_session(std::shared_ptr<node>(std::move(first)), 1);
    show_error_node(error_node);
    info_session();
  } else {
    begin_info_session(std::shared_ptr<node>(std::move(first)));
  }
  return 0;
}

// The index-search and options-node starts: the windows are made before the
// terminal is prepared, so that a search that finds nothing leaves it alone.
// --index-search goes to the node of the first matching entry (without -O a
// string that no entry matches ends the run); -O to the options node of
// `program`. With --output the node reached is written instead of reading
// keys: the windows then serve only the way there, nothing is drawn and the
// messages go to standard error. Returns the exit status.
int begin_index_search_session(std::shared_ptr<node> first, const std::string &program) {
  std::shared_ptr<node> shown = first;
  initialize_info_session(std::move(first), 0);
  if (!goto_invocation_p && !index_entry_exists(windows, index_search_string->c_str())) {
    std::fprintf(stderr, _("no index entries found for `%s'\n"),
                 printed_form(*index_search_string).c_str());
    return 1;
  }
  bool interactive = !user_output_filename;
  if (interactive) {
    terminal_prep_terminal();
    terminal_clear_screen();
  } else {
    display_inhibited = 1;
    info_windows_initialized_p = 0;
  }
  info_last_executed_command = nullptr;
  if (index_search_p)
    do_info_index_search(windows, 0, index_search_string->c_str());
  else
    info_intuit_options_node(windows, shown, program.c_str());
  if (!interactive)
    return dump_node_to_file(windows->node, user_output_filename->c_str(), dump_subnodes);
  info_read_and_dispatch();
  terminal_goto_xy(0, screenheight - 1);
  terminal_clear_to_eol();
  std::fflush(stdout);
  terminal_unprep_terminal();
  return 0;
}

} // namespace

namespace {

// Adding a man page moves the text of "*manpages*": history entries whose node
// points into the old text get the new node, and so do the windows showing
// them, at the same top line and point.
void replace_history_manpage_nodes(manpage_node_replacer replace, void *closure) {
  // The old records stay alive until every window has been moved off them.
  std::vector<std::pair<std::shared_ptr<node>, std::shared_ptr<node>>> replaced;
  for (const auto &record : info_windows) {
    for (int i = 0; i < record->nodes_index; i++) {
      std::shared_ptr<node> &slot = record->nodes[static_cast<size_t>(i)];
      if (!slot) continue;
      std::shared_ptr<node> fresh;
      for (const auto &[old, made] : replaced)
        if (old == slot) fresh = made;
      if (!fresh) {
        fresh = replace(closure, *slot);
        if (!fresh) continue;
        replaced.emplace_back(slot, fresh);
      }
      slot = fresh;
    }
  }
  for (window *w = windows; w; w = w->next) {
    for (const auto &[old, made] : replaced) {
      if (w->node != old.get()) continue;
      int pagetop = w->pagetop;
      long point = w->point;
      window_set_node_of_window(w, made.get());
      w->pagetop = pagetop;
      w->point = point;
      break;
    }
  }
}

} // namespace

void info_main(int argc, char **argv) {
  std::setlocale(LC_ALL, "");
  bindtextdomain(TEXT_DOMAIN, LOCALEDIR);
  textdomain(TEXT_DOMAIN);
  program_name = "info";
  exit_failure = 1;
  xalloc_set_new_handler();
  // An inherited "ignore" would make the wait for a decompressor fail.
  std::signal(SIGCHLD, SIG_DFL);
  search_error_hook = info_error;
  install_manpage_support(ansi_escape_length, &show_malformed_multibyte_p);
  manpage_replace_history_nodes_hook = replace_history_manpage_nodes;
  init_messages();

  parse_options(argc, argv);

  if (!isatty(fileno(stdout)) && !user_output_filename) {
    user_output_filename = "-";
    dump_subnodes = 1;
  }
  // A run that writes nodes and ends maps its plain files instead of reading
  // them: it keeps nothing across commands.
  filesys_map_plain_files = user_output_filename && !goto_invocation_p;

  if (print_version_p) {
    std::printf("%s (ZAV %s) %s\n", program_name, package_name, version_string);
    finish(0);
  }
  if (print_help_p) info_short_help();

  if (!directory_given_p && infopath_size == 0) build_search_path();
  if (user_filename) add_file_directory_to_path(user_filename->c_str());

  if (apropos_p) {
    info_apropos(apropos_search_string->c_str());
    finish(0);
  }

  const char *first_nodename = user_nodenames.empty() ? nullptr : user_nodenames.front();
  std::unique_ptr<node> first =
      info_get_node(c_str_or_null(user_filename), first_nodename, parse_node_default);
  if (!first) {
    if (info_recent_file_error)
      info_error("%s", info_recent_file_error->c_str());
    else
      info_error(msg_cant_find_node, first_nodename ? first_nodename : "Top");
    finish(1);
  }

  if (user_nodenames.size() > 1) {
    first.reset();
    int status = 0;
    if (print_where_p)
      std::printf("%s\n", user_filename ? user_filename->c_str() : "unknown?!");
    else if (user_output_filename)
      status = dump_nodes_to_file(c_str_or_null(user_filename), user_nodenames,
                                  user_output_filename->c_str(), dump_subnodes);
    else
      status =
          begin_reading_session(nullptr, nullptr, c_str_or_null(user_filename), user_nodenames);
    finish(status);
  }

  // The menu items named after the options.
  std::vector<const char *> items(argv + optind, argv + argc);
  if (goto_invocation_p && !items.empty() && mbscasecmp(items.front(), "info") == 0)
    items.front() = "viewguide";

  std::unique_ptr<node> error_node;
  first = info_follow_menus(std::move(first), items, &error_node);

  if (print_where_p) {
    bool printed = false;
    if (!first->split_parent.empty()) {
      std::printf("%s\n", first->split_parent.c_str());
      printed = true;
    } else if (!first->source_path.empty() &&
               !is_dir_name(filename_non_directory(first->source_path.c_str()))) {
      std::printf("%s\n", first->source_path.c_str());
      printed = true;
    }
    finish(printed ? 0 : 1);
  }

  // The output road, with -O or without, when the arguments led to an error
  // instead of a node: the message, no node, status 1.
  if (user_output_filename && error_node) finish(dump_error_node(error_node.get()));
  if (user_output_filename && !goto_invocation_p)
    finish(dump_node_to_file(first.get(), user_output_filename->c_str(), dump_subnodes));

  if (error_node || (!index_search_p && !goto_invocation_p))
    finish(begin_reading_session(std::move(first), error_node.get(), nullptr, {}));

  std::string program;
  if (!items.empty())
    program = items.back();
  else if (user_filename)
    program = program_name_from_file_name(user_filename->c_str());
  finish(begin_index_search_session(std::move(first), program));
}
