// TARNWAVE end to end: a new caller signs up and comes back with
// "name;password", three wrong passwords, a line dropped during the
// log-off screen, the local log-on, the sysop key and a call across
// midnight with an event file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tests/harness/harness.h"

namespace tw::e2e {
namespace {

const char* const kNamePrompt = "Please enter your first and last name: ";
const char* const kGoodbye = "Thanks for calling, come back soon!";

std::vector<std::string> record_lines(const std::string& name, const std::string& password) {
  std::vector<std::string> l = {name,        "1 Main St", "Springfield", "IL",       "62701",    "217",
                                "555-1234",  password,    "7",           "1",        "N/A",      "01 Jan 26",
                                "5",         "0",         "0",           "0",        "0",        "0",
                                "1",         "0",         "60",          "01 Jan 25", "010170",  "Linux PC",
                                "0",         "0",         "0"};
  for (int k = 0; k < 10; ++k) l.push_back("0");
  return l;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

std::string padded(std::string bytes, std::size_t length) {
  bytes.resize(length, ' ');
  return bytes;
}

// The lines of record n of a user file.
std::vector<std::string> user_file_record(const std::string& file, int n) {
  std::vector<std::string> lines;
  std::string rec = file.substr(static_cast<std::size_t>(n - 1) * 512, 512);
  std::size_t at = 0;
  for (std::size_t end; (end = rec.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(rec.substr(at, end - at));
  return lines;
}

int lines_starting(const std::string& log, const std::string& head) {
  int n = 0;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find("\r\n", at);
    if (log.compare(at, head.size(), head) == 0) ++n;
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return n;
}

class LogonScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!board.has_program("TARNWAVE")) GTEST_SKIP() << "TARNWAVE is not built";
    // One member, his password kept in the clear as an older user file
    // holds it; the board stores it hashed at his next save.
    board.write_file("USERFILE.DAT", padded(joined(record_lines("John Smith", "SECRET")), 512));
    board.write_file("USERFILE.KEY", padded("JOHN SMITH\r\n 1 \r\n", 30));
    start();
  }
  virtual void start() {
    sysop = std::make_unique<LocalConsole>(board, "TARNWAVE");
    ASSERT_TRUE(sysop->expect("Waiting for Call", 20));
  }
  // A caller answered, without colour, at the name prompt.
  std::unique_ptr<Caller> call() {
    auto caller = Caller::dial(board.telnet_port());
    EXPECT_TRUE(caller->expect("Would you like ANSI Color/Graphics (Y/n)? ", 20));
    caller->type("N");
    EXPECT_TRUE(caller->expect(kNamePrompt));
    return caller;
  }
  // The hand-over to MAIN at the end of a good log-on: until MAIN is built
  // its existence test ends the call.
  void handed_to_main(Caller& caller) {
    if (board.has_program("MAIN")) {
      caller.drop();
    } else {
      EXPECT_TRUE(caller.expect("\"MAIN.EXE\" not found."));
      EXPECT_TRUE(caller.expect(kGoodbye));
      EXPECT_TRUE(caller.hung_up(20));
    }
    EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  }
  void answer(Caller& caller, const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(caller.expect(prompt)) << prompt;
    caller.type(keys);
  }

  BoardDir board;
  std::unique_ptr<LocalConsole> sysop;
};

TEST_F(LogonScenario, NewCallerSignsUpAndLogsOnAgainWithTypeAhead) {
  auto caller = call();
  caller->type("jane doe\r");
  ASSERT_TRUE(caller->expect("User not found."));
  answer(*caller, "Wanna Sign Up (Y/n)? ", "Y");
  answer(*caller, "Join Tarn Wave BBS (Y/n)? ", "Y");
  answer(*caller, "Name      : Jane Doe", "\r");  // the name from the log-on prompt
  answer(*caller, "Address   : ", "12 oak lane\r");
  answer(*caller, "City      : ", "springfield\r");
  answer(*caller, "State     : ", "il\r");
  answer(*caller, "Zip Code  : ", "62701\r");
  answer(*caller, "Area Code : ", "217\r");
  answer(*caller, "Phone     : ", "5551234\r");
  answer(*caller, "Password  : ", "secret99\r");
  answer(*caller, "Birthday  : ", "010190\r");
  answer(*caller, "Enter number that best describes your computer...", "2\r");
  ASSERT_TRUE(caller->expect("Here's what you've entered:"));
  answer(*caller, "Is this data correct (Y/n)? ", "Y");
  ASSERT_TRUE(caller->expect("Adding you to system userfiles."));
  handed_to_main(*caller);

  // The next start re-sorted the key file: the name is found now.
  caller = call();
  caller->type("Jane Doe;secret99\r");
  handed_to_main(*caller);
  EXPECT_EQ(std::string::npos, caller->out().plain().find("System Password"));
  EXPECT_EQ(std::string::npos, caller->out().plain().find("ecret99"));

  const auto jane = user_file_record(board.read_file("USERFILE.DAT"), 2);
  ASSERT_GE(jane.size(), 24u);
  EXPECT_EQ("Jane Doe", jane[0]);
  EXPECT_EQ("555-1234", jane[6]);
  EXPECT_EQ(0u, jane[7].find("$y$"));
  EXPECT_EQ("2", jane[12]);  // two calls
  EXPECT_EQ("Linux PC", jane[23]);
  EXPECT_EQ(2, lines_starting(board.read_file("CALLER.LOG"), "Jane Doe    "));
}

TEST_F(LogonScenario, ThreeWrongPasswords) {
  auto caller = call();
  caller->type("John Smith\r");
  for (const char* wrong : {"guess1\r", "guess2\r", "guess3\r"}) {
    answer(*caller, "System Password > ", wrong);
    ASSERT_TRUE(caller->expect("Incorrect!"));
  }
  EXPECT_TRUE(caller->expect("Access Denied!"));
  EXPECT_TRUE(caller->expect(kGoodbye));
  EXPECT_TRUE(caller->hung_up(20));
  EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  EXPECT_EQ("", board.read_file("CALLER.LOG"));  // nobody logged on
}

TEST_F(LogonScenario, LineDroppedDuringTheLogoffScreen) {
  std::string cb;
  for (int i = 1; i <= 3000; ++i) cb += "Good-bye screen line " + std::to_string(i) + " of the board's log-off\r\n";
  board.write_file("CB", cb);
  auto caller = call();
  const bool main_built = board.has_program("MAIN");
  if (main_built) {
    // Logged on and at MAIN's first question: the sysop ends the call in order.
    caller->type("John Smith;secret\r");
    ASSERT_TRUE(caller->expect("(Y/n)? ", 20));
  } else {
    caller->type("John Smith\r");
    ASSERT_TRUE(caller->expect("System Password > "));
  }
  sysop->press(FKey::F9);
  ASSERT_TRUE(caller->expect("Good-bye screen line 1 ", 20));
  caller->drop();
  EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  EXPECT_EQ("", board.read_file("ERROR.LOG"));
  EXPECT_EQ(std::string::npos, sysop->out().plain().find("Elapsed time is"));
  if (main_built) {
    // The log-off screen switched paging off; the saved choice is the caller's.
    const auto john = user_file_record(board.read_file("USERFILE.DAT"), 1);
    ASSERT_GE(john.size(), 19u);
    EXPECT_EQ("1", john[18]);
    EXPECT_EQ("6", john[12]);
    EXPECT_EQ(1, lines_starting(board.read_file("CALLER.LOG"), "John Smith  "));
  }
  auto next = call();  // the board answers the next call
}

TEST_F(LogonScenario, LocalLogOnStaysAtTheKeyboard) {
  sysop->type("L");
  ASSERT_TRUE(sysop->expect("Would you like ANSI Color/Graphics (Y/n)? ", 20));
  sysop->type("N");
  ASSERT_TRUE(sysop->expect(kNamePrompt, 20));
  sysop->type("John Smith;secret\r");
  if (board.has_program("MAIN")) {
    ASSERT_TRUE(sysop->expect("(Y/n)? ", 20));
    sysop->press(FKey::F9);
    ASSERT_TRUE(sysop->expect("Elapsed time is", 20));
  } else {
    ASSERT_TRUE(sysop->expect("\"MAIN.EXE\" not found."));
  }
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));
  EXPECT_EQ("2400\r\n", board.read_file("BAUD.DAT"));
  EXPECT_EQ(1, lines_starting(board.read_file("CALLER.LOG"), "John Smith  "));
  const auto john = user_file_record(board.read_file("USERFILE.DAT"), 1);
  ASSERT_GE(john.size(), 13u);
  EXPECT_EQ(0u, john[7].find("$y$"));  // the clear password is stored hashed now
  EXPECT_EQ("6", john[12]);
}

TEST_F(LogonScenario, SysopKeyHandsOverWithTheSysopsRecord) {
  std::vector<std::string> me = record_lines("Tarn Sysop", "SYSOPPW");
  me[8] = "32767";
  board.write_file("SYSOPUF.DAT", joined(me));
  sysop->type("S");
  if (!board.has_program("SYSOP")) {
    // Without the sysop menu the key is refused and the board waits again.
    EXPECT_TRUE(sysop->expect("Invalid command or not available.", 20));
    EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
    EXPECT_EQ(joined(me), board.read_file("SYSOPUF.DAT"));
    return;
  }
  // The sysop menu logs him off through the hang-up sequence, which saves
  // his record where it came from.
  ASSERT_TRUE(sysop->expect("Sysop command > ", 20));
  sysop->type("G");
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));
  const auto saved = user_file_record(padded(board.read_file("SYSOPUF.DAT"), 512), 1);
  ASSERT_GE(saved.size(), 13u);
  EXPECT_EQ("Tarn Sysop", saved[0]);
  EXPECT_EQ(0u, saved[7].find("$y$"));
  EXPECT_EQ("32767", saved[8]);
  EXPECT_EQ("6", saved[12]);
}

class MidnightScenario : public LogonScenario {
 protected:
  void start() override {
    board.write_file("EVENT.BAT", "#!/bin/sh\necho ran >> EVENTRAN.TXT\n");
    chmod(board.file("EVENT.BAT").c_str(), 0755);
    StartOptions o;
    o.start_at = "2026-12-27 23:58:40";
    sysop = std::make_unique<LocalConsole>(board, "TARNWAVE", o);
    ASSERT_TRUE(sysop->expect("Waiting for Call", 20));
  }
};

TEST_F(MidnightScenario, CallAcrossMidnightRunsTheDailyEvent) {
  auto caller = Caller::dial(board.telnet_port());
  ASSERT_TRUE(caller->expect("Would you like ANSI Color/Graphics (Y/n)? ", 20));
  EXPECT_EQ("", board.read_file("EVENTRAN.TXT"));  // not run before the call
  // Eighty seconds of the board's clock: the call now runs past midnight.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  caller->type("N");
  answer(*caller, kNamePrompt, "John Smith;secret\r");
  if (board.has_program("MAIN")) {
    caller->drop();
  } else {
    EXPECT_TRUE(caller->hung_up(20));
  }
  EXPECT_TRUE(sysop->expect("Processing daily event file.", 30));
  EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  EXPECT_EQ("ran\n", board.read_file("EVENTRAN.TXT"));
  EXPECT_EQ(1, lines_starting(board.read_file("CALLER.LOG"), "John Smith  "));
}

}  // namespace
}  // namespace tw::e2e
