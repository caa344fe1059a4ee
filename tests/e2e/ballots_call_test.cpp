// BALLOTS end to end: a member goes from MAIN's menu into the voting
// booth, reads the statistics of the sample board's issues, votes, leaves
// for the message area through MAIN (which finds no POSTHALL), comes back
// and leaves again with M; the sysop adjusts the vote file after adding
// an issue, and lists the booth's files through the board's DIR with a
// switch, but nothing outside the board directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

const char* const kBooth = "VOTING BOOTH > ";

std::string choice_line(const std::string& text, int count) {
  std::string line = text;
  line.resize(64, ' ');
  return line + std::to_string(count);
}

class BallotsScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN", "BALLOTS"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    // A member and a co-sysop (access 16384 + 7).
    write_user_file(board, {{.name = "John Smith", .password = "SECRET"},
                            {.name = "Ann Lee", .password = "COSYS", .message_level = "16391"}});
    start_board();
  }
};

TEST_F(BallotsScenario, MemberVotesAndComesBackToMain) {
  ::unlink(board.file("POSTHALL").c_str());  // the message area is offline
  auto caller = at_main_menu("John Smith;secret");
  caller->type("V");
  answer(*caller, kBooth, "S");
  ASSERT_TRUE(caller->expect("1  Should the board open a games section?"));
  ASSERT_TRUE(caller->expect(" 4) " + choice_line("No opinion", 0) + "    0%"));
  ASSERT_TRUE(caller->expect("Issues: 2"));  // the co-sysops' issue is not shown
  EXPECT_EQ(std::string::npos, caller->out().plain().find("Co-sysop meeting"));

  answer(*caller, kBooth, "V");
  answer(*caller, "Select an Issue to Vote upon > ", "1");
  answer(*caller, "Your Vote? [[#] or [A]bort] > ", "2");
  answer(*caller, "Please confirm your vote... [Y/n/abort] > ", "Y");

  // A: the message area through MAIN, which has no POSTHALL to go to.
  answer(*caller, kBooth, "A");
  ASSERT_TRUE(caller->expect("Sorry, the Message Section is Offline...", 20));
  answer(*caller, kMainMenu, "V");
  answer(*caller, kBooth, "S");
  ASSERT_TRUE(caller->expect(" 2) " + choice_line("Yes, but only trivia", 1) + "  100%"));
  answer(*caller, kBooth, "M");
  ASSERT_TRUE(caller->expect(kMainMenu, 20));
  caller->drop();

  const std::string booth = board.read_file("BALLOTS.DAT");
  EXPECT_NE(std::string::npos, booth.find("\r\n" + choice_line("Yes, but only trivia", 1) + "\r\n"));
  EXPECT_EQ("John Smith\r\n2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n", board.read_file("USERVOTE.DAT"));
  EXPECT_EQ("", board.read_file("ERROR.LOG"));
}

TEST_F(BallotsScenario, CoSysopAddsAnIssueAndAdjustsTheVoteFile) {
  board.write_file("USERVOTE.DAT", "John Smith\r\n2\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n3\r\n");
  auto caller = at_main_menu("Ann Lee;cosys");
  caller->type("V");
  answer(*caller, kBooth, "?");
  ASSERT_TRUE(caller->expect("[U] User Vote File Adjust"));
  // The sysop has put a new issue 2 into the booth file; its voters move on.
  answer(*caller, kBooth, "U");
  answer(*caller, "Select one > ", "A");
  ASSERT_TRUE(caller->expect("Co-sysop meeting: which evening?"));  // the file as it stands, all of it
  answer(*caller, "Which one did you add? [A=abort] > ", "2");
  ASSERT_TRUE(caller->expect("You chose:"));
  ASSERT_TRUE(caller->expect("2  Longer daily time limit for members?"));
  answer(*caller, "PLEASE CONFIRM! [Y/n/abort] > ", "Y");
  ASSERT_TRUE(caller->expect("All Done!"));
  answer(*caller, kBooth, "Q");
  ASSERT_TRUE(caller->expect(kMainMenu, 20));
  caller->drop();

  const std::string adjusted = "John Smith\r\n2\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
  EXPECT_EQ(adjusted, board.read_file("USERVOTE.DAT"));
  EXPECT_EQ(adjusted, board.read_file("UV2.DAT"));
}

TEST_F(BallotsScenario, CoSysopListsTheBoardDirectoryWithASwitchAndNothingElse) {
  if (auto p = missing_program({"DIR"}); !p.empty()) GTEST_SKIP() << p << " is not built";
  auto caller = at_main_menu("Ann Lee;cosys");
  caller->type("V");
  answer(*caller, kBooth, "D");
  answer(*caller, "Enter filespec > ", "\x18*.DAT /W\r");
  ASSERT_TRUE(caller->expect("BALLOTS.DAT"));
  ASSERT_TRUE(caller->expect(" bytes free"));
  EXPECT_EQ(std::string::npos, caller->out().plain().find("File not found"));

  answer(*caller, kBooth, "D");
  answer(*caller, "Enter filespec > *.DAT /W", "\x18..\\*.*\r");
  ASSERT_TRUE(caller->expect("\"..\\*.*\" is not in the board directory."));
  answer(*caller, kBooth, "L");
  answer(*caller, "Load file > ", "\x18/etc/passwd\r");
  ASSERT_TRUE(caller->expect("\"/ETC/PASSWD\" is not in the board directory."));
  answer(*caller, kBooth, "Q");
  ASSERT_TRUE(caller->expect(kMainMenu, 20));
  caller->drop();
  EXPECT_EQ("", board.read_file("ERROR.LOG"));
}

}  // namespace
}  // namespace tw::e2e
