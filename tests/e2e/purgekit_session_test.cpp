// PURGEKIT end to end: the sysop logs on at the waiting screen, goes from
// the sysop menu into the mass delete, deletes one user found by name
// with confirmation and keeps the guest, then goes to MAIN's menu and logs
// off. The new user file is installed and the old one kept as UFORIG.DAT.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace tw::e2e {
namespace {

const char* const kSysopMenu = "Sysop command > ";
const char* const kPurgeMenu = "Mass Delete/Update MENU > ";

std::string record(const std::string& name, const std::string& password) {
  std::vector<std::string> l = {name,  "1 Main St", "Springfield", "IL", "62701", "217", "555-1234", password, "7",
                                "1",   "N/A",       "01 Jan 26",   "5",  "0",     "0",   "0",        "0",      "0",
                                "0",   "0",         "60",          "01 Jan 25", "010170", "Linux PC", "0", "0", "0"};
  for (int k = 0; k < 10; ++k) l.push_back("0");
  std::string out;
  for (const auto& line : l) out += line + "\r\n";
  out.resize(512, ' ');
  return out;
}

class PurgekitScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"TARNWAVE", "SYSOP", "PURGEKIT", "MAIN", "WAVESORT"})
      if (!board.has_program(p)) GTEST_SKIP() << p << " is not built";
    board.write_file("SYSOPUF.DAT", record("Tarn Sysop", "SYSOPPW"));
    board.write_file("USERFILE.DAT", record("John Lee", "SECRET") + record("Guest User", "GUEST") +
                                         record("Ann Smith", "ANNPW"));
    board.write_file("MAIL/0001.001", "To  : John Lee\r\n");
    board.write_file("MAIL/0003.001", "To  : Ann Smith\r\n");
    StartOptions o;
    o.speed = 2;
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

TEST_F(PurgekitScenario, SysopDeletesAUserByNameAndGoesToMain) {
  const std::string before = board.read_file("USERFILE.DAT");
  sysop->type("S");
  answer(kSysopMenu, "P");
  answer(kPurgeMenu, "D");
  answer("Select Search Criteria > ", "N");
  answer("Enter Match > ", "e\r");  // John Lee and Guest User
  answer("Do you want to confirm each deletion?", "Y");
  ASSERT_TRUE(sysop->expect("Guest User's Userfile will NOT be deleted"));
  ASSERT_TRUE(sysop->expect("Userfile #1", 20));
  answer("[D]elete, [N]ext? > ", "D");
  answer("Delete John Lee's Userfile", "Y");
  ASSERT_TRUE(sysop->expect("Deleting Userfile # 1", 20));
  ASSERT_TRUE(sysop->expect("Guest User's Userfile NOT deleted", 20));
  answer(kPurgeMenu, "M");
  answer("MAIN MENU > ", "G");
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  const std::string users = board.read_file("USERFILE.DAT");
  ASSERT_EQ(users.size(), 3u * 512);
  std::string blanked;
  for (int k = 0; k < 37; ++k) blanked += " \r\n";
  EXPECT_EQ(users.substr(0, blanked.size()), blanked);
  EXPECT_EQ(users.substr(512, 12), "Guest User\r\n");
  EXPECT_EQ(users.substr(1024, 11), "Ann Smith\r\n");
  EXPECT_EQ(board.read_file("UFORIG.DAT"), before);
  EXPECT_EQ(board.read_file("MAIL/0001.001"), "");
  EXPECT_NE(board.read_file("MAIL/0003.001"), "");
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

}  // namespace
}  // namespace tw::e2e
