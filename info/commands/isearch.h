// Incremental search: a key loop of its own in which every typed character
// extends the search string and moves the window to the next match at once,
// DEL takes the last step back, and any other key ends the search.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "info/document/search.h"
#include "info/screen/window.h"

// One saved step of an incremental search.
struct isearch_state {
  window_state state; // the searching window's node, top line and point
  int string_index = 0;
  int direction = 1;
  int failing = 0;
  search_binding match{nullptr, -1, 0,
                       0}; // the current match's range; start -1 while there is none
};

extern std::string isearch_string; // the string being typed (may hold any byte)
extern int isearch_string_index;   // its length in bytes
extern std::vector<std::unique_ptr<isearch_state>> isearch_states;
extern int isearch_states_index; // steps on the stack
extern int isearch_states_slots; // room of the stack
// The string of the last incremental search that was not aborted.
extern std::optional<std::string> last_isearch_accepted;
// Ends an incremental search without being executed afterwards (ESC).
extern unsigned char isearch_terminate_search_key;

void incremental_search(window *win, int count, int key);

void push_isearch(window *win, int string_index, int direction, int failing);
// Takes the top step off the stack and restores the window from it; an empty
// stack changes nothing.
void pop_isearch(window *win, int *string_index, int *direction, int *failing);
void free_isearch_states();

// The prompt, "Failing " in front while the string is not found, and the
// cursor back at point.
void show_isearch_prompt(int direction, std::string_view string, int failing);
