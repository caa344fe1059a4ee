// The booth files as lines: choice counts and their rewrite, percentages,
// access groups of headers, and the voter blocks of the vote file.
#include <gtest/gtest.h>

#include "vote/tests/booth_fixture.h"

namespace tw::testing {

// Checks the text-level rules of both booth files without touching a disk: each case builds its
// lines in memory, passes them to one function and compares the returned value or the whole
// returned list. The cases run from single choice lines, through headers and access words, to
// voter blocks of one name and nine votes. Comparing complete lists also catches a change to a
// neighbouring block. This constant fills the text columns exactly, so whatever is appended to it
// begins in column 65.
const std::string kText64 = std::string(60, 'x') + "abcd";  // exactly 64 columns

struct CountCase {
  const char* name;
  std::string line;
  long long count;
};

class ChoiceCount : public ::testing::TestWithParam<CountCase> {};

// The function cuts at index 64, which is column 65, and parses only what follows. A line of 64
// characters or fewer gives 0 without being parsed.
TEST_P(ChoiceCount, IsTheValueFromColumn65) { EXPECT_EQ(GetParam().count, choice_count(GetParam().line)); }

// "ShortLine" and "NoCount" stop at the length test, the latter right on its boundary. The other
// filled lines reach the number parser, which skips leading blanks and stops at the first
// character after the digits, so "9 votes" counts as 9.
INSTANTIATE_TEST_SUITE_P(Lines, ChoiceCount,
                         ::testing::Values(CountCase{"Empty", "", 0}, CountCase{"ShortLine", "Yes", 0},
                                           CountCase{"NoCount", kText64, 0}, CountCase{"Digits", kText64 + "12", 12},
                                           CountCase{"LeadingBlanks", kText64 + "   7", 7},
                                           CountCase{"DigitsThenText", kText64 + "9 votes", 9},
                                           CountCase{"NotANumber", kText64 + "none", 0}),
                         CaseName{});

// The old count is cut off before the new one is appended, so the blanks in front of the 4 vanish
// too.
TEST(WithCount, KeepsTheFirst64ColumnsAndWritesBareDigits) {
  EXPECT_EQ(kText64 + "5", with_count(kText64 + "   4", 5));
  EXPECT_EQ(kText64 + "0", with_count(kText64 + "1", -1));  // a withdrawn vote of a count already 0
  // Counts are clamped to 0 through COUNT_LIMIT, so one vote more at 32767 leaves the count where
  // it is.
  EXPECT_EQ(kText64 + "32767", with_count(kText64 + "32767", 32768));
}

// "Yes" gets 61 blanks to fill 64 columns, then the digit makes 65. The last check reads a count,
// adds one and reads it again, the round trip that would lose votes if the padding were missing.
TEST(WithCount, PadsAShortTextSoTheCountStaysInColumn65) {
  const std::string line = with_count("Yes", 1);
  EXPECT_EQ(65u, line.size());
  EXPECT_EQ(1, choice_count(line));
  EXPECT_EQ(2, choice_count(with_count(line, choice_count(line) + 1)));
}

TEST(ChoicePercent, TakesTheIntegerPart) {
  struct Case {
    long long count, total;
    int percent;
  };
  // The product is formed before the division: 2 of 3 gives 200 / 3 = 66, with the fraction
  // dropped and not rounded up. A zero count or a total of zero returns before the division.
  for (const Case& c : {Case{1, 3, 33}, Case{2, 3, 66}, Case{4, 4, 100}, Case{29, 100, 29}, Case{57, 100, 57},
                        Case{7, 25, 28}, Case{0, 0, 0}, Case{0, 7, 0},
                        Case{3, 0, 0}}) {  // counts that cancel out never divide by zero
    EXPECT_EQ(c.percent, choice_percent(c.count, c.total)) << c.count << " of " << c.total;
  }
}

// Goes through all 20,100 pairs with a count from 1 to the total. Misses are tallied, so a broken
// formula gives one failure with a number instead of thousands of messages. The check stays in
// integers, because a floating-point comparison could bring in the very error it looks for.
TEST(ChoicePercent, IsTheWholePercentageBelowTheExactShareForEveryCountUpTo200) {
  int wrong = 0;
  for (long long total = 1; total <= 200; ++total)
    for (long long count = 1; count <= total; ++count) {
      const long long p = choice_percent(count, total);
      // p% <= count/total < (p+1)%, cross-multiplied
      if (!(p * total <= count * 100 && count * 100 < (p + 1) * total)) ++wrong;
    }
  EXPECT_EQ(0, wrong);
}

// The padding is 6 minus the widths of the count and the percentage, but at least one blank. "1"
// and "33" leave 3; "1234" and "100" would leave -1 and get 1; a line without a count leaves 6 - 0
// - 1 = 5.
TEST(ChoiceDisplayLine, PadsCountAndPercentToSixColumns) {
  FakeClock clock;
  FakeConsole console;
  FakeSerialLine line;
  Session s(clock, console, line);
  // The expected texts hold no colour codes, so they also rely on colour() adding nothing in a
  // session with these first values.
  assign_first_values(s.st);
  EXPECT_EQ(" 1) " + kText64 + "1" + "   " + "33%", choice_display_line(s, 1, kText64 + "1", 3));
  EXPECT_EQ(" 4) " + kText64 + "1234" + " " + "100%", choice_display_line(s, 4, kText64 + "1234", 1234));
  EXPECT_EQ(" 2) Yes" + std::string(5, ' ') + "0%", choice_display_line(s, 2, "Yes", 0));
}

struct GroupCase {
  const char* name;
  std::string header;
  int access_word;
  int group;
};

class IssueGroup : public ::testing::TestWithParam<GroupCase> {};

// Groups are tried from 1 to 15, group g needing bit g - 1. The result is the first group that the
// caller holds and the header names, or 0 when there is none.
TEST_P(IssueGroup, OpensTheIssueToHoldersOfTheGroupsBit) {
  EXPECT_EQ(GetParam().group, issue_group(GetParam().header, GetParam().access_word));
}

// The access words pick single bits: 4096 is bit 12, hence group 13, and 64 is bit 6, hence group
// 7. With 32767 the caller holds all fifteen groups, so the 0 comes from the header alone. A word
// of -1 has every bit set and must still open nothing, which rests on has_right() refusing it.
INSTANTIATE_TEST_SUITE_P(
    Headers, IssueGroup,
    ::testing::Values(GroupCase{"AllUsersToBit0", "1  Pizza?   01 Jan 27  All Users", 1, 1},
                      GroupCase{"AllUsersToBit12", "1  Pizza?   01 Jan 27  All Users", 4096, 13},
                      GroupCase{"LowerCaseAndDoubleBlanks", "  3 Pizza?  all   users  ", 64, 7},
                      GroupCase{"NotToBit13Alone", "1  Pizza?   All Users", RIGHT_NO_TIME_LIMIT, 0},
                      GroupCase{"PrivateToBit13", "2  Raise?   Private Access", RIGHT_NO_TIME_LIMIT, 14},
                      GroupCase{"PrivateNotToBit0", "2  Raise?   Private Access", 1, 0},
                      GroupCase{"CoSysopsToBit14", "3  Purge?   Co-Sysops", RIGHT_SYSOP, 15},
                      GroupCase{"BothNamesFirstGroupWins", "4  Both?  All Users, Co-Sysops", RIGHT_SYSOP | 1, 1},
                      GroupCase{"AccessZeroSeesNothing", "1  Pizza?   All Users", 0, 0},
                      GroupCase{"ApplicantSeesNothing", "1  Pizza?   All Users", -1, 0},
                      GroupCase{"NoGroupNamed", "5  Who?   Everybody", 32767, 0}),
    CaseName{});

// The result is indexed by issue number, so votes[2] is the vote on issue 2 and element 0 is not a
// vote.
TEST(VotesOf, ReadsTheCallersBlockWhereverItStands) {
  std::vector<std::string> file = voter("Ann Lee", {1, 2, 3});
  const auto john = voter("John Smith", {0, 4, 0, 2});
  file.insert(file.end(), john.begin(), john.end());
  const auto votes = votes_of(file, "John Smith");
  EXPECT_EQ(4, votes[2]);
  EXPECT_EQ(2, votes[4]);
  EXPECT_EQ(0, votes[1]);
  // A name the sysop has since written in other capitals (or that ends in
  // blanks on the record) is still the member who voted: no second vote.
  EXPECT_EQ(4, votes_of(file, "JOHN SMITH")[2]);
  EXPECT_EQ(4, votes_of(file, "John Smith  ")[2]);
  // An unchanged length shows that the existing block was found and edited; an unmatched name
  // would have added ten lines.
  EXPECT_EQ(file.size(), with_vote(file, "john smith", 1, 3).size());
}

// 7 lies outside 1 to CHOICES and becomes 0, since it would otherwise point at a line of another
// issue. 2.6 rounds to 3, and votes past the end of the file read as 0.
TEST(VotesOf, AVoteNamingNoChoiceReadsAsNone) {
  auto file = voter("John Smith", {7, 2});
  file[3] = "2.6";  // read as a number, rounded
  file.resize(4);   // the block is cut short
  const auto votes = votes_of(file, "John Smith");
  EXPECT_EQ(0, votes[1]);
  EXPECT_EQ(2, votes[2]);
  EXPECT_EQ(3, votes[3]);
  EXPECT_EQ(0, votes[4]);
}

// A name not found gets a complete block at the end, with 0 for the other eight issues, and the
// blocks before it stay as they were.
TEST(WithVote, AppendsAFirstVotersBlock) {
  const auto file = with_vote(voter("Ann Lee", {1}), "John Smith", 4, 3);
  ASSERT_EQ(20u, file.size());
  EXPECT_EQ(voter("Ann Lee", {1}), std::vector<std::string>(file.begin(), file.begin() + 10));
  EXPECT_EQ(voter("John Smith", {0, 0, 0, 3}), std::vector<std::string>(file.begin() + 10, file.end()));
}

TEST(WithVote, ChangesOnlyLineNOfTheCallersBlock) {
  std::vector<std::string> file = voter("Ann Lee", {1, 1, 1});
  const auto john = voter("John Smith", {2, 2, 2, 2, 2, 2, 2, 2, 2});
  const auto bob = voter("Bob Ray", {3});
  file.insert(file.end(), john.begin(), john.end());
  file.insert(file.end(), bob.begin(), bob.end());
  auto expected = file;
  // The second block starts at index 10 with the name, so the vote on issue 3 is at index 13. The
  // voter after it shows that the lines behind the block do not move.
  expected[10 + 3] = "4";
  EXPECT_EQ(expected, with_vote(file, "John Smith", 3, 4));
}

// The two lines are filled up to ten before the vote is stored; without that, the index for issue
// 5 would lie past the end of the list.
TEST(WithVote, CompletesABlockCutShort) {
  const auto file = with_vote({"John Smith", "1"}, "John Smith", 5, 2);
  EXPECT_EQ(voter("John Smith", {1, 0, 0, 0, 2}), file);
}

// Votes are stored by position, so they must shift along with the issues in the booth file. Each
// block is shifted by itself, which the second voter checks.
TEST(VoteAdjustment, DeletingOrAddingAnIssueKeepsNineVotes) {
  std::vector<std::string> file = voter("John Smith", {1, 2, 3, 4, 1, 2, 3, 4, 1});
  const auto ann = voter("Ann Lee", {4, 3});
  file.insert(file.end(), ann.begin(), ann.end());

  // The vote on issue 2 is dropped, the later ones move down one place and a 0 fills the ninth.
  auto deleted = votes_after_delete(file, 2);
  EXPECT_EQ(voter("John Smith", {1, 3, 4, 1, 2, 3, 4, 1, 0}),
            std::vector<std::string>(deleted.begin(), deleted.begin() + 10));
  EXPECT_EQ(voter("Ann Lee", {4}), std::vector<std::string>(deleted.begin() + 10, deleted.end()));

  // A 0 goes in as the vote on the new issue 2, the later ones move up, and the old ninth vote
  // falls off the end.
  auto added = votes_after_add(file, 2);
  EXPECT_EQ(voter("John Smith", {1, 0, 2, 3, 4, 1, 2, 3, 4}),
            std::vector<std::string>(added.begin(), added.begin() + 10));
  EXPECT_EQ(voter("Ann Lee", {4, 0, 3}), std::vector<std::string>(added.begin() + 10, added.end()));

  // The two ends of the range: adding issue 9 only replaces the last vote with 0, and deleting
  // issue 1 moves all the remaining votes.
  EXPECT_EQ(voter("John Smith", {1, 2, 3, 4, 1, 2, 3, 4, 0}),
            votes_after_add(voter("John Smith", {1, 2, 3, 4, 1, 2, 3, 4, 1}), 9));
  EXPECT_EQ(voter("John Smith", {2, 3, 4, 1, 2, 3, 4, 1, 0}),
            votes_after_delete(voter("John Smith", {1, 2, 3, 4, 1, 2, 3, 4, 1}), 1));
}

// Missing votes are read as 0 before the shift, so three lines come out as a full block of ten. An
// empty file has no block to complete and stays empty.
TEST(VoteAdjustment, AShortLastBlockComesOutWhole) {
  EXPECT_EQ(voter("John Smith", {1, 0, 2}), votes_after_add({"John Smith", "1", "2"}, 2));
  EXPECT_TRUE(votes_after_delete({}, 1).empty());
}

// Headers stand at indexes 0, 5 and 10. The third is the last line of the file and is still
// listed, although its choices are missing.
TEST(IssueHeaders, AreEveryFifthLine) {
  std::vector<std::string> file = issue("First");
  const auto second = issue("Second");
  file.insert(file.end(), second.begin(), second.end());
  file.push_back("Third, cut short");
  EXPECT_EQ((std::vector<std::string>{"First", "Second", "Third, cut short"}), issue_headers(file));
}

}  // namespace tw::testing
