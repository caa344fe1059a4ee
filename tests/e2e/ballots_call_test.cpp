// BALLOTS end to end: a member goes from MAIN's menu into the voting
// booth, reads the statistics of the sample board's issues, votes, leaves
// for the message area through MAIN (which finds no POSTHALL), comes back
// and leaves again with M; and the sysop adjusts the vote file after adding
// an issue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace tw::e2e {
namespace {

const char* const kNamePrompt = "Please enter your first and last name: ";
const char* const kMenu = "MAIN MENU > ";
const char* const kBooth = "VOTING BOOTH > ";

std::string record(const std::string& name, const std::string& password, const std::string& level) {
  const std::vector<std::string> lines = {
      name, "1 Main St", "Springfield", "IL",        "62701",  "217",      "555-1234", password, level,
      "1",  "N/A",       "01 Jan 26",   "5",         "0",      "0",        "0",        "0",      "0",
      "0",  "0",         "60",          "01 Jan 25", "010170", "Linux PC", "0",        "0",      "0"};
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  for (int k = 0; k < 10; ++k) out += "0\r\n";
  out.resize(512, ' ');
  return out;
}

std::string key(const std::string& upper_name, int n) {
  std::string k = upper_name + "\r\n " + std::to_string(n) + " \r\n";
  k.resize(30, ' ');
  return k;
}

std::string choice_line(const std::string& text, int count) {
  std::string line = text;
  line.resize(64, ' ');
  return line + std::to_string(count);
}

class BallotsScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"TARNWAVE", "MAIN", "BALLOTS"})
      if (!board.has_program(p)) GTEST_SKIP() << p << " is not built";
    // A member and a co-sysop (access 16384 + 7), passwords in the clear
    // as an older user file holds them.
    board.write_file("USERFILE.DAT", record("John Smith", "SECRET", "7") + record("Ann Lee", "COSYS", "16391"));
    board.write_file("USERFILE.KEY", key("ANN LEE", 2) + key("JOHN SMITH", 1));
    sysop = std::make_unique<LocalConsole>(board, "TARNWAVE");
    ASSERT_TRUE(sysop->expect("Waiting for Call", 20));
  }

  // Logged on without colour and past the arrival, at MAIN's menu.
  std::unique_ptr<Caller> at_main_menu(const std::string& name_and_password) {
    auto caller = Caller::dial(board.telnet_port());
    EXPECT_TRUE(caller->expect("Would you like ANSI Color/Graphics (Y/n)? ", 20));
    caller->type("N");
    EXPECT_TRUE(caller->expect(kNamePrompt));
    caller->type(name_and_password + "\r");
    EXPECT_TRUE(caller->expect("Display User and System Stat's (Y/n)? ", 20));
    caller->type("N");
    EXPECT_TRUE(caller->expect(kMenu, 20));
    return caller;
  }
  static void answer(Caller& caller, const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(caller.expect(prompt)) << prompt;
    caller.type(keys);
  }
  BoardDir board;
  std::unique_ptr<LocalConsole> sysop;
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
  answer(*caller, kMenu, "V");
  answer(*caller, kBooth, "S");
  ASSERT_TRUE(caller->expect(" 2) " + choice_line("Yes, but only trivia", 1) + "  100%"));
  answer(*caller, kBooth, "M");
  ASSERT_TRUE(caller->expect(kMenu, 20));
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
  ASSERT_TRUE(caller->expect(kMenu, 20));
  caller->drop();

  const std::string adjusted = "John Smith\r\n2\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
  EXPECT_EQ(adjusted, board.read_file("USERVOTE.DAT"));
  EXPECT_EQ(adjusted, board.read_file("UV2.DAT"));
}

}  // namespace
}  // namespace tw::e2e
