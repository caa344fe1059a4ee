// MAIN's arrival: the dispatch on the hand-over code, the call counters,
// the statistics question and the opening bulletin's date rule.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/program.h"
#include "mainmenu/tests/main_fixture.h"

namespace tw::testing {
namespace {

class ArrivalTest : public MainTest {
 protected:
  ArrivalTest() {
    put("STATUS.LOG", s.st.today + "\r\nSomeone\r\n11:00 am\r\n7\r\n5\r\n2\r\n0\r\n0\r\n0\r\n0\r\n30\r\n0\r\n");
  }
  // Takes the line number counted from 1. A file that is too short makes at() throw, which fails
  // the test instead of reading past the end.
  std::string status_line(int k) const { return lines_of("STATUS.LOG").at(static_cast<std::size_t>(k - 1)); }
  // The menu prompt reached: the caller logs off without mail.
  void then_log_off() { answers({"G", "N"}); }
};

// One start of MAIN: the code and access word it is given, the keys typed, and what must be seen,
// counted and reached at the end.
struct EntryCase {
  const char* name;
  int code;
  int access;
  bool posthall;
  std::vector<const char*> answers;
  const char* shows;        // in what the caller saw ("" for nothing)
  int calls_added;
  std::function<bool(const Outcome&)> ends;
  bool welcomed = false;  // also without a call added
};

// The menu loop does not return, so its tests leave by logging off; the log-off screen is the sign
// that the keys were taken as planned. The mail-then-logoff entry ends there too, without the
// menu.
bool at_menu(const Outcome& o) { return o.hang_up(HangUpEntry::LogoffScreen); }

// Combines the prepared status file with GoogleTest's parameter, so that the rows of the table
// each run in a fresh fixture.
class EntryTest : public ArrivalTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryTest, DispatchesOnTheHandOverCode) {
  const EntryCase& c = GetParam();
  s.st.entry_code = c.code;
  s.st.access_word = c.access;
  if (c.posthall) install({"POSTHALL.EXE"});
  // All keys are queued before the run, so their order must follow the order of the prompts. A
  // prompt added to the arrival needs a key here as well.
  for (const char* a : c.answers) caller_types(a);

  const Outcome o = run([&] { run_main_program(s, menu); });

  EXPECT_TRUE(c.ends(o)) << saw();
  // An empty text is found at position 0, so rows with "" pass this check whatever was printed.
  EXPECT_NE(saw().find(c.shows), std::string::npos) << saw();
  const bool welcomed = saw().find("Tarn Wave BBS Welcomes John Smith!") != std::string::npos;
  // The greeting must appear exactly when expected: a missing one fails, and so does one too many.
  EXPECT_EQ(welcomed, c.calls_added == 1 || c.welcomed);
  EXPECT_EQ(status_line(5), std::to_string(5 + c.calls_added));
  EXPECT_EQ(status_line(6), std::to_string(2 + c.calls_added));
  EXPECT_EQ(s.st.entry_code, c.code) << "MAIN never clears the code";
}

// The keys "G", "N" log off at the menu; rows with a leading "N" go through the full arrival and
// decline the statistics first. Rows without keys end in a transfer before anything is asked. Code
// 99 stands for a value MAIN does not know and must act like a fresh start, with the call counted.
const EntryCase kEntries[] = {
    {"Menu", ENTRY_MENU, 1, false, {"G", "N"}, "MAIN MENU > ", 0, at_menu},
    {"MessageAreaWithoutBases", ENTRY_MESSAGE_AREA, 0, true, {"G", "N"}, "Access not authorized.", 0, at_menu},
    {"MessageAreaOffline", ENTRY_MESSAGE_AREA, 2, false, {"G", "N"}, "Sorry, the Message Section is Offline...", 0,
     at_menu},
    {"MessageArea", ENTRY_MESSAGE_AREA, 2, true, {}, "", 0, [](const Outcome& o) { return o.kept("POSTHALL.EXE"); }},
    {"MailThenLogoff", ENTRY_MAIL_THEN_LOGOFF, 1, false, {"\r"}, "Send Email to ", 0, at_menu},
    {"ErrorRecovery", ENTRY_ERROR_RECOVERY, 1, false, {}, "System Error # 0 - System must reset (hang-up) to recover. ",
     0, [](const Outcome& o) {
       // The call is saved first; its bookkeeping starts the board again.
       return o.kind == Outcome::HandOver && o.handover == HandoverKind::HANDOVER_FRESH_START &&
              o.program.ends_with("\\TARNWAVE.EXE");
     }},
    {"HangUp", ENTRY_HANG_UP, 1, false, {}, "", 0, [](const Outcome& o) { return o.hang_up(HangUpEntry::ModemHangUp); }},
    {"FreshStart", ENTRY_NONE, 1, false, {"N", "G", "N"}, "Display User and System Stat's", 1, at_menu},
    // Back from the guest's sign-up: welcomed as the new member, and the
    // phone call, counted when the guest arrived, not counted again.
    {"SignUpCode", ENTRY_SIGN_UP, 1, false, {"N", "G", "N"}, "Checking for Email... ", 0, at_menu, true},
    {"UnknownCode", 99, 1, false, {"N", "G", "N"}, "not found.", 1, at_menu},
};

// The row names become part of the test names, which GoogleTest requires to be unique and free of
// blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Codes, EntryTest, ::testing::ValuesIn(kEntries), CaseName());

TEST_F(ArrivalTest, MenuEntryShowsThePromptFirstAndLeavesStatusAlone) {
  const std::string before = slurp("STATUS.LOG");
  s.st.entry_code = ENTRY_MENU;
  then_log_off();
  EXPECT_TRUE(at_menu(run([&] { start_main_menu(s, menu); })));
  // rfind with position 0 can match only at the very start, so this demands that nothing is
  // printed before the prompt.
  EXPECT_EQ(saw().rfind("\r\n[", 0), 0u) << saw();
  EXPECT_EQ(slurp("STATUS.LOG"), before);
}

TEST_F(ArrivalTest, MailThenLogoffSkipsTheQuestionAndEndsInOrder) {
  s.st.entry_code = ENTRY_MAIL_THEN_LOGOFF;
  // An empty line at the recipient prompt sends no mail, and the log-off must follow without
  // further keys.
  caller_types("\r");
  EXPECT_TRUE(at_menu(run([&] { start_main_menu(s, menu); })));
  EXPECT_EQ(saw().find("Log off - "), std::string::npos);
  EXPECT_EQ(s.st.orderly_logoff, 1);
}

TEST_F(ArrivalTest, ErrorRecoveryIsLogged) {
  s.st.entry_code = ENTRY_ERROR_RECOVERY;
  run([&] { start_main_menu(s, menu); });
  // The entry is checked in two pieces because the time of the error stands between them.
  EXPECT_NE(slurp("ERROR.LOG").find("Error - 0 at "), std::string::npos);
  EXPECT_NE(slurp("ERROR.LOG").find(" - John Smith - MAIN\r\n"), std::string::npos);
}

// Both runs share the same menu object, whose arrived flag is what keeps the second run out of the
// arrival.
TEST_F(ArrivalTest, ResumeAfterTheArrivalCountsTheCallOnce) {
  answers({"N", "G", "N"});
  EXPECT_TRUE(at_menu(run([&] { run_main_program(s, menu); })));
  // The error trap's resume runs the program body again.
  forget_output();
  // Only the menu's keys are queued: a repeated arrival would take the "G" as the answer to its
  // statistics question.
  then_log_off();
  EXPECT_TRUE(at_menu(run([&] { run_main_program(s, menu); })));
  EXPECT_EQ(saw().find("Welcomes"), std::string::npos);
  // 5 became 6 and 2 became 3 in the first run; a second count would show 7 and 4.
  EXPECT_EQ(status_line(5), "6");
  EXPECT_EQ(status_line(6), "3");
}

// Runs the real program loop with a start function that fails. The keys decline the statistics,
// choose the message area, and log off after the failed hand-over has led back to the menu.
TEST_F(ArrivalTest, FailedHandOverResumesAtTheLoopTopOfTheRunningProgram) {
  install({"POSTHALL.EXE", "TARNWAVE.EXE"});
  answers({"N", "A", "G", "N"});
  std::vector<std::string> started;
  ProgramHooks hooks;
  hooks.body = [this](Session& session) { run_main_program(session, menu); };
  // Records the path and reports ENOEXEC, as if the file could not be run, so no process is
  // started.
  const auto exec = [&](const std::string& path, const std::vector<std::string>&, const std::vector<int>&) {
    started.push_back(path);
    return ENOEXEC;
  };
  run_program_loop(s, hooks, exec);
  // An ASSERT, because the next lines index the first two entries and must not run on a shorter
  // list.
  ASSERT_GE(started.size(), 2u);
  EXPECT_NE(started[0].find("POSTHALL.EXE"), std::string::npos);
  EXPECT_NE(started[1].find("TARNWAVE"), std::string::npos) << "the call ended with the log-off";
  EXPECT_EQ(count_of(saw(), "Welcomes"), 1);
  // One prompt before the failed hand-over and one after it, while the greeting above appears
  // once.
  EXPECT_EQ(count_of(saw(), "MAIN MENU > "), 2);
  EXPECT_EQ(status_line(5), "6");
  EXPECT_NE(slurp("ERROR.LOG").find(" - John Smith - MAIN\r\n"), std::string::npos);
}

// The statistics question: the guest gets the screen unasked; No and
// Abort skip it and the forced more-prompt.
struct StatsCase {
  const char* name;
  bool guest;
  const char* answer;
  bool asked, shown;
};

class StatsQuestionTest : public ArrivalTest, public ::testing::WithParamInterface<StatsCase> {};

TEST_P(StatsQuestionTest, AsksAndShows) {
  const StatsCase& c = GetParam();
  if (c.guest) be_guest();
  // The more-prompt depends on this setting, so it is fixed here to make the last check
  // meaningful.
  s.st.auto_pause = 1;
  // The guest's row has an empty answer and queues no key, since he is not asked; a stray key
  // would reach the more-prompt instead.
  if (*c.answer) caller_types(c.answer);
  if (c.shown) caller_types("\r");  // the more-prompt after the screen
  // run_full_arrival is called directly and comes back at the point where the menu would begin,
  // hence Returned and no log-off keys.
  const Outcome o = run([&] { run_full_arrival(s); });
  EXPECT_EQ(o.kind, Outcome::Returned) << saw();
  EXPECT_EQ(saw().find("Display User and System Stat's (Y/n)? > ") != std::string::npos, c.asked);
  EXPECT_EQ(saw().find("Your User Stats: ") != std::string::npos, c.shown);
  EXPECT_EQ(saw().find("More (Y/n)?") != std::string::npos, c.shown);
}

const StatsCase kStatsCases[] = {
    {"Guest", true, "", false, true},
    {"Yes", false, "Y", true, true},
    {"EnterMeansYes", false, "\r", true, true},
    {"No", false, "N", true, false},
    {"Abort", false, "A", true, false},
};

INSTANTIATE_TEST_SUITE_P(Answers, StatsQuestionTest, ::testing::ValuesIn(kStatsCases), CaseName());

// The name is changed after be_guest(), so only its case differs from the known guest's. A
// comparison that minds case would ask him the statistics question.
TEST_F(ArrivalTest, TheGuestIsKnownWhateverTheCaseOfHisName) {
  be_guest();
  s.st.caller_name = "GUEST USER";
  run([&] { run_full_arrival(s); });
  EXPECT_EQ(saw().find("Display User and System Stat's"), std::string::npos);
}

// ---- the opening bulletin ----

std::string dated(const std::string& date) { return std::string(28, '=') + date + " Board news"; }

// The bulletin's text against the caller's last call and number of calls, with the decision
// expected from the two.
struct BulletinCase {
  const char* name;
  std::string bulletin;  // the file; "" for an empty one
  const char* last_call;
  const char* calls;
  bool shown;
};

class BulletinTest : public ArrivalTest, public ::testing::WithParamInterface<BulletinCase> {};

TEST_P(BulletinTest, DateRule) {
  const BulletinCase& c = GetParam();
  // Stored as OB although MAIN asks for "ob", as the missing-file test shows, so the lookup must
  // not depend on case.
  put("OB", c.bulletin);
  s.st.caller_lines[UserLine::LastCallDate] = c.last_call;
  s.st.caller_lines[UserLine::CallCount] = c.calls;
  const Outcome o = run([&] { show_opening_bulletin_on_arrival(s); });
  EXPECT_EQ(o.kind, Outcome::Returned);
  // Thirty blanks are the member's header; the guest's has 26 and would not match.
  EXPECT_EQ(saw().find(std::string(30, ' ') + "Opening Bulletin") != std::string::npos, c.shown) << saw();
  EXPECT_EQ(saw().find("Press SPACE to ABORT - ") != std::string::npos, c.shown);
}

// A bulletin is shown when its date is the day of the last call or later, and on a first call
// regardless. The year rows rule out comparing plain YYMMDD numbers: 2 Jan 00 (102) must count as
// later than 31 Dec 99 (991231), and 31 Dec 99 as earlier than 2 Jan 26. A first line without a
// date, or an empty file, is shown on the first call only.
const BulletinCase kBulletins[] = {
    {"SameDay", dated("15 Mar 92") + "\r\nText\r\n", "15 Mar 92", "5", true},
    {"DayBefore", dated("15 Mar 92") + "\r\n", "14 Mar 92", "5", true},
    {"DayAfter", dated("15 Mar 92") + "\r\n", "16 Mar 92", "5", false},
    {"DayAfterFirstCall", dated("15 Mar 92") + "\r\n", "16 Mar 92", "1", true},
    {"OneDigitDay", dated("5 Mar 92") + "\r\n", "04 Mar 92", "5", true},
    {"OneDigitDayOld", dated("5 Mar 92") + "\r\n", "06 Mar 92", "5", false},
    {"NewYear", dated("02 Jan 27") + "\r\n", "30 Dec 26", "5", true},
    {"NewCentury", dated("02 Jan 00") + "\r\n", "31 Dec 99", "5", true},
    {"LastCentury", dated("31 Dec 99") + "\r\n", "02 Jan 26", "5", false},
    {"ShortFirstLine", "News\r\n", "01 Jan 20", "5", false},
    {"ShortFirstLineFirstCall", "News\r\n", "01 Jan 20", "1", true},
    {"EmptyFile", "", "01 Jan 20", "5", false},
    {"EmptyFileFirstCall", "", "01 Jan 20", "1", true},
};

INSTANTIATE_TEST_SUITE_P(Rule, BulletinTest, ::testing::ValuesIn(kBulletins), CaseName());

TEST_F(ArrivalTest, TheGuestAlwaysSeesTheBulletinWithItsOwnHeader) {
  be_guest();
  put("OB", dated("15 Mar 92") + "\r\nGuest news\r\n");
  // A day after the bulletin's date, which would hide it from a member with earlier calls.
  s.st.caller_lines[UserLine::LastCallDate] = "16 Mar 92";
  run([&] { show_opening_bulletin_on_arrival(s); });
  // The line ends before the blanks make this an exact count of 26; without them a wider margin
  // would match too.
  EXPECT_NE(saw().find("\r\n\r\n" + std::string(26, ' ') + "Opening Bulletin"), std::string::npos);
  EXPECT_NE(saw().find("Guest news"), std::string::npos);
  EXPECT_EQ(saw().find("Press SPACE to ABORT"), std::string::npos);
}

// No bulletin is put in place, so the message must carry the path just as the program put it
// together, in lower case.
TEST_F(ArrivalTest, MissingBulletinNamesTheFileAsBuilt) {
  run([&] { show_opening_bulletin_on_arrival(s); });
  EXPECT_NE(saw().find("\r\n" + dir + "\\ob not found.\r\n"), std::string::npos) << saw();
}

// The padding of 28 characters puts the date at column 29. A one-digit day fills only columns 29
// to 36, so the text may go on after a blank in column 37 or end before it. An unknown month, a
// missing year and a line that is too short all give -1.
TEST(BulletinDate, ColumnsTwentyNineToThirtySeven) {
  const std::string pad(28, ' ');
  EXPECT_EQ(bulletin_date(pad + "15 Mar 92"), 920315);
  EXPECT_EQ(bulletin_date(pad + "15 Mar 92 and more"), 920315);
  EXPECT_EQ(bulletin_date(pad + "5 Mar 92 and more"), 920305);
  EXPECT_EQ(bulletin_date(pad + "5 Dec 26"), 261205);
  EXPECT_EQ(bulletin_date(pad + "15 Foo 92"), -1);
  EXPECT_EQ(bulletin_date(pad + "15 Mar"), -1);
  EXPECT_EQ(bulletin_date(pad), -1);
  EXPECT_EQ(bulletin_date(""), -1);
}

}  // namespace
}  // namespace tw::testing
