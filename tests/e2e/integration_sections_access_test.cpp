// Sections together: while a member is on line, the sysop at the keyboard
// goes to his menu (F3), raises the member's message level in ROSTER and
// sends the access change. The member's next prompt takes it up: back at
// MAIN and in the message area he sees every base, and the record saved at
// his log-off keeps the new level.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

const char* const kSysopPrompt = "Sysop command > ";
const char* const kRoster = "UFILE EDITOR > ";

class SectionsAccessScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "MAIN", "POSTHALL", "SYSOP", "ROSTER"}); !p.empty())
      GTEST_SKIP() << p << " is not built";
    write_user_file(board, {{.name = "John Smith", .password = "SECRET"}});  // bases 1 to 3
    write_sysop_record(board, {.name = "Tarn Sysop", .password = "SYSOPPW", .message_level = "32767",
                               .transfer_level = "32767"});
    start_board();
  }
};

TEST_F(SectionsAccessScenario, RosterAccessChangeReachesTheCallerOnLine) {
  auto john = at_main_menu("John Smith;secret");
  ASSERT_TRUE(sysop->expect(kMainMenu, 20));
  sysop->press(FKey::F3);
  answer(*sysop, kSysopPrompt, "R");
  answer(*sysop, kRoster, "F");
  answer(*sysop, "Select Search Criteria > ", "N");
  answer(*sysop, "Enter Match > ", "John\r");
  answer(*sysop, "[N]ext, [E]dit, [D]elete, [A]bort? > ", "E");
  // Name to password kept as they are; the message level raised to every
  // base; Ctrl-C ends the fields there.
  for (const char* label : {"Name      : ", "Address   : ", "City      : ", "State     : ", "Zip Code  : ",
                            "Area Code : ", "Phone     : ", "Password  : "})
    answer(*sysop, label, "\r");
  answer(*sysop, "Msg Level : ", "1023\r");
  answer(*sysop, "Xfer Level: ", "\x03");
  ASSERT_TRUE(sysop->expect("Msg Level : 1023"));
  answer(*sysop, "Correct (Y/n/abort)? ", "Y");
  ASSERT_TRUE(sysop->expect("Resaving John Smith's edited userfile... "));
  answer(*sysop, "Want to change user's access now?  (N/y)? ", "Y");
  answer(*sysop, kRoster, "M");
  answer(*sysop, kSysopPrompt, "M");

  // The caller's session took the change up at its next prompt.
  ASSERT_TRUE(john->expect(kMainMenu, 20));
  EXPECT_EQ("", board.read_file("UFUPGRAD.DAT")) << "the access change is used up";
  john->type("A");
  answer(*john, "General [1] > ", "?");
  ASSERT_TRUE(john->expect("[3] Programming"));
  ASSERT_TRUE(john->expect("[0] Private")) << "base 10 is open now";
  answer(*john, "General [1] > ", "0");
  answer(*john, "Private [10] > ", "G");
  answer(*john, "Log off - Leave a letter to the sysop first (N/y/abort)? > ", "N");
  EXPECT_TRUE(john->hung_up(20));
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  const auto rec = file_record(board.read_file("USERFILE.DAT"), 1);
  ASSERT_GE(rec.size(), 10u);
  EXPECT_EQ("John Smith", rec[0]);
  EXPECT_EQ("1023", rec[8]) << "message level saved at log-off";
  EXPECT_EQ("1", rec[9]) << "transfer level unchanged";
}

}  // namespace
}  // namespace tw::e2e
