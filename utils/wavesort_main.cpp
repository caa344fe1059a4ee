// WAVESORT: started afresh by TARNWAVE when SORTUF.FLG exists.
#include "platform/clock.h"
#include "platform/console.h"
#include "utils/restart.h"
#include "utils/wavesort.h"

int main(int argc, char** argv) {
  tw::Console& console = tw::local_console();
  // A key file that cannot be rebuilt (a full disk, an unwritable file)
  // never keeps the board off the air: TARNWAVE goes on with the old one.
  int status = tw::utils::run_wavesort(console, tw::system_clock());
  std::vector<std::string> arguments;
  if (status != 0) arguments.push_back(tw::utils::RESORT_FAILED_ARGUMENT);
  for (const std::string& a : tw::utils::event_ran_from(argc, argv)) arguments.push_back(a);
  return tw::utils::start_tarnwave(console, arguments);
}
