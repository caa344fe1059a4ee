// The user search: by name, address or city, by date, all; the listing
// line; deleted, damaged and short records; aborting the listing.
#include <gtest/gtest.h>

#include "mainmenu/tests/main_fixture.h"

namespace tw::testing {
namespace {

// The defaults give each member a complete record, so a test names only the fields it is about.
struct Member {
  const char* name;
  const char* city = "Dayton";
  const char* last_call = "15 Mar 92";
  const char* address = "1 Main St";
};

class UserSearchTest : public MainTest {
 protected:
  // Fills the lines that the search and the listing read: 2 to 4 for address, city and state, 12
  // for the last call, 14 and 15 for posts and reads.
  void members(const std::vector<Member>& list) {
    std::vector<UserRecord> records;
    for (const Member& m : list) {
      UserRecord r = user(m.name);
      r.line(2) = m.address;
      r.line(3) = m.city;
      r.line(4) = "OH";
      r.line(12) = m.last_call;
      r.line(14) = "12";
      r.line(15) = "345";
      records.push_back(r);
    }
    make_user_file(records);
  }
  // Single letters answer menus; texts ending in a return answer line prompts. They are queued in
  // the order the search asks.
  Outcome search(std::initializer_list<const char*> keys) {
    for (const char* k : keys) caller_types(k);
    return run([&] { search_users(s); });
  }
  // The names listed, in order.
  std::vector<std::string> listed() const {
    // Reads the names back from the screen, taking the rows between the two rules. A name listed
    // twice appears twice; without a heading the result is empty.
    std::vector<std::string> names;
    const std::string t = saw();
    const std::string rule = "     " + std::string(68, '-');
    auto at = t.find(rule + "\r\n");
    if (at == std::string::npos) return names;
    // Starts behind the first rule and its line end, and stops only at the second rule. Use it for
    // listings that ran to their end, since an aborted one prints no closing rule.
    for (at += rule.size() + 2; t.compare(at, rule.size(), rule) != 0;) {
      const auto end = t.find("\r\n", at);
      const std::string row = t.substr(at, end - at);
      // The name starts at column 5 and ends before the first double blank, so it must leave at
      // least two blanks in its column.
      names.push_back(row.substr(5, row.find("  ", 5) - 5));
      at = end + 2;
    }
    return names;
  }
};

using Names = std::vector<std::string>;

// A record is listed once for each line that holds the text, whatever its case. John matches by
// name and by "Smithfield", Ann by address only, Bob not at all: three in total.
TEST_F(UserSearchTest, NameAddressAndCityEachCount) {
  members({{"John Smith", "Smithfield"}, {"Bob Brown"}, {"Ann Jones", "Dayton", "15 Mar 92", "4 Smith Rd"}});
  EXPECT_EQ(search({"N", "smith\r"}).kind, Outcome::Returned);
  EXPECT_EQ(listed(), (Names{"John Smith", "John Smith", "Ann Jones"}));
  EXPECT_NE(saw().find("\r\n     Total Matches = 3\r\n"), std::string::npos) << saw();
}

// A caller's search changes nothing: a blank is a text like any other
// (the sysop tools, which act on what they find, take it as none).
TEST_F(UserSearchTest, ABlankIsSearchedForLikeAnyText) {
  members({{"John Smith"}, {"Cher", "Dayton", "15 Mar 92", "Main"}});
  EXPECT_EQ(search({"N", " \r"}).kind, Outcome::Returned);
  EXPECT_EQ(listed(), (Names{"John Smith", "John Smith"}));
}

struct DateCase {
  const char* name;
  const char* when;
  Names names;
};

class DateSearchTest : public UserSearchTest, public ::testing::WithParamInterface<DateCase> {};

// The members lie a day either side of 15 Mar 92, a year before it, and in 2026. Di's last call is
// no date, so she must be missing from all three modes.
TEST_P(DateSearchTest, BeforeAfterThis) {
  members({{"Ann Early", "Dayton", "14 Mar 92"},
           {"Bob Same", "Dayton", "15 Mar 92"},
           {"Cy Late", "Dayton", "16 Mar 92"},
           {"Di Lost", "Dayton", "sometime"},
           {"Ed Older", "Dayton", "15 Mar 91"},
           {"Fay Newer", "Dayton", "02 Jan 26"}});
  // The offered date is erased and the search date typed.
  EXPECT_EQ(search({"D", "\b\b\b\b\b\b920315\r", GetParam().when}).kind, Outcome::Returned);
  EXPECT_EQ(listed(), GetParam().names);
}

// As plain numbers 260102 is less than 920315; Fay counts as later only because the comparison
// takes the century into account.
const DateCase kDates[] = {
    {"Before", "B", {"Ann Early", "Ed Older"}},
    {"This", "T", {"Bob Same"}},
    {"After", "A", {"Cy Late", "Fay Newer"}},  // 26 is 2026, after 1992
};

INSTANTIATE_TEST_SUITE_P(Modes, DateSearchTest, ::testing::ValuesIn(kDates), CaseName());

TEST_F(UserSearchTest, EnterTakesTheCallersOwnLastCall) {
  members({{"Ann Early", "Dayton", "31 Dec 25"}, {"Bob Same", "Dayton", "01 Jan 26"}});
  search({"D", "\r", "T"});
  EXPECT_NE(saw().find("Search from date (YYMMDD) > 260101"), std::string::npos) << saw();
  EXPECT_EQ(listed(), (Names{"Bob Same"}));
}

// The offered date is made from the caller's last call as the sysop
// tools make it: a month name not known counts as January, and only a
// line without a number gives today.
TEST_F(UserSearchTest, TheOfferedDateIsTheLastCallAsTheSysopToolsReadIt) {
  members({{"Ann Early"}});
  const struct {
    const char* last_call;
    const char* offered;
  } cases[] = {{"06 Xyz 25", "250106"}, {"LOCAL", "261227"}, {"", "261227"}};
  for (const auto& c : cases) {
    s.st.caller_lines[UserLine::LastCallDate] = c.last_call;
    search({"D", "\b\b\b\b\b\b9203\r"});
    EXPECT_NE(saw().find(std::string("Search from date (YYMMDD) > ") + c.offered), std::string::npos)
        << c.last_call << "\n" << saw();
  }
}

TEST_F(UserSearchTest, BadDatesAndKeys) {
  members({{"Ann Early"}});
  // Not digits: asked again; a bad key after the date: the date again; four digits: back to the menu.
  search({"D", "\b\b\b\b\b\b92x\r", "\r", "Z", "\b\b\b\b\b\b9203\r"});
  EXPECT_EQ(count_of(saw(), "\r\nYYMMDD numeric format only.\r\n"), 1);
  EXPECT_EQ(count_of(saw(), "Invalid command or not available."), 1);
  // One prompt for each date typed: the refused 92x, the accepted offer that the wrong key Z
  // undoes, and the short 9203 that leaves.
  EXPECT_EQ(count_of(saw(), "Search from date (YYMMDD) "), 3);
  EXPECT_EQ(saw().find("User Name"), std::string::npos) << "nothing listed";
}

// Z is refused and the menu drawn again, hence two menus before Q.
TEST_F(UserSearchTest, SearchMenuKeys) {
  members({{"Ann Early"}});
  EXPECT_EQ(search({"Z", "Q"}).kind, Outcome::Returned);
  EXPECT_EQ(count_of(saw(), "[A] All User Files\r\n[D] Date\r\n[N] Name, Address, or City\r\n[Q] Quit To Main Menu "),
            2);
  EXPECT_EQ(count_of(saw(), "Invalid command or not available."), 1);
  forget_output();
  // An empty match text leaves the search without a listing.
  search({"N", "\r"});
  EXPECT_EQ(saw().find("User Name"), std::string::npos);
}

TEST_F(UserSearchTest, ListingLine) {
  members({{"Ann Early", "Dayton"}, {"Bartholomew Quincyworth", "Kalamazoo Township Nw"}});
  s.st.caller_lines[UserLine::UserName] = "x";
  search({"A"});
  const std::string t = saw();
  EXPECT_NE(t.find("\r\n     User Name            City/State              Last Call  Posts  Reads\r\n     " +
                   std::string(68, '-') + "\r\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("\r\n     Ann Early            Dayton/OH               15 Mar 92     12    345\r\n"), std::string::npos);
  // Columns wider than their room push the rest to the right.
  EXPECT_NE(t.find("\r\n     Bartholomew QuincyworthKalamazoo Township Nw/OH15 Mar 92     12    345\r\n"),
            std::string::npos);
  EXPECT_EQ(s.st.scan_record_number, 2);
}

// A record's fields as the file holds them: the caller and the console
// get them without what would make a terminal answer, in their columns.
TEST_F(UserSearchTest, RecordFieldsReachBothScreensFiltered) {
  members({{"Eve\x1b]0;owned\x07 Hack", "Ro\x1b[6nme\x1b" "c", "15 Mar 92\x1b[0;3J"}});
  search({"A"});
  const std::string row = "\r\n     Eve Hack             Rome/OH                 15 Mar 92     12    345\r";
  EXPECT_NE(saw().find(row), std::string::npos) << saw();
  EXPECT_NE(sysop_saw().find(row), std::string::npos) << sysop_saw();
  EXPECT_EQ(saw().find("6n"), std::string::npos);
}

TEST_F(UserSearchTest, DeletedDamagedAndShortRecords) {
  members({{"Ann Early"}, {"Bob Gone"}, {"Cy Late"}});
  // Record 2 deleted by the sysop tools; record 4 cut short in the file.
  std::string dat = slurp("USERFILE.DAT");
  std::string deleted;
  for (int l = 0; l < 37; ++l) deleted += " \r\n";
  // Filled to exactly one record of 512 bytes, so that the replacement does not shift the records
  // behind it.
  deleted.resize(512, ' ');
  dat.replace(512, 512, deleted);
  dat += "Di Short\r\n2 Elm St\r\nToledo";
  // The tail is 26 bytes of text and 273 zeros, 299 in all. That is over half of 512, so the
  // rounded record count includes it; with fewer than 256 it would not be read.
  put("USERFILE.DAT", dat + std::string(300 - 27, '\0'));
  EXPECT_EQ(search({"A"}).kind, Outcome::Returned);
  EXPECT_EQ(listed(), (Names{"Ann Early", "Cy Late", "Di Short"}));
  // Its lines past the cut read empty: the city, state, date and counts.
  EXPECT_NE(saw().find("\r\n     Di Short" + std::string(13, ' ') + "/" + std::string(23 + 14, ' ') + "\r\n"),
            std::string::npos)
      << saw();
  EXPECT_NE(saw().find("Total Matches = 3"), std::string::npos);
}

TEST_F(UserSearchTest, EmptyUserFile) {
  put("USERFILE.DAT", "");
  search({"A"});
  EXPECT_EQ(listed(), Names{});
  // With no rows the two rules stand directly under each other, and the total is still printed.
  EXPECT_NE(saw().find(std::string(68, '-') + "\r\n     " + std::string(68, '-') + "\r\n\r\n     Total Matches = 0\r\n"),
            std::string::npos)
      << saw();
}

TEST_F(UserSearchTest, AbortStopsTheListingWithoutTheTotal) {
  members({{"A One"}, {"B Two"}, {"C Three"}, {"D Four"}, {"E Five"}, {"F Six"}});
  s.st.auto_pause = 1;
  s.st.page_length = 3;
  // A blank ends the more-prompt; the second one, waiting, aborts.
  EXPECT_EQ(search({"A", "  "}).kind, Outcome::Returned);
  EXPECT_NE(saw().find("- ABORTED -"), std::string::npos) << saw();
  // A refused continuation returns from the listing at once, before the closing rule and the
  // total.
  EXPECT_EQ(saw().find("Total Matches"), std::string::npos);
  EXPECT_EQ(saw().find("E Five"), std::string::npos);
}

}  // namespace
}  // namespace tw::testing
