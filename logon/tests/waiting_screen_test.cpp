// The waiting screen: the box and its figures, the sysop's mail count, the
// daily event, and what each key or line event starts.
#include <gtest/gtest.h>

#include "core/output.h"
#include "logon/tarnwave.h"
#include "logon/tests/call_fixture.h"

namespace tw {
namespace {

using testing::CallTest;
using testing::Outcome;
using testing::run_to_end;

class WaitingScreen : public CallTest {
 protected:
  Tarnwave tw;
  const Text E = "\x1b[";

  WaitingScreen() {
    local_logon_key(s.st) = "L";
    local_sysop_key(s.st) = "S";
    modem_answer_command(s.st) = "ATA|";
    modem_escape_command(s.st) = "+++";
    line.status = MSR_DSR | MSR_CTS;  // nobody on line yet
    s.st.caller_lines[UserLine::PhoneNumber] = "Keyboard";
  }
  void figures(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) s.st.status_texts[i + 1] = lines[i];
  }
  Outcome wait_for_call() {
    return run_to_end([&] { show_waiting_screen(s, tw); });
  }
  // The start-up's own pass at `start`, then the waiting screen's first
  // pass `busy` seconds later: whether the event is due there.
  bool first_pass_after_start(Tarnwave& t, double start, double busy) {
    clock.set_time_of_day(start);
    refresh_date_text(s);
    daily_event_due(s, t);
    clock.advance(busy);
    refresh_date_text(s);
    return daily_event_due(s, t);
  }
};

struct UsedCase {
  double minutes;
  const char* shown;  // row 5 drops the sign blank
};

class UsedToday : public WaitingScreen, public ::testing::WithParamInterface<UsedCase> {};

TEST_P(UsedToday, Text) {
  EXPECT_EQ(GetParam().shown, used_today_text(s, GetParam().minutes).substr(1));
}

INSTANTIATE_TEST_SUITE_P(Minutes, UsedToday,
                         ::testing::Values(UsedCase{1, "0 hrs 1 min"}, UsedCase{60, "1 hour 0 mins"},
                                           UsedCase{61, "1 hour 1 min"}, UsedCase{119, "1 hour 59 mins"},
                                           UsedCase{120, "2 hrs 0 mins"}, UsedCase{75.4, "1 hour 15 mins"}));

TEST(Usage, ShareOfTheElapsedDay) {
  EXPECT_EQ(" 10%", usage_text(75, 43200));
  EXPECT_EQ(" 100%", usage_text(720, 43200));
  EXPECT_EQ(" 0%", usage_text(5, 0));  // just after midnight
  EXPECT_EQ(" 0%", usage_text(5, 0.4));
}

TEST_F(WaitingScreen, BoxImage) {
  figures({"27 Dec 26", "John Smith", "11:58 am", "12", "1234", "7", "3", "40", "0", "2", "75", "1"});
  s.st.work_lines[50] = "123456789";
  s.st.mailbox_count = 2;
  clock.set_time_of_day(12 * 3600);
  refresh_date_text(s);
  draw_waiting_box(s, tw);
  const std::string& out = sysop_saw();
  const Text v = E + "0;1;33;40m", l = E + "0;1;36;44m";
  const std::vector<Text> rows = {
      E + "0;1;37;44m" + "   27 Dec 26" + Text(10, ' ') + E + "0;1;32;44m" + "Tarn Wave BBS" + E + "0;1;37;44m" +
          Text(8, ' ') + "12:00 pm" + "    " + v,
      l + " Last Caller:" + v + "John Smith" + Text(18, ' ') + v + "3" + l + ":Today Posts " + v + " ",
      l + "  Used Today:" + v + "1 hour 15 mins" + Text(14, ' ') + v + "2" + l + ":Today DL's  " + v + " ",
      l + "   Usage (%):" + v + "10%" + Text(22, ' ') + v + "1234" + l + ":Total Calls " + v + " ",
      l + "    HD Space:" + v + "123456789" + Text(18, ' ') + v + " 2" + l + ":Mail Waiting" + v,
      E + "0;7;37;40m S " + l + " for Sysop Menu" + E + "0;1;33;44m  Waiting for Call " + Text(5, ' ') + E +
          "0;7;37;40m L " + l + " to Log On" + E + "0;1;30;40m",
  };
  for (const Text& r : rows) EXPECT_NE(std::string::npos, out.find(r + "\r\n")) << r;
  EXPECT_NE(std::string::npos, out.find(E + "1;1H\r\n"));
  EXPECT_EQ(20, tw.message_column);  // 0 + 21 - one digit of new users
  EXPECT_EQ("12:00 pm", tw.last_minute_text);
  EXPECT_EQ("hour", s.st.hours_word);
}

TEST_F(WaitingScreen, OverlongFiguresNeverMakeNegativePads) {
  figures({"", Text(40, 'X'), "", "", "", "", Text(12, '9')});
  board_name(s.st) = Text(45, 'B');
  s.st.port_number = 0;
  draw_waiting_box(s, tw);
  EXPECT_NE(std::string::npos, sysop_saw().find(Text(40, 'X') + E + "0;1;33;40m" + Text(12, '9')));
  EXPECT_NE(std::string::npos, sysop_saw().find(" Waiting for User "));
}

// The last caller's name comes from STATUS.LOG as the file holds it:
// nothing in it reaches the sysop's terminal as a request or a reset, and
// the box keeps its width.
TEST_F(WaitingScreen, LastCallerReachesTheBoxFiltered) {
  figures({"27 Dec 26", "Eve\x1b]0;owned\x07 Hack\x1b[6n\x1b" "c", "11:58 am", "12", "1234", "7", "3"});
  draw_waiting_box(s, tw);
  const Text v = E + "0;1;33;40m", l = E + "0;1;36;44m";
  EXPECT_NE(std::string::npos,
            sysop_saw().find(l + " Last Caller:" + v + "Eve Hack" + Text(20, ' ') + v + "3" + l + ":Today Posts "))
      << sysop_saw();
  EXPECT_EQ(std::string::npos, sysop_saw().find("owned"));
  EXPECT_EQ(std::string::npos, sysop_saw().find("6n"));
}

TEST_F(WaitingScreen, SysopMailCountStopsAtTheFirstGap) {
  for (const char* n : {"0000.001", "0000.002", "0000.004", "0001.001"}) put(std::string("MAIL/") + n, "x");
  count_sysop_mail(s);
  EXPECT_EQ(2, s.st.mailbox_count);
  mail_dir(s.st) = dir + "/NO_SUCH_DIR";
  count_sysop_mail(s);
  EXPECT_EQ(0, s.st.mailbox_count);
  EXPECT_EQ(0, s.st.last_error);
}

TEST_F(WaitingScreen, DailyEventOncePerDate) {
  const auto due_at = [&](Tarnwave& t, double seconds) {
    clock.set_time_of_day(seconds);
    refresh_date_text(s);
    return daily_event_due(s, t);
  };
  EXPECT_FALSE(due_at(tw, 86397.0));
  EXPECT_FALSE(due_at(tw, 86398.6));
  EXPECT_TRUE(due_at(tw, 86399.1));

  // A board started again within that last second does not run it twice.
  Tarnwave restarted;
  EXPECT_FALSE(due_at(restarted, 86399.4));
  EXPECT_FALSE(due_at(restarted, 86399.9));

  // Busy from before 23:59:59 until after midnight: it still runs.
  Tarnwave busy;
  EXPECT_FALSE(due_at(busy, 86398.0));
  clock.advance(5);
  refresh_date_text(s);
  EXPECT_TRUE(daily_event_due(s, busy));
}

// The day is the one TARNWAVE started in: a start-up still busy at
// 23:59:59 gives that day its event once, as a quick one would have.
TEST_F(WaitingScreen, StartUpBusyOverMidnightStillRunsTheEventOnce) {
  Tarnwave started_late, started_early, started_after;
  EXPECT_TRUE(first_pass_after_start(started_late, 86399.3, 2.5));   // the waiting screen at 12:00 am
  EXPECT_FALSE(daily_event_due(s, started_late));                   // and only once
  EXPECT_TRUE(first_pass_after_start(started_early, 86397.0, 2.5));  // at 23:59:59.5
  EXPECT_FALSE(first_pass_after_start(started_after, 1.0, 2.5));     // a new day's start: nothing due
}

// The start-up that NIGHTRUN brings back on the stroke of midnight: its
// date text is the old day's, the event test a moment later reads the new
// day, and nothing is owed.
TEST_F(WaitingScreen, EventTestTakesTheDateAndTheSecondFromOneReading) {
  Tarnwave back;
  back.event_ran = true;
  clock.set_time_of_day(86399.9995);
  refresh_date_text(s);
  clock.advance(0.001);
  daily_event_due(s, back);
  clock.advance(2.5);
  refresh_date_text(s);
  EXPECT_FALSE(daily_event_due(s, back));
}

// NIGHTRUN hands back at once after the waiting screen's event, or after
// a call across midnight: neither start owes the event again, and the next
// day's comes at its time.
TEST_F(WaitingScreen, BoardBackFromNightrunRunsNoSecondEvent) {
  for (double start : {86399.3, 3.0}) {
    Tarnwave back;
    back.event_ran = true;
    EXPECT_FALSE(first_pass_after_start(back, start, 2.5)) << start;
    clock.set_time_of_day(86398.0);
    refresh_date_text(s);
    EXPECT_FALSE(daily_event_due(s, back)) << start;
    clock.advance(1.1);
    refresh_date_text(s);
    EXPECT_TRUE(daily_event_due(s, back)) << start;
  }
}

TEST_F(WaitingScreen, ConsoleOnlyBoardIgnoresTheAnswerKeys) {
  s.st.port_number = 0;
  line.type("2\r");
  console.type("?");
  console.press_extended(63);  // F5
  clock.set_time_of_day(86399.0 - 90);
  const Outcome o = wait_for_call();
  EXPECT_TRUE(o.fresh(board_dir(s.st) + "\\TARNWAVE.EXE"));  // the daily event, no event file
  EXPECT_EQ(std::string::npos, sysop_saw().find("CALL ANSWERED"));
}

TEST_F(WaitingScreen, ShutdownKeyEndsTheProgram) {
  console.press_extended(SCAN_ALT_F10);
  EXPECT_EQ(Outcome::Shutdown, wait_for_call().kind);
}

TEST_F(WaitingScreen, LocalLogOnKeyAnswersAtTheKeyboard) {
  console.type("x");  // other keys are dropped
  console.type("L");
  const Outcome o = wait_for_call();
  EXPECT_TRUE(o.hang_up(HangUpEntry::ModemHangUp));  // nobody answers the colour question
  EXPECT_NE(std::string::npos, sysop_saw().find("LOCAL INTERRUPT"));
  EXPECT_NE(std::string::npos, sysop_saw().find("Would you like ANSI Color/Graphics (Y/n)? "));
  EXPECT_EQ(1800, s.st.key_timeout);
  EXPECT_EQ(std::string::npos, caller_saw().find("ATA"));
}

TEST_F(WaitingScreen, RingDigitsAnswerAndStayForTheSpeed) {
  line.type("2\r");
  line.status = MSR_DSR | MSR_CTS | MSR_DCD;
  const Outcome o = wait_for_call();
  EXPECT_TRUE(o.hang_up(HangUpEntry::ModemHangUp));
  EXPECT_NE(std::string::npos, caller_saw().find("+++ATA\r"));
  EXPECT_NE(std::string::npos, sysop_saw().find("CALL ANSWERED"));
  EXPECT_EQ("0300", line_speed(s.st));  // the ring's 2, no connect digits after it
  EXPECT_EQ("Remote", s.st.caller_lines[UserLine::PhoneNumber]);
}

}  // namespace
}  // namespace tw
