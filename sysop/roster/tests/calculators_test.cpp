// The access-level calculators of fields 9 and 10: the level built from
// yes/no questions whose defaults come from the present level, and the
// list of the bits it holds.
#include <gtest/gtest.h>

#include "core/config_items.h"
#include "sysop/roster/roster.h"
#include "sysop/roster/tests/user_board.h"

namespace tw::testing {
namespace {

std::string enters(int n) { return std::string(static_cast<std::size_t>(n), '\r'); }

class CalculatorTest : public UserBoard {
 protected:
  // The calculator of `field` over a work copy whose lines 9 and 10 are
  // the levels given; the answer it leaves.
  Text calculate(int field, const std::string& level, const std::string& keys) {
    s.st.work_record[static_cast<std::size_t>(field)] = level;
    Text answer = "C";
    type(keys);
    run([&](Session& ss) { EXPECT_FALSE(run_level_calculator(ss, field, answer)); });
    return answer;
  }
};

TEST_F(CalculatorTest, ThePresentLevelGivesTheDefaults) {
  EXPECT_EQ(calculate(9, "1025", enters(15)), "1025");
  EXPECT_NE(screen().find("MB/Misc Level Calculator\r\nB1 Message Base Access (Y/n)? > Yes\r\n"
                          "B2 Message Base Access (N/y)? > No\r\n"),
            std::string::npos);
  EXPECT_NE(screen().find("B10 Message Base Access (N/y)? > No\r\nReserved (Y/n)? > Yes\r\n"
                          "No Post Limit (N/y)? > No\r\n"),
            std::string::npos);
  EXPECT_NE(screen().find("Sysop (N/y)? > No\r\nMsg Level : 1025\r\n"), std::string::npos);
}

TEST_F(CalculatorTest, AnswersBuildTheLevel) {
  struct Case {
    int field;
    std::string present, keys, level;
  } cases[] = {
      {9, "0", std::string(15, 'Y'), "32767"},
      {9, "-1", enters(15), "0"},                 // a pending application holds no bit
      {10, "-1", enters(3), "0"},
      {9, "32767", "NYA" + enters(12), "32762"},  // Abort adds nothing and goes on
      {9, "7.6", enters(15), "8"},                // the present level is rounded
      {10, "5", enters(3), "5"},                  // three sections, three questions
      {10, "0", "YNY", "5"},
  };
  for (const auto& c : cases) {
    console.output.clear();
    EXPECT_EQ(calculate(c.field, c.present, c.keys), c.level) << c.field << " " << c.present;
  }
  EXPECT_EQ(count_of(" Xfer Access "), 3u);
  EXPECT_NE(screen().find("Xfer Level Calculator\r\nGeneral Xfer Access (N/y)? > Yes\r\n"
                          "Utilities Xfer Access (N/y)? > No\r\nMail Archive Xfer Access (N/y)? > Yes\r\n"
                          "Xfer Level: 5\r\n"),
            std::string::npos);
}

TEST_F(CalculatorTest, APendingApplicationsListShowsNoBit) {
  s.st.work_record[UserLine::MessageLevel] = "-1";
  Text answer = "?";
  EXPECT_TRUE(run_level_calculator(s, 9, answer));
  EXPECT_NE(screen().find("MB/Misc Level-1 Access: \r\nB1 Msg Base - No\r\n"), std::string::npos);
  EXPECT_EQ(count_of(" - Yes"), 0u);
}

TEST_F(CalculatorTest, TheListShowsEveryBit) {
  s.st.work_record[UserLine::MessageLevel] = "2049";
  s.st.work_record[UserLine::TransferLevel] = "6";
  Text answer = "?";
  EXPECT_TRUE(run_level_calculator(s, 9, answer));
  EXPECT_NE(screen().find("MB/Misc Level 2049 Access: \r\nB1 Msg Base - Yes\r\nB2 Msg Base - No\r\n"),
            std::string::npos);
  EXPECT_NE(screen().find("Reserved - No\r\nNo Post Limit - Yes\r\nLong Editor - No\r\n"), std::string::npos);
  console.output.clear();
  EXPECT_TRUE(run_level_calculator(s, 10, answer));
  // Fifteen lines whatever the number of sections, the others unnamed.
  EXPECT_EQ(count_of(" Xfer Access - "), 15u);
  EXPECT_NE(screen().find("Xfer Section Level 6 Access: \r\nGeneral Xfer Access - No\r\n"
                          "Utilities Xfer Access - Yes\r\nMail Archive Xfer Access - Yes\r\n Xfer Access - No\r\n"),
            std::string::npos);
  // Other fields and answers are left alone.
  for (int field : {8, 11}) {
    answer = "C";
    EXPECT_FALSE(run_level_calculator(s, field, answer));
    EXPECT_EQ(answer, "C");
  }
}

TEST_F(CalculatorTest, InTheEditQuestionMarkAsksTheFieldAgainAndCReplacesIt) {
  write_user_file({user_lines("Ann Lee", {{8, make_stored_password("SECRET")}, {9, "7"}})});
  const Text line8 = user_file()[0][7];
  s.st.scan_record_number = 1;
  type(enters(8) + "?\r" + "c\r" + "YYYN" + enters(11) + enters(15) + "Y");
  run(edit_user_record);
  EXPECT_NE(screen().find("MB/Misc Level 7 Access: \r\n"), std::string::npos);
  EXPECT_EQ(user_file()[0][8], "7");
  EXPECT_EQ(user_file()[0][7], line8);
}

TEST_F(CalculatorTest, InTheAddOnlyCReachesTheCalculator) {
  s.st.work_record[UserLine::MessageLevel] = "0";
  type("New User\r" + enters(0) + "1 Elm St\rDayton\roh\r45402\r937\r5551234\rsecret\r" + "?C\r" +
       std::string(15, 'N') + "C\rY" + enters(2) + "\r\r" + enters(10) + "1999\r1\rY");
  run(add_user);
  EXPECT_GE(console.beeps, 1);  // "?" is refused
  const auto users = user_file();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0][8], "0");
  EXPECT_EQ(users[0][9], "1");
}

}  // namespace
}  // namespace tw::testing
