// A new caller on the sample board as it ships: the application at the
// name prompt validates the caller at once, who posts, votes, looks into
// the sample archive of section A and logs off without the new users'
// letter to the sysop, all on the first call.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

const char* const kGeneral = "General [1] > ";
const char* const kBooth = "VOTING BOOTH > ";

class NewCallerScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN", "POSTHALL", "BALLOTS", "XFER", "ARCPEEK", "PKUNZIP"});
        !p.empty())
      GTEST_SKIP() << p << " is not built";
    StartOptions o;
    o.start_at = "2026-12-27 12:00:00";
    o.speed = 20;
    start_board(o);
  }
};

TEST_F(NewCallerScenario, AppliesAndPostsVotesAndLooksIntoTheSampleArchiveOnTheFirstCall) {
  auto caller = call();
  caller->type("new\r");
  apply_as_jane_doe(*caller);
  EXPECT_NE(std::string::npos, caller->out().plain().find("Joining the Tarn Wave BBS")) << "the new-user screen";
  ASSERT_TRUE(caller->expect("Tarn Wave BBS Welcomes Jane Doe!", 20));
  answer(*caller, "Display User and System Stat's (Y/n)? ", "N");
  ASSERT_TRUE(caller->expect("Opening Bulletin"));
  ASSERT_TRUE(caller->expect(kMainMenu));

  // A post in the general base.
  caller->type("A");
  answer(*caller, kGeneral, "P");
  answer(*caller, "To  : All", "\r");
  answer(*caller, "Subj: ", "hello all\r");
  answer(*caller, "Correct (Y/n/abort)? ", "Y");
  answer(*caller, "1  : ", "My first call.\r");
  answer(*caller, "2  : ", "\r");
  answer(*caller, "LINE EDITOR > ", "S");
  ASSERT_TRUE(caller->expect("Message 1 saved."));
  answer(*caller, kGeneral, "M");

  // A vote on the first issue.
  answer(*caller, kMainMenu, "V");
  answer(*caller, kBooth, "V");
  answer(*caller, "Select an Issue to Vote upon > ", "1");
  answer(*caller, "Your Vote? [[#] or [A]bort] > ", "3");
  answer(*caller, "Please confirm your vote... [Y/n/abort] > ", "Y");
  answer(*caller, kBooth, "M");

  // The archive the sample ships in section A, and one of its members.
  answer(*caller, kMainMenu, "X");
  answer(*caller, "Transfer section > ", "A");
  ASSERT_TRUE(caller->expect("TARNWAVE.ZIP"));
  answer(*caller, "ZIP file to look into (ENTER for the sections) > ", "tarnwave.zip\r");
  ASSERT_TRUE(caller->expect("Archive View of TARNWAVE.ZIP"));
  ASSERT_TRUE(caller->expect("KEYS.TXT"));
  answer(*caller, "[V]iew, [E]xtract, or [Q]uit? > ", "V");
  answer(*caller, "Select file to view by name > ", "readme.txt\r");
  ASSERT_TRUE(caller->expect("Tarn Wave BBS welcome pack"));
  answer(*caller, "Want to view another?  (N/y/abort) > ", "N");
  answer(*caller, "Transfer section > ", "Q");

  answer(*caller, kMainMenu, "G");
  answer(*caller, "Log off - Leave a letter to the sysop first (N/y/abort)? > ", "N");
  EXPECT_TRUE(caller->hung_up(20));
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  const std::string seen = caller->out().plain();
  EXPECT_EQ(std::string::npos, seen.find("Access not authorized.")) << seen;
  // The listing line of the sample's archive fits the caller's 80 columns.
  const auto listed = seen.find("1   TARNWAVE.ZIP");
  ASSERT_NE(std::string::npos, listed) << seen;
  EXPECT_LT(seen.find_first_of("\r\n", listed) - listed, 80u) << seen.substr(listed, 100);
  EXPECT_EQ(std::string::npos, seen.find("New Users MUST leave Sysop mail")) << seen;
  const auto jane = file_record(board.read_file("USERFILE.DAT"), 1);
  ASSERT_GE(jane.size(), 14u);
  EXPECT_EQ("Jane Doe", jane[0]);
  EXPECT_EQ("255", jane[8]) << "kept for the next call";
  EXPECT_EQ("1", jane[13]) << "posts";
  EXPECT_EQ(0u, board.read_file("MSGS/MB1/MSG00001").find("\r\nTo  : All\r\nFrom: Jane Doe\r\n"));
  EXPECT_EQ("Jane Doe\r\n3\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n", board.read_file("USERVOTE.DAT"));
  EXPECT_EQ("", board.read_file("ERROR.LOG"));
}

}  // namespace
}  // namespace tw::e2e
