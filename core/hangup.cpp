// Placeholder until the hang-up sequence lands: every entry ends the call
// with a fresh start of TARNWAVE.
#include "core/hangup.h"

#include "core/program.h"

namespace tw {

void confirm_log_off(Session& s) { run_hang_up_sequence(s, HangUpEntry::LogoffScreen); }
void show_logoff_screen(Session& s) { run_hang_up_sequence(s, HangUpEntry::LogoffScreen); }
void end_call(Session& s) { run_hang_up_sequence(s, HangUpEntry::Goodbye); }
void hang_up(Session& s) { run_hang_up_sequence(s, HangUpEntry::ModemHangUp); }
void record_call(Session&) {}
void run_hang_up_sequence(Session& s, HangUpEntry) { start_fresh(s, "TARNWAVE.EXE"); }

}  // namespace tw
