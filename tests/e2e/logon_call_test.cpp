// TARNWAVE end to end: a new caller signs up and comes back with
// "name;password", three wrong passwords, a line dropped during the
// log-off screen, the local log-on and the sysop key.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/tests/full_disk.h"
#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

const char* const kGoodbye = "Thanks for calling, come back soon!";

int lines_starting(const std::string& log, const std::string& head) {
  const auto lines = crlf_lines(log);
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.starts_with(head); }));
}

class LogonScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    write_user_file(board, {{.name = "John Smith", .password = "SECRET", .auto_pause = "1"}});
    start();
  }
  virtual void start() { start_board(); }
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
};

TEST_F(LogonScenario, NewCallerSignsUpAndLogsOnAgainWithTypeAhead) {
  auto caller = call();
  caller->type("jane doe\r");
  ASSERT_TRUE(caller->expect("User not found."));
  answer(*caller, "Wanna Sign Up (Y/n)? ", "Y");
  answer(*caller, "Join Tarn Wave BBS (Y/n)? ", "Y");
  answer(*caller, "Name      : Jane Doe", "\r");  // the name from the log-on prompt
  fill_in_jane_does_application(*caller);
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

  const auto jane = file_record(board.read_file("USERFILE.DAT"), 2);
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
    const auto john = file_record(board.read_file("USERFILE.DAT"), 1);
    ASSERT_GE(john.size(), 19u);
    EXPECT_EQ("1", john[18]);
    EXPECT_EQ("6", john[12]);
    EXPECT_EQ(1, lines_starting(board.read_file("CALLER.LOG"), "John Smith  "));
  }
  auto next = call();  // the board answers the next call
}

// A caller who sends keys without pause, each of which makes the board
// discard the type-ahead (an invalid menu key, the menu screen shown again,
// a stray key at the more-prompt): the sysop's key still ends the call.
struct FloodCase {
  const char* what;
  const char* flood;  // the caller's key, sent without pause
  enum Where { Menu, MorePrompt, Question } where;  // MAIN's menu, its screen held, its first question
  FKey key;
};

class FloodedCall : public LogonScenario, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(FloodedCall, SysopsKeyEndsTheCallWhileTheFloodLasts) {
  const FloodCase& c = GetParam();
  if (!board.has_program("MAIN")) GTEST_SKIP() << "MAIN is not built";
  if (c.where == FloodCase::MorePrompt) {
    std::string menu;
    for (int i = 1; i <= 60; ++i) menu += "Main menu line " + std::to_string(i) + "\r\n";
    board.write_file("MM", menu);
  }
  std::unique_ptr<Caller> caller;
  if (c.where == FloodCase::Question) {
    caller = log_on("John Smith;secret");
    ASSERT_TRUE(caller->expect(kStatsQuestion, 20));
  } else {
    caller = at_main_menu("John Smith;secret");
  }
  if (c.where == FloodCase::MorePrompt) {
    caller->type("?");
    ASSERT_TRUE(caller->expect("More", 20));
  }
  std::atomic<bool> stop{false}, flooding{true};
  std::thread flood([&] {
    const std::string burst(4096, c.flood[0]);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!stop && std::chrono::steady_clock::now() < until) caller->send_now(burst);
    flooding = false;
  });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  sysop->press(c.key);
  // F9 shows the log-off screen and records the call; F10 starts afresh.
  const bool in_order = c.key == FKey::F9;
  const bool ended = sysop->expect(in_order ? "Elapsed time is" : "Waiting for Call", 30);
  const bool during_flood = flooding;
  stop = true;
  flood.join();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(during_flood) << "the key took effect only once the flood was over";
  if (in_order) EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  EXPECT_EQ(in_order ? 1 : 0, lines_starting(board.read_file("CALLER.LOG"), "John Smith  "));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FloodedCall,
    ::testing::Values(FloodCase{"invalid_menu_key_F9", "~", FloodCase::Menu, FKey::F9},
                      FloodCase{"invalid_menu_key_F10", "~", FloodCase::Menu, FKey::F10},
                      FloodCase{"menu_screen_again_F9", "?", FloodCase::Menu, FKey::F9},
                      FloodCase{"menu_screen_again_F10", "?", FloodCase::Menu, FKey::F10},
                      FloodCase{"at_the_more_prompt_F9", "x", FloodCase::MorePrompt, FKey::F9},
                      FloodCase{"at_a_question_F9", "x", FloodCase::Question, FKey::F9}),
    [](const auto& tp) { return std::string(tp.param.what); });

// A caller whose answer leaves the moment the question's last byte comes
// in: the board must not take it for type-ahead.
TEST_F(LogonScenario, AnswersSentTheMomentTheQuestionArrivesAreTaken) {
  if (!board.has_program("MAIN")) GTEST_SKIP() << "MAIN is not built";
  auto caller = Caller::dial(board.telnet_port());
  caller->answer_when(std::string(kColourQuestion) + "> ", "N");
  ASSERT_TRUE(caller->expect(kNamePrompt, 20));
  caller->answer_when(std::string(kStatsQuestion) + "> ", "N");
  caller->type("John Smith;secret\r");
  EXPECT_TRUE(caller->expect(kMainMenu, 20));
}

TEST_F(LogonScenario, PlusesTypedBetweenPausesNeverHangUpTheCaller) {
  if (!board.has_program("MAIN")) GTEST_SKIP() << "MAIN is not built";
  auto caller = call();
  // The name prompt echoes each key: "+++" between one-second pauses,
  // echoed as it comes, is the caller's text and no escape.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  caller->send_now("+++");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  caller->send_now("\b\b\bJohn Smith;secret\r");
  EXPECT_TRUE(caller->expect("(Y/n)? ", 20));
  EXPECT_EQ("", board.read_file("ERROR.LOG"));
}

TEST_F(LogonScenario, AnImmutableUserFileStillLetsMembersLogOn) {
  if (!board.has_program("MAIN")) GTEST_SKIP() << "MAIN is not built";
  const std::string users = board.file("USERFILE.DAT");
  if (!testing::set_immutable(users, true)) GTEST_SKIP() << "the immutable attribute cannot be set here";
  auto caller = call();
  caller->type("John Smith;secret\r");
  const bool logged_on = caller->expect("(Y/n)? ", 20);
  const std::string seen = caller->out().plain();
  caller->drop();
  EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  testing::set_immutable(users, false);
  EXPECT_TRUE(logged_on);
  EXPECT_EQ(std::string::npos, seen.find("System Error #"));
}

TEST_F(LogonScenario, LocalLogOnStaysAtTheKeyboard) {
  sysop->type("L");
  ASSERT_TRUE(sysop->expect(kColourQuestion, 20));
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
  const auto john = file_record(board.read_file("USERFILE.DAT"), 1);
  ASSERT_GE(john.size(), 13u);
  EXPECT_EQ(0u, john[7].find("$y$"));  // the clear password is stored hashed now
  EXPECT_EQ("6", john[12]);
}

TEST_F(LogonScenario, SysopKeyHandsOverWithTheSysopsRecord) {
  const Member me{.name = "Tarn Sysop", .password = "SYSOPPW", .message_level = "32767", .auto_pause = "1"};
  write_sysop_record(board, me);
  sysop->type("S");
  if (!board.has_program("SYSOP")) {
    // Without the sysop menu the key is refused and the board waits again.
    EXPECT_TRUE(sysop->expect("Invalid command or not available.", 20));
    EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
    EXPECT_EQ(crlf_text(user_lines(me)), board.read_file("SYSOPUF.DAT"));
    return;
  }
  // The sysop menu logs him off through the hang-up sequence, which saves
  // his record where it came from.
  ASSERT_TRUE(sysop->expect("Sysop command > ", 20));
  sysop->type("G");
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));
  const auto saved = crlf_lines(board.read_file("SYSOPUF.DAT"));
  ASSERT_GE(saved.size(), 13u);
  EXPECT_EQ("Tarn Sysop", saved[0]);
  EXPECT_EQ(0u, saved[7].find("$y$"));
  EXPECT_EQ("32767", saved[8]);
  EXPECT_EQ("6", saved[12]);
}

// USERFILE.DAT lost beside its two copies: UFORIG.DAT from before an
// older purge, UF2.DAT the newer.
class LostUserFileScenario : public LogonScenario {
 protected:
  void start() override {
    users = board.read_file("USERFILE.DAT");
    board.write_file("UFORIG.DAT", std::string(512, ' '));
    board.write_file("UF2.DAT", users);
    const struct timespec older[2] = {{700000000, 0}, {700000000, 0}};
    utimensat(AT_FDCWD, board.file("UFORIG.DAT").c_str(), older, 0);
    std::remove(board.file("USERFILE.DAT").c_str());
    sysop = std::make_unique<LocalConsole>(board, "TARNWAVE", options);
  }
  StartOptions options;
  std::string users;
};

TEST_F(LostUserFileScenario, TheSysopReadsWhichCopyCameBackUntilHePressesAKey) {
  ASSERT_TRUE(sysop->expect("USERFILE.DAT was missing: restored from UF2.DAT of ", 20));
  ASSERT_TRUE(sysop->expect("Userfiles deleted since then are back; sign-ups and changes since then are lost."));
  ASSERT_TRUE(sysop->expect("Press any key to go on; the board goes on by itself in 2 minutes."));
  // Half a minute of the board's clock later the notice is still there.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_NE(std::string::npos, sysop->screen().find("restored from UF2.DAT of "));
  EXPECT_EQ(std::string::npos, sysop->out().plain().find("SORTING TARN WAVE USER KEY FILE"));
  sysop->type(" ");
  EXPECT_TRUE(sysop->expect("SORTING TARN WAVE USER KEY FILE", 20));
  ASSERT_TRUE(sysop->expect("Waiting for Call", 20));

  EXPECT_EQ(users, board.read_file("USERFILE.DAT"));
  const auto log = crlf_lines(board.read_file("ERROR.LOG"));
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(0u, log[0].find("Error - 53 at "));
  EXPECT_NE(std::string::npos,
            log[0].find(" - TARN - TARNWAVE - USERFILE.DAT was missing: restored from UF2.DAT of "));
  EXPECT_NE(std::string::npos, log[0].find("Userfiles deleted since then are back"));
  auto caller = call();
  caller->type("John Smith;secret\r");
  if (board.has_program("MAIN")) {
    EXPECT_TRUE(caller->expect("(Y/n)? ", 20));
  } else {
    EXPECT_TRUE(caller->expect("\"MAIN.EXE\" not found.", 20));
  }
  EXPECT_EQ(std::string::npos, caller->out().plain().find("User not found."));
}

// Nobody at the console: the board goes back on the air by itself.
class LostUserFileUnattended : public LostUserFileScenario {
 protected:
  void start() override {
    options.speed = 40;
    LostUserFileScenario::start();
  }
};

TEST_F(LostUserFileUnattended, TheBoardGoesOnByItself) {
  ASSERT_TRUE(sysop->expect("Press any key to go on", 20));
  EXPECT_TRUE(sysop->expect("SORTING TARN WAVE USER KEY FILE", 20));
  EXPECT_TRUE(sysop->expect("Waiting for Call", 20));
  EXPECT_EQ(users, board.read_file("USERFILE.DAT"));
}

// A crash in the middle of a post left its temporary in the base.
class CrashLeftoversScenario : public LogonScenario {
 protected:
  void start() override {
    board.write_file("MSGS/MB3/.MSG00004.twAbC123", "half a post");
    board.write_file("MSGS/MB3/MSG00003", "a post");
    board.write_file("MSGS/MB10/.MSG00001.tw", "the sysop's own");
    start_board();
  }
};

TEST_F(CrashLeftoversScenario, TheStartSweepsThemFromTheMessageBases) {
  EXPECT_NE(0, access(board.file("MSGS/MB3/.MSG00004.twAbC123").c_str(), F_OK));
  EXPECT_EQ(0, access(board.file("MSGS/MB3/MSG00003").c_str(), F_OK));
  EXPECT_EQ(0, access(board.file("MSGS/MB10/.MSG00001.tw").c_str(), F_OK));
}

// A re-sort pending and a key file that cannot be replaced (a directory
// in its place refuses the rename as an unwritable one does).
class FailedSortScenario : public LogonScenario {
 protected:
  void start() override {
    board.write_file("SORTUF.FLG", "");
    std::remove(board.file("USERFILE.KEY").c_str());
    mkdir(board.file("USERFILE.KEY").c_str(), 0755);
    start_board();
  }
};

TEST_F(FailedSortScenario, TheBoardStaysOnTheAirAndTheFlagWaitsForTheNextStart) {
  // start_board saw the waiting screen: WAVESORT did not keep the board off
  // the air, nor did TARNWAVE send it back to WAVESORT.
  EXPECT_NE(std::string::npos, sysop->out().plain().find("USERFILE.KEY is a directory where a data file should be."));
  EXPECT_NE(std::string::npos, sysop->out().plain().find("USERFILE.KEY is not rebuilt; SORTUF.FLG is kept."));
  EXPECT_EQ(0, access(board.file("SORTUF.FLG").c_str(), F_OK));
  EXPECT_EQ(0u, board.read_file("ERROR.LOG").find("Error - 75 at "));
  EXPECT_EQ(1, lines_starting(board.read_file("ERROR.LOG"), "Error -"));
  auto caller = Caller::dial(board.telnet_port());
  EXPECT_TRUE(caller->expect(kColourQuestion, 20));
}

}  // namespace
}  // namespace tw::e2e
