// The batch utilities' public face: the arguments WAVESORT and NIGHTRUN
// start TARNWAVE with. TARNWAVE reads them; nothing else of utils/ is for
// another folder to include.
#pragma once

namespace tw::utils {

// What WAVESORT tells TARNWAVE when the key file could not be rebuilt: go
// on the air with the old one, and leave the sort to the next start.
constexpr const char* RESORT_FAILED_ARGUMENT = "/RESORT-FAILED";
// What NIGHTRUN tells TARNWAVE: tonight's event has had its run, so a
// board back within the event's own second does not take it as due again.
constexpr const char* EVENT_RAN_ARGUMENT = "/EVENT-RAN";

}  // namespace tw::utils
