// The end of both batch utilities: TARNWAVE started afresh from the board
// directory (the current directory), with nothing of this program kept.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "utils/arguments.h"

namespace tw::utils {

// Execs ./TARNWAVE (name matched without regard to case) with `arguments`.
// Returns only when it cannot be started, after saying so on the screen:
// the exit status.
int start_tarnwave(Console& console, const std::vector<std::string>& arguments = {});

// EVENT_RAN_ARGUMENT when it is among a program's arguments: WAVESORT,
// run between NIGHTRUN and TARNWAVE, hands it on.
std::vector<std::string> event_ran_from(int argc, char** argv);

}  // namespace tw::utils
