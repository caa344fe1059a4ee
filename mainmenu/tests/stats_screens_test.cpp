// The caller log and the statistics screens: their rows, the minutes and
// usage texts, the access lines, and yesterday's figures from a sound,
// short or missing YESTRDAY.LOG.
#include <gtest/gtest.h>

#include "mainmenu/tests/main_fixture.h"

namespace tw::testing {
namespace {

class StatsScreenTest : public MainTest {
 protected:
  // Writes the twelve lines of STATUS.LOG in the order of the fixture's stat labels: date, last
  // caller, logoff time, last caller's minutes, total calls, then the day's counts, with the
  // minutes eleventh and the new users last. The minutes are a text so that a test can pass a
  // fraction.
  void status_with_minutes(const std::string& minutes) {
    put("STATUS.LOG", s.st.today + "\r\nAnn Other\r\n11:00 am\r\n12\r\n40\r\n3\r\n4\r\n5\r\n1\r\n2\r\n" + minutes +
                          "\r\n1\r\n");
    read_status_log(s);  // the day's figures as the call found them
  }
  // Returns everything sent to the caller so far, not just this screen, so a test calls it once
  // and searches the result.
  std::string stats() {
    EXPECT_EQ(run([&] { show_user_and_system_stats(s); }).kind, Outcome::Returned);
    return saw();
  }
};

TEST(MinutesToday, HoursAndMinutesWords) {
  struct Case {
    long minutes;
    const char* text;
  };
  // Only exactly 1 takes the singular; 0 is plural. 61 splits into 1 hour and 1 minute, while 120
  // gives 2 hrs and 0 mins.
  const Case cases[] = {{75, "1 hour 15 mins"}, {61, "1 hour 1 min"},  {30, "0 hrs 30 mins"}, {130, "2 hrs 10 mins"},
                        {0, "0 hrs 0 mins"},    {119, "1 hour 59 mins"}, {120, "2 hrs 0 mins"},  {1, "0 hrs 1 min"}};
  FakeClock clock;
  FakeConsole console;
  FakeSerialLine line;
  Session s(clock, console, line);
  for (const Case& c : cases) EXPECT_EQ(minutes_today_text(s, c.minutes), c.text) << c.minutes;
  // The words stay in the session after the call, so these two checks depend on the last entry of
  // the table: 1 minute leaves "min" and, for its 0 hours, "hrs".
  EXPECT_EQ(s.st.minutes_word, "min");
  EXPECT_EQ(s.st.hours_word, "hrs");
}

TEST_F(StatsScreenTest, RowsOfBothColumns) {
  status_with_minutes("74.6");
  // Ten minutes from earlier calls and the 30 seconds of this one make the 10:30 of Time Used,
  // while This Call shows 0:30 alone.
  s.st.minutes_before = 10;
  s.st.protocol = 4;
  clock.advance(30);  // this call: half a minute
  const std::string screen = stats();
  // The left column is padded to 41 characters, also in the last rows, which have nothing on the
  // right. Usage is measured against the day so far: 75 minutes out of the 720 up to noon is 10.4,
  // shown as 10%.
  const std::string rows[] = {
      "\r\nYour User Stats: " + std::string(24, ' ') + s.st.today + " System Stat's: \r\n",
      "From      : Springfield, IL              Last Caller: Ann Other\r\n",
      "Last Call : 01 Jan 26                    Logoff Time: 11:00 am\r\n",
      "Calls     : 5                            LC Minutes : 12\r\n",
      "Downloads : 0                            Reads Today: 5\r\n",
      "Time Used : 10:30                        Uploads    : 1\r\n",
      "This Call : 0:30                         Downloads  : 2\r\n",
      "Time Limit: 60                           Minutes    : 1 hour 15 mins\r\n",
      "Time      : 12:00 pm                     Useage (%) : 10%\r\n",
      "Date      : " + s.st.today + "                    New Users  : 1\r\n",
      "AutoPause : On                           \r\n",
      "Protocol  : Zmodem                       \r\n\r\n",
  };
  // Each row is looked for on its own, so the order of the rows is not checked.
  for (const std::string& row : rows) EXPECT_NE(screen.find(row), std::string::npos) << row << "\n" << screen;
}

// The clock stands at noon, 720 minutes into the day. A log that claims 1000 is cut to 720, which
// gives 12 hours and 100%.
TEST_F(StatsScreenTest, DayMinutesNeverPassTheDaySoFar) {
  status_with_minutes("1000");
  const std::string screen = stats();
  EXPECT_NE(screen.find("Minutes    : 12 hrs 0 mins"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Useage (%) : 100%"), std::string::npos);
  // The limit is also written back to the session's figures, not just applied to the text shown.
  EXPECT_EQ(s.st.status_values[StatusLine::MinutesToday], 720);
}

TEST_F(StatsScreenTest, OddValuesOfTheRecord) {
  s.st.caller_lines[UserLine::City] = "Llanfairpwllgwyngyllgogerychwyrndrobwll";
  s.st.access_word = RIGHT_NO_TIME_LIMIT;
  s.st.protocol = 7;  // no such protocol
  s.st.auto_pause = 0;
  const std::string screen = stats();
  // The city and state are longer than the left column's room. They are shown whole and the right
  // column follows with no space between.
  EXPECT_NE(screen.find("From      : Llanfairpwllgwyngyllgogerychwyrndrobwll, ILLast Caller: "), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("Time Limit: Disabled"), std::string::npos);
  EXPECT_NE(screen.find("Protocol  : None Chosen"), std::string::npos);
  EXPECT_NE(screen.find("AutoPause : Off"), std::string::npos);
}

struct AccessCase {
  const char* name;
  int access, transfer;
  std::vector<const char*> lines;
};

class AccessLinesTest : public StatsScreenTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(AccessLinesTest, Shown) {
  const AccessCase& c = GetParam();
  s.st.access_word = c.access;
  s.st.transfer_access = c.transfer;
  const std::string screen = stats();
  // The access lines come after the blank line below the Protocol row. Comparing everything from
  // there to the end makes an extra line fail as well as a missing one.
  const std::string tail = screen.substr(screen.find("Protocol  : "));
  std::string expected;
  for (const char* l : c.lines) expected += std::string(l) + "\r\n";
  EXPECT_EQ(tail.substr(tail.find("\r\n\r\n") + 4), expected);
}

// Access 1 still counts as limited although it opens the message base; 2 does not. The sysop right
// replaces the other lines with a single one. An applicant's -1 has every bit set, yet must show
// no line at all.
const AccessCase kAccess[] = {
    {"None", 0, 0, {"Limited System Access."}},
    {"One", 1, 0, {"Limited System Access.", "Message Base Access."}},
    {"Transfers", 2, 1, {"Message Base Access.", "Transfer Section Access."}},
    {"Full", 511, 2047, {"Message Base Access.", "Transfer Section Access.", "Full User Access"}},
    {"Sysop", RIGHT_SYSOP, 0, {"Sysop."}},
    {"Applicant", -1, 0, {}},
};

INSTANTIATE_TEST_SUITE_P(Words, AccessLinesTest, ::testing::ValuesIn(kAccess), CaseName());

// ---- yesterday ----

std::string yesterday(const std::vector<std::string>& lines) {
  // Every line gets its line end, the last included, so a shorter list makes a log that stops
  // cleanly after a whole line.
  std::string t;
  for (const auto& l : lines) t += l + "\r\n";
  return t;
}

struct YesterdayCase {
  const char* name;
  std::string file;
  std::vector<const char*> shows;
};

class YesterdayTest : public MainTest, public ::testing::WithParamInterface<YesterdayCase> {};

TEST_P(YesterdayTest, Figures) {
  const YesterdayCase& c = GetParam();
  put("YESTRDAY.LOG", c.file);
  // Text planted in the editor's buffer must be gone afterwards, whatever the length of the log,
  // the empty one included.
  s.st.editor_lines[3] = "left over";
  EXPECT_EQ(run([&] { show_yesterday_stats(s); }).kind, Outcome::Returned);
  for (const char* text : c.shows) EXPECT_NE(saw().find(text), std::string::npos) << text << "\n" << saw();
  EXPECT_EQ(s.st.editor_lines[3], "") << "the buffer is erased";
}

// Yesterday's usage is taken of a full day of 1440 minutes: 720 is 50%, and 754.6 is shown as 755,
// which is 12 hrs 35 mins and 52%. In a short log the missing counts print as blanks, but missing
// minutes count as 0.
const YesterdayCase kYesterdays[] = {
    {"Whole",
     yesterday({"26 Dec 26", "Ann", "10:00 pm", "3", "40", "7", "2", "9", "1", "4", "720", "2"}),
     {"\r\nYesterdays Stat's: \r\n\r\nCalls    : 7\r\nPosts    : 2\r\nReads    : 9\r\nUploads  : 1\r\n"
      "Downloads: 4\r\nTime Used: 12 hrs 0 mins\r\nUseage   : 50%\r\nNew Users: 2\r\n"}},
    {"FractionalMinutes",
     yesterday({"26 Dec 26", "Ann", "10:00 pm", "3", "40", "7", "2", "9", "1", "4", "754.6", "2"}),
     {"Time Used: 12 hrs 35 mins\r\n", "Useage   : 52%\r\n"}},
    {"Short", yesterday({"26 Dec 26", "Ann", "10:00 pm", "3", "40", "7"}),
     {"Calls    : 7\r\nPosts    : \r\n", "Time Used: 0 hrs 0 mins\r\nUseage   : 0%\r\nNew Users: \r\n"}},
    {"Empty", "", {"Calls    : \r\n", "Time Used: 0 hrs 0 mins\r\n"}},
};

INSTANTIATE_TEST_SUITE_P(Files, YesterdayTest, ::testing::ValuesIn(kYesterdays), CaseName());

TEST_F(MainTest, YesterdayMissing) {
  EXPECT_EQ(run([&] { show_yesterday_stats(s); }).kind, Outcome::Returned);
  // The whole output is compared, so no heading may come before the message.
  EXPECT_EQ(saw(), "\r\nnot found.\r\n");
}

TEST_F(MainTest, CallerLogHeadingAndFile) {
  put("CALLER.LOG", "John Smith          Springfield, IL     11:00/11:20  27 Dec 26  2400   20\r\n");
  EXPECT_EQ(run([&] { show_caller_log(s); }).kind, Outcome::Returned);
  // Searching backwards from position 0 can only match at the very start, so this asks whether the
  // output begins with the text and leaves open what follows the log.
  EXPECT_EQ(saw().rfind("\r\n" + std::string(33, ' ') + "Caller Log\r\n\r\n" + std::string(19, ' ') +
                            "Press SPACE to ABORT - Auto pause on.\r\n\r\nUser Name" + std::string(11, ' ') + "From" +
                            std::string(19, ' ') + "On/Off       Date    Baud  Mins\r\n" + std::string(75, '-') +
                            "\r\nJohn Smith          Springfield, IL     11:00/11:20  27 Dec 26  2400   20\r\n",
                        0),
            0u)
      << saw();
}

// CALLER.LOG holds callers' names and cities as they gave them: the log
// gets the whole filter, not the display files' lighter one.
TEST_F(MainTest, CallerLogReachesBothScreensFiltered) {
  // The row hides a cursor command, a position request, a window title and a terminal reset inside
  // the name and city. The literal is split before the c because a hex escape would otherwise take
  // that letter as another digit.
  put("CALLER.LOG", "Eve\x1b[?25l Hack\x1b[6n      Ro\x1b]0;x\x07me, IT\x1b" "c  11:00/11:20  27 Dec 26  2400   20\r\n");
  EXPECT_EQ(run([&] { show_caller_log(s); }).kind, Outcome::Returned);
  // Whole sequences must vanish, not just their escape byte: the title's text goes too, and Ro and
  // me close up to Rome.
  const std::string row = "\r\nEve Hack      Rome, IT  11:00/11:20  27 Dec 26  2400   20\r\n";
  EXPECT_TRUE(saw().ends_with(row)) << saw();
  EXPECT_TRUE(sysop_saw().ends_with(row)) << sysop_saw();
}

}  // namespace
}  // namespace tw::testing
