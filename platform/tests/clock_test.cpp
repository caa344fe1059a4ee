/*
 * Checks a fake clock against exact results and the system clock against bounds, since its
 * readings differ from run to run. The fake keeps a calendar time and a monotonic count that must
 * move together. Both clocks are driven through the same sleep and descriptor-wait calls.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tw {
namespace {

TEST(FakeClock, AdvanceRollsTheCalendarOver) {
  struct Case {
    WallTime start;
    double advance;
    WallTime end;
  };
  // Seconds past 86400 carry into the date: 82800 + 7200 = 90000 leaves 3600 on the next day. The
  // last row crosses three midnights.
  const Case cases[] = {
      {{2026, 12, 27, 3600}, 1800.5, {2026, 12, 27, 5400.5}},
      {{2024, 2, 28, 23 * 3600.0}, 7200, {2024, 2, 29, 3600}},   // leap year
      {{2023, 2, 28, 23 * 3600.0}, 7200, {2023, 3, 1, 3600}},
      {{1900, 2, 28, 86399}, 1, {1900, 3, 1, 0}},               // no leap day in 1900
      {{2000, 2, 28, 86399}, 1, {2000, 2, 29, 0}},
      {{2026, 4, 30, 86000}, 400, {2026, 5, 1, 0}},
      {{2026, 12, 31, 86399.75}, 0.5, {2027, 1, 1, 0.25}},      // into the next year
      {{2026, 1, 30, 0}, 3 * 86400.0 + 5, {2026, 2, 2, 5}},     // several days at once
  };
  for (const auto& c : cases) {
    FakeClock clock;
    clock.now = c.start;
    double mono = clock.mono;
    clock.advance(c.advance);
    EXPECT_EQ(clock.now.year, c.end.year);
    EXPECT_EQ(clock.now.month, c.end.month);
    EXPECT_EQ(clock.now.day, c.end.day);
    EXPECT_DOUBLE_EQ(clock.now.seconds, c.end.seconds);
    EXPECT_DOUBLE_EQ(clock.mono, mono + c.advance);
  }
}

TEST(FakeClock, WaitsAndSleepsAdvanceTheClock) {
  FakeClock clock;
  double mono = clock.mono;
  clock.sleep(1.5);
  // Nothing can become readable on -1, so the wait takes its full time: 1.5 + 2.0 = 3.5.
  int fds[] = {-1};
  clock.wait_readable(fds, 2.0);
  EXPECT_DOUBLE_EQ(clock.monotonic(), mono + 3.5);
}

TEST(SystemClock, ReadsLocalTimeAndAMonotonicClock) {
  Clock& c = system_clock();
  WallTime w = c.wall();
  EXPECT_GE(w.year, 2020);
  EXPECT_GE(w.month, 1);
  EXPECT_LE(w.month, 12);
  EXPECT_GE(w.seconds, 0.0);
  EXPECT_LT(w.seconds, 86400.0);
  double a = c.monotonic();
  c.sleep(0.01);
  EXPECT_GT(c.monotonic(), a);
}

TEST(SystemClock, WaitEndsAsSoonAsADescriptorIsReadable) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "k", 1), 1);
  Clock& c = system_clock();
  double start = c.monotonic();
  int fds[] = {-1, p[0]};  // negative descriptors are skipped
  c.wait_readable(fds, 20.0);
  // The byte was in the pipe before the wait began; the wide bound tolerates a slow machine but
  // not a full 20-second wait.
  EXPECT_LT(c.monotonic() - start, 10.0);
  close(p[0]);
  close(p[1]);
}

}  // namespace
}  // namespace tw
