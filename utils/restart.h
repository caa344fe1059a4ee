// The end of both batch utilities: TARNWAVE started afresh from the board
// directory (the current directory), with nothing of this program kept.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace tw::utils {

// What WAVESORT tells TARNWAVE when the key file could not be rebuilt: go
// on the air with the old one, and leave the sort to the next start.
constexpr const char* RESORT_FAILED_ARGUMENT = "/RESORT-FAILED";
// What NIGHTRUN tells TARNWAVE: tonight's event has had its run, so a
// board back within the event's own second does not take it as due again.
constexpr const char* EVENT_RAN_ARGUMENT = "/EVENT-RAN";

// Execs ./TARNWAVE (name matched without regard to case) with `arguments`.
// Returns only when it cannot be started, after saying so on the screen:
// the exit status.
int start_tarnwave(Console& console, const std::vector<std::string>& arguments = {});

// EVENT_RAN_ARGUMENT when it is among a program's arguments: WAVESORT,
// run between NIGHTRUN and TARNWAVE, hands it on.
std::vector<std::string> event_ran_from(int argc, char** argv);

}  // namespace tw::utils
