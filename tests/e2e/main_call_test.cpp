// MAIN end to end: a member's call from the arrival to the log-off
// (feedback to the sysop, the graffiti wall, a page), the sysop reading
// the letter in his own session, and the guest signing up with J.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

class MainScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    // Two members who pause every page, and the sysop's own record.
    write_user_file(board, {{.name = "John Smith", .password = "SECRET", .auto_pause = "1"},
                            {.name = "Guest User", .password = "GUEST", .message_level = "1", .auto_pause = "1"}});
    write_sysop_record(board,
                       {.name = "Tarn Sysop", .password = "SYSOPPW", .message_level = "32767", .auto_pause = "1"});
  }
  // TARNWAVE at noon, inside the paging hours, its clock `speed` times
  // faster. The sysop's keys wait for a quiet screen, which the online
  // clock of a call leaves only at a slower pace.
  void start(double speed) {
    StartOptions o;
    o.start_at = "2026-12-27 12:00:00";
    o.speed = speed;
    start_board(o);
  }
};

TEST_F(MainScenario, MemberCallsAndTheSysopReadsHisFeedback) {
  start(5);
  auto caller = log_on("John Smith;secret");
  ASSERT_TRUE(caller->expect("Tarn Wave BBS Welcomes John Smith!", 20));
  answer(*caller, "Display User and System Stat's (Y/n)? ", "Y");
  ASSERT_TRUE(caller->expect("Your User Stats: "));
  answer(*caller, "More - press ENTER", " ");
  ASSERT_TRUE(caller->expect("Checking for Email... "));
  ASSERT_TRUE(caller->expect("No Email this time."));
  ASSERT_TRUE(caller->expect("Opening Bulletin"));
  ASSERT_TRUE(caller->expect("27 Dec 26"));

  // Feedback by the sysop's name.
  answer(*caller, kMainMenu, "E");
  answer(*caller, "Send Email to > ", "Tarn Sysop\r");
  ASSERT_TRUE(caller->expect("Tarn Sysop last called on 01 Jan 26 and has 0 messages."));
  answer(*caller, "Subj: Feedback", "hello sysop\r");
  answer(*caller, "Correct (Y/n/abort)? ", "Y");
  answer(*caller, "1  : ", "Nice board you have.\r");
  answer(*caller, "2  : ", "\r");
  answer(*caller, "LINE EDITOR > ", "S");
  ASSERT_TRUE(caller->expect("Feedback sent."));

  answer(*caller, kMainMenu, "W");
  answer(*caller, "[V]iew, [S]cribble, [M]ain Menu? ", "S");
  ASSERT_TRUE(caller->expect("3 line input limit."));
  answer(*caller, "1  : ", "Kilroy was here\r");
  answer(*caller, "2  : ", "\r");
  answer(*caller, "LINE EDITOR > ", "S");
  answer(*caller, "[V]iew, [S]cribble, [M]ain Menu? ", "V");
  ASSERT_TRUE(caller->expect("Kilroy was here"));
  answer(*caller, "[V]iew, [S]cribble, [M]ain Menu? ", "M");

  answer(*caller, kMainMenu, "!");
  ASSERT_TRUE(caller->expect("You may page Tarn Sysop 3 times..."));
  ASSERT_TRUE(caller->expect("You have 2 tries left, then you will be logged off..."));
  ASSERT_TRUE(caller->expect("Paging Tarn Sysop - "));
  EXPECT_TRUE(sysop->expect("F1 = CHAT ON - F2 = CHAT OFF"));
  ASSERT_TRUE(caller->expect("Chat request noted.", 20));

  answer(*caller, kMainMenu, "G");
  answer(*caller, "Log off - Leave a letter to the sysop first (N/y/abort)? > ", "N");
  ASSERT_TRUE(caller->expect("Elapsed time is"));
  EXPECT_TRUE(caller->hung_up(20));
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  const std::string letter = board.read_file("MAIL/0000.001");
  EXPECT_EQ(0u, letter.find("To  : Tarn Sysop\r\nFrom: John Smith\r\nSubj: Hello Sysop\r\nDate: 27 Dec 26 @ "))
      << letter;
  EXPECT_NE(std::string::npos, letter.find("\r\n \r\nNice board you have.\r\n \r\nJohn Smith from Springfield, IL\r\n"));
  EXPECT_EQ("Kilroy was here\r\n\r\n", board.read_file("GRAFITTI.WAL"));
  const std::string log = board.read_file("GRAFWALL.LOG");
  EXPECT_EQ(0u, log.find("John Smith" + std::string(15, ' ') + "27 Dec 26 @ 12:")) << log;
  EXPECT_NE(std::string::npos, log.find(" pm\r\n\r\nKilroy was here\r\n \r\n \r\n\r\n"));
  const std::string status = board.read_file("STATUS.LOG");
  EXPECT_NE(std::string::npos, status.find("\r\nJohn Smith\r\n")) << status;
  EXPECT_EQ(0u, board.read_file("CALLER.LOG").find("John Smith  "));
  const auto john = file_record(board.read_file("USERFILE.DAT"), 1);
  ASSERT_GE(john.size(), 13u);
  EXPECT_EQ("6", john[12]);

  // The sysop's own session, through a sysop menu that goes straight on
  // to MAIN, reads the letter.
  board.write_file("SYSOP", "#!/bin/sh\nexec \"$(dirname \"$0\")/MAIN\"\n");
  chmod(board.file("SYSOP").c_str(), 0755);
  sysop->type("S");
  ASSERT_TRUE(sysop->expect("Tarn Wave BBS Welcomes Tarn Sysop!", 20));
  answer(*sysop, "Display User and System Stat's (Y/n)? ", "N");
  ASSERT_TRUE(sysop->expect("John Smith"));
  answer(*sysop, "Email > ", "1");
  ASSERT_TRUE(sysop->expect("Nice board you have."));
  answer(*sysop, "Email > ", "Q");
  answer(*sysop, "(N/y/abort)", "Y");
  answer(*sysop, kMainMenu, "G");
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));
  EXPECT_EQ(letter, board.read_file("MAIL/0000.001")) << "the sysop kept his mail";
}

TEST_F(MainScenario, ASuggestionBoxThatCannotBeWrittenKeepsTheTextAndTheCall) {
  ASSERT_EQ(0, mkdir(board.file("SUGGESTN.BOX").c_str(), 0755));  // a directory in its place
  start(5);
  auto caller = log_on("John Smith;secret");
  answer(*caller, "Display User and System Stat's (Y/n)? ", "N");
  answer(*caller, kMainMenu, "$");
  answer(*caller, "Do you wish to place a suggestion? [Y/n/abort] > ", "Y");
  answer(*caller, "1  : ", "More doors please\r");
  answer(*caller, "2  : ", "\r");
  answer(*caller, "LINE EDITOR > ", "S");
  ASSERT_TRUE(caller->expect("Suggestion NOT saved. The sysop has been told.", 20));
  ASSERT_TRUE(caller->expect("Your text is still in the editor: save it again or abort it."));
  ASSERT_TRUE(caller->expect("LINE EDITOR > "));
  EXPECT_NE(std::string::npos, board.read_file("ERROR.LOG").find(" - John Smith - MAIN\r\n"));
  // The sysop mends the box; the text goes in and the call goes on.
  ASSERT_EQ(0, rmdir(board.file("SUGGESTN.BOX").c_str()));
  caller->type("S");
  answer(*caller, kMainMenu, "G");
  answer(*caller, "Log off - Leave a letter to the sysop first (N/y/abort)? > ", "N");
  EXPECT_TRUE(caller->hung_up(30));
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));
  EXPECT_EQ(std::string::npos, caller->screen().find("System must reset"));
  EXPECT_EQ("27 Dec 26\r\n\r\nMore doors please\r\n\r\n", board.read_file("SUGGESTN.BOX"));
  EXPECT_EQ(0u, board.read_file("CALLER.LOG").find("John Smith  "));
}

// The sysop's menu key (F3) cuts a reply to a letter and a scribble short;
// M at the sysop menu brings John back to MAIN. His feedback afterwards is
// neither a reply to that letter nor held to the scribble's three lines.
TEST_F(MainScenario, TextsCutShortByTheSysopMenuKeyLeaveNothingToTheNextLetter) {
  // At the editor's first line: F3, and M at the sysop menu.
  const auto sysop_menu_at_first_line = [&](Caller& caller) {
    ASSERT_TRUE(caller.expect("1  : "));
    ASSERT_TRUE(sysop->expect("1  : "));
    sysop->press(FKey::F3);
    answer(*sysop, "Sysop command > ", "M");
  };
  board.write_file("MAIL/0001.001",
                   "To  : John Smith\r\nFrom: Guest User\r\nSubj: Lunch\r\nDate: 26 Dec 26 @ 11:00 am\r\n \r\n"
                   "Shall we meet at noon?\r\n \r\nGuest User from Springfield, IL\r\n");
  start(5);
  auto caller = log_on("John Smith;secret");
  answer(*caller, "Display User and System Stat's (Y/n)? ", "N");
  answer(*caller, "Email > ", "1");
  ASSERT_TRUE(caller->expect("Shall we meet at noon?"));
  answer(*caller, "Email > ", "R");
  answer(*caller, "Subj: Lunch", "\r");
  answer(*caller, "Correct (Y/n/abort)? ", "Y");
  ASSERT_NO_FATAL_FAILURE(sysop_menu_at_first_line(*caller));

  answer(*caller, kMainMenu, "W");
  answer(*caller, "[V]iew, [S]cribble, [M]ain Menu? ", "S");
  ASSERT_TRUE(caller->expect("3 line input limit."));
  ASSERT_NO_FATAL_FAILURE(sysop_menu_at_first_line(*caller));

  answer(*caller, kMainMenu, "F");
  EXPECT_TRUE(caller->expect("Subj: Feedback"));
  caller->type("\r");
  answer(*caller, "Correct (Y/n/abort)? ", "Y");
  EXPECT_TRUE(caller->expect("60 line input limit."));
  for (int n = 1; n <= 4; ++n) answer(*caller, std::to_string(n) + "  : ", "Line " + std::to_string(n) + "\r");
  answer(*caller, "5  : ", "\r");
  answer(*caller, "LINE EDITOR > ", "S");
  ASSERT_TRUE(caller->expect("Feedback sent."));
  caller->drop();
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  const std::string letter = board.read_file("MAIL/0000.001");
  EXPECT_EQ(0u, letter.find("To  : Tarn Sysop\r\nFrom: John Smith\r\nSubj: Feedback\r\n")) << letter;
  EXPECT_NE(std::string::npos, letter.find("Line 1\r\nLine 2\r\nLine 3\r\nLine 4\r\n \r\n")) << letter;
  EXPECT_EQ("", board.read_file("MAIL/0002.001")) << "the reply cut short was not sent";
  EXPECT_EQ("", board.read_file("GRAFITTI.WAL"));
}

TEST_F(MainScenario, GuestSignsUpWithJ) {
  start(20);
  auto caller = log_on("Guest User;guest");
  ASSERT_TRUE(caller->expect("Tarn Wave BBS Welcomes Guest User!", 20));
  // The guest is not asked: the statistics come, and the more-prompt.
  answer(*caller, "More - press ENTER", " ");
  ASSERT_TRUE(caller->expect("Opening Bulletin"));
  EXPECT_EQ(std::string::npos, caller->out().plain().find("Display User and System Stat's"));
  const std::string calls_at_arrival = board.read_file("STATUS.LOG");
  answer(*caller, kMainMenu, "J");
  apply_as_jane_doe(*caller);
  // Back in MAIN as the new member, on his first call.
  ASSERT_TRUE(caller->expect("Tarn Wave BBS Welcomes Jane Doe!", 20));
  answer(*caller, "Display User and System Stat's (Y/n)? ", "N");
  ASSERT_TRUE(caller->expect("Opening Bulletin"));
  // The sample board validates an application as it is made: the new
  // member may mail other members at once.
  answer(*caller, kMainMenu, "E");
  answer(*caller, "Send Email to > ", "\r");
  ASSERT_TRUE(caller->expect(kMainMenu));
  EXPECT_EQ(std::string::npos, caller->out().plain().find("Access not authorized."));
  caller->drop();
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  // One phone call, counted once: the return as Jane Doe adds none.
  const std::string status = board.read_file("STATUS.LOG");
  EXPECT_EQ(line_of(calls_at_arrival, 5), line_of(status, 5));
  EXPECT_EQ(line_of(calls_at_arrival, 6), line_of(status, 6));
  EXPECT_EQ("1", line_of(status, 6)) << status;

  const auto jane = file_record(board.read_file("USERFILE.DAT"), 3);
  ASSERT_GE(jane.size(), 24u);
  EXPECT_EQ("Jane Doe", jane[0]);
  EXPECT_EQ("255", jane[8]) << "the general bases, for good";
  EXPECT_EQ("3", jane[9]) << "transfer sections A and B";
  EXPECT_EQ("1", jane[12]);
  const auto guest = file_record(board.read_file("USERFILE.DAT"), 2);
  ASSERT_GE(guest.size(), 1u);
  EXPECT_EQ("Guest User", guest[0]);
}

}  // namespace
}  // namespace tw::e2e
