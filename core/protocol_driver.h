// Running the protocol driver (DSZ or GSZ) on the caller's line: the line's
// descriptor is handed to the driver as TW_LINE_FD, with its kind in
// TW_LINE_KIND, for the length of the transfer only.
#pragma once

#include <string>
#include <vector>

#include "core/session.h"

namespace tw {

// argv[0] is the driver's path (resolved in the board directory by the
// caller); the rest are the words of the DriverCommand. Returns the
// driver's exit status, or -1 when it could not be started.
int run_protocol_driver(Session& s, const std::vector<std::string>& argv);

}  // namespace tw
