// NIGHTRUN: started afresh by the daily-event hand-over.
#include "platform/clock.h"
#include "platform/console.h"
#include "utils/nightrun.h"
#include "utils/restart.h"

int main() {
  tw::Console& console = tw::local_console();
  tw::utils::run_event_file(console, tw::system_clock());
  return tw::utils::start_tarnwave(console, {tw::utils::EVENT_RAN_ARGUMENT});
}
