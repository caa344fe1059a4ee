// Log-off command and hang-up sequence.
//
// The sequence has three entries, each falling into the next: the log-off
// screen, the good-bye and the modem hang-up, then the bookkeeping of the
// call and a fresh start of TARNWAVE (or the daily event). The entries
// throw HangUpTransfer; the program's top (run_board_program) catches it
// and runs run_hang_up_sequence, so the sequence never runs on top of a
// half-finished prompt.
#pragma once

#include <functional>

#include "core/control.h"
#include "core/records.h"
#include "core/session.h"

namespace tw {

void confirm_log_off(Session& s);
[[noreturn]] void show_logoff_screen(Session& s);
[[noreturn]] void end_call(Session& s);
[[noreturn]] void hang_up(Session& s);
// The bookkeeping of a call; ends with the daily event or a fresh start of
// TARNWAVE, and returns only when the call is not to be recorded.
void record_call(Session& s);

// Runs the sequence from an entry (what a caught HangUpTransfer asks for).
// A lost line inside it moves on to the modem hang-up, keeping the paging
// choice taken when the sequence was entered; a failing step is logged and
// skipped; the sequence always ends in the fresh start or the daily event.
[[noreturn]] void run_hang_up_sequence(Session& s, HangUpEntry entry);

// The mail sender the log-off command runs for feedback to the sysop
// (send_email of the mail library). Programs that offer the log-off command
// and link the mail library set it at their start; unset, no mail is sent.
void set_log_off_mail_sender(std::function<void(Session&)> sender);

// The lines the end of a call brings up to date before the save: the date
// of the last call (line 12, from today), the protocol (20), the minutes
// used today without the sysop's chat time (18, and minutes_before) and
// the paging choice (19).
void settle_caller_record(Session& s, int paging_choice);

// The caller's record as the end of the call saves it: lines 1-27 of
// caller_lines and the ten last-read numbers.
UserRecord caller_record(const Session& s);

// One CALLER.LOG line for the call as it stands (minutes from
// online_seconds, "now" from the clock).
Text caller_log_line(Session& s);

// The first five characters of the system time: hours and minutes on the
// 24-hour clock ("07:05"), as the caller log shows them.
Text clock_hours_minutes(Session& s);

// Runs one step of an ending (the hang-up sequence, F10's save) so that an
// error inside it is logged to ERROR.LOG and the step skipped instead of
// leaving the ending half done. No step of an ending hands over, so a
// hand-over from inside one can only be the error trap's restart: it is
// skipped too. Lost-line and shut-down transfers pass through.
void run_ending_step(Session& s, const std::function<void()>& step);

}  // namespace tw
