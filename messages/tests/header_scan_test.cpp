// The reverse header scan and the forward read it ends in.
#include "messages/tests/message_fixture.h"

namespace tw::testing {
namespace {

class HeaderScan : public MessageBoard {
 protected:
  Outcome scan(const std::string& keys) {
    type(keys);
    return run([this] { run_reading(s, m, scan_headers_reverse(s)); });
  }
  // The listed lines: those that begin with a number.
  std::vector<std::string> listed() const {
    std::vector<std::string> lines;
    std::istringstream in(screen());
    for (std::string l; std::getline(in, l);)
      if (!l.empty() && std::isdigit(static_cast<unsigned char>(l[0]))) lines.push_back(l);
    return lines;
  }
};

TEST_F(HeaderScan, EmptyBaseListsNothingThenReadsForward) {
  // Splitting the literal keeps the 0 out of the hex escape; it is a key of its own.
  scan("\x18" "0\r");
  const std::string sc = screen();
  EXPECT_NE(sc.find(std::string(24, ' ') + "Reverse Message Header Scan"), std::string::npos);
  EXPECT_NE(sc.find("Press SPACE to ABORT - Auto Pause off."), std::string::npos);
  EXPECT_NE(sc.find("Msg#    Subject" + std::string(43, ' ') + "Posted\r\n" + std::string(77, '-')),
            std::string::npos);
  EXPECT_TRUE(listed().empty());
  EXPECT_LT(sc.find("End of Message header scan."), sc.find("Forward Message Read Mode"));
  EXPECT_EQ(index(), std::vector<int>(10, 0)) << "INDEX.MSB is made when missing";
}

TEST_F(HeaderScan, ListsOneNumberBelowTheReadingWindow) {
  set_index({250});
  // Files reach down to 140, so the scan's own limit ends the list: 250 - 100 + 1 = 151 is the low
  // number, and 150 is still listed.
  fill(1, 140, 250);
  scan("\x18" "0\r");
  const auto lines = listed();
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines.front().substr(0, 8), "250     ");
  EXPECT_EQ(lines.back().substr(0, 8), "150     ");
  EXPECT_TRUE(shown("Low Message # is 151 - High Message # is 250"));
}

TEST_F(HeaderScan, ColumnsLineUpAndGapsAreSkipped) {
  set_index({3});
  put(1, 1, "All", "Mary", std::string(60, 'x'));
  put(1, 3, "All", "Mary", "Short");
  scan("\x18" "0\r");
  const auto lines = listed();
  ASSERT_EQ(lines.size(), 2u);
  // The number takes 8 columns and the subject 50: 5 letters plus 45 blanks here, 60 letters cut
  // to 50 below.
  EXPECT_EQ(lines[0], "3       Short" + std::string(45, ' ') + "20 Dec 26 @ 10:00 am\r");
  EXPECT_EQ(lines[1], "1       " + std::string(50, 'x') + "20 Dec 26 @ 10:00 am\r");
  EXPECT_EQ(header_scan_line(12345, "S", "D"), "12345   S" + std::string(49, ' ') + "D");
}

// The page is the lines shown: a run of numbers without a file between
// them takes no room and brings no more-prompt of its own.
TEST_F(HeaderScan, PagesByTheLinesShownOverMissingNumbers) {
  s.st.auto_pause = 1;
  set_index({150});
  fill(1, 50, 75);
  fill(1, 150, 150);
  console.press_when_shown("More?", "\r");
  scan("\x18" "0\r");
  ASSERT_EQ(count_shown(" @ 10:00 am"), 27u);
  EXPECT_EQ(count_shown("More?"), 1u);
  // 21 lines to a page of 22 before the prompt: 150, then 75 down to 56.
  const std::string sc = screen();
  EXPECT_LT(sc.find("\n56      "), sc.find("More?"));
  EXPECT_LT(sc.find("More?"), sc.find("55      "));
}

TEST_F(HeaderScan, SubjectAndDateOnlyFromTheirLabelledLines) {
  set_index({1});
  // "Subj" in the addressee and in the sender's name.
  put(1, 1, "Subject Matter", "Subjo Kay", "Real topic");
  scan("\x18" "0\r");
  const auto lines = listed();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "1       Real topic" + std::string(40, ' ') + "20 Dec 26 @ 10:00 am\r");
}

TEST_F(HeaderScan, AbortGoesStraightToTheForwardRead) {
  set_index({20});
  fill(1, 1, 20);
  // The space arrives once 20, 19 and 18 are listed, well before 10.
  console.press_when_shown("Subject 18", " ");
  scan("\x18" "0\r");
  EXPECT_FALSE(shown("End of Message header scan."));
  EXPECT_FALSE(shown("Subject 10"));
  EXPECT_TRUE(shown("Forward Message Read Mode"));
  EXPECT_TRUE(shown("High Message # is 20"));
}

TEST_F(HeaderScan, AliasBaseShowsDatesToTheSysopOnly) {
  alias_base_setting(s.st) = "1";
  s.st.alias_base = 1;
  set_index({1});
  put(1, 1, "All", "Shadow", "Boo");
  scan("\x18" "0\r");
  ASSERT_EQ(listed().size(), 1u);
  EXPECT_EQ(listed()[0], "1       Boo" + std::string(47, ' ') + "\r");
  clear_screen_log();
  // The access word equals that of the first caller, so the change of name is what brings the date
  // back.
  log_on("Pat Sysop", RIGHT_NO_TIME_LIMIT | MESSAGE_BASE_BITS);
  scan("\x18" "0\r");
  EXPECT_NE(listed()[0].find("20 Dec 26 @ 10:00 am"), std::string::npos);
}

}  // namespace
}  // namespace tw::testing
