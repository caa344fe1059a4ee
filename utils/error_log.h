// ERROR.LOG of the board directory (the current directory) as the batch
// utilities write it: the board's own line, with what the error concerns
// in the name field and the utility's name as the program.
#pragma once

#include <string>

#include "platform/clock.h"

namespace tw::utils {

std::string error_log_line(Clock& clock, int number, const std::string& name, const std::string& program);

}  // namespace tw::utils
