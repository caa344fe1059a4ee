/*
 * Reads local time, a monotonic count and waits from the operating system, and gives tests a clock
 * that moves by arithmetic alone. Callers reach the real clock through one shared object, which
 * holds no state and is built on first use. The fake keeps its date and its monotonic count in
 * step, because both move in the same call.
 */
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <vector>

namespace tw {

namespace {

double to_seconds(const timespec& ts) { return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class SystemClock final : public Clock {
 public:
  WallTime wall() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    WallTime w;
    w.year = local.tm_year + 1900;
    w.month = local.tm_mon + 1;
    w.day = local.tm_mday;
    // A leap second reports 60; capping it at 59 keeps 23:59:60 below 86400.
    w.seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + std::min(local.tm_sec, 59) +
                static_cast<double>(ts.tv_nsec) / 1e9;
    return w;
  }

  double monotonic() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return to_seconds(ts);
  }

  void sleep(double seconds) override {
    // Written as a negation so that NaN returns here too, along with zero and negative waits.
    if (!(seconds > 0)) return;
    timespec req{};
    req.tv_sec = static_cast<time_t>(seconds);
    req.tv_nsec = static_cast<long>((seconds - static_cast<double>(req.tv_sec)) * 1e9);
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
  }

  void wait_readable(std::span<const int> fds, double timeout) override {
    std::vector<pollfd> p;
    p.reserve(fds.size());
    for (int fd : fds)
      if (fd >= 0) p.push_back(pollfd{fd, POLLIN, 0});
    if (p.empty()) {
      sleep(timeout);
      return;
    }
    // Rounded up, so 0.0004 s waits 1 ms; rounding down would give 0 and make a waiting loop spin.
    int ms = timeout <= 0 ? 0 : static_cast<int>(std::ceil(timeout * 1000.0));
    // A signal only cuts the wait short; the caller's loop waits again.
    (void)poll(p.data(), p.size(), ms);
  }
};

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : days[(m - 1) % 12];
}

}  // namespace

Clock& system_clock() {
  static SystemClock clock;
  return clock;
}

void FakeClock::advance(double seconds) {
  mono += seconds;
  now.seconds += seconds;
  // One pass per midnight crossed: 31 December at 86390 plus 20 gives 86410, which becomes 10
  // seconds into 1 January of the next year.
  while (now.seconds >= 86400.0) {
    now.seconds -= 86400.0;
    if (++now.day > days_in_month(now.year, now.month)) {
      now.day = 1;
      if (++now.month > 12) {
        now.month = 1;
        ++now.year;
      }
    }
  }
}

}  // namespace tw
