// Mode lines, echo-area messages and the message buffer.
#include "info/screen/echo.h"

#include <libintl.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "info/document/info-utils.h"
#include "info/document/nodes.h"
#include "info/screen/display.h"
#include "info/screen/layout.h"
#include "info/screen/window.h"
#include "lib/format.h"
#include "lib/mbiter.h"

// Formats text for the lower lines of the screen and turns it into nodes that windows can show.
// Echo-area calls go through vwindow_message_in_echo_area, which frees the current message,
// formats the new one, wraps it with text_to_node and draws it; saved messages wait on a private
// stack until unmessage_in_echo_area takes them back. Longer texts are gathered in the shared
// message_buffer, which has to be emptied before a new text is begun, and are then copied into a
// node. Mode lines are built from a window's position and node and stored in the window without
// drawing.
std::unique_ptr<node> echo_area_node;
text_buffer message_buffer;

namespace {

// Messages saved by message_in_echo_area, the last one on top.
std::vector<std::unique_ptr<node>> old_echo_area_nodes;

// A message node: the bytes followed by one LF, no name, no file.
std::unique_ptr<node> text_to_node(const char *bytes, size_t n) {
  auto result = std::make_unique<node>();
  result->contents = std::make_shared<file_text>();
  result->contents->contents.assign(bytes, n);
  result->contents->contents += '\n';
  // Taken after the LF is appended, since appending may move the string's storage and leave an
  // earlier pointer dangling.
  result->text = result->contents->contents.data();
  result->length = static_cast<long>(n) + 1;
  return result;
}

// Cuts text to exactly `width` columns, filling with dashes.
std::string fit_to_width(const std::string &text, long width) {
  std::string out;
  long columns = 0;
  mbiter_multi it;
  for (mbiter_multi_begin(it, text.data(), text.size()); mbiter_multi_more(it);
       mbiter_multi_step(it)) {
    long w = it.cur.length == 1 ? 1 : mb_width_aux(static_cast<wint_t>(it.cur.wc));
    // A character that would cross the edge is left out whole: with 9 of 10 columns used, one that
    // is two columns wide is dropped and a dash takes the last column.
    if (columns + w > width) break;
    out.append(it.cur.ptr, it.cur.length);
    columns += w;
  }
  if (columns < width) out.append(static_cast<size_t>(width - columns), '-');
  return out;
}

void show_echo_area_node() {
  if (!the_echo_area) return; // no screen yet
  window_set_node_of_window(the_echo_area, echo_area_node.get());
  display_update_one_window(the_echo_area);
}

} // namespace

void window_make_modeline(window *win) {
  if (win->flags & window_flag_no_modeline) return;
  const node *n = win->node;

  long top = win->pagetop, count = win->line_start_count, rest = count - top;
  std::string location;
  if (top == 0)
    location = rest <= win->height ? "All" : "Top";
  else if (rest <= win->height)
    location = "Bot";
  else
    location = format_string("%2d%%", static_cast<int>(static_cast<float>(top) / count * 100));

  std::string nodename = n && !n->name.empty() ? printed_form(n->name) : "*no node*";
  std::string filename =
      n ? printed_form(filename_non_directory(n->source_path.c_str())) : "*no file*";
  std::string parent;
  if (n && !n->split_parent.empty())
    parent = printed_form(filename_non_directory(n->split_parent.c_str()));

  const char *wrap = (win->flags & window_flag_no_wrap) ? "$" : "-";
  int lines = static_cast<int>(count);
  std::string text;
  if (parent.empty() && filename.empty()) {
    text = format_string(gettext("-%s---Info: %s, %d lines --%s--"), wrap, nodename.c_str(), lines,
                         location.c_str());
  } else {
    text = format_string(gettext("-%s%s-Info: (%s)%s, %d lines --%s--"), wrap,
                         (n && (n->flags & flag_compressed)) ? "zz" : "--",
                         parent.empty() ? filename.c_str() : parent.c_str(), nodename.c_str(),
                         lines, location.c_str());
  }
  if (!parent.empty()) text += format_string(gettext(" Subfile: %s"), filename.c_str());
  if (n && (n->flags & flag_position_corrected)) text += gettext("--*** Tags out of Date ***");

  win->modeline = fit_to_width(text, win->width);
}

void free_echo_area() {
  // The window lets go of the node before it is destroyed; in the other order it would still hold
  // a pointer to freed text. A node owned elsewhere is detached too, but not destroyed.
  if (the_echo_area) window_set_node_of_window(the_echo_area, nullptr);
  echo_area_node.reset();
}

void vwindow_message_in_echo_area(const char *format, va_list ap) {
  free_echo_area();
  // Names and labels in a message show in their printed form, so that no
  // byte of a document reaches the terminal raw through the echo area.
  std::string text = printed_form(vformat_string(format, ap));
  echo_area_node = text_to_node(text.data(), text.size());
  show_echo_area_node();
}

void window_message_in_echo_area(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vwindow_message_in_echo_area(format, ap);
  va_end(ap);
}

void message_in_echo_area(const char *format, ...) {
  // Moving the node out leaves echo_area_node null, so the free_echo_area call that follows
  // detaches the window without destroying the saved message. With no current message nothing is
  // pushed.
  if (echo_area_node) old_echo_area_nodes.push_back(std::move(echo_area_node));
  va_list ap;
  va_start(ap, format);
  vwindow_message_in_echo_area(format, ap);
  va_end(ap);
}

void unmessage_in_echo_area() {
  free_echo_area();
  if (!old_echo_area_nodes.empty()) {
    echo_area_node = std::move(old_echo_area_nodes.back());
    old_echo_area_nodes.pop_back();
  }
  // Runs even when nothing was saved: the window then gets a null node, and the dropped message
  // does not stay on display.
  show_echo_area_node();
}

void window_clear_echo_area() {
  free_echo_area();
  if (the_echo_area) display_update_one_window(the_echo_area);
}

void initialize_message_buffer() {
  message_buffer.used = 0;
}

void build_message_buffer(const char *format, va_list ap) {
  text_buffer_vprintf(&message_buffer, format, ap);
}

void printf_to_message_buffer(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  build_message_buffer(format, ap);
  va_end(ap);
}

std::unique_ptr<node> message_buffer_to_node() {
  return text_to_node(message_buffer.data.get() ? message_buffer.data.get() : "",
                      static_cast<size_t>(message_buffer.used));
}

// Works in the shared message_buffer, so a text still being gathered there is lost.
std::unique_ptr<node> build_message_node(const char *format, va_list ap) {
  initialize_message_buffer();
  build_message_buffer(format, ap);
  return message_buffer_to_node();
}

std::unique_ptr<node> format_message_node(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  std::unique_ptr<node> result = build_message_node(format, ap);
  va_end(ap);
  return result;
}

int message_buffer_length_this_line() {
  if (message_buffer.used == 0 || !message_buffer.data) return 0;
  const char *text = message_buffer.data.get();
  size_t n = static_cast<size_t>(message_buffer.used);
  const char *line = text;
  // Searches backwards for the last LF. A buffer that ends in LF has an empty last line and gives
  // 0; one without any LF is measured from its start.
  for (size_t i = n; i > 0; i--)
    if (text[i - 1] == '\n') {
      line = text + i;
      break;
    }
  // Copied because string_width needs a terminating NUL.
  std::string last(line, static_cast<size_t>(text + n - line));
  return string_width(last.c_str(), 0);
}

// Counts bytes, not screen columns. With column 5, "abc" is filled to 5 bytes, while "abcde" gets
// one space and becomes 6, so the next field does not touch it. The buffer must also have room for
// the NUL.
int pad_to(int column, char *string) {
  size_t len = std::strlen(string);
  size_t target = column > 0 ? static_cast<size_t>(column) : 0;
  if (len >= target) {
    string[len++] = ' ';
  } else {
    std::memset(string + len, ' ', target - len);
    len = target;
  }
  string[len] = '\0';
  return static_cast<int>(len);
}

int pad_to(int column, std::string &string) {
  size_t target = column > 0 ? static_cast<size_t>(column) : 0;
  if (string.size() >= target)
    string += ' ';
  else
    string.append(target - string.size(), ' ');
  return static_cast<int>(string.size());
}

// The node's contents member stays unset and text points at the caller's bytes, so the string has
// to outlive the node. "abc" gives a length of 4.
std::unique_ptr<node> string_to_node(char *string) {
  auto result = std::make_unique<node>();
  result->text = string;
  result->length = static_cast<long>(std::strlen(string)) + 1;
  return result;
}
