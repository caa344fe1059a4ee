// NIGHTRUN: started afresh by the daily-event hand-over.
#include "platform/console.h"
#include "utils/nightrun.h"
#include "utils/restart.h"

int main() {
  tw::Console& console = tw::local_console();
  tw::utils::run_event_file(console);
  return tw::utils::start_tarnwave(console);
}
