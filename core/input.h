// Line and key input from the caller's line and the local keyboard.
#pragma once

#include "core/session.h"

namespace tw {

void read_input_line(Session& s);
void read_menu_key(Session& s);
void erase_input_text(Session& s);
void read_yes_no_abort(Session& s);
void flush_input(Session& s);
void check_digits_only(Session& s);
void check_idle_and_carrier(Session& s);

}  // namespace tw
