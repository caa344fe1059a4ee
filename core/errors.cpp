#include "core/errors.h"


#include "core/config_items.h"
#include "core/control.h"
#include "core/display.h"
#include "core/hangup.h"
#include "core/input.h"
#include "core/modem.h"
#include "core/output.h"
#include "core/program.h"
#include "core/text_util.h"
#include "core/timekeeping.h"
#include "platform/board_files.h"
#include "platform/error_log.h"

namespace tw {

namespace {

// Retries of error 55 further apart than this are not one loop.
constexpr double kRetryWindow = 2.0;

struct TrapGuard {
  Session& s;
  explicit TrapGuard(Session& session) : s(session) { s.in_error_trap = true; }
  ~TrapGuard() { s.in_error_trap = false; }
};

// The board starts again. A caller who has logged on keeps his call: his
// record and the statistics are saved first as the hang-up saves them,
// each step on its own (a failure in one is logged and the rest still
// runs), outside the trap, so that a missing file is no more than that.
[[noreturn]] void restart_board(Session& s) {
  if (caller_logged_on(s)) {
    s.in_error_trap = false;
    s.st.saved_auto_pause = caller_paging_choice(s);
    record_call(s);  // ends in the restart itself once the call is saved
  }
  start_fresh(s, "TARNWAVE.EXE");
}

// A failure inside the trap: no messages and no waits, which may be what
// fails; the line is logged if it can be and the board starts again.
[[noreturn]] void restart_from_inside(Session& s, int number) {
  (void)append_error_log(s, number);
  restart_board(s);
}

[[noreturn]] void fatal_path(Session& s, int number) {
  s.st.scratch_text = s.st.crlf + "System Error #" + number_as_printed(number) + " - " +
                      "System must reset (hang-up) to recover. ";
  print_line(s, s.st.scratch_text + s.st.crlf);
  wait_seconds(s, 5);
  (void)append_error_log(s, number);
  restart_board(s);
}

[[noreturn]] void menu_recovery(Session& s, int number, const char* message, TrapGuard& guard) {
  // TARNWAVE before the log-on has no caller to send to MAIN's menu.
  if (!caller_logged_on(s)) fatal_path(s, number);
  print_line(s, s.st.crlf + message);
  (void)append_error_log(s, number);
  // The main-menu point runs outside the trap: a failure there is an
  // ordinary one.
  guard.s.in_error_trap = false;
  if (s.main_menu_point) s.main_menu_point(s);
  throw ResumeMenuTransfer{};
}

TrapResult dispatch(Session& s, int n, TrapGuard& guard) {
  switch (n) {
    case ERR_FILE_NOT_FOUND:
    case ERR_BAD_FILE_NAME:
      return TrapResult::ResumeNext;
    case ERR_FILE_EXISTS:
      // The failed rename holds nothing open: each routine owns its files.
      return TrapResult::ResumeNext;
    case ERR_FILE_ALREADY_OPEN: {
      double now = s.clock.monotonic();
      if (now - s.trap_retry_at > kRetryWindow) s.trap_retries = 0;
      s.trap_retry_at = now;
      if (++s.trap_retries > TRAP_RETRY_LIMIT) {
        s.trap_retries = 0;
        fatal_path(s, n);
      }
      return TrapResult::Retry;
    }
    case ERR_DEVICE_IO:
      open_modem_port(s);
      return TrapResult::ResumeNext;
    case ERR_BUFFER_OVERFLOW:
      flush_input(s);
      return TrapResult::ResumeNext;
    case ERR_PATH_NOT_FOUND:
      print_line(s, s.st.crlf + "Path not found");
      return TrapResult::ResumeNext;
    case ERR_ILLEGAL_FUNCTION:
      menu_recovery(s, n, "Illegal Function Call error. MAIN MENU recover", guard);
    case ERR_DIVISION_BY_ZERO:
      menu_recovery(s, n, "Division by 0 error. MAIN MENU recover", guard);
    case ERR_BAD_FILE_NUMBER:
      menu_recovery(s, n, "Bad file name/# error. MAIN MENU recover", guard);
    case ERR_INPUT_PAST_END:
      menu_recovery(s, n, "Input Past End Of Line error. MAIN MENU recover", guard);
    case ERR_BAD_RECORD_NUMBER:
      menu_recovery(s, n, "Bad Record Number error. MAIN MENU recover", guard);
    default:
      fatal_path(s, n);
  }
}

}  // namespace

Text error_log_line(Session& s, int number, const Text& detail) {
  if (s.st.caller_name.empty()) s.st.caller_name = "TARN";
  return tw::error_log_line(s.clock.wall(), number, s.st.caller_name, s.program_name, detail);
}

int append_error_log(Session& s, int number, const Text& detail) {
  const Text& dir = board_dir(s.st);
  return files::append(dir.empty() ? Text("ERROR.LOG") : dir + "\\ERROR.LOG", error_log_line(s, number, detail));
}

void tell_not_written(Session& s, int error, const Text& not_done) {
  (void)append_error_log(s, error);
  print_line(s, "\r\n" + bright_red(s) + not_done + " The sysop has been told.");
}

TrapResult handle_system_error(Session& s, int number) {
  if (s.in_error_trap) restart_from_inside(s, number);
  TrapGuard guard(s);
  s.st.last_error = number;
  try {
    return dispatch(s, number, guard);
  } catch (const BoardError& inner) {
    restart_from_inside(s, inner.number);
  }
}

int trapped(Session& s, const std::function<int()>& op) {
  for (;;) {
    int n = op();
    if (n == 0) return 0;
    if (handle_system_error(s, n) == TrapResult::ResumeNext) return n;
  }
}

}  // namespace tw
