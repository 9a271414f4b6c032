// Reads in the echo area with completion over a list of references (only
// their labels count): the matches of the typed text, their longest common
// prefix, and the "*Completions*" window that lists them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "info/document/info-utils.h"

struct node;
struct window;

extern const char *compwin_name; // "*Completions*"

// Matches of the last collection: sorted, without duplicates, not owned.
extern std::vector<reference *> completions_found;
extern int completions_found_index;
// The common prefix of the matches: the single match, or LCD_reference;
// null when nothing matched.
extern reference *LCD_completion;
extern reference LCD_reference;
extern std::optional<std::string> last_completion_request;
extern const reference_list *last_completion_items;
extern std::shared_ptr<node> possible_completions_output_node;

// Only an answer from ITEMS is accepted (a unique prefix is completed, the
// list's letter case wins); the empty string when nothing was typed; none
// when aborted.
std::optional<std::string> info_read_completing_in_echo_area(window *win, const char *prompt,
                                                             const reference_list *items);
// Completion offered, anything accepted.
std::optional<std::string> info_read_maybe_completing(window *win, const char *prompt,
                                                      const reference_list *items);
std::optional<std::string> info_read_completing_internal(window *win, const char *prompt,
                                                         const reference_list *items, int force);

// The window shows the internal node "*Completions*".
bool completions_window_p(const window *win);
// Forgets the last collection, so that the next one runs again.
void completions_must_be_rebuilt();
// Collects the labels that begin with the typed text, ignoring case.
void build_completions();
void remove_completion_duplicates();
// Labels ignoring case (ties broken byte for byte, so that equal labels are
// neighbours).
int compare_references(const reference *const *a, const reference *const *b);
