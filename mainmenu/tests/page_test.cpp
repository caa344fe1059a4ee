// Paging the sysop: the paging hours against the 24-hour time of day, the
// page limit of a call, and the page itself.
#include <gtest/gtest.h>

#include "mainmenu/tests/main_fixture.h"

namespace tw::testing {
namespace {

constexpr const char* kRefused = "\r\nSorry, Tarn Sysop is not available right now\r\n";

// Seconds since midnight, set half a minute into the given minute: 8:00 becomes 28830. The extra
// 30 seconds show that the hours are compared by whole minutes.
double at(int hours, int minutes) { return hours * 3600.0 + minutes * 60.0 + 30; }

struct WindowCase {
  const char* name;
  const char* start;
  const char* end;
  double now;
  bool allowed;
};

class PageWindowTest : public MainTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PageWindowTest, Hours) {
  const WindowCase& c = GetParam();
  s.st.page_window_start = c.start;
  s.st.page_window_end = c.end;
  clock.set_time_of_day(c.now);
  EXPECT_EQ(run([&] { page_sysop(s); }).kind, Outcome::Returned);
  // The refusal text and the chat request are checked separately, so a refused page must also
  // leave no request behind.
  EXPECT_EQ(saw().find(kRefused) == std::string::npos, c.allowed) << saw();
  EXPECT_EQ(s.st.chat_requested != 0, c.allowed);
}

// Both limits are outside the window: 8:00 is refused and 8:01 allowed, 21:59 allowed and 22:00
// refused. A window whose end is earlier than its start, 2200 to 0200, allows neither 23:00 nor
// 1:00.
const WindowCase kWindows[] = {
    {"AtTheStart", "0800", "2200", at(8, 0), false},
    {"AMinuteLater", "0800", "2200", at(8, 1), true},
    {"LastMinute", "0800", "2200", at(21, 59), true},
    {"AtTheEnd", "0800", "2200", at(22, 0), false},
    {"Afternoon", "1300", "1500", at(14, 15), true},
    {"NightWindowNeverOpens", "2200", "0200", at(23, 0), false},
    {"NightWindowAfterMidnight", "2200", "0200", at(1, 0), false},
};

INSTANTIATE_TEST_SUITE_P(Windows, PageWindowTest, ::testing::ValuesIn(kWindows), CaseName());

TEST_F(MainTest, PageLimitOfThree) {
  page_limit(s.st) = "3";
  const char* notes[] = {"\r\nYou have 2 tries left, then you will be logged off...\r\n",
                         "\r\nYou have 1 try left, then you will be logged off...\r\n",
                         "\r\nOne more time and you will be logged off!\r\n"};
  for (const char* note : notes) {
    // Dropping the output before each page ties every note to its own page.
    forget_output();
    EXPECT_EQ(run([&] { page_sysop(s); }).kind, Outcome::Returned);
    EXPECT_NE(saw().find("\r\nYou may page Tarn Sysop 3 times...\r\n"), std::string::npos) << saw();
    EXPECT_NE(saw().find(note), std::string::npos) << saw();
  }
  forget_output();
  // The limit counts the pages that are let through, so with 3 it is the fourth that ends the
  // call, and the counter stands at 4.
  EXPECT_TRUE(run([&] { page_sysop(s); }).hang_up(HangUpEntry::ModemHangUp));
  EXPECT_EQ(saw(), "\r\nYou were warned!!!  G'bye!\r\n\r\n");
  EXPECT_EQ(s.st.page_count, 4);
}

// With a limit of 1 the first page already carries the last warning and the second ends the call.
TEST_F(MainTest, PageLimitOfOne) {
  page_limit(s.st) = "1";
  run([&] { page_sysop(s); });
  EXPECT_NE(saw().find("\r\nYou may page Tarn Sysop 1 time...\r\n\r\nOne more time and you will be logged off!\r\n"),
            std::string::npos)
      << saw();
  EXPECT_TRUE(run([&] { page_sysop(s); }).hang_up(HangUpEntry::ModemHangUp));
}

TEST_F(MainTest, PageLimitWithoutAValueEndsTheCallAtOnce) {
  for (const char* limit : {"0", "NONE"}) {
    page_limit(s.st) = limit;
    // The first limit's page may have been counted, so the counter goes back to 0 for the second
    // value to be tried as a first page.
    s.st.page_count = 0;
    EXPECT_TRUE(run([&] { page_sysop(s); }).hang_up(HangUpEntry::ModemHangUp)) << limit;
  }
}

// The fixture's setting "NO" turns the limit off, so five pages all go through and the counter is
// never raised.
TEST_F(MainTest, NoLimitCountsNothing) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(run([&] { page_sysop(s); }).kind, Outcome::Returned);
  EXPECT_EQ(s.st.page_count, 0);
  EXPECT_EQ(saw().find("You may page"), std::string::npos);
  EXPECT_EQ(count_of(saw(), "Chat request noted."), 5);
}

TEST_F(MainTest, ThePage) {
  s.st.page_sound = TRUE_FLAG;
  // The fake clock is read before and after, so the five seconds of paging are measured without
  // really waiting.
  const double before = clock.mono;
  run([&] { page_sysop(s); });
  EXPECT_EQ(saw(), "\r\n    Paging Tarn Sysop - Chat request noted.\r\n");
  EXPECT_NE(sysop_saw().find("\r\n" + std::string(22, ' ') + "F1 = CHAT ON - F2 = CHAT OFF\r\n"), std::string::npos);
  EXPECT_NE(sysop_saw().find("!CHAT! "), std::string::npos) << "the status line shows the request";
  EXPECT_EQ(s.st.chat_requested, TRUE_FLAG);
  EXPECT_EQ(console.beeps, 16);
  EXPECT_GE(clock.mono - before, 5.0);
}

TEST_F(MainTest, QuietPage) {
  // The fixture leaves the page sound off, so the same page must make no beep.
  run([&] { page_sysop(s); });
  EXPECT_EQ(console.beeps, 0);
}

}  // namespace
}  // namespace tw::testing
