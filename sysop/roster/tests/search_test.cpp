// ROSTER's user search: the criteria, the dates compared as YYMMDD, a
// record shown once for every line that holds the text, the question at
// each match and where the record counter is left.
#include <gtest/gtest.h>

#include "core/config_items.h"
#include "sysop/roster/roster.h"
#include "sysop/roster/tests/user_board.h"

namespace tw::testing {
namespace {

class SearchTest : public UserBoard {
 protected:
  void find(const std::string& keys) {
    type(keys);
    run(find_users);
  }
  std::string total() const {
    const std::string o = screen();
    const auto p = o.rfind("Total Matches =");
    return p == std::string::npos ? "none" : o.substr(p + 15, o.find("\r", p) - p - 15);
  }
  // The record numbers shown at the match question, in order.
  std::vector<int> shown() const {
    std::vector<int> out;
    const std::string o = screen();
    for (auto p = o.find("Userfile #"); p != std::string::npos; p = o.find("Userfile #", p + 1))
      out.push_back(std::stoi(o.substr(p + 10)));
    return out;
  }
};

TEST_F(SearchTest, DatesCompareAsYearMonthDay) {
  write_user_file({user_lines("Early Bird", {{12, "15 Dec 89"}}), user_lines("New Year", {{12, "01 Jan 90"}}),
                   user_lines("Odd Month", {{12, "20 Xyz 90"}}), user_lines("Later One", {{12, "02 Jan 90"}}),
                   user_lines("First Call", {{12, "02 Jan 95"}, {22, "31 Dec 89"}}),
                   user_lines("This Century", {{12, "05 May 26"}})});
  struct Case {
    const char* keys;
    std::vector<int> found;
  } cases[] = {
      {"L\b\b\b\b\b\b900101\rB", {1}},        // the 15th of December of 89 only
      {"L\b\b\b\b\b\b900101\rT", {2}},        // that day itself
      {"L\b\b\b\b\b\b900120\rT", {3}},        // an unreadable month counts as January
      {"L\b\b\b\b\b\b900101\rA", {3, 4, 5, 6}},  // 26 is 2026
      {"L\b\b\b\b\b\b260101\rB", {1, 2, 3, 4, 5}},  // the 1980s and 1990s before 2026
      {"F\b\b\b\b\b\b891231\rT", {5}},        // the first call, line 22
  };
  for (const auto& c : cases) {
    console.output.clear();
    std::string keys = c.keys;
    for (std::size_t i = 0; i < c.found.size(); ++i) keys += "N";
    find(keys);
    EXPECT_EQ(shown(), c.found) << c.keys;
    EXPECT_EQ(total(), " " + std::to_string(c.found.size())) << c.keys;
  }
}

TEST_F(SearchTest, TheDateQuestionOffersTheLastCallAndRefusesOtherAnswers) {
  write_user_file({user_lines("Ann Lee")});
  // The sysop's own last call, converted, is offered; ENTER takes it.
  find("L\rT");
  EXPECT_NE(screen().find("Search from date (YYMMDD) > 261225"), std::string::npos);
  EXPECT_EQ(total(), " 0");

  console.output.clear();
  s.st.caller_lines[UserLine::LastCallDate] = "";  // no last call: today
  find("L\rT");
  EXPECT_NE(screen().find("Search from date (YYMMDD) > 261227"), std::string::npos);

  // Letters are refused and asked again; five digits end the search.
  console.output.clear();
  find("Lxx\r\b\b\b\b\b\b12345\r");
  EXPECT_NE(screen().find("YYMMDD numeric format only."), std::string::npos);
  EXPECT_EQ(total(), "none");
  // A wrong key for before, after or this date asks for the date again.
  console.output.clear();
  find("L\rZ\b\b\b\b\b\b261220\rTN");
  EXPECT_EQ(total(), " 1");
  EXPECT_EQ(count_of("Search from date (YYMMDD) "), 2u);
}

TEST_F(SearchTest, ATextInNameAndCityIsShownAndCountedTwice) {
  write_user_file({user_lines("Mary Woods", {{3, "Woodstock"}}), blank_lines(), user_lines("Ann Lee"),
                   user_lines("Wood Ward", {{1, " Wood Deleted"}})});
  find("Nwood\rNN");
  EXPECT_EQ(s.st.lookup_name, "WOOD");
  EXPECT_EQ(shown(), (std::vector<int>{1, 1}));
  EXPECT_EQ(total(), " 2");
  // A complete scan leaves the counter past the last record: nothing to
  // edit or delete until a record is shown, and the next browse wraps.
  EXPECT_EQ(s.st.scan_record_number, 5);
  console.output.clear();
  run(edit_user_record);
  EXPECT_EQ(screen(), "\r\nFind & display userfile first.\r\n");
}

TEST_F(SearchTest, LevelsMatchTheirNumericValue) {
  write_user_file({user_lines("Zero Level", {{9, "0"}}), user_lines("Empty Level", {{9, ""}}),
                   user_lines("Some Level", {{9, "7"}, {10, "0"}}), user_lines("Pending One", {{9, "-1"}})});
  find("M0\rNN");
  EXPECT_EQ(shown(), (std::vector<int>{1, 2}));
  EXPECT_NE(screen().find("Searching for Message Level 0\r\n"), std::string::npos);
  console.output.clear();
  find("Xzz\rN");  // not a number: level 0
  EXPECT_EQ(shown(), (std::vector<int>{3}));
  EXPECT_NE(screen().find("Searching for Transfer Level 0"), std::string::npos);
  console.output.clear();
  find("M-1\rN");
  EXPECT_EQ(shown(), (std::vector<int>{4}));
}

TEST_F(SearchTest, OnlyADeletedRecordIsPassedOver) {
  // A record whose name line is empty is still a record to find.
  write_user_file({blank_lines(), user_lines(""), user_lines("Ann Lee")});
  find("M7\rNN");
  EXPECT_EQ(shown(), (std::vector<int>{2, 3}));
  EXPECT_EQ(total(), " 2");
}

TEST_F(SearchTest, ComputerTypeIsChosenByNumber) {
  write_user_file({user_lines("Amy Amiga", {{24, "Amiga"}}), user_lines("Len Linux")});
  find("CAmiga\r0\r3\rN");
  EXPECT_EQ(count_of("Enter number that best describes users computer..."), 3u);
  EXPECT_EQ(count_of("Invalid command!"), 1u);
  EXPECT_NE(screen().find("Searching for users with Amiga's"), std::string::npos);
  EXPECT_EQ(shown(), (std::vector<int>{1}));
}

TEST_F(SearchTest, AWrongKeyAtAMatchShowsItAgainCountedOnce) {
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Lee")});
  find("NLee\rXNN");
  EXPECT_EQ(shown(), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(total(), " 2");
}

TEST_F(SearchTest, AbortStopsAtTheMatchWithoutATotal) {
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Lee")});
  find("NLee\rNA");
  EXPECT_NE(screen().find("-aborted-"), std::string::npos);
  EXPECT_EQ(total(), "none");
  EXPECT_EQ(s.st.scan_record_number, 2);
}

TEST_F(SearchTest, EditAndDeleteActOnTheMatch) {
  write_user_file({user_lines("Ann Lee"), user_lines("Bob Lee")});
  find("NBob\rD\r");
  EXPECT_NE(screen().find("Delete Bob Lee's Userfile"), std::string::npos);
  EXPECT_EQ(user_file()[1][0], " ");
  EXPECT_EQ(user_file()[0][0], "Ann Lee");
  EXPECT_EQ(total(), "none");

  console.output.clear();
  find("NAnn\rE" + std::string(24, '\r') + "Y");
  EXPECT_NE(screen().find("Resaving Ann Lee's edited userfile... "), std::string::npos);
}

TEST_F(SearchTest, EmptyFileQuitAndWrongKeys) {
  find("M1\r");
  EXPECT_EQ(total(), " 0");
  console.output.clear();
  find("Z\r");  // a wrong criterion, then ENTER leaves
  EXPECT_EQ(count_of("[C] Computer Type"), 2u);
  EXPECT_EQ(count_of("Invalid command!"), 1u);
  add_program("SYSOP");
  type("Q");
  EXPECT_EQ(handed_over_to(find_users), "SYSOP");
}

}  // namespace
}  // namespace tw::testing
