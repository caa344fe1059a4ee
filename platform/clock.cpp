#include "platform/clock.h"

namespace tw {

void FakeClock::advance(double seconds) {
  mono += seconds;
  now.seconds += seconds;
  while (now.seconds >= 86400.0) {
    now.seconds -= 86400.0;
    ++now.day;  // calendar roll-over kept simple for tests
  }
}

}  // namespace tw
