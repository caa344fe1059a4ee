// STATUS.LOG, the roll-over into YESTRDAY.LOG and the counter formats.
#include "core/stats.h"

#include <filesystem>

#include "core/tests/board_dir_fixture.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

class StatsTest : public testing::BoardDirTest {
 protected:
  static std::string log_of(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    return bytes;
  }
};

const std::vector<std::string> OLD_DAY = {"26 Dec 26", "ALAN ASH", "11:58 pm", "12", "340",
                                          "5",         "7",        "21",       "1",  "3",
                                          "95.5",      "2"};

TEST_F(StatsTest, MissingStatusLogIsCreatedWithTheStartValues) {
  read_status_log(s);
  EXPECT_EQ(slurp("STATUS.LOG"),
            log_of({"27 Dec 26", s.st.initial_last_caller, "12:00 pm", "30", "0", "0", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(s.st.status_texts[StatusLine::StatsDate], "27 Dec 26");
  EXPECT_EQ(s.st.status_texts[StatusLine::LastCallerMinutes], "30");
  for (int k = 5; k <= 12; ++k) EXPECT_EQ(s.st.status_values[static_cast<std::size_t>(k)], 0) << k;
  // An existing file is left alone.
  put("STATUS.LOG", log_of(OLD_DAY));
  create_status_log(s);
  EXPECT_EQ(slurp("STATUS.LOG"), log_of(OLD_DAY));
}

TEST_F(StatsTest, ShortOrGarbledStatusLogReadsWithDefaults) {
  put("STATUS.LOG", log_of({"27 Dec 26", "BOB BROWN", "10:00 am", "9", "12", "three"}));
  read_status_log(s);
  EXPECT_EQ(s.st.status_texts[StatusLine::LastCaller], "BOB BROWN");
  EXPECT_EQ(s.st.status_values[StatusLine::CallsTotal], 12);
  EXPECT_EQ(s.st.status_values[StatusLine::CallsToday], 0);  // "three"
  EXPECT_EQ(s.st.status_texts[StatusLine::NewUsersToday], "0");
  EXPECT_EQ(s.st.status_values[StatusLine::NewUsersToday], 0);
  put("STATUS.LOG", std::string("\x01\x02garbage"));
  read_status_log(s);
  EXPECT_EQ(s.st.status_texts[StatusLine::LastCallerMinutes], "30");
  EXPECT_EQ(s.st.status_values[StatusLine::MinutesToday], 0);
}

TEST_F(StatsTest, FirstCountOfANewDayRollsOverAndCountsInTheNewDay) {
  put("STATUS.LOG", log_of(OLD_DAY));
  put("DSZ.LOG", "Z 12345 ...\r\n");
  clock.now.day = 26;
  read_status_log(s);
  clock.now.day = 27;  // the program runs on past midnight
  // MAIN counts a call; the hang-up sets the last caller.
  s.st.status_values[StatusLine::CallsToday] += 1;
  s.st.status_texts[StatusLine::CallsTotal] = "341";
  s.st.status_values[StatusLine::CallsTotal] = 341;
  s.st.status_texts[StatusLine::LastCaller] = "BOB BROWN";
  write_status_log(s);

  EXPECT_EQ(slurp("YESTRDAY.LOG"), log_of(OLD_DAY));
  EXPECT_FALSE(fs::exists(path("DSZ.LOG")));
  EXPECT_EQ(slurp("STATUS.LOG"),
            log_of({"27 Dec 26", "BOB BROWN", "11:58 pm", "12", "341", "1", "0", "0", "0", "0", "0", "0"}));
  EXPECT_EQ(s.st.status_values[StatusLine::CallsToday], 1);
  EXPECT_EQ(s.st.status_texts[StatusLine::StatsDate], "27 Dec 26");

  // The next count the same day is a plain rewrite: no second roll-over.
  s.st.status_values[StatusLine::NewUsersToday] += 1;
  write_status_log(s);
  EXPECT_EQ(slurp("YESTRDAY.LOG"), log_of(OLD_DAY));
  EXPECT_EQ(s.st.status_values[StatusLine::CallsToday], 1);
  EXPECT_EQ(s.st.status_values[StatusLine::NewUsersToday], 1);
}

TEST_F(StatsTest, TheFileDateDecidesTheRollOver) {
  // The state still holds yesterday (it travelled in a hand-over) but the
  // file was already rolled over today: nothing is copied again.
  put("STATUS.LOG", log_of(OLD_DAY));
  clock.now.day = 26;
  read_status_log(s);
  clock.now.day = 27;
  std::vector<std::string> today = OLD_DAY;
  today[0] = "27 Dec 26";
  put("STATUS.LOG", log_of(today));
  put("YESTRDAY.LOG", "kept\r\n");
  put("DSZ.LOG", "kept\r\n");
  write_status_log(s);
  EXPECT_EQ(slurp("YESTRDAY.LOG"), "kept\r\n");
  EXPECT_TRUE(fs::exists(path("DSZ.LOG")));

  // The state says today, the file an older day: it rolls over.
  put("STATUS.LOG", log_of(OLD_DAY));
  write_status_log(s);
  EXPECT_EQ(slurp("YESTRDAY.LOG"), log_of(OLD_DAY));
  EXPECT_FALSE(fs::exists(path("DSZ.LOG")));  // a missing one is no error either
  write_status_log(s);
}

TEST_F(StatsTest, SaveMessageCountsKeepsTheOtherLinesByteForByte) {
  std::vector<std::string> today = OLD_DAY;
  today[0] = "27 Dec 26";
  today[4] = " 340";  // another writer's leading blank stays
  put("STATUS.LOG", log_of(today));
  read_status_log(s);
  s.st.status_values[StatusLine::PostsToday] = 8;
  s.st.status_values[StatusLine::ReadsToday] = 30;
  s.st.status_values[StatusLine::CallsToday] = 99;  // not written by this routine
  s.st.status_texts[StatusLine::LastCaller] = "SOMEONE ELSE";
  fs::create_hard_link(path("STATUS.LOG"), path("BEFORE.LNK"));
  save_message_counts(s);

  std::vector<std::string> expected = today;
  expected[6] = "8";
  expected[7] = "30";
  EXPECT_EQ(slurp("STATUS.LOG"), log_of(expected));
  // The file was replaced, not rewritten in place.
  EXPECT_EQ(slurp("BEFORE.LNK"), log_of(today));
  EXPECT_EQ(s.st.status_values[StatusLine::CallsToday], 5);  // read back
  EXPECT_FALSE(fs::exists(path("YESTRDAY.LOG")));
}

TEST_F(StatsTest, SaveMessageCountsLeavesTheFileAloneWhenNothingChanged) {
  std::vector<std::string> today = OLD_DAY;
  today[0] = "27 Dec 26";
  put("STATUS.LOG", log_of(today));
  read_status_log(s);
  fs::create_hard_link(path("STATUS.LOG"), path("BEFORE.LNK"));
  save_message_counts(s);  // a visit that neither posted nor read
  EXPECT_TRUE(fs::equivalent(path("STATUS.LOG"), path("BEFORE.LNK")));
  s.st.status_values[StatusLine::ReadsToday] += 1;
  save_message_counts(s);
  EXPECT_FALSE(fs::equivalent(path("STATUS.LOG"), path("BEFORE.LNK")));
}

TEST_F(StatsTest, SaveMessageCountsOnANewDayRollsOver) {
  put("STATUS.LOG", log_of(OLD_DAY));
  clock.now.day = 26;
  read_status_log(s);
  clock.now.day = 27;
  s.st.status_values[StatusLine::PostsToday] += 1;
  save_message_counts(s);
  EXPECT_EQ(slurp("YESTRDAY.LOG"), log_of(OLD_DAY));
  EXPECT_EQ(slurp("STATUS.LOG"),
            log_of({"27 Dec 26", "ALAN ASH", "11:58 pm", "12", "340", "0", "1", "0", "0", "0", "0", "0"}));
}

TEST_F(StatsTest, CountersAreWrittenAsARealIsPrinted) {
  const std::pair<double, const char*> cases[] = {
      {12, "12"},         {0, "0"},           {-3, "-3"},          {0.5, "0.5"},
      {95.25, "95.25"},   {1.0 / 3, "0.3333333"}, {123456.7, "123456.7"}, {1234567.8, "1234568"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(status_number_text(value), text) << value;
}

}  // namespace
}  // namespace tw
