// Unix manual pages shown as nodes: the pseudo file "*manpages*" grows by one
// node for every page the system's man formatter produces; the pages a page's
// SEE ALSO section names act as its cross references.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/document/search.h"

// The node of a page, formatting it first when it is not there yet; null when
// it cannot be made. A page the formatter gave nothing for is not asked for
// again in this run.
std::unique_ptr<node> make_manpage_node(const char *pagename);
std::unique_ptr<node> get_manpage_node(file_buffer *fb, const char *pagename);
// The empty pseudo file buffer.
std::unique_ptr<file_buffer> create_manpage_file_buffer();
// A new node for the first tag named `pagename` ignoring case, or null.
std::unique_ptr<node> manpage_node_of_file_buffer(file_buffer *fb, const char *pagename);

// The cleaned output of the formatter for the page, or none. None without
// starting the formatter for a page name that is empty or begins with "-", or a
// section that begins with "-". `*started` (when not null) tells whether the
// formatter was started.
std::optional<std::string> get_manpage_contents(const char *pagename, bool *started = nullptr);
// INFO_MAN_COMMAND when set, else an executable "man" in a directory of PATH.
std::optional<std::string> find_man_formatter();
// The first DIR/NAME, directory by directory of the colon-separated list, that
// is an executable regular file; none when the list is null or none is.
std::optional<std::string> executable_file_in_path(const char *name, const char *dirlist);

// Set by get_page_and_section: "ls(1)" gives "ls" and "1"; "ls" gives "ls"
// and none.
extern std::optional<std::string> manpage_pagename;
extern std::optional<std::string> manpage_section;
void get_page_and_section(const char *pagename);

// How long the reader waits for the formatter to write more (seconds).
extern int manpage_read_timeout;
// Everything read from fd up to end of file; none when nothing came or the
// first wait timed out.
std::optional<std::string> read_from_fd(int fd);

// Removes backspace and form-feed overstriking in place, and every separator
// byte (0x1F) and NUL.
void clean_manpage(std::string &text);

// The node's SEE ALSO (or RELATED INFORMATION) section, or null. The binding
// is static and reused by the next call.
search_binding *find_reference_section(const node *n);
// The page references in the reference section, in text order.
reference_list xrefs_of_manpage(const node *n);
// Offset of the first reference beginning after `offset` (dir > 0) or of the
// last one beginning before it; -1 when there is none.
long locate_manpage_xref(const node *n, long offset, int dir);
// The references lying strictly inside the binding's range.
reference_list manpage_xrefs_in_binding(const node *n, const search_binding *binding);

// The colour-sequence recogniser and the malformed-character switch belong to
// the display; the session hands them over with install_manpage_support, which
// also installs the node-lookup and cross-reference hooks.
using escape_length_fn = size_t (*)(const char *p, const char *end);
void install_manpage_support(escape_length_fn escape_length, const int *show_malformed);

// Window histories belong to the session. When adding a page moves the text of
// the pseudo file, this walker (installed by the session) hands every history
// node to replace(closure, node) and puts back the node it returns (null: keep).
using manpage_node_replacer = std::shared_ptr<node> (*)(void *closure, const node &old);
extern void (*manpage_replace_history_nodes_hook)(manpage_node_replacer replace, void *closure);
