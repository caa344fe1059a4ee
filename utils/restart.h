// The end of both batch utilities: TARNWAVE started afresh from the board
// directory (the current directory), with nothing of this program kept.
#pragma once

#include "platform/console.h"

namespace tw::utils {

// Execs ./TARNWAVE (name matched without regard to case). Returns only when
// it cannot be started, after saying so on the screen: the exit status.
int start_tarnwave(Console& console);

}  // namespace tw::utils
