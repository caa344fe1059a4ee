// The end of both batch utilities: TARNWAVE started afresh from the board
// directory (the current directory), with nothing of this program kept.
#pragma once

#include <string>

#include "platform/console.h"

namespace tw::utils {

// What WAVESORT tells TARNWAVE when the key file could not be rebuilt: go
// on the air with the old one, and leave the sort to the next start.
constexpr const char* RESORT_FAILED_ARGUMENT = "/RESORT-FAILED";
// What NIGHTRUN tells TARNWAVE: tonight's event has had its run, so a
// board back within the event's own second does not take it as due again.
constexpr const char* EVENT_RAN_ARGUMENT = "/EVENT-RAN";

// Execs ./TARNWAVE (name matched without regard to case), with `argument`
// when not empty. Returns only when it cannot be started, after saying so
// on the screen: the exit status.
int start_tarnwave(Console& console, const std::string& argument = {});

}  // namespace tw::utils
