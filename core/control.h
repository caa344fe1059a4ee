// Non-returning operations of the board as typed control transfers: a
// routine deep in a prompt throws one, and the program's loop top or main()
// catches it. They do not derive from std::exception, so no ordinary error
// handler swallows them.
#pragma once

#include <string>
#include <vector>

#include "core/session_state.h"

namespace tw {

struct ControlTransfer {
  virtual ~ControlTransfer() = default;
};

// hand_over / start_fresh: leave this program for another one.
struct HandOverTransfer : ControlTransfer {
  Text program;
  HandoverKind kind = HandoverKind::HANDOVER_KEEP_STATE;
  std::vector<Text> args;  // after the program's name; a fresh start's only message
  HandOverTransfer(Text p, HandoverKind k, std::vector<Text> a = {})
      : program(std::move(p)), kind(k), args(std::move(a)) {}
};

// The three entries of the hang-up sequence, each falling into the next.
enum class HangUpEntry {
  LogoffScreen,  // the log-off command and F9: log-off screen and times
  Goodbye,       // daily limit, three wrong passwords, pending application
  ModemHangUp,   // lost carrier, key time-out, other log-on failures
};

struct HangUpTransfer : ControlTransfer {
  HangUpEntry entry;
  explicit HangUpTransfer(HangUpEntry e) : entry(e) {}
};

// The error trap resumes at the running program's main-menu point.
struct ResumeMenuTransfer : ControlTransfer {};

// Alt-F10 at the local keyboard: files closed, the program ends.
struct ShutdownTransfer : ControlTransfer {};

// A failure with one of the board's error numbers that a routine cannot
// handle in place; the program's loop passes it to handle_system_error.
struct BoardError : ControlTransfer {
  int number;
  explicit BoardError(int n) : number(n) {}
};

}  // namespace tw
