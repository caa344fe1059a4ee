// Clock, dates and the time limit.
#include "core/timekeeping.h"

#include "core/stats.h"
#include "core/tests/io_test_support.h"
#include "platform/board_files.h"

namespace tw {
namespace {

using testing::IoTest;
using testing::TempDir;
using namespace std::string_literals;

// The board's directory is a temporary one, so the logs and flag files written by these tests stay
// apart from each other.
class TimeTest : public IoTest {
 protected:
  TempDir dir;
  TimeTest() { board_dir(s.st) = dir.path; }
  // The call began `before` seconds before midnight.
  void call_begins_before_midnight(double before) {
    // The wall time must be set before the call clock starts, because the start of the call is
    // taken from it.
    clock.set_time_of_day(86400 - before);
    start_call_clock(s);
  }
  // A missing file and an empty one both give an empty text, so either fails a comparison with a
  // date.
  std::string first_line(const std::string& name) const {
    auto lines = files::read_lines(dir.file(name));
    return lines && !lines->empty() ? lines->front() : "";
  }
};

// Seconds are cut off, not rounded: 00:05:59 is still 12:05 am, and 23:59:59.9 is still 11:59 pm
// of the same day.
TEST_F(TimeTest, DateAndTimeTexts) {
  struct Case {
    int year, month, day;
    double seconds;
    std::string today, time_now;
  } cases[] = {
      {1992, 1, 3, 12 * 3600 + 5 * 60, "03 Jan 92", "12:05 pm"},
      {2026, 12, 27, 5 * 60 + 59, "27 Dec 26", "12:05 am"},
      {2000, 3, 6, 9 * 3600 + 7 * 60, "06 Mar 00", "09:07 am"},
      {2009, 10, 31, 23 * 3600 + 59 * 60 + 59.9, "31 Oct 09", "11:59 pm"},
      {2010, 7, 14, 13 * 3600, "14 Jul 10", "01:00 pm"},
  };
  for (const auto& c : cases) {
    clock.now = WallTime{c.year, c.month, c.day, c.seconds};
    refresh_date_text(s);
    EXPECT_EQ(s.st.today, c.today);
    EXPECT_EQ(s.st.time_now, c.time_now);
  }
}

// The date is converted in place in the reply. An unknown month counts as 01, so 15 Xyz 01 gives
// 010115. With an empty date the year and day are empty too, and only that 01 is left.
TEST_F(TimeTest, DatesConvertToYymmdd) {
  struct Case {
    std::string date, yymmdd;
  } cases[] = {{"03 Jan 92", "920103"}, {"06 Mar 92", "920306"}, {"31 Dec 99", "991231"},
               {"15 Xyz 01", "010115"}, {"", "01"}};
  for (const auto& c : cases) {
    s.st.reply = c.date;
    convert_date_to_yymmdd(s);
    EXPECT_EQ(s.st.reply, c.yymmdd) << c.date;
  }
}

// Years 80 to 99 belong to the 1900s and 00 to 79 to the 2000s. A plain comparison of the numbers
// would put 991231 after 260101.
TEST_F(TimeTest, YymmddDatesCompareThroughTheCenturyWindow) {
  struct Case {
    long a, b;
    int order;
  } cases[] = {
      {991231, 260101, -1},  // 1999 before 2026
      {260101, 991231, 1},   //
      {791231, 800101, 1},   // 2079 after 1980: the window's two ends
      {991231, 0, -1},       // the last day of 1999, the first of 2000 (00 00 00)
      {920315, 920315, 0},   //
      {920315, 920316, -1},  // within one year as before
      {-1, 800101, -1},      // no date before every date
  };
  for (const auto& c : cases) EXPECT_EQ(compare_yymmdd(c.a, c.b), c.order) << c.a << " " << c.b;
}

TEST_F(TimeTest, EachMidnightIsCarriedOnceAndRollsTheStatistics) {
  // The call starts 600 seconds before midnight and the first update comes 600 after it. The 600
  // up to midnight go into the carry and session_start becomes 0, so the online time is 600 + 600
  // = 1200.
  call_begins_before_midnight(600);
  // The log must exist with the old date before midnight, or there would be nothing to move to
  // YESTRDAY.LOG.
  read_status_log(s);  // today's STATUS.LOG
  clock.advance(1200);
  update_online_seconds(s);
  EXPECT_EQ(s.st.online_seconds, 1200);
  EXPECT_EQ(s.st.session_start, 0);
  EXPECT_EQ(s.st.timer_carry, 600);
  EXPECT_EQ(first_line("YESTRDAY.LOG"), "27 Dec 26");
  EXPECT_EQ(first_line("STATUS.LOG"), "28 Dec 26");

  // The file is removed so that a second roll on the same day would show by its return.
  std::filesystem::remove(dir.file("YESTRDAY.LOG"));
  clock.advance(3600);
  update_online_seconds(s);
  EXPECT_EQ(s.st.online_seconds, 4800);
  EXPECT_EQ(s.st.timer_carry, 600);
  EXPECT_FALSE(dir.has("YESTRDAY.LOG"));  // not rolled again

  // A second midnight adds a whole day to the carry.
  clock.advance(86400);
  // The time of day is again 4200, just as at the last update, so it cannot by itself show that a
  // day has passed. The result still has to contain the full 86400 seconds.
  update_online_seconds(s);
  EXPECT_EQ(s.st.online_seconds, 4800 + 86400);
  EXPECT_EQ(s.st.timer_carry, 600 + 86400);
  EXPECT_EQ(s.st.session_start, 0);
  EXPECT_EQ(first_line("YESTRDAY.LOG"), "28 Dec 26");
}

TEST_F(TimeTest, WallClockChangesDoNotMoveTheCallsSeconds) {
  clock.set_time_of_day(2 * 3600 + 30 * 60);
  start_call_clock(s);
  clock.advance(1800);
  // The wall clock now shows 02:00, earlier than the 02:30 at which the call began. That looks
  // like a midnight but must not be taken for one: the seconds stay 1800 + 600 = 2400.
  clock.set_time_of_day(clock.now.seconds - 3600);  // clocks go back an hour
  clock.advance(600);
  update_online_seconds(s);
  EXPECT_EQ(s.st.online_seconds, 2400);
  EXPECT_NE(s.st.session_start, 0);  // no midnight
  EXPECT_EQ(s.st.timer_carry, 0);
  clock.set_time_of_day(clock.now.seconds + 7200);  // and forward two
  update_online_seconds(s);
  EXPECT_EQ(s.st.online_seconds, 2400);
}

TEST_F(TimeTest, AStartGivenWithoutTheCallClockIsTakenUp) {
  clock.advance(5000);
  // Only session_start is set here, without start_call_clock. The update must count from the given
  // start and drop the 5000 seconds that went before.
  s.st.session_start = clock.now.seconds - 90;  // as a log-on sets it
  update_online_seconds(s);
  EXPECT_EQ(s.st.online_seconds, 90);
  // A fresh state: the seconds follow session_start too.
  Session t{clock, console, line};
  // This session shares the clock but has a state of its own. It takes up its start at the first
  // update and then runs on, from 30 to 40 seconds.
  t.st.session_start = clock.now.seconds - 30;
  update_online_seconds(t);
  EXPECT_EQ(t.st.online_seconds, 30);
  clock.advance(10);
  update_online_seconds(t);
  EXPECT_EQ(t.st.online_seconds, 40);
}

TEST_F(TimeTest, LongCallsNeverOverflow) {
  clock.advance(40 * 86400.0 + 17);
  update_online_seconds(s);
  // This is 3,456,017 seconds, far beyond a 16-bit integer. At least 40 midnights are crossed in a
  // single update.
  EXPECT_EQ(s.st.online_seconds, 40 * 86400 + 17);
  EXPECT_EQ(s.st.session_start, 0);
}

TEST_F(TimeTest, WaitAcrossMidnight) {
  clock.set_time_of_day(86399);
  double mono = clock.mono;
  wait_seconds(s, 3);
  // 86399 + 3 passes the end of the day and comes out as 2. A wait for a time of day of 86402
  // would never end, so the length is checked on the monotonic clock.
  EXPECT_DOUBLE_EQ(clock.now.seconds, 2);
  EXPECT_DOUBLE_EQ(clock.mono - mono, 3);
  wait_seconds(s, 0.5);
  EXPECT_DOUBLE_EQ(clock.mono - mono, 3.5);
}

TEST_F(TimeTest, TimeLimitWarningsAndCutOff) {
  struct Case {
    int seconds, before, access;
    // Texts with an embedded NUL need the s suffix, or they would be cut at the first NUL.
    std::string said;  // to the caller
    int exceeded;
  } cases[] = {
      {55 * 60, 0, 0, "\r\n\0Auto Logoff in 5 minutes.\r\n"s, 0},
      {59 * 60 + 40, 0, 0, "\r\n\0Auto Logoff in 0 minute.\r\n"s, 0},
      {29 * 60, 30, 0, "\r\n\0Auto Logoff in 1 minute.\r\n"s, 0},
      {59 * 60 + 29, 0, 0, "\r\n\0Auto Logoff in 1 minute.\r\n"s, 0},
      {50 * 60, 0, 0, "", 0},
      {61 * 60, 0, 0, "\r\n\0Daily time limit exceeded!\r\n\0\r\n\a\a"s, -1},
      {500 * 60, 0, RIGHT_NO_TIME_LIMIT | 1, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    clear_output();
    start_call_clock(s);
    clock.advance(c.seconds);
    // Earlier minutes count against the same limit: 30 before and 29 now leave 1 of 60.
    s.st.minutes_before = c.before;
    s.st.access_word = c.access;
    // The row that runs over the limit raises this flag, so it is lowered for each row.
    s.st.orderly_logoff = 0;
    double mono = clock.mono;
    check_time_limit(s);
    // The warning rounds to the nearest minute: 31 seconds left are told as 1 minute and 20
    // seconds as 0. With 10 minutes left nothing is said.
    EXPECT_EQ(line.sent, c.said);
    EXPECT_EQ(s.st.time_exceeded, c.exceeded);
    EXPECT_EQ(s.st.orderly_logoff, c.exceeded ? 1 : 0);
    // Only the cut-off takes time, a pause of 3 seconds.
    EXPECT_DOUBLE_EQ(clock.mono - mono, c.exceeded ? 3 : 0);
  }
}

// Unlike the warning, the tag drops the seconds already used: after 35:59 the count is 60 - 35 =
// 25, and after 59:30 it is 1. Time beyond the limit gets a plus sign, and only a count of 1 is
// singular.
TEST_F(TimeTest, TimeLeftTags) {
  struct Case {
    int seconds, limit, ansi;
    std::string tag;
  } cases[] = {
      {35 * 60 + 59, 60, 0, "[25 mins] "}, {59 * 60 + 30, 60, 0, "[1 min] "}, {61 * 60, 60, 0, "[+1 min] "},
      {63 * 60, 60, 0, "[+3 mins] "},      {60 * 60, 60, 0, "[0 mins] "},
      {35 * 60, 60, 1, "\x1b[0;1;37;44m[25 mins]\x1b[0;1;33;40m "},
  };
  for (const auto& c : cases) {
    start_call_clock(s);
    clock.advance(c.seconds);
    s.st.time_limit = c.limit;
    s.st.ansi_mode = c.ansi;
    show_time_left_prefix(s);
    EXPECT_EQ(s.st.prompt_prefix, c.tag) << c.seconds;
  }
}

class NewsTest : public TimeTest {
 protected:
  std::string upgrade_for(const std::string& name, int lines) {
    std::string text;
    for (int n = 1; n <= lines; ++n) {
      std::string v = n == 1 ? name : n == 9 ? "1023" : n == 10 ? "7" : n == 21 ? "90" : "line" + std::to_string(n);
      text += v + "\r\n";
    }
    return text;
  }
  // Old output is cleared first, so each check sees only what this prompt sent.
  void prompt() {
    clear_output();
    show_time_left_prefix(s);
  }
};

TEST_F(NewsTest, AccessUpgradeIsTakenOnlyWhenCompleteAndForTheCaller) {
  struct Case {
    std::string name;
    int lines;
    bool applied;
  } cases[] = {{"JOHN DOE", 27, true},  {"ANN OTHER", 27, false}, {"JOHN DOE", 26, false}, {"JOHN DOE", 3, false},
               // the board's one rule for a name: blanks after it and capitals aside
               {"JOHN DOE  ", 27, true}, {"John Doe", 27, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.lines));
    // Every value is put back for each row, as an accepted upgrade would otherwise make the next
    // refused one look applied.
    s.st.access_word = 1;
    s.st.transfer_access = 0;
    s.st.time_limit = 60;
    s.st.caller_lines[UserLine::MessageLevel] = "1";
    s.st.caller_lines[UserLine::TransferLevel] = "0";
    s.st.caller_lines[UserLine::DailyTimeLimit] = "60";
    s.st.caller_lines[UserLine::Password] = "stored";
    dir.write("UFUPGRAD.DAT", upgrade_for(c.name, c.lines));
    prompt();
    EXPECT_FALSE(dir.has("UFUPGRAD.DAT"));  // gone once read, whoever it names
    EXPECT_EQ(s.st.access_word, c.applied ? 1023 : 1);
    EXPECT_EQ(s.st.transfer_access, c.applied ? 7 : 0);
    EXPECT_EQ(s.st.time_limit, c.applied ? 90 : 60);
    EXPECT_EQ(s.st.caller_lines[UserLine::MessageLevel], c.applied ? "1023" : "1");
    EXPECT_EQ(s.st.caller_lines[UserLine::DailyTimeLimit], c.applied ? "90" : "60");
    EXPECT_EQ(s.st.caller_lines[UserLine::Password], "stored");  // no other line is applied
  }
}

// The sysop's change of the record's limit moves the call's limit by as
// much: the minutes of a chat before it stay uncharged.
TEST_F(NewsTest, AnAccessUpgradeKeepsTheChatMinutesCredited) {
  s.st.access_word = 1;
  s.st.caller_lines[UserLine::MessageLevel] = "1";
  s.st.caller_lines[UserLine::DailyTimeLimit] = "60";
  s.st.time_limit = 60;
  // Brings the online seconds up to date, since the start of the chat is copied from them.
  update_online_seconds(s);
  s.st.chat_start_seconds = s.st.online_seconds;
  clock.advance(20 * 60);
  credit_chat_time(s);
  dir.write("UFUPGRAD.DAT", upgrade_for("JOHN DOE", 27));  // 60 minutes a day become 90
  prompt();
  // The chat of 20 minutes raises the limit from 60 to 80, and the daily limit's step from 60 to
  // 90 adds 30 more: 110. Setting the limit to 90 outright would lose the credit.
  EXPECT_EQ(s.st.time_limit, 110);
  prompt();  // the tag of the prompt after the one that took the change up
  // Twenty of the 110 minutes have passed on the clock, so 90 are left.
  EXPECT_EQ(s.st.prompt_prefix, "[90 mins] ");
}

TEST_F(NewsTest, NewMailNoticeAtThreePrompts) {
  dir.write("NEWMAIL.FLG", "");
  s.st.mailbox_count = 2;
  const std::string notice = "\r\n\0You have NEW mail from SYSOP NAME\r\n\0\r\n"s;
  // The fourth prompt shows that the notice stops after three. The mailbox count rises once for
  // the message, from 2 to 3, and not once per notice.
  for (int n = 1; n <= 4; ++n) {
    prompt();
    EXPECT_EQ(line.sent, n < 4 ? notice : "") << n;
  }
  EXPECT_FALSE(dir.has("NEWMAIL.FLG"));
  EXPECT_EQ(s.st.mailbox_count, 3);
  use_colour();
  // A new flag file starts the notice again after the first round has ended.
  dir.write("NEWMAIL.FLG", "");
  prompt();
  EXPECT_EQ(line.sent, "\r\n\0\x1b[0;1;37;45mYou have NEW mail from SYSOP NAME\x1b[0;1;36;40m\r\n\0\r\n"s);
}

TEST_F(NewsTest, TheSysopLeavesBothFilesForTheNextCaller) {
  s.st.sysop_session = TRUE_FLAG;
  // The name matches the upgrade file, so only the sysop session can be what keeps the file from
  // being taken.
  s.st.caller_name = "SYSOP NAME";
  dir.write("NEWMAIL.FLG", "");
  dir.write("UFUPGRAD.DAT", upgrade_for("SYSOP NAME", 27));
  prompt();
  EXPECT_TRUE(dir.has("NEWMAIL.FLG"));
  EXPECT_TRUE(dir.has("UFUPGRAD.DAT"));
  EXPECT_EQ(line.sent, "");
  EXPECT_EQ(s.st.prompt_prefix, "[60 mins] ");
}

TEST_F(TimeTest, ChatTimeIsCredited) {
  clock.advance(100);
  update_online_seconds(s);
  s.st.chat_start_seconds = s.st.online_seconds;
  s.st.halted_seconds = 20;
  clock.advance(150);
  credit_chat_time(s);
  // The 150 seconds are added to the 20 already halted. They are two and a half minutes, of which
  // the limit gains 2.
  EXPECT_EQ(s.st.halted_seconds, 170);
  EXPECT_EQ(s.st.time_limit, 62);
}

}  // namespace
}  // namespace tw
