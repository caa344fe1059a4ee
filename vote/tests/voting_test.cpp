// The vote: choosing an issue the caller may see, voting, changing a vote
// that stands, and what reaches BALLOTS.DAT and USERVOTE.DAT (and what
// does not, when the caller backs out).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/tests/full_disk.h"
#include "vote/tests/booth_fixture.h"

namespace tw::testing {

const std::string kInvalid = "Invalid command or not available.";

// Runs vote_on_issue directly, without the booth's own prompt, against a fresh three-issue booth
// file for each test. No USERVOTE.DAT exists until a test or a vote writes one.
class VotingTest : public BoothTest {
 protected:
  // Issue 1 starts with three votes, 0/2/1/0, and the counts and percentages expected below follow
  // from these.
  void SetUp() override { put_three_issues({0, 2, 1, 0}); }
  // Queues all the answers before the call runs, so the keys must match the prompts in order; one
  // prompt more or less shifts every later answer.
  Outcome vote(std::initializer_list<const char*> keys) {
    for (const char* k : keys) caller_types(k);
    return run([&] { vote_on_issue(s, booth); });
  }
  std::vector<std::string> vote_file() const { return lines_of("USERVOTE.DAT"); }
};

// The three refused keys each bring the list back, so the prompt appears four times. "Issues: 2"
// counts only what this caller may see, while the numbers keep their place in the file: issue 3 is
// still chosen with 3.
TEST_F(VotingTest, OnlyAnIssueShownToTheCallerCanBeChosen) {
  // 2 is a co-sysop issue, 7 lies past the file's last issue, 0 is no issue.
  const Outcome o = vote({"2", "7", "0", "3", "1", "Y"});
  EXPECT_EQ(Outcome::Returned, o.kind);
  EXPECT_TRUE(answers_used());
  EXPECT_EQ(3, count_of(saw(), "\r\n" + kInvalid));
  EXPECT_EQ(4, count_of(saw(), "Issues: 2\r\n\r\nSelect an Issue to Vote upon > "));
  EXPECT_EQ((std::vector<long long>{1, 0, 0, 0}), counts(3));
  EXPECT_EQ((std::vector<long long>{5, 0, 0, 0}), counts(2));
  // The vote file did not exist. That is the one read error the vote accepts, and the file is
  // created with this caller alone.
  EXPECT_EQ(voter("John Smith", {0, 0, 1}), vote_file());
}

// Percentages are cut, not rounded: 2 of 3 votes shows 66% and 1 of 3 shows 33%. The A leaves at
// the choice, after the whole issue has been printed.
TEST_F(VotingTest, TheIssueIsShownWithItsCountsBeforeTheChoice) {
  vote({"1", "A"});
  const std::string rule(75, '-');
  const std::string expected = rule + "\r\n1  Pizza on Fridays?      01 Jan 27  All Users\r\n" + rule + "\r\n" +
                               "#  Question" + std::string(56, ' ') + "Votes  %\r\n" + rule + "\r\n" + " 1) " +
                               choice("Choice 1", 0) + "    0%\r\n" + " 2) " + choice("Choice 2", 2) + "   66%\r\n" +
                               " 3) " + choice("Choice 3", 1) + "   33%\r\n" + " 4) " + choice("Choice 4", 0) +
                               "    0%\r\n" + rule + "\r\n\r\nYour Vote? [[#] or [A]bort] > ";
  EXPECT_NE(std::string::npos, saw().find(expected)) << saw();
  EXPECT_EQ(std::string::npos, saw().find("already voted"));
}

// Enter arrives as an empty reply and leaves just as A, Q and M do.
TEST_F(VotingTest, LeavingAtTheIssuePromptWritesNothing) {
  for (const char* key : {"A", "Q", "M", "\r"}) {
    EXPECT_EQ(Outcome::Returned, vote({key}).kind) << key;
    EXPECT_TRUE(answers_used());
  }
  EXPECT_FALSE(has("USERVOTE.DAT"));
  EXPECT_EQ((std::vector<long long>{0, 2, 1, 0}), counts(1));
}

// Each voter takes ten lines, a name and nine votes. Ann fills indexes 0 to 9 and John 10 to 19,
// so his vote on issue 4 is at 14 and index 19 is his ninth vote, written as 0 although the booth
// has four issues.
TEST_F(VotingTest, AFirstVoteAppendsTheCallersBlock) {
  put_booth({issue("1  One  All Users"), issue("2  Two  All Users"), issue("3  Three  All Users"),
             issue("4  Four  All Users", {0, 6, 0, 0})});
  put_votes({voter("Ann Lee", {1, 2})});
  vote({"4", "2", "\r"});  // Enter confirms
  EXPECT_EQ((std::vector<long long>{0, 7, 0, 0}), counts(4));
  std::vector<std::string> expected = voter("Ann Lee", {1, 2});
  const auto john = voter("John Smith", {0, 0, 0, 2});
  expected.insert(expected.end(), john.begin(), john.end());
  EXPECT_EQ(expected, vote_file());
  EXPECT_EQ("0", vote_file()[19]);
}

// John stands between two other voters and already has votes on issues 1 and 4. Comparing the
// whole file byte for byte shows that neither his other votes nor his neighbours' blocks move.
TEST_F(VotingTest, AVoteChangesOnlyTheCallersLineOfTheIssue) {
  put_votes({voter("Ann Lee", {1, 2, 3}), voter("John Smith", {2, 0, 0, 4}), voter("Bob Ray", {4})});
  const std::string before = slurp("USERVOTE.DAT");
  vote({"3", "4", "Y"});
  std::string expected = before;
  // John's vote on issue 3 is line 14 of the file.
  expected.replace(expected.find("John Smith\r\n2\r\n0\r\n0\r\n"), 21, "John Smith\r\n2\r\n0\r\n4\r\n");
  EXPECT_EQ(expected, slurp("USERVOTE.DAT"));
  // The new vote file waits under this name until the count is written, and the rename must leave
  // nothing behind. Both spellings are checked.
  EXPECT_FALSE(has("uvtemp.dat"));
  EXPECT_FALSE(has("UVTEMP.DAT"));
  EXPECT_EQ((std::vector<long long>{0, 0, 0, 1}), counts(3));
  EXPECT_TRUE(files::exists(dir + "/USERVOTE.DAT"));
}

// The keys are those typed after issue 1 is chosen; counts are the issue's four totals afterwards,
// and recorded is the choice then held in USERVOTE.DAT.
struct ChangeCase {
  const char* name;
  std::vector<const char*> keys;
  std::vector<long long> counts;
  int recorded;
};

class ChangingAVote : public VotingTest, public ::testing::WithParamInterface<ChangeCase> {};

// John's standing vote is choice 2, so the total must stay 3 however often he is asked. Moving to
// choice 3 turns 0/2/1/0 into 0/1/2/0.
TEST_P(ChangingAVote, MovesTheCallersCountOnce) {
  put_votes({voter("John Smith", {2})});
  caller_types("1");
  for (const char* k : GetParam().keys) caller_types(k);
  run([&] { vote_on_issue(s, booth); });
  EXPECT_TRUE(answers_used());
  EXPECT_EQ(GetParam().counts, counts(1));
  EXPECT_EQ(voter("John Smith", {GetParam().recorded}), vote_file());
  // The first time the question is asked, the old choice still shows its count of 2. It is
  // withdrawn from the loaded copy only after a Yes, so a repeated question would show 1.
  EXPECT_NE(std::string::npos,
            saw().find("\r\nYou have already voted on this issue!\r\n\r\nYour Vote was:\r\n\r\n" +
                       choice("Choice 2", 2) + "\r\n\r\nDo you wish to change your vote? (N/y/abort) > "));
}

INSTANTIATE_TEST_SUITE_P(
    Votes, ChangingAVote,
    ::testing::Values(ChangeCase{"ToAnotherChoice", {"Y", "3", "Y"}, {0, 1, 2, 0}, 3},
                      ChangeCase{"ToTheSameChoice", {"Y", "2", "Y"}, {0, 2, 1, 0}, 2},
                      // an invalid key, then Yes to changing again: the old count comes off once
                      ChangeCase{"AfterAnInvalidKey", {"Y", "9", "Y", "3", "Y"}, {0, 1, 2, 0}, 3},
                      // No at the confirmation asks about changing again
                      ChangeCase{"AfterNoAtTheConfirmation", {"Y", "4", "N", "Y", "1", "Y"}, {1, 1, 1, 0}, 1}),
    CaseName{});

struct BackOutCase {
  const char* name;
  std::vector<const char*> keys;
};

class BackingOut : public VotingTest, public ::testing::WithParamInterface<BackOutCase> {};

// Most of these cases leave after the old vote has been withdrawn in memory, so equal bytes show
// that the loaded copy was dropped unwritten.
TEST_P(BackingOut, LeavesBothFilesAsTheyWere) {
  put_votes({voter("John Smith", {2})});
  const std::string booth_before = slurp("BALLOTS.DAT");
  const std::string votes_before = slurp("USERVOTE.DAT");
  caller_types("1");
  for (const char* k : GetParam().keys) caller_types(k);
  EXPECT_EQ(Outcome::Returned, run([&] { vote_on_issue(s, booth); }).kind);
  EXPECT_TRUE(answers_used());
  EXPECT_EQ(booth_before, slurp("BALLOTS.DAT"));
  EXPECT_EQ(votes_before, slurp("USERVOTE.DAT"));
}

INSTANTIATE_TEST_SUITE_P(Votes, BackingOut,
                         ::testing::Values(BackOutCase{"KeepingTheVote", {"N"}},
                                           BackOutCase{"AbortAtTheChangeQuestion", {"A"}},
                                           BackOutCase{"AbortAtTheChoice", {"Y", "A"}},
                                           BackOutCase{"EnterAtTheChoice", {"Y", "\r"}},
                                           BackOutCase{"AbortAtTheConfirmation", {"Y", "3", "A"}},
                                           BackOutCase{"NoThenKeepingTheVote", {"Y", "3", "N", "N"}}),
                         CaseName{});

// The issue has no choice 7, so the caller is not asked about changing and no count is taken off:
// 0/2/1/0 simply becomes 1/2/1/0, and the 7 is replaced by 1.
TEST_F(VotingTest, ARecordedVoteNamingNoChoiceIsNoVote) {
  put_votes({voter("John Smith", {7})});
  vote({"1", "1", "Y"});
  EXPECT_EQ(std::string::npos, saw().find("already voted"));
  EXPECT_EQ((std::vector<long long>{1, 2, 1, 0}), counts(1));
  EXPECT_EQ(voter("John Smith", {1}), vote_file());
}

// A choice line that ends before column 65 counts as zero. The first vote pads the text to 64
// columns and puts the count behind it, so the next voter's pass can read it.
TEST_F(VotingTest, AChoiceTypedWithoutColumnsKeepsItsCountReadable) {
  put("BALLOTS.DAT", crlf_lines({"1  Short lines  All Users", "Yes", "No", "Maybe", "Later"}));
  vote({"1", "2", "Y"});
  caller_types("1");
  caller_types("3");
  caller_types("Y");
  // Ann votes through the same Booth object. John's vote must not carry over to her, or her 3
  // would land on the change question instead of the choice.
  s.st.caller_name = "Ann Lee";
  run([&] { vote_on_issue(s, booth); });
  EXPECT_EQ((std::vector<long long>{0, 1, 1, 0}), counts(1));
  EXPECT_EQ(choice("No", 1), lines_of("BALLOTS.DAT")[2]);
}

// Built on BoothTest itself, so no booth file is set up. With no header loaded for issue 1 the key
// is refused, and A is needed to leave the list.
TEST_F(BoothTest, WithoutABoothFileNoIssueCanBeChosen) {
  caller_types("V");
  caller_types("1");
  caller_types("A");
  run([&] { run_booth_once(s, booth); });
  EXPECT_TRUE(answers_used());
  EXPECT_EQ(1, count_of(saw(), "\r\n" + kInvalid));
  EXPECT_FALSE(has("USERVOTE.DAT"));
  EXPECT_FALSE(has("BALLOTS.DAT"));
}

// No room for the vote: both files stay as they were, the caller is told,
// and his call goes on; with room again the same vote counts once.
TEST_F(VotingTest, AVoteOnAFullDiskChangesNeitherFile) {
  FullDisk disk(path("FULL"));
  if (!disk.mounted()) GTEST_SKIP() << "no small disk to fill here";
  put_votes({voter("Ann Lee", {1, 2})});
  const std::string ballots = slurp("BALLOTS.DAT");
  const std::string votes = slurp("USERVOTE.DAT");
  disk.put("BALLOTS.DAT", ballots);
  disk.put("USERVOTE.DAT", votes);
  disk.put("ERROR.LOG", "Error - 5 at 00:00:00 on 01-01-2027 - TARN - MAIN\r\n");  // with room in its block
  // The board moves to the small disk only once its files are there, and the disk is filled last,
  // since nothing could be put on it afterwards.
  board_dir(s.st) = path("FULL");
  disk.fill();
  EXPECT_EQ(Outcome::Returned, vote({"1", "4", "Y"}).kind) << "the call goes on";
  EXPECT_EQ(1, count_of(saw(), "Vote NOT recorded. The sysop has been told."));
  EXPECT_EQ(ballots, slurp("BALLOTS.DAT"));
  EXPECT_EQ(votes, slurp("USERVOTE.DAT"));
  EXPECT_FALSE(has("FULL/UVTEMP.DAT"));
  EXPECT_NE(std::string::npos, slurp("ERROR.LOG").find("John Smith - BALLOTS"));

  std::filesystem::remove(path("FULL/FILL.TMP"));  // the sysop makes room
  // The same three keys fit only if the failed attempt left no vote standing; otherwise the change
  // question would take the 4. Choice 4 goes from 0 to 1, not 2.
  EXPECT_EQ(Outcome::Returned, vote({"1", "4", "Y"}).kind);
  EXPECT_EQ((std::vector<long long>{0, 2, 1, 1}), counts(1));
  EXPECT_EQ(votes + crlf_lines(voter("John Smith", {4})), slurp("USERVOTE.DAT"));
}

TEST_F(VotingTest, AnUnreadableVoteFileGoesToTheTrapBeforeAnythingIsWritten) {
  // A directory under this name is present but cannot be read as a file, which gives an error
  // other than "file not found". The early read passes over it, so the caller still chooses and
  // confirms; the read after the confirmation goes to the trap before BALLOTS.DAT is written.
  std::filesystem::create_directory(path("USERVOTE.DAT"));
  const std::string before = slurp("BALLOTS.DAT");
  const Outcome o = vote({"1", "1", "Y"});
  // The call is saved first; its bookkeeping starts the board again.
  EXPECT_TRUE(o.fresh(board_dir(s.st) + "\\TARNWAVE.EXE")) << o.kind << " " << o.program;
  EXPECT_EQ(before, slurp("BALLOTS.DAT"));
  EXPECT_NE(std::string::npos, slurp("ERROR.LOG").find("John Smith - BALLOTS"));
}

}  // namespace tw::testing
