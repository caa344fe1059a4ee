// ERROR.LOG's line, one layout for every program of the board: "Error -",
// the board's error number as printed (a blank before a positive one), a
// blank, "at " and the time (hh:mm:ss, 24-hour), " on " and the date
// (mm-dd-yyyy), " - " and the caller (or what the error concerns), " - "
// and the program; any further detail follows on the same line after
// " - "; CR LF ends it.
#pragma once

#include <string>

#include "platform/clock.h"

namespace tw {

std::string error_log_line(const WallTime& now, int number, const std::string& name, const std::string& program,
                           const std::string& detail = {});

}  // namespace tw
