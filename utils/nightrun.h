// NIGHTRUN: runs the sysop's EVENT.BAT from the board directory (the
// current directory) on the local screen.
#pragma once

#include <string>

#include "platform/console.h"

namespace tw::utils {

// The command line for /bin/sh: the event file of the current directory,
// never a name looked up on PATH.
std::string event_command();

// Shows the notice and runs the event file to its end; whatever it does
// and prints is its own.
void run_event_file(Console& console);

}  // namespace tw::utils
