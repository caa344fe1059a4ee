// ROSTER end to end: the sysop logs on at the waiting screen, goes from the
// sysop menu into the user editor, finds a user by name and edits his
// message level, leaves for the sysop menu and comes back to the same
// record, then logs off; the next start of the board sorts the key file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace tw::e2e {
namespace {

const char* const kSysopMenu = "Sysop command > ";
const char* const kEditor = "UFILE EDITOR > ";

std::vector<std::string> user(const std::string& name, const std::string& password, const std::string& level) {
  std::vector<std::string> l = {name, "1 Main St", "Springfield", "IL",        "62701",  "217",      "555-1234",
                                password, level,   "1",           "N/A",       "01 Jan 26", "5",     "0",
                                "0",      "0",     "0",           "0",         "0",      "0",        "60",
                                "01 Jan 25", "010170", "Linux PC", "0",        "0",      "0"};
  for (int k = 0; k < 10; ++k) l.push_back("0");
  return l;
}

std::string joined(const std::vector<std::string>& lines, std::size_t size = 0) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  if (size) out.resize(size, ' ');
  return out;
}

std::vector<std::string> record_of(const std::string& file, int n) {
  std::vector<std::string> lines;
  if (file.size() < static_cast<std::size_t>(n) * 512) return lines;
  const std::string rec = file.substr(static_cast<std::size_t>(n - 1) * 512, 512);
  std::size_t at = 0;
  for (std::size_t end; lines.size() < 37 && (end = rec.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(rec.substr(at, end - at));
  return lines;
}

class RosterScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"TARNWAVE", "SYSOP", "ROSTER", "WAVESORT"})
      if (!board.has_program(p)) GTEST_SKIP() << p << " is not built";
    board.write_file("SYSOPUF.DAT", joined(user("Tarn Sysop", "SYSOPPW", "32767")));
    board.write_file("USERFILE.DAT", joined(user("Ann Lee", "ANNPW", "3"), 512) +
                                         joined(user("John Smith", "SECRET", "7"), 512));
    // The sysop's keys wait for a quiet screen, which the online clock of
    // his session leaves only at a slow pace.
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

TEST_F(RosterScenario, SysopFindsAndEditsAUserAndFindsTheRecordAgain) {
  sysop->type("S");
  answer(kSysopMenu, "R");
  answer(kEditor, "F");
  answer("Select Search Criteria > ", "N");
  answer("Enter Match > ", "smith\r");
  ASSERT_TRUE(sysop->expect("Userfile #2", 20));
  ASSERT_TRUE(sysop->expect("Password  : ________"));
  answer("[N]ext, [E]dit, [D]elete, [A]bort? > ", "E");
  ASSERT_TRUE(sysop->expect("Edit Userfile # 2- ENTER leaves the field unchanged. Ctrl-C will exit.", 20));
  const char* labels[] = {"Name      : ", "Address   : ", "City      : ", "State     : ", "Zip Code  : ",
                          "Area Code : ", "Phone     : ", "Password  : ", "Msg Level : ", "Xfer Level: ",
                          "DL Ratio  : ", "Last Call : ", "Calls     : ", "Posts     : ", "Reads     : ",
                          "Uploads   : ", "Downloads : ", "Mins Today: ", "Auto Pause: ", "Protocol  : ",
                          "Time Limit: ", "First Call: ", "Birthday  : ", "Computer  : "};
  for (const char* label : labels) answer(label, std::string(label) == "Msg Level : " ? "15\r" : "\r");
  answer("Correct (Y/n/abort)? ", "Y");
  ASSERT_TRUE(sysop->expect("Resaving John Smith's edited userfile... ", 20));
  answer("Want to change user's access now? ", "N");

  // The record stays the current one across the visit to the sysop menu.
  answer(kEditor, "Q");
  answer(kSysopMenu, "R");
  answer(kEditor, "V");
  ASSERT_TRUE(sysop->expect("Userfile #2", 20));
  ASSERT_TRUE(sysop->expect("Msg Level : 15"));
  answer(kEditor, "M");
  answer(kSysopMenu, "G");
  ASSERT_TRUE(sysop->expect("Waiting for Call", 30));

  const std::string users = board.read_file("USERFILE.DAT");
  const auto john = record_of(users, 2);
  ASSERT_EQ(john.size(), 37u);
  EXPECT_EQ(john[0], "John Smith");
  EXPECT_EQ(john[8], "15");
  EXPECT_EQ(john[7].rfind("$y$", 0), 0u);  // the password in stored form
  EXPECT_EQ(users.find("SECRET"), std::string::npos);
  EXPECT_EQ(record_of(users, 1)[0], "Ann Lee");
  // The re-sort flag made the next start rebuild the key file.
  EXPECT_EQ(board.read_file("SORTUF.FLG"), "");
  EXPECT_NE(board.read_file("USERFILE.KEY").find("JOHN SMITH\r\n 2 \r\n"), std::string::npos);
  EXPECT_EQ(board.read_file("ERROR.LOG"), "");
}

}  // namespace
}  // namespace tw::e2e
