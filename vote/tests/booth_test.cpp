// The booth prompt: its command keys with their checks and hand-overs, the
// menu, the auto-pause toggle, the time check, and the issue list with the
// voting statistics.
#include <gtest/gtest.h>

#include "core/sysop_keys.h"
#include "vote/tests/booth_fixture.h"

namespace tw::testing {

// Sends keys to the booth prompt one pass at a time and checks how the pass ended, what the caller
// saw and which state changed. The key tests are tables: refused keys count how often the prompt
// appeared, and hand-over keys check the next program and its entry code. IssueListTest writes
// three issues, the second for co-sysops only, and compares the plain list with the statistics.
// Some tests call list_ballot_issues directly, which skips the prompt and leaves the booth's state
// open to inspection.
const std::string kInvalid = "Invalid command or not available.";
const std::string kPrompt = "VOTING BOOTH > ";
const std::string kRule(75, '-');
// The gaps put "Issue" at column 4, "Date" at column 47 and "For" at column 58.
const std::string kHeading = "#  Issue" + std::string(38, ' ') + "Date" + std::string(7, ' ') + "For";

// ---- command keys -----------------------------------------------------------

struct RefusedCase {
  const char* name;
  const char* key;
  int access_word;
  int new_caller;
  std::string text;
  int prompts;  // 2: the prompt came back without a return to the loop top
};

class RefusedKey : public BoothTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedKey, ShowsItsTextAndStaysInTheBooth) {
  const RefusedCase& c = GetParam();
  s.st.access_word = c.access_word;
  s.st.new_caller = c.new_caller;
  // MAIN is installed, so a refused A cannot be put down to a missing program. SYSOP is not, which
  // is what the SysopMenuNotThere case relies on.
  put("MAIN", "");
  // After an invalid key the prompt comes again and takes the next key.
  const Outcome o = command(c.prompts == 2 ? std::initializer_list<const char*>{c.key, "*"}
                                           : std::initializer_list<const char*>{c.key});
  EXPECT_EQ(Outcome::Returned, o.kind);
  EXPECT_NE(std::string::npos, saw().find(c.text)) << saw();
  // An invalid key is handled inside the pass, so the prompt shows twice and needs a second key to
  // finish; other refusals end the pass after one prompt.
  EXPECT_EQ(c.prompts, count_of(saw(), kPrompt));
  EXPECT_TRUE(answers_used());
}

// The applicant's access word of -1 has every bit set, so a plain bit test would let A through; it
// has to be refused all the same. A ^ with the right but without the SYSOP program shows the
// invalid-key text, yet ends the pass after one prompt.
INSTANTIATE_TEST_SUITE_P(
    Keys, RefusedKey,
    ::testing::Values(RefusedCase{"DiskDirectoryWithoutSysop", "D", 1, 0, kInvalid, 2},
                      RefusedCase{"LoadWithoutSysop", "L", 1, 0, kInvalid, 2},
                      RefusedCase{"AdjustWithoutSysop", "U", 1, 0, kInvalid, 2},
                      RefusedCase{"UnknownKey", "X", 1, 0, kInvalid, 2},
                      RefusedCase{"SysopMenuWithoutSysop", "^", 1, 0, "\r\nSystem Operators only.", 1},
                      RefusedCase{"SysopMenuNotThere", "^", RIGHT_SYSOP, 0, kInvalid, 1},
                      RefusedCase{"MessageAreaWithoutABase", "A", RIGHT_NO_TIME_LIMIT, 0, "Access not authorized.", 1},
                      RefusedCase{"MessageAreaForAnApplicant", "A", -1, 0, "Access not authorized.", 1},
                      RefusedCase{"VoteForANewCaller", "V", 1, TRUE_FLAG, "Access not authorized.", 1}),
    CaseName{});

struct HandOverCase {
  const char* name;
  const char* key;
  int access_word;
  const char* installed;
  std::string program;
  int entry_code;
};

class HandOverKey : public BoothTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOverKey, KeepsTheStateWithItsEntryCode) {
  const HandOverCase& c = GetParam();
  s.st.access_word = c.access_word;
  // Starting from 0 means that a menu or message-area code can only come from the command itself;
  // the sysop menu must leave the 0 as it is.
  s.st.entry_code = 0;
  put(c.installed, "");
  const Outcome o = command({c.key});
  EXPECT_TRUE(o.kept(c.program)) << o.kind << " " << o.program;
  EXPECT_EQ(c.entry_code, s.st.entry_code);
}

// The program is found with or without .EXE and in lower case, while the name handed over stays
// MAIN. Access word 512 opens the message area, where RIGHT_NO_TIME_LIMIT alone was refused above.
INSTANTIATE_TEST_SUITE_P(Keys, HandOverKey,
                         ::testing::Values(HandOverCase{"MainMenu", "M", 1, "MAIN", "MAIN", ENTRY_MENU},
                                           HandOverCase{"Quit", "Q", 1, "MAIN.EXE", "MAIN", ENTRY_MENU},
                                           HandOverCase{"MessageArea", "A", 512, "main", "MAIN", ENTRY_MESSAGE_AREA},
                                           HandOverCase{"SysopMenu", "^", RIGHT_SYSOP, "SYSOP", "SYSOP", 0}),
                         CaseName{});

TEST_F(BoothTest, WithoutMainTheBoothStays) {
  const Outcome o = command({"M"});
  // The missing program ends the pass after the one key; the caller stays in the booth instead of
  // being handed to nothing.
  EXPECT_EQ(Outcome::Returned, o.kind);
  EXPECT_NE(std::string::npos, saw().find(kInvalid));
}

TEST_F(BoothTest, MenuListsTheSysopCommandsOnlyToTheSysop) {
  const char* everyone[] = {"[A] Abort", "[M] Main Menu", "[S] Voting Statistics", "[V] Vote", "[*] Auto Pause Toggle"};
  const char* sysop_only[] = {"[D] Disk Directory", "[L] Load/Edit Voting Booth file", "[U] User Vote File Adjust"};
  for (bool sysop : {false, true}) {
    forget_output();
    s.st.access_word = sysop ? RIGHT_SYSOP : 1;
    // "?" and Enter both show the menu; the prompt follows again.
    EXPECT_EQ(Outcome::Returned, command({"?", "\r", "*"}).kind);
    for (const char* l : everyone) EXPECT_EQ(2, count_of(saw(), l)) << l;
    for (const char* l : sysop_only) EXPECT_EQ(sysop ? 2 : 0, count_of(saw(), l)) << l;
    // The ^ command works for a sysop but is not listed in the menu, not even to him.
    EXPECT_EQ(std::string::npos, saw().find("[^]"));
    EXPECT_EQ(3, count_of(saw(), kPrompt));
  }
  // Output is forgotten at the start of each round, so this looks at the sysop's menu only, where
  // D and L stand between A and the rest.
  EXPECT_NE(std::string::npos, saw().find("\r\n\r\n[A] Abort\r\n[D] Disk Directory\r\n[L] Load/Edit"));
}

// The toggle tests for zero instead of flipping bits: 0 becomes 1, and both 1 and -1 become 0. A
// bitwise NOT would turn 0 into -1 and 1 into -2.
TEST_F(BoothTest, AutoPauseToggleLandsOnOffOrOn) {
  for (auto [before, after, text] : {std::tuple{0, 1, "Auto pause on."}, std::tuple{1, 0, "Auto Pause off."},
                                     std::tuple{-1, 0, "Auto Pause off."}}) {
    forget_output();
    s.st.auto_pause = before;
    EXPECT_EQ(Outcome::Returned, command({"*"}).kind);
    EXPECT_EQ(after, s.st.auto_pause);
    EXPECT_NE(std::string::npos, saw().find(std::string("\r\n") + text)) << before;
  }
}

TEST_F(BoothTest, ARemoteCallersKeyTimeoutIsSetAfterTheKey) {
  s.st.key_timeout = 1800;
  command({"*"});
  // The old value of 1800 is overwritten during the pass, whatever it was set to before the key
  // arrived.
  EXPECT_EQ(360, s.st.key_timeout);
}

TEST_F(BoothTest, ExhaustedTimeEndsTheCallAtThePrompt) {
  // The limit is 60 minutes, so 61 used minutes leave none. The check comes before the prompt is
  // printed, which is why no key is queued.
  s.st.minutes_before = 61;
  const Outcome o = command({});
  EXPECT_TRUE(o.hang_up(HangUpEntry::Goodbye));
  EXPECT_EQ(std::string::npos, saw().find(kPrompt));
}

TEST_F(BoothTest, SysopChatAtThePromptReturnsToTheLoopTop) {
  // A leftover vote, to show below that the loop top clears what the booth remembers of the
  // caller's votes.
  booth.caller_votes[3] = 2;
  sysop_presses(59);  // F1
  sysop_presses(60);  // F2 ends the chat
  const Outcome o = command({});
  EXPECT_EQ(Outcome::Returned, o.kind);
  EXPECT_NE(std::string::npos, saw().find("Tarn Sysop ONLINE:"));
  EXPECT_FALSE(s.st.sysop_chat);
  // The pass only returns after the chat; clearing the votes is the work of booth_loop_top, so it
  // is run separately.
  run([&] { booth_loop_top(s, booth); });
  EXPECT_EQ(0, booth.caller_votes[3]);
}

// ---- issue list and statistics ------------------------------------------------

class IssueListTest : public BoothTest {
 protected:
  void SetUp() override { put_three_issues({1, 1, 1, 0}); }
};

TEST_F(IssueListTest, StatisticsShowCountsAndPercentages) {
  const Outcome o = command({"S"});
  EXPECT_EQ(Outcome::Returned, o.kind);
  // One vote of three is 33.3 percent and shows as 33, so the column adds up to 99. Issue 2 is
  // left out, but issue 3 keeps its own number. Each issue has a rule above and below, which gives
  // two in a row between issues.
  const std::string expected =
      "\r\n" + kHeading + "\r\n" + kRule + "\r\n" + kRule + "\r\n1  Pizza on Fridays?      01 Jan 27  All Users\r\n" +
      kRule + "\r\n" + "#  Question" + std::string(56, ' ') + "Votes  %\r\n" + kRule + "\r\n" + " 1) " +
      choice("Choice 1", 1) + "   33%\r\n" + " 2) " + choice("Choice 2", 1) + "   33%\r\n" + " 3) " +
      choice("Choice 3", 1) + "   33%\r\n" + " 4) " + choice("Choice 4", 0) + "    0%\r\n" + kRule + "\r\n" + kRule +
      "\r\n3  New message base?      03 Jan 27  all  users\r\n" + kRule + "\r\n";
  EXPECT_NE(std::string::npos, saw().find(expected)) << saw();
  // Issue 3 has no votes at all; its shares must show as 0% and not divide by a total of zero.
  // "Issues" counts the ones shown, not the three in the file.
  EXPECT_NE(std::string::npos, saw().find(" 4) " + choice("Choice 4", 0) + "    0%\r\n" + kRule + "\r\n" + kRule +
                                          "\r\n\r\nIssues: 2\r\n"));
  EXPECT_EQ(std::string::npos, saw().find("Sysop meeting"));
  // The flag is cleared after the listing, or the next plain list would print statistics too.
  EXPECT_FALSE(booth.show_statistics);
}

TEST_F(IssueListTest, ASysopSeesTheCoSysopIssueAndTheHeaderOnlyOnce) {
  be_sysop();
  command({"S"});
  EXPECT_EQ(1, count_of(saw(), "Sysop meeting"));
  // All five votes of issue 2 are on its first choice, hence 100%.
  EXPECT_NE(std::string::npos, saw().find(" 1) " + choice("Choice 1", 5) + "  100%"));
  EXPECT_NE(std::string::npos, saw().find("Issues: 3"));
}

TEST_F(IssueListTest, ACallerWithAccessZeroSeesTheFrameOnly) {
  // With access 0 even an issue for all users stays hidden.
  s.st.access_word = 0;
  command({"S"});
  EXPECT_NE(std::string::npos, saw().find(kHeading + "\r\n" + kRule + "\r\n" + kRule + "\r\n\r\nIssues: 0"));
}

TEST_F(IssueListTest, ThePlainListShowsHeadersAndLeavesTheFileInTheEditorBuffer) {
  run([&] { list_ballot_issues(s, booth); });
  EXPECT_EQ(2, booth.issues_shown);
  EXPECT_NE(std::string::npos, saw().find(kRule +
                                          "\r\n1  Pizza on Fridays?      01 Jan 27  All Users\r\n"
                                          "3  New message base?      03 Jan 27  all  users\r\n" +
                                          kRule + "\r\n"));
  EXPECT_EQ(std::string::npos, saw().find("Choice 1"));
  EXPECT_EQ("2  Sysop meeting          02 Jan 27  Co-Sysops", s.st.editor_lines[6]);
  // Three issues fill 15 lines; the line after them must be empty.
  EXPECT_EQ("", s.st.editor_lines[16]);
}

// The plain list prints one line for each of the two visible issues, the statistics ten. With the
// heading and its rule that makes 22 lines, enough to fill the page set here.
TEST_F(IssueListTest, StatisticsReachTheMorePromptSoonerThanThePlainList) {
  s.st.auto_pause = 1;
  s.st.page_length = 22;
  run([&] { list_ballot_issues(s, booth); });
  EXPECT_EQ(0, count_of(saw(), "More (Y/n)?"));
  // The answer is queued only now because the first list must not ask for one.
  caller_types("\r");
  booth.show_statistics = true;
  run([&] { list_ballot_issues(s, booth); });
  EXPECT_EQ(1, count_of(saw(), "More (Y/n)?"));
  EXPECT_TRUE(answers_used());
}

TEST_F(IssueListTest, LostCarrierWhileListingHangsUp) {
  // Clearing the line status drops the carrier; the listing notices it and ends the call as a
  // modem hang-up, not as a goodbye.
  line.status = 0;
  const Outcome o = run([&] { list_ballot_issues(s, booth); });
  EXPECT_TRUE(o.hang_up(HangUpEntry::ModemHangUp));
}

TEST_F(BoothTest, MissingBoothFileIsReportedByItsFullName) {
  // A line left over from earlier use of the buffer. It reads like an issue for all users, so it
  // would be listed if a missing file did not clear the buffer.
  s.st.editor_lines[1] = "1  Left over  All Users";
  command({"S"});
  EXPECT_NE(std::string::npos, saw().find(kRule + "\r\n\r\n" + dir + "\\BALLOTS.DAT not found.\r\n\r\nIssues: 0"))
      << saw();
  EXPECT_EQ("", s.st.editor_lines[1]);
}

TEST_F(BoothTest, AShortLastIssueShowsTheChoicesItHas) {
  std::vector<std::string> lines = issue("1  Full  All Users", {2, 0, 0, 0});
  lines.push_back("2  Cut short  All Users");
  lines.push_back(choice("Only choice", 3));
  put("BALLOTS.DAT", crlf_lines(lines));
  command({"S"});
  EXPECT_NE(std::string::npos, saw().find(" 1) " + choice("Only choice", 3) + "  100%\r\n" + kRule + "\r\n"));
  // Choices the file does not have are left out, not printed as empty rows.
  EXPECT_EQ(std::string::npos, saw().find(" 2) \r\n"));
  EXPECT_NE(std::string::npos, saw().find("Issues: 2"));
}

TEST_F(BoothTest, TheListHoldsTheFirst500LinesOfALongFile) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 120; ++i) {
    const auto block = issue(std::to_string(i) + "  Issue  All Users");
    lines.insert(lines.end(), block.begin(), block.end());
  }
  put("BALLOTS.DAT", crlf_lines(lines));
  run([&] { list_ballot_issues(s, booth); });
  // 120 issues make 600 lines, and 500 lines of five each hold 100 issues. Unlike the editor's
  // load, the list does not refuse a longer file.
  EXPECT_EQ(100, booth.issues_shown);
}

}  // namespace tw::testing
