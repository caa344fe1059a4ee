// The error trap: every failure with one of the board's error numbers goes
// to handle_system_error, which records it in last_error and resumes next,
// asks for a retry, recovers at the main-menu point (with a line in
// ERROR.LOG) or restarts TARNWAVE.
#pragma once

#include <functional>

#include "core/session.h"

namespace tw {

enum BoardErrorNumber : int {
  ERR_ILLEGAL_FUNCTION = 5,
  ERR_DIVISION_BY_ZERO = 11,
  ERR_INTERNAL = 51,  // an unexpected failure: the run-time's, or an outside program's
  ERR_BAD_FILE_NUMBER = 52,
  ERR_FILE_NOT_FOUND = 53,
  ERR_FILE_ALREADY_OPEN = 55,
  ERR_DEVICE_IO = 57,
  ERR_FILE_EXISTS = 58,
  ERR_INPUT_PAST_END = 62,
  ERR_BAD_RECORD_NUMBER = 63,
  ERR_BAD_FILE_NAME = 64,
  ERR_PERMISSION_DENIED = 70,
  ERR_PATH_ACCESS = 75,
  ERR_BUFFER_OVERFLOW = 69,
  ERR_PATH_NOT_FOUND = 76,
};

enum class TrapResult { ResumeNext, Retry };

// Returns for resume-next and retry; throws for the main-menu point and the
// fatal restart. A failure inside the trap goes straight to the restart.
TrapResult handle_system_error(Session& s, int number);

// The ErrorLogLine for the current time, caller and program, CR LF
// included, with any detail after it; an empty caller_name becomes "TARN"
// first.
Text error_log_line(Session& s, int number, const Text& detail = {});

// Appends one ErrorLogLine to board_dir + "\ERROR.LOG" (created when
// missing). Never raises an error of its own: 0 or the error number.
int append_error_log(Session& s, int number, const Text& detail = {});

// Something the caller wrote could not go on disk (`error`, a full disk
// say): ERROR.LOG is told and the caller reads `not_done` + " The sysop
// has been told."; the call goes on.
void tell_not_written(Session& s, int error, const Text& not_done);

// Runs a file operation under the trap: op returns 0 or the board's error
// number; a retry runs it again, resume-next leaves the number for the
// caller (also in last_error). Returns 0 or that number.
int trapped(Session& s, const std::function<int()>& op);

// How many times in a row the trap retries error 55 before it gives up and
// takes the fatal path.
constexpr int TRAP_RETRY_LIMIT = 3;

}  // namespace tw
