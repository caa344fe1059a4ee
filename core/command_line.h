// The sysop's own command lines (the start-up command, the log-on and
// log-off message programs): the first word names a program in the board
// directory, matched without regard to case (the configuration holds these
// items upper-cased), the rest are its arguments for /bin/sh.
#pragma once

#include "core/session.h"

namespace tw {

Text board_command_line(const Session& s, const Text& command);

}  // namespace tw
