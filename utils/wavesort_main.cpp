// WAVESORT: started afresh by TARNWAVE when SORTUF.FLG exists.
#include "platform/clock.h"
#include "platform/console.h"
#include "utils/restart.h"
#include "utils/wavesort.h"

int main() {
  tw::Console& console = tw::local_console();
  int status = tw::utils::run_wavesort(console, tw::system_clock());
  if (status != 0) {
    console.restore();
    return status;
  }
  return tw::utils::start_tarnwave(console);
}
