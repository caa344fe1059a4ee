// CATALOG end to end: the sysop logs on at the waiting screen, goes from
// the sysop menu into the transfer-file editor, adds a record to a
// section, comes back to the sysop menu and into the editor again, which
// starts in the same section and shows the record.
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/scenario.h"

namespace tw::e2e {
namespace {

const char* const kSysopMenu = "Sysop command > ";
const char* const kEditor = "XFILE EDITOR [Utilities] ";

class CatalogScenario : public BoardScenario {
 protected:
  void SetUp() override {
    if (auto p = missing_program({"TARNWAVE", "SYSOP", "CATALOG"}); !p.empty()) GTEST_SKIP() << p << " is not built";
    write_sysop_record(board, {.name = "Tarn Sysop",
                               .password = "SYSOPPW",
                               .message_level = "32767",
                               .transfer_level = "32767",
                               .daily_minutes = "600"});
    board.write_file("FILES/SECTB/TOOLS.ZIP", std::string(2048, 'z'));
    // The sysop's keys wait for a quiet screen, which the online clock of
    // his session leaves only at a slow pace.
    StartOptions o;
    o.speed = 5;
    start_board(o);
  }
  void answer(const std::string& prompt, const std::string& keys) { BoardScenario::answer(*sysop, prompt, keys); }
};

TEST_F(CatalogScenario, SysopAddsARecordAndFindsItAgainOnTheNextRun) {
  sysop->type("S");
  answer(kSysopMenu, "C");
  answer("Select Xfer Section ", "B");  // A holds the sample's archive
  answer(kEditor, "A");
  ASSERT_TRUE(sysop->expect("Add File - Utilities Section - Xferfile # 1", 20));
  // The file's size is offered; today, the sysop and no downloads follow;
  // an empty second description ends the entry.
  answer("File Name", "tools.zip\r\r\r\r\rHandy tools\r\r");
  ASSERT_TRUE(sysop->expect("2048"));
  ASSERT_TRUE(sysop->expect("Tarn Sysop"));
  answer("Correct (Y/n/abort)? ", "Y");
  ASSERT_TRUE(sysop->expect("Adding TOOLS.ZIP to xferfiles... ", 20));
  answer(kEditor, "Q");
  // Back from the sysop menu the editor keeps its section.
  answer(kSysopMenu, "C");
  answer(kEditor, "N");
  ASSERT_TRUE(sysop->expect("Utilities Section - Xferfile # 1", 20));
  ASSERT_TRUE(sysop->expect("TOOLS.ZIP"));
  answer(kEditor, "M");
  ASSERT_TRUE(sysop->expect(kSysopMenu, 20));

  const auto rec = file_record(board.read_file("FILES/SECTB/XFERFILE.DAT"), 1, 256);
  ASSERT_GE(rec.size(), 8u);
  EXPECT_EQ(rec[0], "TOOLS.ZIP");
  EXPECT_EQ(rec[1], "2048");
  EXPECT_EQ(rec[3], "Tarn Sysop");
  EXPECT_EQ(rec[5], "Handy tools");
  EXPECT_NE(board.read_file("FILES/SECTB/DIR-B.TXT").find("1   TOOLS.ZIP"), std::string::npos);
}

}  // namespace
}  // namespace tw::e2e
