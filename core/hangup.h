// Log-off command and hang-up sequence.
#pragma once

#include "core/control.h"
#include "core/session.h"

namespace tw {

void confirm_log_off(Session& s);
[[noreturn]] void show_logoff_screen(Session& s);
[[noreturn]] void end_call(Session& s);
[[noreturn]] void hang_up(Session& s);
void record_call(Session& s);

// Runs the sequence from an entry (what a caught HangUpTransfer asks for).
[[noreturn]] void run_hang_up_sequence(Session& s, HangUpEntry entry);

}  // namespace tw
