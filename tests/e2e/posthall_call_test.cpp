// POSTHALL end to end: a member goes from MAIN's menu into the message
// area, posts, reads his post as new and goes back to MAIN; another
// scans the headers, reads a post, replies to it and logs off from the
// message area. The files and the saved records tell what the board kept.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

const char* const kGeneral = "General [1] > ";
const char* const kRead = "MESSAGE READ > ";

class PosthallScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN", "POSTHALL"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    // Two members with bases 1 to 3.
    write_user_file(board, {{.name = "John Smith", .password = "SECRET"}, {.name = "Ann Lee", .password = "ANNPW"}});
    StartOptions o;
    o.start_at = "2026-12-27 12:00:00";
    o.speed = 20;
    start_board(o);
  }

  // Message 1 of General, by John, without replies.
  void write_johns_first_post() {
    board.write_file("MSGS/MB1/MSG00001",
                     "\r\nTo  : All\r\nFrom: John Smith\r\nSubj: First Post\r\nDate: 26 Dec 26 @ 09:00 am\r\n \r\n"
                     "Hello board.\r\n\r\nJohn Smith from Springfield, IL - Replies: ");
    board.write_file("INDEX.MSB", " 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
  }

  // Logged on without colour and past the arrival, in the message area.
  std::unique_ptr<Caller> in_message_area(const std::string& name_and_password) {
    auto caller = at_main_menu(name_and_password);
    caller->type("A");
    EXPECT_TRUE(caller->expect(kGeneral, 20));
    return caller;
  }
};

TEST_F(PosthallScenario, PostReadAndBackToMain) {
  auto john = in_message_area("John Smith;secret");
  john->type("P");
  ASSERT_TRUE(john->expect("Post General Message - (System timer halted while posting)"));
  answer(*john, "To  : All", "\r");
  ASSERT_TRUE(john->expect("From: John Smith"));
  answer(*john, "Subj: ", "first post\r");
  answer(*john, "Correct (Y/n/abort)? ", "Y");
  answer(*john, "1  : ", "Hello board.\r");
  answer(*john, "2  : ", "\r");
  answer(*john, "LINE EDITOR > ", "S");
  ASSERT_TRUE(john->expect("Saving Message...  Message 1 saved."));
  ASSERT_TRUE(john->expect("Posts Remaining:  9"));

  answer(*john, kGeneral, "N");
  ASSERT_TRUE(john->expect("1 NEW General message: "));
  ASSERT_TRUE(john->expect("General Message # 1 of 1"));
  ASSERT_TRUE(john->expect("Hello board."));
  answer(*john, kRead, "\r");
  ASSERT_TRUE(john->expect("End of General messages."));
  // Back in MAIN through the hand-over, then off the board.
  answer(*john, kGeneral, "M");
  answer(*john, kMainMenu, "G");
  answer(*john, "Log off - Leave a letter to the sysop first (N/y/abort)? > ", "N");
  EXPECT_TRUE(john->hung_up(20));
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  const std::string post = board.read_file("MSGS/MB1/MSG00001");
  EXPECT_EQ(0u, post.find("\r\nTo  : All\r\nFrom: John Smith\r\nSubj: First Post\r\nDate: 27 Dec 26 @ 12:")) << post;
  EXPECT_NE(std::string::npos, post.find(" pm\r\n \r\nHello board.\r\n\r\nJohn Smith from Springfield, IL - Replies: "));
  EXPECT_EQ(" 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n", board.read_file("INDEX.MSB"));
  const auto rec = file_record(board.read_file("USERFILE.DAT"), 1);
  ASSERT_GE(rec.size(), 28u);
  EXPECT_EQ("1", rec[13]) << "posts";
  EXPECT_EQ("1", rec[14]) << "one read";
  EXPECT_EQ("1", rec[27]) << "last read of base 1";
  const auto status = crlf_lines(board.read_file("STATUS.LOG"));
  ASSERT_GE(status.size(), 8u);
  EXPECT_EQ("1", status[6]) << "posts today";
  EXPECT_EQ("1", status[7]) << "reads today";
}

TEST_F(PosthallScenario, HeaderScanReplyAndLogOff) {
  write_johns_first_post();
  auto ann = in_message_area("Ann Lee;annpw");
  ann->type("S");
  ASSERT_TRUE(ann->expect("Reverse Message Header Scan"));
  ASSERT_TRUE(ann->expect("1       First Post"));
  ASSERT_TRUE(ann->expect("End of Message header scan."));
  ASSERT_TRUE(ann->expect("Low Message # is 1 - High Message # is 1"));
  answer(*ann, "Start at Message # > 1", "\r");
  ASSERT_TRUE(ann->expect("Hello board."));
  answer(*ann, kRead, "R");
  ASSERT_TRUE(ann->expect("Post Public Reply"));
  ASSERT_TRUE(ann->expect("To  : John Smith"));
  answer(*ann, "Subj: First Post", "\r");
  answer(*ann, "Correct (Y/n/abort)? ", "Y");
  answer(*ann, "1  : ", "Welcome!\r");
  answer(*ann, "2  : ", "\r");
  answer(*ann, "LINE EDITOR > ", "S");
  ASSERT_TRUE(ann->expect("Message 2 saved."));
  // The read goes on to the reply itself.
  ASSERT_TRUE(ann->expect("General Message # 2 of 2"));
  answer(*ann, kRead, "A");
  answer(*ann, kGeneral, "G");
  answer(*ann, "Log off - Leave a letter to the sysop first (N/y/abort)? > ", "N");
  EXPECT_TRUE(ann->hung_up(20));
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  EXPECT_NE(std::string::npos, board.read_file("MSGS/MB1/MSG00002").find("Subj: First Post (Reference is 00001)\r\n"));
  const std::string answered = board.read_file("MSGS/MB1/MSG00001");
  EXPECT_EQ("John Smith from Springfield, IL - Replies: #2 ", answered.substr(answered.rfind("\r\n") + 2));
  const auto rec = file_record(board.read_file("USERFILE.DAT"), 2);
  ASSERT_GE(rec.size(), 28u);
  EXPECT_EQ("2", rec[27]) << "last read of base 1";
}

// The sysop's menu key (F3) cuts Ann's public reply short; M at the sysop
// menu brings her back to MAIN. Her next post, a new one, answers nothing.
TEST_F(PosthallScenario, AReplyCutShortByTheSysopMenuKeyLeavesTheNextPostNew) {
  write_johns_first_post();
  auto ann = in_message_area("Ann Lee;annpw");
  ann->type("N");
  ASSERT_TRUE(ann->expect("Hello board."));
  answer(*ann, kRead, "R");
  answer(*ann, "Subj: First Post", "\r");
  answer(*ann, "Correct (Y/n/abort)? ", "Y");
  ASSERT_TRUE(ann->expect("1  : "));
  ASSERT_TRUE(sysop->expect("1  : "));
  sysop->press(FKey::F3);
  answer(*sysop, "Sysop command > ", "M");

  answer(*ann, kMainMenu, "A");
  answer(*ann, kGeneral, "P");
  answer(*ann, "To  : All", "\r");
  answer(*ann, "Subj: ", "second thoughts\r");
  answer(*ann, "Correct (Y/n/abort)? ", "Y");
  answer(*ann, "1  : ", "A new topic.\r");
  answer(*ann, "2  : ", "\r");
  answer(*ann, "LINE EDITOR > ", "S");
  ASSERT_TRUE(ann->expect("Message 2 saved."));
  ann->drop();
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  const std::string post = board.read_file("MSGS/MB1/MSG00002");
  EXPECT_NE(std::string::npos, post.find("\r\nSubj: Second Thoughts\r\nDate: ")) << post;
  const std::string first = board.read_file("MSGS/MB1/MSG00001");
  EXPECT_EQ("John Smith from Springfield, IL - Replies: ", first.substr(first.rfind("\r\n") + 2));
}

}  // namespace
}  // namespace tw::e2e
