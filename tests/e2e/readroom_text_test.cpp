// READROOM end to end: a caller goes from MAIN's menu to the text
// section of the sample board, lists the menu, reads a text and one of the
// sub-menu's, and goes back to MAIN; without the menu file the same call
// reads a text by name at the fallback prompt. What the vote statistics or
// the suggestion box left in the shared editor buffer never reaches the
// usage log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

// The read count at the end of line n of a menu file.
std::string count_on_line(const std::string& file, int n) {
  const std::string line = line_of(file, n);
  return line.size() > 70 ? line.substr(70) : "";
}

class ReadroomScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN", "READROOM"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    // John Smith with message base 1 and no more-prompts.
    write_user_file(board, {{.name = "John Smith", .password = "SECRET", .message_level = "1"}});
    start_board();
  }

  // A plain caller logged on, gone from MAIN's menu to the text section.
  std::unique_ptr<Caller> in_text_section() {
    auto caller = at_main_menu("John Smith;secret");
    caller->type("T");
    return caller;
  }
  // Back at MAIN's menu, the caller hangs up.
  void back_at_main_menu(Caller& caller) {
    ASSERT_TRUE(caller.expect(kMainMenu));
    caller.drop();
    EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  }
  // From MAIN's menu: the rules read from the text menu, then back at the
  // menu; TMUSE.LOG, which the board starts without, must hold that read alone.
  void read_the_rules_alone(Caller& caller) {
    answer(caller, kMainMenu, "T");
    answer(caller, "Select File By Letter > ", "A");
    ASSERT_TRUE(caller.expect("The Rules of Tarn Wave BBS"));
    answer(caller, "Select File By Letter > ", "M");
    ASSERT_TRUE(caller.expect(kMainMenu, 20));
    caller.drop();
    const std::string log = board.read_file("TMUSE.LOG");
    EXPECT_EQ(log.rfind("RULES      John Smith", 0), 0u) << log;
    EXPECT_EQ(log.find("\r\n"), log.size() - 2) << log;
  }
};

TEST_F(ReadroomScenario, CallerReadsFromTheMenuAndItsSubMenuAndGoesBack) {
  auto caller = in_text_section();
  ASSERT_TRUE(caller->expect("M for Main Menu"));
  answer(*caller, "Select File By Letter > ", "\r");
  ASSERT_TRUE(caller->expect("Tarn Wave BBS Text Files"));
  ASSERT_TRUE(caller->expect("The rules of the board"));
  answer(*caller, "Select File By Letter > ", "A");
  ASSERT_TRUE(caller->expect("Read Text File"));
  ASSERT_TRUE(caller->expect("The Rules of Tarn Wave BBS"));
  // The guides sub-menu, listed under its title; its first text.
  answer(*caller, "Select File By Letter > ", "D");
  ASSERT_TRUE(caller->expect("T for Text Main Menu---M for Main Menu"));
  answer(*caller, "Select File By Letter > ", "?");
  ASSERT_TRUE(caller->expect("Guides and How-tos Text Files"));
  answer(*caller, "Select File By Letter > ", "A");
  ASSERT_TRUE(caller->expect("Using the Transfer Section"));
  answer(*caller, "Select File By Letter > ", "M");
  back_at_main_menu(*caller);

  EXPECT_EQ(count_on_line(board.read_file("TEXTMENU.DAT"), 3), "1");
  EXPECT_EQ(count_on_line(board.read_file("TEXTMENU.OLD"), 3), "0");
  EXPECT_EQ(count_on_line(board.read_file("D.DAT"), 3), "1");
  const std::string log = board.read_file("TMUSE.LOG");
  EXPECT_EQ(log.rfind("TRANSFER   John Smith", 0), 0u) << log;
  EXPECT_NE(log.find("\r\nRULES      John Smith"), std::string::npos) << log;
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

TEST_F(ReadroomScenario, AReadAfterTheVoteStatisticsLogsTheReadAlone) {
  if (auto p = missing_program({"BALLOTS"}); !p.empty()) GTEST_SKIP() << p << " is not built";
  auto caller = at_main_menu("John Smith;secret");
  caller->type("V");
  answer(*caller, "VOTING BOOTH > ", "S");
  ASSERT_TRUE(caller->expect("Issues: 2"));
  answer(*caller, "VOTING BOOTH > ", "M");
  read_the_rules_alone(*caller);
  EXPECT_EQ(std::string::npos, board.read_file("TMUSE.LOG").find("Co-sysop meeting"));
}

TEST_F(ReadroomScenario, AReadAfterASuggestionLogsTheReadAlone) {
  const std::string suggestion = "Please demote the co-sysop Ann Lee at once";
  auto caller = at_main_menu("John Smith;secret");
  caller->type("$");
  answer(*caller, "Do you wish to place a suggestion? [Y/n/abort] > ", "Y");
  answer(*caller, "1  : ", suggestion + "\r\r");
  answer(*caller, "LINE EDITOR > ", "S");
  read_the_rules_alone(*caller);
  EXPECT_NE(std::string::npos, board.read_file("SUGGESTN.BOX").find(suggestion));
  EXPECT_EQ(std::string::npos, board.read_file("TMUSE.LOG").find("demote"));
}

TEST_F(ReadroomScenario, WithoutTheMenuFileTextsAreReadByName) {
  ASSERT_EQ(0, std::remove(board.file("TEXTMENU.DAT").c_str()));
  auto caller = in_text_section();
  answer(*caller, "TEXT MENU > ", "\r");
  ASSERT_TRUE(caller->expect("Type the name of a text file"));
  answer(*caller, "TEXT MENU > ", "b\r");
  ASSERT_TRUE(caller->expect("Welcome, New Caller!"));
  answer(*caller, "TEXT MENU > ", "Q\r");
  back_at_main_menu(*caller);
  EXPECT_EQ(board.read_file("TMUSE.LOG").rfind("B          John Smith", 0), 0u) << board.read_file("TMUSE.LOG");
}

}  // namespace
}  // namespace tw::e2e
