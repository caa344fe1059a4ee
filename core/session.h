// The running program's view of the session: the shared state, the
// program's own name, and the platform it talks through. Every routine of
// the board takes a Session&; tests build one over fakes.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "core/session_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/serial_line.h"

namespace tw {

class Session {
 public:
  Session(Clock& c, Console& con, SerialLine& l) : clock(c), console(con), line(l) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  SessionState st;
  Text program_name;

  Clock& clock;
  Console& console;   // file 9
  SerialLine& line;   // file 1

  // Where the error trap resumes (the program's menu loop top). Must not
  // return: the default throws ResumeMenuTransfer for the loop top to catch.
  std::function<void(Session&)> main_menu_point;

  // The sysop function-key handler, called by the key waits with the scan
  // code; wired to handle_sysop_key by the program.
  std::function<void(Session&, int scan)> sysop_key;

  // Per-program values (not in the shared state).
  // The sysop menu or a sysop tool run for a caller who may not drive it
  // (keep_sysop_tool_local): the caller's line gets nothing and what the
  // caller types is discarded, so the sysop works at the local keyboard
  // and screen alone. A chat and the end of the call lift it.
  bool line_shut = false;
  // A sysop menu or tool runs: line_shut follows who may drive it, at
  // its start and whenever the caller's access changes.
  bool in_sysop_tool = false;
  int new_mail_notice = 0;
  int new_mail_prompts = 0;
  bool in_error_trap = false;
  // TARNWAVE only: the caller has passed the log-on (the password, the
  // guest back from MAIN's sign-up, the sysop's key). Every other program
  // runs inside a call.
  bool logged_on = false;
  // The bookkeeping of the call has begun: it runs once, whatever ends
  // the call (the hang-up sequence or the error trap's restart).
  bool call_recorded = false;
  // The program has set auto_pause for its own screens; the caller's own
  // choice waits in saved_auto_pause (force_paging, core/display.h).
  bool paging_forced = false;
  // The error trap's count of error-55 retries in a row, and when the last
  // one was asked for (clock.monotonic()).
  int trap_retries = 0;
  double trap_retry_at = 0;

  // Keys read in one poll and not handled yet: a serial character and a
  // local key can arrive together, and neither is dropped.
  std::deque<Key> pending_keys;
  // The session_start the monotonic call clock was last matched with.
  std::optional<double> clock_anchor;

  // The line editor's and the mailbox's own values (mail library; MAIN,
  // POSTHALL and BALLOTS set some of them before running the editor).
  int editor_line_count = 0;
  int three_line_mode = 0;
  Text replied_mail_file;
  Text replied_message_file;
  int mailbox_owner = 0;

  // The on-screen transfer listing's own values: its two narrowing modes
  // (set by the transfer section) and the records it listed.
  int new_files_mode = 0;
  int search_mode = 0;
  int listed_count = 0;
};

// Whether a caller has logged on: only then may an error take the call to
// a menu or save it.
inline bool caller_logged_on(const Session& s) { return s.program_name != "TARNWAVE" || s.logged_on; }

}  // namespace tw
