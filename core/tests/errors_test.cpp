/*
 * Feeds error numbers to handle_system_error and checks where control goes next: back to the
 * failing step, on past it, to the main menu, or out to a fresh start of the program. The first
 * two come back as a return value and the others as exceptions, so trap() folds them into one
 * Outcome that tables can compare. Each result is checked together with its traces in the session,
 * on both screens, in ERROR.LOG and on the fake clock. Further tests cover the retry limit, the
 * trapped() wrapper, a failure inside the trap itself and a caller who has not logged on.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/control.h"
#include "core/tests/foundation_support.h"

namespace tw {
namespace {

using testing::FoundationTest;

class ErrorTrap : public FoundationTest {
 protected:
  // ResumeNext and Retry are returned by the trap; MenuPoint and Restart are thrown. An exception
  // of another type is not caught in trap() and fails the test.
  enum class Outcome { ResumeNext, Retry, MenuPoint, Restart };

  // Runs the trap on n and tells where control went.
  Outcome trap(int n) {
    try {
      return handle_system_error(s, n) == TrapResult::Retry ? Outcome::Retry : Outcome::ResumeNext;
    } catch (const ResumeMenuTransfer&) {
      return Outcome::MenuPoint;
    } catch (const HandOverTransfer& t) {
      EXPECT_EQ(t.program, "TARNWAVE.EXE");
      EXPECT_EQ(t.kind, HandoverKind::HANDOVER_FRESH_START);
      return Outcome::Restart;
    }
  }
};

// The rows fall into groups: silent resume, retry, resume with a message, menu with message and
// log line, and restart. Error 5 is logged and goes to the menu without a pause; error 7 is
// logged, tells both sides that the system must reset, and restarts.
TEST_F(ErrorTrap, EveryClassOfError) {
  struct Case {
    int n;
    Outcome outcome;
    const char* shown;  // on both screens, "" for nothing at all
    bool logged;
  };
  const Case cases[] = {
      {53, Outcome::ResumeNext, "", false},
      {64, Outcome::ResumeNext, "", false},
      {58, Outcome::ResumeNext, "", false},
      {55, Outcome::Retry, "", false},
      {69, Outcome::ResumeNext, "", false},
      {76, Outcome::ResumeNext, "\r\nPath not found", false},
      {5, Outcome::MenuPoint, "\r\nIllegal Function Call error. MAIN MENU recover", true},
      {11, Outcome::MenuPoint, "\r\nDivision by 0 error. MAIN MENU recover", true},
      {52, Outcome::MenuPoint, "\r\nBad file name/# error. MAIN MENU recover", true},
      {62, Outcome::MenuPoint, "\r\nInput Past End Of Line error. MAIN MENU recover", true},
      {63, Outcome::MenuPoint, "\r\nBad Record Number error. MAIN MENU recover", true},
      {7, Outcome::Restart, "\r\nSystem Error # 7 - System must reset (hang-up) to recover. \r\n", true},
      {70, Outcome::Restart, "\r\nSystem Error # 70 - System must reset (hang-up) to recover. \r\n", true},
      {51, Outcome::Restart, "\r\nSystem Error # 51 - System must reset (hang-up) to recover. \r\n", true},
  };
  for (const auto& c : cases) {
    console.output.clear();
    line.sent.clear();
    // An empty log per row means that a line found at its start was written for this error.
    write("ERROR.LOG", "");
    menu_points = 0;
    s.st.last_error = 0;
    double before = clock.mono;
    EXPECT_EQ(trap(c.n), c.outcome) << c.n;
    EXPECT_EQ(s.st.last_error, c.n);
    EXPECT_EQ(menu_points, c.outcome == Outcome::MenuPoint ? 1 : 0) << c.n;
    if (*c.shown) {
      EXPECT_NE(console.output.find(c.shown), std::string::npos) << c.n << ": " << console.output;
      // Only the words are compared on the caller's side: substr(2) drops the leading CR LF and
      // the cut at the next CR drops the ending. "\r\nPath not found" becomes "Path not found".
      std::string words = std::string(c.shown).substr(2);
      words = words.substr(0, words.find('\r'));
      EXPECT_NE(line.sent.find(words), std::string::npos) << c.n << ": " << line.sent;
    } else {
      EXPECT_EQ(console.output, "") << c.n;
      EXPECT_EQ(line.sent, "") << c.n;
    }
    std::string log = read("ERROR.LOG");
    // rfind with position 0 can match only at the very start, so this is a prefix test. An
    // unlogged error must leave the file without such a line.
    EXPECT_EQ(log.rfind("Error - " + std::to_string(c.n) + " at ", 0) == 0, c.logged) << c.n << ": " << log;
    // Only the fatal path pauses, for five seconds.
    EXPECT_DOUBLE_EQ(clock.mono - before, c.outcome == Outcome::Restart ? 5.0 : 0.0) << c.n;
    // The flag has to be cleared on every way out, thrown ones included; left set, it would make
    // the next error count as a failure inside the trap.
    EXPECT_FALSE(s.in_error_trap);
  }
}

TEST_F(ErrorTrap, DeviceErrorReopensThePortAndOverflowDiscardsInput) {
  s.st.port_number = 1;
  line_speed(s.st) = "2400";
  EXPECT_EQ(trap(57), Outcome::ResumeNext);
  EXPECT_EQ(line.opens, 1);
  EXPECT_TRUE(line.is_open());

  line.type("typed ahead");
  console.type("keys");
  // Both sides lose their typed-ahead input, the caller's and the sysop's, and the failing step is
  // then passed over.
  EXPECT_EQ(trap(69), Outcome::ResumeNext);
  EXPECT_EQ(line.bytes_waiting(), 0);
  EXPECT_FALSE(console.key_waiting());
}

TEST_F(ErrorTrap, LogLineByteForByte) {
  // These seconds make 13:05:09.75; the log drops the fraction and writes the date as
  // month-day-year, so 4 March becomes 03-04-2026.
  clock.now = {2026, 3, 4, 13 * 3600 + 5 * 60 + 9.75};
  s.st.caller_name = "";
  // A line already in the file must survive, which shows that the trap appends.
  write("ERROR.LOG", "Error - 53 at 00:00:00 on 01-01-2026 - X - MAIN\r\n");
  // With an empty caller name the trap writes TARN into the session as well as into the log line.
  EXPECT_EQ(trap(5), Outcome::MenuPoint);
  EXPECT_EQ(s.st.caller_name, "TARN");  // nobody on line yet
  s.st.caller_name = "JOHN DOE";
  s.program_name = "POSTHALL";
  EXPECT_EQ(trap(62), Outcome::MenuPoint);
  EXPECT_EQ(read("ERROR.LOG"),
            "Error - 53 at 00:00:00 on 01-01-2026 - X - MAIN\r\n"
            "Error - 5 at 13:05:09 on 03-04-2026 - TARN - MAIN\r\n"
            "Error - 62 at 13:05:09 on 03-04-2026 - JOHN DOE - POSTHALL\r\n");
}

TEST_F(ErrorTrap, RetryOfAFileAlreadyOpenIsBounded) {
  // The clock stands still in this loop, so the retries count as one tight loop and the error
  // after the last allowed one restarts the program.
  for (int i = 0; i < TRAP_RETRY_LIMIT; ++i) EXPECT_EQ(trap(55), Outcome::Retry) << i;
  EXPECT_EQ(trap(55), Outcome::Restart);
  EXPECT_NE(read("ERROR.LOG").find("Error - 55 at"), std::string::npos);
  // Retries far apart are no loop: each is retried.
  for (int i = 0; i < 2 * TRAP_RETRY_LIMIT; ++i) {
    clock.advance(3);
    EXPECT_EQ(trap(55), Outcome::Retry) << i;
  }
}

TEST_F(ErrorTrap, TrappedOperationsRetryAndLeaveTheNumber) {
  int calls = 0;
  // The operation returns an error number or 0. Calls one and two report the file as open and are
  // retried; the third returns 0, which becomes the result.
  EXPECT_EQ(trapped(s, [&] { return ++calls < 3 ? ERR_FILE_ALREADY_OPEN : 0; }), 0);
  EXPECT_EQ(calls, 3);
  calls = 0;
  s.st.last_error = 0;
  // An error in the resume-next group is not tried again: one call, and the number is both
  // returned and left in last_error.
  EXPECT_EQ(trapped(s, [&] { return ++calls, ERR_FILE_NOT_FOUND; }), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(s.st.last_error, ERR_FILE_NOT_FOUND);
}

// A line that fails in every way it can: a failure inside the trap.
class BrokenLine : public FakeSerialLine {
 public:
  void open(const std::string&) override { throw BoardError(ERR_DEVICE_IO); }
  void write(std::string_view) override { throw BoardError(ERR_DEVICE_IO); }
};

// Sets up its own session because the fixture's line is a plain FakeSerialLine that does not fail.
TEST(ErrorTrapInside, AFailureInsideTheTrapGoesStraightToTheRestart) {
  FakeClock clock;
  FakeConsole console;
  BrokenLine line;
  Session s(clock, console, line);
  assign_first_values(s.st);
  s.program_name = "MAIN";
  s.st.port_number = 1;
  char tmpl[] = "/tmp/twtrapXXXXXX";
  std::string dir = mkdtemp(tmpl);
  board_dir(s.st) = dir;
  // 57 cannot reopen the port; 62 cannot print its message to the caller.
  for (int n : {57, 62}) {
    console.output.clear();
    double before = clock.mono;
    try {
      handle_system_error(s, n);
      ADD_FAILURE() << n << " returned";
    } catch (const HandOverTransfer& t) {
      EXPECT_EQ(t.program, "TARNWAVE.EXE");
      EXPECT_EQ(t.kind, HandoverKind::HANDOVER_FRESH_START);
    }
    EXPECT_DOUBLE_EQ(clock.mono, before) << n;  // no second message, no pause
    EXPECT_FALSE(s.in_error_trap);
  }
  std::string log;
  {
    std::ifstream in(dir + "/ERROR.LOG", std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // One line for each of the two errors: the device error raised while handling them adds none of
  // its own.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_EQ(log.rfind("Error - 57 at", 0), 0u);
  std::filesystem::remove_all(dir);

  // Entered again while it runs: the same, without any message.
  s.in_error_trap = true;
  EXPECT_THROW(handle_system_error(s, 5), HandOverTransfer);
}

TEST_F(ErrorTrap, TarnwaveBeforeLogOnNeverReachesMainsMenu) {
  s.program_name = "TARNWAVE";
  s.st.entry_code = ENTRY_NONE;
  // Error 62 goes to the menu elsewhere. Here nobody has logged on, so it takes the restart path,
  // with that path's message and log line.
  EXPECT_EQ(trap(62), Outcome::Restart);
  EXPECT_EQ(menu_points, 0);
  EXPECT_EQ(console.output.find("MAIN MENU recover"), std::string::npos);
  EXPECT_NE(console.output.find("System Error # 62"), std::string::npos);
  EXPECT_NE(read("ERROR.LOG").find("Error - 62 at"), std::string::npos);
  EXPECT_EQ(trap(53), Outcome::ResumeNext);  // resume-next errors go on as everywhere

  // Once the caller has logged on (the password, the guest who came from
  // MAIN's sign-up): MAIN's menu.
  s.logged_on = true;
  EXPECT_EQ(trap(62), Outcome::MenuPoint);
  EXPECT_EQ(menu_points, 1);
}

}  // namespace
}  // namespace tw
