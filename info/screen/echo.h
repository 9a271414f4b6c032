// Mode lines, echo-area messages and the message buffer.  The message buffer
// is one growing text into which messages and whole internal nodes (help,
// completion lists, menus) are formatted before they become nodes; echo-area
// messages are formatted apart from it, so that a message shown meanwhile
// leaves a node under construction intact.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>

#include "info/document/text-buffer.h"

struct node;
struct window;

// Rebuilds the window's mode line (nothing for a window without one).
void window_make_modeline(window *win);

// The message node the echo area shows when it shows a message made here;
// null when it is empty or shows a node owned elsewhere (the input line).
extern std::unique_ptr<node> echo_area_node;

// Replace the echo area's message and draw the echo area at once.
void window_message_in_echo_area(const char *format, ...) __attribute__((format(printf, 1, 2)));
void vwindow_message_in_echo_area(const char *format, va_list ap)
    __attribute__((format(printf, 1, 0)));
// Save the current message, then show a new one; unmessage_in_echo_area drops
// it and shows the saved one again (or nothing).  Calls come in pairs.
void message_in_echo_area(const char *format, ...) __attribute__((format(printf, 1, 2)));
void unmessage_in_echo_area();
// Empty the echo area and draw it at once.
void window_clear_echo_area();
// Drop the current message without drawing.
void free_echo_area();

extern text_buffer message_buffer;

// Empties the message buffer (its storage stays).
void initialize_message_buffer();
void printf_to_message_buffer(const char *format, ...) __attribute__((format(printf, 1, 2)));
void build_message_buffer(const char *format, va_list ap) __attribute__((format(printf, 1, 0)));
// A new node holding a copy of the message buffer's text and one LF.
std::unique_ptr<node> message_buffer_to_node();
// Empty the message buffer, format into it and make a node of it.
std::unique_ptr<node> build_message_node(const char *format, va_list ap)
    __attribute__((format(printf, 1, 0)));
std::unique_ptr<node> format_message_node(const char *format, ...)
    __attribute__((format(printf, 1, 2)));
// Screen width of the message buffer's last line.
int message_buffer_length_this_line();
// Pads the string in place with spaces up to `column` bytes, or by one space
// when it is already that long (the caller provides the room); returns the new
// length.
int pad_to(int column, char *string);
int pad_to(int column, std::string &string);
// A node whose text is the string itself (not copied); its length counts the
// terminating NUL.
std::unique_ptr<node> string_to_node(char *string);
