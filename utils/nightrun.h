// NIGHTRUN: runs the sysop's EVENT.BAT from the board directory (the
// current directory) on the local screen.
#pragma once

#include <string>

#include "platform/clock.h"
#include "platform/console.h"

namespace tw::utils {

// The event file as /bin/sh is given it: the file of the current
// directory, never a name looked up on PATH.
std::string event_file();

// Shows the notice and runs the event file as a script of the shell (it
// needs no execute bit) to its end; whatever it does and prints is its
// own. A file that is missing or unreadable, or a script that ends with a
// non-zero status, is logged in ERROR.LOG.
void run_event_file(Console& console, Clock& clock);

}  // namespace tw::utils
