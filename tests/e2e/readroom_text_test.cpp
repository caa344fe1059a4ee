// READROOM end to end: a caller goes from MAIN's menu to the text
// section of the sample board, lists the menu, reads a text and one of the
// sub-menu's, and goes back to MAIN; without the menu file the same call
// reads a text by name at the fallback prompt.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/harness/harness.h"

namespace tw::e2e {
namespace {

// John Smith's record: his name, his password kept in the clear (the board
// stores it hashed at the next save), access to message base 1, a daily
// hour and no more-prompts.
std::string john_smith_record() {
  const char* fields[] = {"John Smith", "1 Main St", "Springfield", "IL", "62701", "217", "555-1234", "SECRET",
                          "1", "1", "N/A", "01 Jan 26", "5", "0", "0", "0", "0", "0", "0", "0", "60",
                          "01 Jan 25", "010170", "Linux PC"};
  std::string rec;
  for (const char* f : fields) rec += std::string(f) + "\r\n";
  for (int k = 25; k <= 37; ++k) rec += "0\r\n";
  rec.resize(512, ' ');
  return rec;
}

// The read count at the end of line n of a menu file.
std::string count_on_line(const std::string& file, int n) {
  std::size_t at = 0;
  for (int k = 1; k < n && at != std::string::npos; ++k) at = file.find("\r\n", at) + 2;
  const std::string line = file.substr(at, file.find("\r\n", at) - at);
  return line.size() > 70 ? line.substr(70) : "";
}

class ReadroomScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"TARNWAVE", "MAIN", "READROOM"})
      if (!board.has_program(p)) GTEST_SKIP() << p << " is not built";
    board.write_file("USERFILE.DAT", john_smith_record());
    std::string key = "JOHN SMITH\r\n 1 \r\n";
    key.resize(30, ' ');
    board.write_file("USERFILE.KEY", key);
    sysop = std::make_unique<LocalConsole>(board, "TARNWAVE");
    ASSERT_TRUE(sysop->expect("Waiting for Call", 20));
  }

  // A plain caller logged on, gone from MAIN's menu to the text section.
  std::unique_ptr<Caller> in_text_section() {
    auto caller = Caller::dial(board.telnet_port());
    EXPECT_TRUE(caller->expect("Would you like ANSI Color/Graphics (Y/n)? ", 20));
    caller->type("N");
    EXPECT_TRUE(caller->expect("Please enter your first and last name: "));
    caller->type("John Smith;secret\r");
    EXPECT_TRUE(caller->expect("Display User and System Stat's", 20));
    caller->type("N");
    EXPECT_TRUE(caller->expect("MAIN MENU > "));
    caller->type("T");
    return caller;
  }
  void answer(Caller& caller, const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(caller.expect(prompt)) << prompt;
    caller.type(keys);
  }
  // Back at MAIN's menu, the caller hangs up.
  void back_at_main_menu(Caller& caller) {
    ASSERT_TRUE(caller.expect("MAIN MENU > "));
    caller.drop();
    EXPECT_TRUE(sysop->expect("Waiting for Call", 30));
  }

  BoardDir board;
  std::unique_ptr<LocalConsole> sysop;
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
