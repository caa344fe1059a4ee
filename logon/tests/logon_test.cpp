// The log-on by name and password: type-ahead, the try counters, the key
// look-up, the minutes used today and the hand-over to MAIN.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "logon/tarnwave.h"
#include "logon/tests/call_fixture.h"

namespace tw {
namespace {

using testing::CallTest;
using testing::Outcome;
using testing::run_to_end;

// The record numbers are fixed by the order below and the tests rely on them: 1 John Smithson, 2
// John Smith, 3 Guest User, 4 Pat Pending, 5 Guess Jones. A new user belongs at the end, or the
// expected numbers shift.
class LogOn : public CallTest {
 protected:
  // Holds the try counters and the typed name and password between calls of log_on, so a test that
  // logs on several times assigns a new one each round.
  Tarnwave tw;

  LogOn() {
    UserRecord pending = user("Pat Pending", "X");
    pending.line(9) = "-1";
    make_user_file({user("John Smithson", "OTHER"), user("John Smith"), user("Guest User", "GUEST"), pending,
                    user("Guess Jones", "GUESS")});
    // The log-on hands over only if MAIN.EXE exists in the board directory; the contents don't
    // matter here, since the hand-over is caught as an exception.
    put("MAIN.EXE", "#!/bin/sh\n");
  }
  // Queues the answers first, because log_on_caller then runs without a break until it returns or
  // throws a transfer, which run_to_end turns into an Outcome.
  Outcome log_on(std::initializer_list<const char*> typed) {
    answers(typed);
    return run_to_end([&] { log_on_caller(s, tw); });
  }
  void change_user(int n, const std::function<void(UserRecord&)>& edit) {
    files::RecordFile f = open_user_file(s);
    UserRecord r;
    read_user_record(f, n, r);
    edit(r);
    write_user_record(s, f, n, r);
  }
};

TEST_F(LogOn, TypeAheadLogsOnWithoutThePasswordPrompt) {
  const Outcome o = log_on({"john smith;secret\r"});
  EXPECT_TRUE(o.kept("MAIN.EXE"));
  EXPECT_EQ("John Smith", s.st.caller_name);
  EXPECT_EQ(2, s.st.caller_record_number);
  // The fixture's record has 5 calls, and the log-on adds this one.
  EXPECT_EQ("6", s.st.caller_lines[UserLine::CallCount]);
  EXPECT_EQ(0, s.st.in_name_prompt);
  EXPECT_EQ(7, s.st.access_word);
  EXPECT_EQ(std::string::npos, caller_saw().find("System Password"));
  // The typed password is echoed as underscores, one for each of the six letters of "secret".
  EXPECT_NE(std::string::npos, caller_saw().find("John Smith;______"));
  // No trace of the password is kept.
  for (const Text& t : {s.st.reply, s.st.scratch_text, s.st.work_text, tw.typed_password})
    EXPECT_EQ(std::string::npos, upper_case_text(t).find("SECRET")) << t;
  EXPECT_TRUE(is_stored_password(s.st.caller_lines[UserLine::Password]));
}

TEST_F(LogOn, PasswordKeptInTheClearByAnOlderFile) {
  UserRecord r = user("John Smith");
  r.line(8) = "Secret";  // written as an older board did, past the hashing writer
  std::string raw;
  // Packs the lines into raw record bytes, so that write() below stores the clear password as it
  // stands.
  ASSERT_TRUE(build_record(r.lines, USER_RECORD_LENGTH, raw));
  ASSERT_EQ(0, open_user_file(s).write(2, raw));
  EXPECT_TRUE(log_on({"John Smith;SECRET\r"}).kept("MAIN.EXE"));
  EXPECT_TRUE(is_stored_password(s.st.caller_lines[UserLine::Password]));  // never carried on in the clear
}

struct TriesCase {
  const char* what;
  std::vector<const char*> typed;
  Outcome::Kind kind;
  // How often "Incorrect!" must appear. For a hang-up it also picks the expected exit: zero means
  // the modem, anything else the good-bye.
  int incorrect;
};

class Tries : public LogOn, public ::testing::WithParamInterface<TriesCase> {};

TEST_P(Tries, Counters) {
  const TriesCase& c = GetParam();
  for (const char* t : c.typed) caller_types(t);
  const Outcome o = run_to_end([&] { log_on_caller(s, tw); });
  EXPECT_EQ(c.kind, o.kind);
  if (c.kind == Outcome::HangUp) {
    // Three wrong passwords end at the good-bye, three refused names at the modem.
    EXPECT_EQ(c.incorrect ? HangUpEntry::Goodbye : HangUpEntry::ModemHangUp, o.entry);
  }
  EXPECT_EQ(c.incorrect, count_of(caller_saw(), "Incorrect!"));
  // Checks both directions: "Access Denied!" must appear at a good-bye hang-up and must be absent
  // otherwise. The kind is tested too because entry holds a default value when no hang-up took
  // place.
  EXPECT_EQ(o.entry == HangUpEntry::Goodbye && c.kind == Outcome::HangUp,
            caller_saw().find("Access Denied!") != std::string::npos);
  // An answer left over would mean that the call ended sooner than the case expects, for instance
  // after two tries instead of three.
  EXPECT_TRUE(clock.answers.empty());
}

// Names and passwords share the allowance: after the refused "Jo", two wrong passwords already end
// the call, so that case expects 2 and not 3. A wrong type-ahead password counts like one given at
// the prompt.
INSTANTIATE_TEST_SUITE_P(
    LogOnTries, Tries,
    ::testing::Values(TriesCase{"wrong_type_ahead_then_right", {"John Smith;bad\r", "secret\r"}, Outcome::HandOver, 1},
                      TriesCase{"three_wrong_with_type_ahead", {"John Smith;bad\r", "bad\r", "Bad2\r"}, Outcome::HangUp, 3},
                      TriesCase{"refused_name_costs_a_password_try", {"Jo\r", "John Smith;bad\r", "bad\r"},
                                Outcome::HangUp, 2},
                      TriesCase{"three_wrong_at_the_prompt", {"John Smith\r", "a\r", "b\r", "c\r"}, Outcome::HangUp, 3},
                      TriesCase{"password_in_any_case", {"John Smith\r", "SeCrEt\r"}, Outcome::HandOver, 0},
                      TriesCase{"three_refused_names", {"Jo\r", "Jo J\r", "Averyverylongfirstname Jones\r"},
                                Outcome::HangUp, 0}),
    [](const auto& tp) { return std::string(tp.param.what); });

// "john smi" begins both names and gets record 2, while "john smiths" can only be the start of
// John Smithson, record 1. The passwords differ, so picking the wrong record would also fail the
// log-on.
TEST_F(LogOn, WholeNameWinsOverALongerOne) {
  struct {
    const char* typed;
    int record;
  } cases[] = {{"john smith;secret\r", 2}, {"john smithson;other\r", 1}, {"john smi;secret\r", 2},
               {"john smiths;other\r", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    tw = Tarnwave{};
    EXPECT_TRUE(log_on({c.typed}).kept("MAIN.EXE"));
    EXPECT_EQ(c.record, s.st.caller_record_number);
  }
}

// From record 10000 the key holds 19 characters and WAVESORT cuts longer
// names: each of two users whose names share the cut logs on as himself.
TEST_F(LogOn, NamesCutToFitTheKeyFileLogOn) {
  // The records in between stay blank; they only push the last two to numbers 10000 and 10001.
  // Both names have 20 characters and become the same 19-character key, CHRISTOPHER LONGNAM, so
  // the key alone can't tell them apart.
  std::vector<UserRecord> users(10001);
  users[0] = user("John Smith");
  users[9999] = user("Christopher Longname", "FIRST");
  users[10000] = user("Christopher Longnamx", "SECOND");
  make_user_file(users);
  const struct {
    const char* typed;
    int record;
  } cases[] = {{"christopher longnamx;second\r", 10001}, {"Christopher Longname;first\r", 10000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    tw = Tarnwave{};
    EXPECT_TRUE(log_on({c.typed}).kept("MAIN.EXE"));
    EXPECT_EQ(c.record, s.st.caller_record_number);
  }
}

struct MinutesCase {
  int record;
  bool called_today;
  int minutes_before;
  const char* line18;
};

class MinutesToday : public LogOn, public ::testing::WithParamInterface<MinutesCase> {};

TEST_P(MinutesToday, FromTheRecord) {
  const MinutesCase& c = GetParam();
  change_user(c.record, [&](UserRecord& r) {
    r.line(12) = c.called_today ? s.st.today : "26 Dec 26";
    r.line(18) = "25";
  });
  // Indexed by record number; the empty entries are records that no case uses.
  const char* typed[] = {"", "John Smithson;other\r", "", "Guest User;guest\r", "", "Guess Jones;guess\r"};
  EXPECT_TRUE(log_on({typed[c.record]}).kept("MAIN.EXE"));
  EXPECT_EQ(c.minutes_before, s.st.minutes_before);
  EXPECT_EQ(c.line18, s.st.caller_lines[UserLine::DailyMinutesUsed]);
}

INSTANTIATE_TEST_SUITE_P(Rules, MinutesToday,
                         ::testing::Values(MinutesCase{1, true, 25, "25"}, MinutesCase{1, false, 0, "0"},
                                           MinutesCase{3, true, 0, "25"},    // the guest
                                           MinutesCase{5, true, 25, "25"}));  // only begins like the guest

TEST_F(LogOn, PendingApplicationIsTurnedAway) {
  // The password is the right one, so it is the level that turns the caller away.
  EXPECT_TRUE(log_on({"pat pending;x\r"}).hang_up(HangUpEntry::Goodbye));
  EXPECT_NE(std::string::npos, caller_saw().find("Your application is pending validation. Please try back later."));
  EXPECT_EQ(std::string::npos, caller_saw().find("System Password"));
}

TEST_F(LogOn, DailyTimeUsedUpHangsUp) {
  change_user(2, [&](UserRecord& r) {
    r.line(12) = s.st.today;
    // One minute over the 60 that the fixture's record allows for a day.
    r.line(18) = "61";
  });
  // Only the name is typed: the refusal must come without a password.
  EXPECT_TRUE(log_on({"John Smith\r"}).hang_up(HangUpEntry::ModemHangUp));
  EXPECT_NE(std::string::npos, caller_saw().find("Daily time limit exceeded!"));
}

TEST_F(LogOn, NoTimeLimitRightGetsThreeHours) {
  // The right is added to the ordinary level 7. The record's own limit stays 60, so the 180 below
  // can't have come from it.
  change_user(2, [](UserRecord& r) { r.line(9) = std::to_string(RIGHT_NO_TIME_LIMIT + 7); });
  EXPECT_TRUE(log_on({"John Smith;secret\r"}).kept("MAIN.EXE"));
  EXPECT_EQ(180, s.st.time_limit);
}

TEST_F(LogOn, NewAndUnknownNamesGoToTheApplication) {
  for (const char* typed : {"new\r", "Mary Major\r"}) {
    SCOPED_TRACE(typed);
    tw = Tarnwave{};
    // Without this the second round could pass on text left by the first.
    forget_output();
    // No to "Wanna Sign Up", no to "Try to log on again".
    EXPECT_TRUE(log_on({typed, "N", "N"}).hang_up(HangUpEntry::Goodbye));
    EXPECT_NE(std::string::npos, caller_saw().find("Wanna Sign Up (Y/n)? "));
    EXPECT_EQ(0, tw.logon_tries);
  }
  // The output was cleared before the last round, so this message belongs to Mary Major and not to
  // "new".
  EXPECT_NE(std::string::npos, caller_saw().find("User not found."));
  EXPECT_EQ("Mary Major", tw.typed_name);
}

TEST_F(LogOn, MissingMainEndsTheCall) {
  std::filesystem::remove(path("MAIN.EXE"));
  EXPECT_TRUE(log_on({"John Smith;secret\r"}).hang_up(HangUpEntry::Goodbye));
  EXPECT_NE(std::string::npos, caller_saw().find("\"MAIN.EXE\" not found."));
  EXPECT_EQ(0, s.st.in_name_prompt);  // the call is recorded
}

TEST_F(LogOn, MainMenuPointBeforeTheLogOnNeverReachesMain) {
  EXPECT_TRUE(run_to_end([&] { return_to_main_menu(s, tw); }).hang_up(HangUpEntry::ModemHangUp));
  // The same call that hung up a moment ago now reaches MAIN; this flag is all that changed.
  s.logged_on = true;
  const Outcome o = run_to_end([&] { return_to_main_menu(s, tw); });
  EXPECT_TRUE(o.kept("MAIN"));
  EXPECT_EQ(ENTRY_MENU, s.st.entry_code);
  // A second return in the same run means MAIN did not start.
  EXPECT_TRUE(run_to_end([&] { return_to_main_menu(s, tw); }).hang_up(HangUpEntry::ModemHangUp));
}

TEST_F(LogOn, ErrorsAfterThePasswordKeepTheCall) {
  // The error handler reaches the menu through this hook, so it must be set before the first trap.
  s.main_menu_point = [this](Session& session) { return_to_main_menu(session, tw); };
  auto trap = [&](int n) { return run_to_end([&] { handle_system_error(s, n); }); };
  const UserRecord before = record(2);
  // At the password prompt: the record is read but the caller has not
  // passed. Neither kind of error leads into MAIN or saves anything.
  take_user_record(s, 2, before);
  s.st.caller_name = "JOHN SMITH";
  // This flag marks a caller who has not passed the password, although his record and name are
  // already in the session.
  s.st.in_name_prompt = TRUE_FLAG;
  // 62 stands for the recoverable errors and 70 for the fatal ones; before the password both must
  // end in the same fresh start.
  for (int n : {62, 70}) {
    SCOPED_TRACE(n);
    EXPECT_TRUE(trap(n).fresh("TARNWAVE.EXE"));
    EXPECT_EQ(before.lines, record(2).lines);
    EXPECT_FALSE(has("STATUS.LOG"));
  }

  // A real log-on replaces the half-finished state set by hand above, so the same two errors now
  // take different ways.
  ASSERT_TRUE(log_on({"John Smith;secret\r"}).kept("MAIN.EXE"));
  // A recoverable error: on to MAIN's menu.
  const Outcome recovered = trap(62);
  EXPECT_TRUE(recovered.kept("MAIN")) << recovered.program;
  EXPECT_EQ(ENTRY_MENU, s.st.entry_code);
  // A fatal one: the call is saved as the hang-up saves it, then the restart.
  clock.advance(5 * 60);
  const Outcome fatal = trap(70);
  EXPECT_TRUE(fatal.fresh(board_dir(s.st) + "\\TARNWAVE.EXE")) << fatal.program;
  const UserRecord saved = record(2);
  EXPECT_EQ(s.st.today, saved.line(12));
  EXPECT_EQ("6", saved.line(13));  // this call counted
  const auto status = lines_of("STATUS.LOG");
  // Stops the test here if the log is too short, since the next line reads its second entry.
  ASSERT_GT(status.size(), 1u);
  EXPECT_EQ("John Smith", status[1]);
}

}  // namespace
}  // namespace tw
