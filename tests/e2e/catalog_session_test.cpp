// CATALOG end to end: the sysop logs on at the waiting screen, goes from
// the sysop menu into the transfer-file editor, adds a record to a
// section, comes back to the sysop menu and into the editor again, which
// starts in the same section and shows the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace tw::e2e {
namespace {

const char* const kSysopMenu = "Sysop command > ";
const char* const kEditor = "XFILE EDITOR [General Files] ";

std::string sysop_record() {
  std::vector<std::string> l = {"Tarn Sysop", "1 Main St", "Springfield", "IL",        "62701", "217",
                                "555-1234",   "SYSOPPW",   "32767",       "32767",     "N/A",   "01 Jan 26",
                                "5",          "0",         "0",           "0",         "0",     "0",
                                "0",          "0",         "600",         "01 Jan 25", "010170", "Linux PC",
                                "0",          "0",         "0"};
  for (int k = 0; k < 10; ++k) l.push_back("0");
  std::string out;
  for (const auto& line : l) out += line + "\r\n";
  return out;
}

// The lines of record n of a transfer file.
std::vector<std::string> transfer_record(const std::string& file, int n) {
  std::vector<std::string> lines;
  if (file.size() < static_cast<std::size_t>(n) * 256) return lines;
  const std::string rec = file.substr(static_cast<std::size_t>(n - 1) * 256, 256);
  std::size_t at = 0;
  for (std::size_t end; lines.size() < 8 && (end = rec.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(rec.substr(at, end - at));
  return lines;
}

class CatalogScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"TARNWAVE", "SYSOP", "CATALOG"}) {
      if (!board.has_program(p)) GTEST_SKIP() << p << " is not built";
    }
    board.write_file("SYSOPUF.DAT", sysop_record());
    board.write_file("FILES/SECTA/TOOLS.ZIP", std::string(2048, 'z'));
    // The sysop's keys wait for a quiet screen, which the online clock of
    // his session leaves only at a slow pace.
    StartOptions o;
    o.speed = 5;
    sysop = std::make_unique<LocalConsole>(board, "TARNWAVE", o);
    ASSERT_TRUE(sysop->expect("Waiting for Call", 20));
  }
  void answer(const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(sysop->expect(prompt, 20)) << prompt;
    sysop->type(keys);
  }

  BoardDir board;
  std::unique_ptr<LocalConsole> sysop;
};

TEST_F(CatalogScenario, SysopAddsARecordAndFindsItAgainOnTheNextRun) {
  sysop->type("S");
  answer(kSysopMenu, "C");
  answer("Select Xfer Section ", "A");
  answer(kEditor, "A");
  ASSERT_TRUE(sysop->expect("Add File - General Files Section - Xferfile # 1", 20));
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
  ASSERT_TRUE(sysop->expect("General Files Section - Xferfile # 1", 20));
  ASSERT_TRUE(sysop->expect("TOOLS.ZIP"));
  answer(kEditor, "M");
  ASSERT_TRUE(sysop->expect(kSysopMenu, 20));

  const auto rec = transfer_record(board.read_file("FILES/SECTA/XFERFILE.DAT"), 1);
  ASSERT_EQ(rec.size(), 8u);
  EXPECT_EQ(rec[0], "TOOLS.ZIP");
  EXPECT_EQ(rec[1], "2048");
  EXPECT_EQ(rec[3], "Tarn Sysop");
  EXPECT_EQ(rec[5], "Handy tools");
  EXPECT_NE(board.read_file("FILES/SECTA/DIR-A.TXT").find("1   TOOLS.ZIP"), std::string::npos);
}

}  // namespace
}  // namespace tw::e2e
