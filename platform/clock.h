// The clock every program reads: local date and time of day for the texts,
// a monotonic reading for durations (it does not jump when the wall clock
// changes), and waits. Tests use FakeClock.
#pragma once

#include <memory>
#include <span>

namespace tw {

struct WallTime {
  int year = 2000;      // four digits
  int month = 1;        // 1-12
  int day = 1;          // 1-31
  double seconds = 0;   // since local midnight, with fractions (0 <= s < 86400)
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime wall() = 0;
  // Seconds on a system-wide monotonic clock; comparable across exec.
  virtual double monotonic() = 0;
  virtual void sleep(double seconds) = 0;
  // Blocks until one of fds is readable or the timeout passes. A fake
  // clock just advances; descriptors < 0 are skipped.
  virtual void wait_readable(std::span<const int> fds, double timeout) = 0;
};

// The real clock (CLOCK_REALTIME local time, CLOCK_MONOTONIC, poll()).
Clock& system_clock();

class FakeClock : public Clock {
 public:
  WallTime now{2026, 12, 27, 12 * 3600.0};
  double mono = 1000.0;

  WallTime wall() override { return now; }
  double monotonic() override { return mono; }
  void sleep(double seconds) override { advance(seconds); }
  void wait_readable(std::span<const int>, double timeout) override { advance(timeout); }
  // Advances both clocks; the wall clock wraps at midnight into the next day.
  void advance(double seconds);
  void set_time_of_day(double seconds) { now.seconds = seconds; }
};

}  // namespace tw
