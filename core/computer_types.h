// The configured list of computer types, shown by the sign-up form, the
// caller's personal statistics and the user editor.
#pragma once

#include "core/session.h"

namespace tw {

// Prints the numbered list and the request to choose.
void show_computer_type_list(Session& s);
// The same list closed by another request (the user editor asks for the
// user's computer, not the caller's own).
void show_computer_type_list(Session& s, const Text& request);

// The number a reply names: 1..computer_type_count; 0 for a number out of
// range; -1 when the reply is empty or holds anything but digits.
int computer_type_choice(const Session& s, const Text& reply);

// The number of listed types (the configured count, at most 9).
int computer_type_total(const Session& s);

}  // namespace tw
