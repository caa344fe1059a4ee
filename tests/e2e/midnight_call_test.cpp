// The daily event at midnight, end to end: a call across midnight, and a
// start-up that runs past it. Their timing is the board's clock at ten
// times the speed, so this binary runs alone (see tests/CMakeLists.txt):
// on a loaded machine a late start-up would miss the moment.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

int lines_starting(const std::string& log, const std::string& head) {
  const auto lines = crlf_lines(log);
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(head); }));
}

class MidnightBoard : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    write_user_file(board, {{.name = "John Smith", .password = "SECRET", .auto_pause = "1"}});
    start();
  }
  virtual void start() = 0;
};

class MidnightScenario : public MidnightBoard {
 protected:
  void start() override {
    // A script of the shell, as the sysop writes it: no execute bit.
    board.write_file("EVENT.BAT", "echo ran >> EVENTRAN.TXT\n");
    StartOptions o;
    o.start_at = "2026-12-27 23:57:00";
    started_ = std::chrono::steady_clock::now();
    start_board(o);
  }
  // Three minutes of the board's clock after its start, at ten times the
  // speed: a loaded machine still answers the call before it.
  std::chrono::steady_clock::time_point midnight() const { return started_ + std::chrono::seconds(18); }
  std::chrono::steady_clock::time_point started_;
};

TEST_F(MidnightScenario, CallAcrossMidnightRunsTheDailyEvent) {
  auto caller = Caller::dial(board.telnet_port());
  ASSERT_TRUE(caller->expect(kColourQuestion, 20));
  ASSERT_LT(std::chrono::steady_clock::now(), midnight()) << "the call was answered after midnight";
  EXPECT_EQ("", board.read_file("EVENTRAN.TXT"));  // not run before the call
  // The call now runs past midnight.
  std::this_thread::sleep_until(midnight() + std::chrono::seconds(1));
  caller->type("N");
  answer(*caller, kNamePrompt, "John Smith;secret\r");
  if (board.has_program("MAIN")) {
    // Dropped only once MAIN has the call: a drop during the password
    // check is a caller who never logged on.
    ASSERT_TRUE(caller->expect("(Y/n)? ", 20));
    caller->drop();
  } else {
    EXPECT_TRUE(caller->hung_up(20));
  }
  EXPECT_TRUE(sysop->expect("Processing daily event file.", 30));
  EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  EXPECT_EQ("ran\n", board.read_file("EVENTRAN.TXT"));
  EXPECT_EQ("", board.read_file("ERROR.LOG"));
  EXPECT_EQ(1, lines_starting(board.read_file("CALLER.LOG"), "John Smith  "));
  // The record is dated the new day and holds only that day's minutes: the
  // minutes before midnight do not shorten the next call of the day.
  const std::string log_line = line_of(board.read_file("CALLER.LOG"), 1);
  ASSERT_GE(log_line.size(), 51u);
  ASSERT_EQ("00:", log_line.substr(46, 3)) << log_line;
  const int minutes_after_midnight = std::stoi(log_line.substr(49, 2));
  const auto record = file_record(board.read_file("USERFILE.DAT"), 1);
  ASSERT_GE(record.size(), 18u);
  EXPECT_EQ("28 Dec 26", record[11]);
  EXPECT_LE(std::stoi(record[17]), minutes_after_midnight + 1) << log_line;
}

// TARNWAVE started seconds before midnight: the day it started in gets its
// event once. From 23:59:55 the start-up runs past midnight (five seconds
// of the board's clock leave a loaded machine half a second to start
// TARNWAVE before midnight; its start-up takes longer than that). From
// 23:59:50 the waiting screen runs it at 23:59:59, and NIGHTRUN, as quick
// as this EVENT.BAT, hands back within that second.
class LateStartScenario : public MidnightBoard, public ::testing::WithParamInterface<const char*> {
 protected:
  void start() override {
    if (auto p = missing_program({"NIGHTRUN"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    board.write_file("EVENT.BAT", "#!/bin/sh\necho ran >> EVENTRAN.TXT\necho The night run speaks to the sysop\n");
    chmod(board.file("EVENT.BAT").c_str(), 0755);
    StartOptions o;
    o.start_at = GetParam();
    start_board(o);
  }
};

// What the batch file prints shows on the sysop's screen, between
// NIGHTRUN's notice and the board's next wait.
TEST_P(LateStartScenario, TheDayStartedInGetsItsDailyEventOnce) {
  EXPECT_TRUE(sysop->expect("Processing daily event file.", 30));
  EXPECT_TRUE(sysop->expect("Processing TARN-Wave event file ...", 30));
  EXPECT_TRUE(sysop->expect("The night run speaks to the sysop", 30));
  EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ("ran\n", board.read_file("EVENTRAN.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Starts, LateStartScenario,
                         ::testing::Values("2026-12-27 23:59:55", "2026-12-27 23:59:50"));

}  // namespace
}  // namespace tw::e2e
