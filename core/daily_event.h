// The daily-event hand-over.
#pragma once

#include "core/session.h"

namespace tw {

// When the configured event file can be opened: the line is made busy
// (port above 0), the screen says so, and NIGHTRUN starts afresh.
// Otherwise (missing, empty setting, any failure to open) TARNWAVE starts
// afresh. Never returns: it throws the HandOverTransfer of start_fresh.
[[noreturn]] void run_daily_event(Session& s);

}  // namespace tw
