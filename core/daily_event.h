// The daily-event hand-over.
#pragma once

#include "core/session.h"

namespace tw {

[[noreturn]] void run_daily_event(Session& s);

}  // namespace tw
