// WAVESORT: rebuilds USERFILE.KEY from USERFILE.DAT in the current
// directory, on the local screen, then removes SORTUF.FLG.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"

namespace tw::utils {

// 0 when the key file is complete and the flag gone; otherwise the reason
// is on the screen and in ERROR.LOG, the flag stays (the next start of
// TARNWAVE tries again) and the result is 1.
int run_wavesort(Console& console, Clock& clock);

}  // namespace tw::utils
