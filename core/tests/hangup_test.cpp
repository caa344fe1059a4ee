// The log-off command and the hang-up sequence: every entry for every kind
// of caller, the CALLER.LOG line, the saved record, the statistics, and the
// endings that must still reach the fresh start.
#include "core/hangup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/stats.h"
#include "logon/tests/call_fixture.h"

namespace tw {
namespace {

using testing::CallTest;
using testing::Outcome;
using testing::run_to_end;

// Sets up four user records, numbered from 1 in the order given: John Smith, Guest User, Tarn
// Sysop, Pat Pending. Tests pass these numbers to caller_on_line and record. SYSOPUF.DAT starts
// empty, so any content later shows that the sequence wrote it.
class HangUpTest : public CallTest {
 protected:
  HangUpTest() {
    make_user_file({user("John Smith"), user("Guest User"), user("Tarn Sysop"), user("Pat Pending")});
    put("SYSOPUF.DAT", "");
  }

  Outcome sequence(HangUpEntry entry) {
    return run_to_end([&] { run_hang_up_sequence(s, entry); });
  }
  // The program expected after a call that saved a record. When nothing was saved the tests expect
  // the bare "TARNWAVE.EXE" instead.
  std::string board_tarnwave() const { return board_dir(s.st) + "\\TARNWAVE.EXE"; }
};

// SysopNameOnly carries the sysop's name without the session flags and must be treated as an
// ordinary user: his own record 3 is written and SYSOPUF.DAT is left alone.
enum class Caller { User, Guest, Sysop, SysopNameOnly, Pending, AtNamePrompt };

struct SequenceCase {
  const char* what;
  HangUpEntry entry;
  Caller caller;
  bool caller_log;
  int saved_record;  // record of USERFILE.DAT written; 0 none
  bool sysop_file;
  bool statistics;
};

class HangUpTable : public HangUpTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(HangUpTable, EntryAndCaller) {
  const SequenceCase& c = GetParam();
  switch (c.caller) {
    case Caller::User: caller_on_line(1, user("John Smith")); break;
    case Caller::Guest: caller_on_line(2, user("Guest User")); break;
    case Caller::SysopNameOnly: caller_on_line(3, user("Tarn Sysop")); break;
    // The flags, not the name, make this the sysop's session. There is no user record number,
    // hence 0, and the data goes to SYSOPUF.DAT.
    case Caller::Sysop:
      caller_on_line(0, user("Tarn Sysop"));
      s.st.sysop_session = TRUE_FLAG;
      s.st.local_session = TRUE_FLAG;
      break;
    // A pending caller gets a line in CALLER.LOG, but neither his record nor the statistics are
    // touched.
    case Caller::Pending:
      caller_on_line(4, user("Pat Pending"));
      s.st.access_word = -1;
      break;
    // A name and record are loaded, yet the caller has not passed the prompt, so nothing at all
    // may be written for him.
    case Caller::AtNamePrompt:
      caller_on_line(1, user("John Smith"));
      s.st.in_name_prompt = TRUE_FLAG;
      break;
  }
  s.st.last_read[1] = 9;
  clock.advance(300);
  const Outcome o = sequence(c.entry);

  const bool recorded = c.saved_record || c.sysop_file;
  EXPECT_TRUE(o.fresh(recorded ? board_tarnwave() : "TARNWAVE.EXE")) << o.program;
  const auto log = lines_of("CALLER.LOG");
  EXPECT_EQ(c.caller_log, !log.empty());
  if (c.caller_log) {
    // Position 0 means that the newest entry starts with the caller's name.
    EXPECT_EQ(0u, log[0].find(s.st.caller_name));
  }
  for (int n = 1; n <= 4; ++n) {
    const UserRecord r = record(n);
    EXPECT_EQ(n == c.saved_record, r.line(12) == s.st.today) << "record " << n;
  }
  EXPECT_EQ(c.sysop_file, !slurp("SYSOPUF.DAT").empty());
  const auto status = lines_of("STATUS.LOG");
  EXPECT_EQ(c.statistics, status.size() > 1 && status[1] == s.st.caller_name);

  // Both sides are joined because the table holds local sessions as well as callers on the line.
  const std::string shown = caller_saw() + sysop_saw();
  // The log-off screen shows elapsed time and goodbye, the Goodbye entry only the goodbye, and a
  // modem hang-up neither.
  EXPECT_EQ(c.entry == HangUpEntry::LogoffScreen, shown.find("Elapsed time is") != std::string::npos);
  EXPECT_EQ(c.entry != HangUpEntry::ModemHangUp, shown.find(goodbye_text(s.st)) != std::string::npos);
}

constexpr auto kScreen = HangUpEntry::LogoffScreen;
constexpr auto kBye = HangUpEntry::Goodbye;
constexpr auto kDrop = HangUpEntry::ModemHangUp;

// Each row's first string becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sequence, HangUpTable,
    ::testing::Values(SequenceCase{"user_logoff", kScreen, Caller::User, true, 1, false, true},
                      SequenceCase{"user_goodbye", kBye, Caller::User, true, 1, false, true},
                      SequenceCase{"user_drop", kDrop, Caller::User, true, 1, false, true},
                      SequenceCase{"guest_logoff", kScreen, Caller::Guest, true, 2, false, true},
                      SequenceCase{"sysop_logoff", kScreen, Caller::Sysop, true, 0, true, true},
                      SequenceCase{"sysop_drop", kDrop, Caller::Sysop, true, 0, true, true},
                      SequenceCase{"sysop_name_only", kDrop, Caller::SysopNameOnly, true, 3, false, true},
                      SequenceCase{"pending_goodbye", kBye, Caller::Pending, true, 0, false, false},
                      SequenceCase{"name_prompt_drop", kDrop, Caller::AtNamePrompt, false, 0, false, false},
                      SequenceCase{"name_prompt_goodbye", kBye, Caller::AtNamePrompt, false, 0, false, false}),
    [](const auto& tp) { return std::string(tp.param.what); });

TEST_F(HangUpTest, CallerLogLineAndMinutes) {
  UserRecord r = user("John Smith");
  caller_on_line(1, r);
  s.st.caller_lines[UserLine::DailyMinutesUsed] = "10";
  // The two totals of 62 come about differently. The log shows the whole call, 62:58 cut to full
  // minutes. The record takes off the 600 halted seconds, leaving 52, and adds the 10 minutes
  // already used that day.
  s.st.halted_seconds = 600;  // ten minutes of chat are not charged
  line.status = 0;                // the caller is gone: a second more for DTR
  clock.advance(62 * 60 + 57);    // 62 minutes 58 seconds at the bookkeeping
  put("CALLER.LOG", "");
  EXPECT_TRUE(sequence(kDrop).fresh(board_tarnwave()));

  const auto log = lines_of("CALLER.LOG");
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(
      "John Smith          "
      "Springfield, IL     "
      "12:00/13:02  27 Dec 26  2400   62",
      log[0]);
  EXPECT_EQ("62", record(1).line(18));  // 10 + 52
  const auto status = lines_of("STATUS.LOG");
  ASSERT_GE(status.size(), 11u);
  EXPECT_EQ("62", status[3]);
  EXPECT_EQ("62", status[10]);
}

TEST_F(HangUpTest, CallerLogKeepsTheNewestLinesAndLongFieldsUnpadded) {
  UserRecord r = user("Bartholomew Longname Jr");
  r.line(3) = "Llanfairpwllgwyngyll";
  r.line(4) = "GB";
  make_user_file({r});
  caller_on_line(1, r);
  // The name has 23 characters; the raised limit keeps it whole. It overruns its 20-column field
  // in the log, so the place follows with no space between, while the city is cut to 16 letters so
  // that it and ", GB" fill 20 columns.
  s.st.user_field_max[UserLine::UserName] = 30;
  std::string old;
  for (int i = 1; i <= 150; ++i) {
    if (i == 3) old += "short line\r\n";
    old += "old caller line number " + std::to_string(i) + " ........\r\n";
  }
  put("CALLER.LOG", old);
  // From 12:00 this is 16 hours 40 minutes, which gives 04:40 on the next day, and 1000 appears in
  // the log as "000".
  clock.advance(1000 * 60);  // a thousand minutes keep their last three digits
  EXPECT_TRUE(sequence(kDrop).fresh(board_tarnwave()));

  const auto log = lines_of("CALLER.LOG");
  ASSERT_EQ(1u + 100u, log.size());  // 101 old lines read, the short one dropped
  EXPECT_EQ("Bartholomew Longname JrLlanfairpwllgwyn, GB12:00/04:40  28 Dec 26  2400  000", log[0]);
  EXPECT_EQ(0u, log[1].find("old caller line number 1 "));
  EXPECT_EQ(0u, log[100].find("old caller line number 100 "));
}

TEST_F(HangUpTest, GuestRecordStartsAfresh) {
  caller_on_line(2, user("GUEST USER"));  // the name in any case is the guest
  s.st.last_read[3] = 44;
  s.st.auto_pause = 0;
  EXPECT_TRUE(sequence(kScreen).fresh(board_tarnwave()));
  const UserRecord r = record(2);
  EXPECT_EQ("1", r.line(19));
  for (int n = 28; n <= 37; ++n) EXPECT_EQ("0", r.line(n));
}

TEST_F(HangUpTest, LineLostDuringTheLogoffScreenKeepsThePagingChoice) {
  std::string cb;
  for (int i = 0; i < 60; ++i) cb += "Thank you for calling the board, line " + std::to_string(i) + "\r\n";
  put("CB", cb);
  caller_on_line(1, user("John Smith"));
  s.st.auto_pause = 1;
  line.status = 0;  // the caller has hung up
  EXPECT_TRUE(sequence(kScreen).fresh(board_tarnwave()));
  // The caller's own paging choice must reach the record even though the log-off screen was broken
  // off.
  EXPECT_EQ("1", record(1).line(19));
  EXPECT_EQ(std::string::npos, caller_saw().find(goodbye_text(s.st)));
  EXPECT_EQ(std::string::npos, caller_saw().find("line 5"));
}

TEST_F(HangUpTest, FailingStepIsLoggedAndTheRestStillRuns) {
  // A directory in the log's place makes the write fail.
  std::filesystem::create_directory(path("CALLER.LOG"));  // cannot be written
  caller_on_line(1, user("John Smith"));
  EXPECT_TRUE(sequence(kBye).fresh(board_tarnwave()));
  EXPECT_EQ(s.st.today, record(1).line(12));
  const std::string errors = slurp("ERROR.LOG");
  // One line end means one entry: the failure is logged once, and the record and statistics steps
  // after it add no errors of their own.
  EXPECT_EQ(1, testing::occurrences(errors, "\r\n")) << errors;
  EXPECT_TRUE(errors.ends_with(" - John Smith - " + s.program_name + " - CALLER.LOG not written\r\n")) << errors;
  const auto status = lines_of("STATUS.LOG");
  ASSERT_GT(status.size(), 1u);
  EXPECT_EQ("John Smith", status[1]);
}

TEST_F(HangUpTest, CallAcrossMidnightRunsTheDailyEvent) {
  for (bool event_file_there : {false, true}) {
    SCOPED_TRACE(event_file_there);
    clock.set_time_of_day(23 * 3600 + 50 * 60);
    // The clock is set before the call is started, because the call is timed from this moment:
    // 23:50 plus 20 minutes ends at 00:10 on a new date.
    start_call_clock(s);
    caller_on_line(1, user("John Smith"));
    event_file(s.st) = path("EVENT.BAT");
    if (event_file_there) put("EVENT.BAT", "echo event\r\n");
    clock.advance(20 * 60);
    const Outcome o = sequence(kDrop);
    // Without an event file the new date alone changes nothing, and the board starts afresh as
    // after any recorded call.
    EXPECT_TRUE(o.fresh(event_file_there ? "NIGHTRUN" : board_tarnwave())) << o.program;
  }
}

// The record's minutes are those of the day on its date: a call across
// midnight leaves the new day only what it spent after midnight, so the
// caller's next call that day is not refused for the day before.
TEST_F(HangUpTest, CallAcrossMidnightSavesTheNewDaysMinutes) {
  const struct {
    const char* what;
    int halted;    // seconds of chat
    const char* saved;
  } cases[] = {
      {"twenty minutes, ten after midnight", 0, "10"},
      {"fifteen minutes of chat are not charged", 15 * 60, "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole date is set, not just the time, because the previous case left the clock on the
    // 28th and the record is dated the 27th.
    clock.now = {2026, 12, 27, 23 * 3600 + 50 * 60};
    start_call_clock(s);
    UserRecord r = user("John Smith");
    r.line(12) = "27 Dec 26";
    // If the old day's minutes were carried over, the first case would save 70 (50 + 20) instead
    // of 10. In the second, 15 of the 20 minutes are halted, so only 5 are charged.
    r.line(18) = "50";  // the 27th's minutes before this call
    caller_on_line(1, r);
    s.st.halted_seconds = c.halted;
    line.status = 0;
    clock.advance(20 * 60);
    (void)sequence(kDrop);
    EXPECT_EQ("28 Dec 26", record(1).line(12));
    EXPECT_EQ(c.saved, record(1).line(18));
  }
}

// Only a new date runs the event: the clock set back an hour in the
// autumn (or on an hour in the spring) during a call is no midnight.
TEST_F(HangUpTest, ClockChangesDuringACallAreNoMidnight) {
  put("EVENT.BAT", "echo event\r\n");
  const struct {
    const char* what;
    double start;      // time of day the call began
    double minutes;    // on line
    double shift;      // the clock change inside the call, in seconds
    bool event;
  } cases[] = {
      {"autumn: 02:50 to 02:10 by the clock", 2 * 3600 + 50 * 60, 20, -3600, false},
      {"spring: 01:50 to 03:10 by the clock", 1 * 3600 + 50 * 60, 20, 3600, false},
      {"autumn change inside a call across midnight", 23 * 3600 + 50 * 60, 4 * 60, -3600, true},
      {"midnight without a change", 23 * 3600 + 50 * 60, 20, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clock.set_time_of_day(c.start);
    start_call_clock(s);
    caller_on_line(1, user("John Smith"));
    event_file(s.st) = path("EVENT.BAT");
    clock.advance(c.minutes * 60);
    // The change is applied after the time on line has passed, so the clock jumps while the length
    // of the call stays the same: 02:50 plus 20 minutes is 03:10, set back to 02:10.
    clock.set_time_of_day(clock.now.seconds + c.shift);
    const Outcome o = sequence(kDrop);
    EXPECT_TRUE(o.fresh(c.event ? "NIGHTRUN" : board_tarnwave())) << o.program;
  }
}

TEST_F(HangUpTest, ModemStringsOnlyWhenTheCarrierStays) {
  modem_escape_command(s.st) = "+++";
  // The bar stands for a carriage return: the line must receive "ATH0" followed by CR.
  modem_hangup_command(s.st) = "ATH0|";
  for (bool carrier_stays : {true, false}) {
    SCOPED_TRACE(carrier_stays);
    forget_output();
    // The fake keeps this status although DTR is dropped, as a modem that ignores DTR would. Only
    // then are the escape and hang-up strings needed.
    line.status = carrier_stays ? (MSR_DCD | MSR_DSR) : 0;
    // Nobody is logged on, so nothing is recorded and the bare program name is expected.
    EXPECT_TRUE(sequence(kDrop).fresh("TARNWAVE.EXE"));
    EXPECT_FALSE(line.dtr_);
    EXPECT_EQ(carrier_stays, caller_saw().find("+++") != std::string::npos);
    EXPECT_EQ(carrier_stays, caller_saw().find("ATH0\r") != std::string::npos);
  }
}

TEST_F(HangUpTest, MessageProgramsRunWhenConfigured) {
  put("LOGONMSG.SH", "#!/bin/sh\necho logon news\n");
  put("LOGOFFMSG.SH", "#!/bin/sh\necho logoff news\n");
  // The scripts are run as programs, so they need execute permission, which a newly written file
  // does not have.
  std::filesystem::permissions(path("LOGONMSG.SH"), std::filesystem::perms::owner_all);
  std::filesystem::permissions(path("LOGOFFMSG.SH"), std::filesystem::perms::owner_all);
  logon_message_program(s.st) = "LOGONMSG.SH";
  logon_message_file(s.st) = "LOGON.MSG";
  logoff_message_program(s.st) = "LOGOFFMSG.SH";
  logoff_message_file(s.st) = "LOGOFF.MSG";
  for (const char* update : {"NO", "YES"}) {
    SCOPED_TRACE(update);
    // Written again in each round, so the text shows whether the program replaced the file or was
    // not run.
    put("LOGON.MSG", "stale\r\n");
    online_update_switch(s.st) = update;  // "NO" holds the letter N
    caller_on_line(1, user("John Smith"));
    // The "NO" round creates this file; left in place, it would make the "YES" round look as if
    // the program had run.
    std::filesystem::remove(path("LOGOFF.MSG"));
    sequence(kDrop);
    const bool ran = std::string(update) == "NO";
    EXPECT_EQ(ran ? "logon news\n" : "stale\r\n", slurp("LOGON.MSG"));
    EXPECT_EQ(ran, has("LOGOFF.MSG"));
  }
}

// One way to leave the board. An empty answer means that nothing is typed, as for the guest and
// the new caller, who are not asked.
struct LogOffCase {
  const char* what;
  const char* answer;
  bool guest;
  bool new_caller;
  bool mail_sent;
  bool resumes_menu;
};

class LogOffCommand : public HangUpTest, public ::testing::WithParamInterface<LogOffCase> {};

TEST_P(LogOffCommand, Answers) {
  const LogOffCase& c = GetParam();
  int mails = 0;
  set_log_off_mail_sender([&](Session& ss) {
    // The sender relies on the recipient being filled in already, so the command must set it to
    // the sysop before calling.
    EXPECT_EQ(sysop_name(ss.st), ss.st.mail_recipient);
    ++mails;
  });
  caller_on_line(c.guest ? 2 : 1, user(c.guest ? "Guest User" : "John Smith"));
  s.st.new_caller = c.new_caller ? TRUE_FLAG : FALSE_FLAG;
  s.st.auto_pause = 1;
  if (*c.answer) caller_types(c.answer);
  const Outcome o = run_to_end([&] { confirm_log_off(s); });
  // The hook outlives the test and refers to the local counter, so it is removed before that goes
  // out of scope.
  set_log_off_mail_sender(nullptr);

  EXPECT_EQ(c.mail_sent ? 1 : 0, mails);
  // Only A goes back to the menu. N and Enter still log off, just without mail, and Y sends the
  // mail first.
  if (c.resumes_menu) {
    EXPECT_EQ(Outcome::ResumeMenu, o.kind);
  } else {
    EXPECT_TRUE(o.hang_up(HangUpEntry::LogoffScreen));
    EXPECT_EQ(1, s.st.orderly_logoff);
    // The paging choice is put aside before the log-off screen, so that it can still be saved with
    // the record afterwards.
    EXPECT_EQ(1, s.st.saved_auto_pause);
  }
  // A guest goes straight to the log-off, while a new caller goes straight to the mail and then
  // logs off.
  const bool asked = !c.guest && !c.new_caller;
  EXPECT_EQ(asked, caller_saw().find("Log off - Are you sure (N/y/abort)? > ") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Answers, LogOffCommand,
                         ::testing::Values(LogOffCase{"abort", "A", false, false, false, true},
                                           LogOffCase{"no", "N", false, false, false, false},
                                           LogOffCase{"enter_is_no", "\r", false, false, false, false},
                                           LogOffCase{"yes_mails_the_sysop", "Y", false, false, true, false},
                                           LogOffCase{"guest_not_asked", "", true, false, false, false},
                                           LogOffCase{"new_caller_leaves_mail", "", false, true, true, false}),
                         [](const auto& tp) { return std::string(tp.param.what); });

}  // namespace
}  // namespace tw
