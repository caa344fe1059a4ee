// The running program's view of the session: the shared state, the
// program's own name, and the platform it talks through. Every routine of
// the board takes a Session&; tests build one over fakes.
#pragma once

#include <functional>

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
  int new_mail_notice = 0;
  int new_mail_prompts = 0;
  bool in_error_trap = false;
};

}  // namespace tw
